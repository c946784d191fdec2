/*
 * Turns a source into an MP3 on a given descriptor, and estimates the MP3's size beforehand.
 * ConvertToMp3 runs a Conversion: it opens the source, picks its best audio stream and a decoder,
 * and opens an Mp3Writer on the descriptor. It then feeds that stream's packets through the
 * decoder into the writer and finishes it. Any failure returns at once as a Converted giving the
 * reason, and undecodable causes are logged with the source's path.
 */
#include "convert/mp3convert.h"

#include <cerrno>
#include <memory>

extern "C" {
#include <libavcodec/avcodec.h>
#include <libavformat/avformat.h>
}

#include "convert/convertlog.h"
#include "convert/fdio.h"
#include "convert/mp3tags.h"
#include "convert/mp3writer.h"

namespace {
// Atomic, so Run may count from several threads at once; every run counts, including those that
// fail to open the source.
std::atomic<int> decodesStarted = 0;

// Room for the ID3v2 and ID3v1 tags and the Xing frame beside the audio.
constexpr qint64 kTagBytes = 16 * 1024;

struct DecoderDeleter {
    void operator()(AVCodecContext* decoder) const { avcodec_free_context(&decoder); }
};
using Decoder = std::unique_ptr<AVCodecContext, DecoderDeleter>;

Decoder OpenDecoder(const AVFormatContext* format, int stream) {
    const AVCodec* codec = avcodec_find_decoder(format->streams[stream]->codecpar->codec_id);
    if (!codec) return nullptr;
    Decoder decoder(avcodec_alloc_context3(codec));
    if (!decoder || avcodec_parameters_to_context(decoder.get(), format->streams[stream]->codecpar) < 0) return nullptr;
    // Lets the decoder read packet timestamps in the stream's own units.
    decoder->pkt_timebase = format->streams[stream]->time_base;
    if (avcodec_open2(decoder.get(), codec, nullptr) < 0) return nullptr;
    return decoder;
}

Converted Undecodable(const char* why, const QByteArray& source) {
    qCWarning(lcConvert).noquote() << "not converted:" << QString::fromLocal8Bit(source) << ":" << why;
    // errnum 0: the file was read; only its content failed.
    return {ConvertError::Undecodable, 0, 0};
}

// The decoder's frames so far into the writer. Any error in the audio fails the whole file:
// an MP3 with a gap or a burst of noise is worse than a file the user is told about.
Converted Drain(AVCodecContext* decoder, AVFrame* frame, Mp3Writer& writer) {
    int result;
    // One packet can give several frames; receiving goes on until the decoder wants more input
    // (EAGAIN) or is fully drained (EOF).
    while ((result = avcodec_receive_frame(decoder, frame)) >= 0) {
        const Converted added = writer.Add(frame);
        // Unreferenced in every case, so the frame is empty for the next receive.
        av_frame_unref(frame);
        if (!added) return added;
    }
    if (result == AVERROR(EAGAIN) || result == AVERROR_EOF) return {};
    return {ConvertError::Undecodable, 0, 0};
}

class Conversion {
  public:
    Conversion(const QByteArray& source, const std::atomic<bool>* stop) : source_(source), stop_(stop) {}

    Converted Run(int fd, const Mp3Settings& settings) {
        ++decodesStarted;
        Input input = OpenInput(source_);
        // A set errnum means the file could not be opened at all, unlike a null format with errnum
        // 0, which is a file read but not understood.
        if (input.errnum) return {ConvertError::Unreadable, input.errnum, 0};
        if (!input.format) return Undecodable("not a media file FFmpeg reads", source_);
        const int stream = av_find_best_stream(input.format.get(), AVMEDIA_TYPE_AUDIO, -1, -1, nullptr, 0);
        if (stream < 0) return Undecodable("no audio stream", source_);
        const Decoder decoder = OpenDecoder(input.format.get(), stream);
        if (!decoder) return Undecodable("no decoder for its audio", source_);
        Mp3Writer writer;
        if (Converted opened = writer.Open(fd, input.format.get(), stream, decoder.get(), settings); !opened)
            return opened;
        if (Converted decoded = Decode(input.format.get(), stream, decoder.get(), writer); !decoded) return decoded;
        // A source that decodes without error but yields no samples is rejected rather than
        // written as an empty MP3.
        if (writer.DurationMs() == 0) return Undecodable("no audio decoded", source_);
        return writer.Finish();
    }

