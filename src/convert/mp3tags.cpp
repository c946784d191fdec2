/*
 * Picks the tags and cover art that an MP3 keeps from its source. Each wanted tag is looked up
 * under its FFmpeg name, then under its alternatives, first in the container's metadata and then
 * in the audio stream's. The first non-empty value is stored under the FFmpeg name. The cover is
 * the first attached JPEG picture within the size bound.
 */
#include "convert/mp3tags.h"

extern "C" {
#include <libavformat/avformat.h>
}

namespace {
constexpr int kMaxCoverBytes = 500 * 1024;

struct TagNames {
    const char* written;
    // Unused slots are null; empty braces leave all three null, which FindTag skips.
    const char* alternatives[3];
};
// What each tag is called by the demuxers that do not already use FFmpeg's common names.
constexpr TagNames kTags[] = {
    {"title", {}},
    {"artist", {}},
    {"album", {}},
    {"album_artist", {"albumartist", "album artist", "TPE2"}},
    {"track", {"tracknumber", "TRCK"}},
    {"disc", {"discnumber", "TPOS"}},
    {"date", {"year", "TYER", "TDRC"}},
    {"genre", {}},
};

const char* Find(const AVDictionary* tags, const char* name) {
    const AVDictionaryEntry* entry = av_dict_get(tags, name, nullptr, 0);
    // An empty value counts as absent, so the search goes on to the next name or place.
    return entry && entry->value[0] ? entry->value : nullptr;
}

// The container's tags first; an Ogg or Opus file keeps them on its audio stream.
const char* FindTag(const AVFormatContext* source, int audioStream, const TagNames& tag) {
    const AVDictionary* places[] = {source->metadata, source->streams[audioStream]->metadata};
    for (const AVDictionary* tags : places) {
        if (const char* value = Find(tags, tag.written)) return value;
        for (const char* alternative : tag.alternatives)
            if (alternative)
                if (const char* value = Find(tags, alternative)) return value;
    }
    return nullptr;
}
}  // namespace

AVDictionary* Mp3Tags(const AVFormatContext* source, int audioStream) {
    AVDictionary* tags = nullptr;
    for (const TagNames& tag : kTags)
        if (const char* value = FindTag(source, audioStream, tag)) av_dict_set(&tags, tag.written, value, 0);
    return tags;
}

int KeptCover(const AVFormatContext* source) {
    for (unsigned i = 0; i < source->nb_streams; ++i) {
        const AVStream* stream = source->streams[i];
        // Only attached pictures count; a video stream is never taken as the cover.
        if (!(stream->disposition & AV_DISPOSITION_ATTACHED_PIC)) continue;
        // A PNG or an oversized JPEG is passed over, and a later picture that fits may still be
        // kept.
        if (stream->codecpar->codec_id == AV_CODEC_ID_MJPEG && stream->attached_pic.size > 0 &&
            stream->attached_pic.size <= kMaxCoverBytes)
            return int(i);
    }
    return -1;
}
