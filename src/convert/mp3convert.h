#pragma once
#include <QByteArray>
#include <QtGlobal>

#include <atomic>
#include <optional>

#include "convert/mp3settings.h"

// Why a source gave no MP3.
enum class ConvertError {
    None,
    Unreadable,   // it could not be opened or read (errno says why)
    Undecodable,  // no audio FFmpeg can decode, or audio broken partway
    NoEncoder,    // FFmpeg was built without LAME
    WriteFailed,  // the MP3 could not be written (errno says why)
    Stopped,
};

struct Converted {
    ConvertError error = ConvertError::None;
    int errnum = 0;
    qint64 durationMs = 0;  // of the MP3 written

    explicit operator bool() const { return error == ConvertError::None; }
};

// Decodes the source and writes it as an MP3 into fd, which must be an empty file open for
// reading and writing (the muxer goes back to fill in its header): stereo, at the source's
// 44.1 or 48 kHz (higher rates resampled to 44.1 kHz), CBR at the settings' bit rate, with the
// source's tags as ID3v2.3 and ID3v1 and its cover art when it is a JPEG of at most 500 KB. A
// stop ends it between packets. What fd holds after a failure is of no use.
Converted ConvertToMp3(const QByteArray& source, int fd, const Mp3Settings& settings,
                       const std::atomic<bool>* stop = nullptr);

// The size the source's MP3 will have, from its header alone: the bit rate times its duration,
// plus room for the tags and the cover; nullopt when the header gives no duration.
std::optional<qint64> EstimatedMp3Bytes(const QByteArray& source, const Mp3Settings& settings);

// How many times ConvertToMp3 opened a source to decode it since the program started.
int DecodesStarted();