  private:
    Converted Decode(AVFormatContext* format, int stream, AVCodecContext* decoder, Mp3Writer& writer) {
        const std::unique_ptr<AVPacket, void (*)(AVPacket*)> packet(av_packet_alloc(),
                                                                    [](AVPacket* p) { av_packet_free(&p); });
        const std::unique_ptr<AVFrame, void (*)(AVFrame*)> frame(av_frame_alloc(),
                                                                 [](AVFrame* f) { av_frame_free(&f); });
        if (!packet || !frame) return {ConvertError::WriteFailed, ENOMEM, 0};
        int result;
        while ((result = av_read_frame(format, packet.get())) >= 0) {
            // Checked once per packet read, so a stop ends the conversion within one packet.
            if (stop_ && *stop_) return {ConvertError::Stopped, 0, 0};
            const bool ours = packet->stream_index == stream;
            // Packets of other streams, such as a cover, are read only to be dropped; sent stays 0
            // for them.
            const int sent = ours ? avcodec_send_packet(decoder, packet.get()) : 0;
            av_packet_unref(packet.get());
            if (sent < 0) return Undecodable("broken audio", source_);
            // Drained after every packet, so frames reach the writer as they are decoded.
            if (Converted drained = Drain(decoder, frame.get(), writer); !drained) return Reason(drained);
        }
        if (result != AVERROR_EOF) return Undecodable("read stopped short", source_);
        // A null packet puts the decoder into draining mode, so the frames it still holds come out
        // in the last Drain.
        avcodec_send_packet(decoder, nullptr);
        return Reason(Drain(decoder, frame.get(), writer));
    }

    Converted Reason(const Converted& converted) const {
        // An Undecodable from Drain or the writer carries no log line, so it is logged here with
        // the source; other errors such as WriteFailed pass unchanged.
        return converted.error == ConvertError::Undecodable ? Undecodable("broken audio", source_) : converted;
    }

    // A reference, valid because a Conversion lives only within the ConvertToMp3 call whose
    // argument it refers to.
    const QByteArray& source_;
    const std::atomic<bool>* stop_;
};
}  // namespace

Converted ConvertToMp3(const QByteArray& source, int fd, const Mp3Settings& settings, const std::atomic<bool>* stop) {
    return Conversion(source, stop).Run(fd, settings);
}

std::optional<qint64> EstimatedMp3Bytes(const QByteArray& source, const Mp3Settings& settings) {
    const Input input = OpenInput(source);
    // No container duration, or one not above zero, gives no estimate rather than a guess.
    if (!input.format || input.format->duration <= 0) return std::nullopt;
    const int cover = KeptCover(input.format.get());
    const qint64 coverBytes = cover < 0 ? 0 : input.format->streams[cover]->attached_pic.size;
    // From kbps to bytes a second: 320 kbps gives 320 * 1000 / 8 = 40000.
    const qint64 bytesPerSecond = qint64(ValidMp3Kbps(settings.kbps)) * 1000 / 8;
    // Rounded up to whole seconds: an estimate that errs, errs on the side of room.
    const qint64 seconds = (input.format->duration + AV_TIME_BASE - 1) / AV_TIME_BASE;
    // For example, 200.5 s at 320 kbps rounds up to 201 s: 40000 * 201 = 8040000 bytes, plus the
    // cover and 16384 bytes for tags.
    return bytesPerSecond * seconds + coverBytes + kTagBytes;
}

int DecodesStarted() { return decodesStarted.load(); }
