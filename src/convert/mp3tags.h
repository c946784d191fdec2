#pragma once

struct AVDictionary;
struct AVFormatContext;

// The tags a head unit shows, taken from the source (its container's and its audio stream's)
// under the names FFmpeg's ID3v2 writer knows: title, artist, album, album artist, track, disc,
// year and genre. The caller frees the dictionary.
AVDictionary* Mp3Tags(const AVFormatContext* source, int audioStream);

// The source's cover picture kept in the MP3: the stream of a JPEG of at most 500 KB, or -1.
// Other pictures are dropped: players choke on large or PNG covers.
int KeptCover(const AVFormatContext* source);
