#pragma once
#include <QtGlobal>

#include "convert/fdio.h"
#include "convert/mp3convert.h"

struct AVAudioFifo;
struct AVCodecContext;
struct AVFrame;
struct AVPacket;
struct AVStream;
struct SwrContext;

// The MP3 end of a conversion: decoded frames in, resampled to the encoder's format, cut into
// LAME's frames, encoded and muxed with the tags into the descriptor.
class Mp3Writer {
  public:
    Mp3Writer() = default;
    ~Mp3Writer();
    Mp3Writer(const Mp3Writer&) = delete;
    Mp3Writer& operator=(const Mp3Writer&) = delete;

    // Sets up the encoder for the decoder's audio and writes the MP3's header, tags and cover.
    Converted Open(int fd, const AVFormatContext* source, int audioStream, const AVCodecContext* decoder,
                   const Mp3Settings& settings);
    // One decoded frame, written as far as whole MP3 frames go.
    Converted Add(const AVFrame* decoded);
    // The rest of the audio, the encoder's last frames and the trailer (ID3v1, the Xing frame).
    Converted Finish();
    qint64 DurationMs() const;

  private:
    Converted OpenEncoder(const AVCodecContext* decoder, const Mp3Settings& settings);
    Converted OpenResampler(const AVCodecContext* decoder);
    Converted OpenMuxer(int fd, const AVFormatContext* source, int audioStream);
    Converted Resample(const AVFrame* decoded);
    Converted EncodeWhole(bool last);
    Converted Encode(AVFrame* frame);

    AVCodecContext* encoder_ = nullptr;
    SwrContext* resampler_ = nullptr;
    AVAudioFifo* fifo_ = nullptr;
    AVFormatContext* muxer_ = nullptr;
    FdIo io_;
    AVPacket* packet_ = nullptr;
    qint64 samples_ = 0;  // sent to the encoder
};
