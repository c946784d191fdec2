#pragma once
#include <QByteArray>

// What the MP3s are made with: the bit rate is the one choice; CBR, stereo, LAME.
struct Mp3Settings {
    int kbps = 320;
};

// The bit rate asked for, held to 128–320 and to a rate MP3 has (160 for 170, say); 320 when
// nothing sensible was asked.
int ValidMp3Kbps(int asked);

// Whether a file of this name is one a car stereo may refuse and Tarn converts: FLAC, APE, WAV,
// M4A, AAC, OGG, Opus, WMA and AIFF, whatever the case of the extension.
bool ConvertibleToMp3(const QByteArray& path);

// The name its MP3 takes: the stem with ".mp3" in place of the extension.
QByteArray Mp3NameOf(const QByteArray& name);
