/*
 * Encodes decoded audio into an MP3 file through LAME and FFmpeg's MP3 muxer. Open must come
 * first. It sets up a stereo encoder at an MPEG-1 rate and a resampler from the decoder's format
 * into the encoder's. It also sets up a FIFO that collects resampled samples, and the muxer on the
 * descriptor with tags, header and cover already written. Add resamples each decoded frame into
 * the FIFO and encodes it in whole encoder frames. Finish flushes the resampler, FIFO and encoder
 * before writing the trailer. The count of encoded samples gives both the timestamps and the
 * duration.
 */
#include "convert/mp3writer.h"

#include <cerrno>

extern "C" {
#include <libavcodec/avcodec.h>
#include <libavformat/avformat.h>
#include <libavutil/audio_fifo.h>
#include <libavutil/channel_layout.h>
#include <libswresample/swresample.h>
}

#include "convert/mp3tags.h"

namespace {
// MPEG-1's rates, which every player takes; anything else becomes 44.1 kHz.
int Mp3Rate(int sourceRate) {
    // 32, 44.1 and 48 kHz pass unchanged; 96000 or 22050 becomes 44100.
    return sourceRate == 32000 || sourceRate == 44100 || sourceRate == 48000 ? sourceRate : 44100;
}

// FFmpeg errors are negative codes; AVUNERROR turns one back into an errno, while 0 or a positive
// result leaves errnum at 0.
Converted Failed(ConvertError error, int result = 0) { return {error, result < 0 ? AVUNERROR(result) : 0, 0}; }

// A write that failed says why through errno; anything else from the muxer is its own fault.
Converted WriteFailure(int result) {
    const int error = AVUNERROR(result);
    return {ConvertError::WriteFailed, error > 0 && error < 4096 ? error : EIO, 0};
}
}  // namespace

Mp3Writer::~Mp3Writer() {
    // Open may stop partway; the frees here take null for what it never created, and io_ is
    // released after this body, once the muxer writing through it is gone.
    avcodec_free_context(&encoder_);
    swr_free(&resampler_);
    if (fifo_) av_audio_fifo_free(fifo_);
    avformat_free_context(muxer_);
    av_packet_free(&packet_);
}

Converted Mp3Writer::Open(int fd, const AVFormatContext* source, int audioStream, const AVCodecContext* decoder,
                          const Mp3Settings& settings) {
    packet_ = av_packet_alloc();
    if (!packet_) return Failed(ConvertError::WriteFailed, AVERROR(ENOMEM));
    if (Converted opened = OpenEncoder(decoder, settings); !opened) return opened;
    if (Converted opened = OpenResampler(decoder); !opened) return opened;
    return OpenMuxer(fd, source, audioStream);
}

Converted Mp3Writer::OpenEncoder(const AVCodecContext* decoder, const Mp3Settings& settings) {
    // Looked up by name: an FFmpeg without LAME gives NoEncoder.
    const AVCodec* lame = avcodec_find_encoder_by_name("libmp3lame");
    if (!lame) return Failed(ConvertError::NoEncoder);
    encoder_ = avcodec_alloc_context3(lame);
    if (!encoder_) return Failed(ConvertError::NoEncoder);
    encoder_->bit_rate = qint64(ValidMp3Kbps(settings.kbps)) * 1000;
    encoder_->sample_rate = Mp3Rate(decoder->sample_rate);
    // The encoder's first listed sample format, so the resampler converts straight into it; planar
    // 16-bit when none is listed.
    encoder_->sample_fmt = lame->sample_fmts ? lame->sample_fmts[0] : AV_SAMPLE_FMT_S16P;
    // Two channels in the default stereo order, whatever the source has.
    av_channel_layout_default(&encoder_->ch_layout, 2);
    // A time base of one sample makes pts a plain sample count, as Encode sets it.
    encoder_->time_base = {1, encoder_->sample_rate};
    const int result = avcodec_open2(encoder_, lame, nullptr);
    return result < 0 ? Failed(ConvertError::NoEncoder, result) : Converted{};
}

// Any layout down- or up-mixed to stereo; a source that names no layout is taken in the usual
// order for its number of channels.
Converted Mp3Writer::OpenResampler(const AVCodecContext* decoder) {
    AVChannelLayout in{};
    // An unspecified layout gives only a channel count; the default layout for that count lets the
    // resampler mix it, e.g. 6 channels as 5.1.
    if (decoder->ch_layout.order == AV_CHANNEL_ORDER_UNSPEC)
        av_channel_layout_default(&in, decoder->ch_layout.nb_channels);
    else
        av_channel_layout_copy(&in, &decoder->ch_layout);
    int result = swr_alloc_set_opts2(&resampler_, &encoder_->ch_layout, encoder_->sample_fmt, encoder_->sample_rate,
                                     &in, decoder->sample_fmt, decoder->sample_rate, 0, nullptr);
    av_channel_layout_uninit(&in);
    if (result >= 0) result = swr_init(resampler_);
    if (result < 0) return Failed(ConvertError::Undecodable, result);
    // Two channels of the encoder's format, sized for one encoder frame to start, with 1152 used
    // when the encoder reports no frame size; the FIFO grows on writes as needed.
    fifo_ = av_audio_fifo_alloc(encoder_->sample_fmt, 2, encoder_->frame_size > 0 ? encoder_->frame_size : 1152);
    return fifo_ ? Converted{} : Failed(ConvertError::WriteFailed, AVERROR(ENOMEM));
}

Converted Mp3Writer::OpenMuxer(int fd, const AVFormatContext* source, int audioStream) {
    if (avformat_alloc_output_context2(&muxer_, nullptr, "mp3", nullptr) < 0 || !muxer_)
        return Failed(ConvertError::NoEncoder);
    io_ = MakeFdIo(fd, true);
    if (!io_) return Failed(ConvertError::WriteFailed, AVERROR(ENOMEM));
    muxer_->pb = io_.get();
    muxer_->flags |= AVFMT_FLAG_CUSTOM_IO;
    // The muxer owns this dictionary from here and frees it with itself.
    muxer_->metadata = Mp3Tags(source, audioStream);
    AVStream* audio = avformat_new_stream(muxer_, nullptr);
    if (!audio || avcodec_parameters_from_context(audio->codecpar, encoder_) < 0)
        return Failed(ConvertError::WriteFailed, AVERROR(ENOMEM));
    // Only a request: the muxer may pick its own time base while writing the header, which is why
    // Encode rescales packets.
    audio->time_base = encoder_->time_base;
    const int cover = KeptCover(source);
    AVStream* picture = cover < 0 ? nullptr : avformat_new_stream(muxer_, nullptr);
    if (picture) {
        // Copies codec parameters only; the picture's bytes follow as a packet after the header.
        avcodec_parameters_copy(picture->codecpar, source->streams[cover]->codecpar);
        picture->disposition = AV_DISPOSITION_ATTACHED_PIC;
    }
    // ID3v2.3, which head units read (many do not read 2.4), and ID3v1 for the oldest.
    AVDictionary* options = nullptr;
    av_dict_set(&options, "id3v2_version", "3", 0);
    av_dict_set(&options, "write_id3v1", "1", 0);
    int result = avformat_write_header(muxer_, &options);
    av_dict_free(&options);
    if (result < 0) return WriteFailure(result);
    if (!picture) return {};
    // The muxer holds the audio back until the cover, which goes into the ID3v2 tag, is written.
    AVPacket* image = av_packet_clone(&source->streams[cover]->attached_pic);
    if (!image) return Failed(ConvertError::WriteFailed, AVERROR(ENOMEM));
    // Moved from the source's stream index to the picture stream of the output.
    image->stream_index = picture->index;
    result = av_write_frame(muxer_, image);
    av_packet_free(&image);
    return result < 0 ? WriteFailure(result) : Converted{};
}

Converted Mp3Writer::Add(const AVFrame* decoded) {
    if (Converted resampled = Resample(decoded); !resampled) return resampled;
    // Only whole frames are encoded; a remainder waits in the FIFO for the next frame or for
    // Finish.
    return EncodeWhole(false);
}

// A null frame drains what the resampler still holds.
Converted Mp3Writer::Resample(const AVFrame* decoded) {
    const int inSamples = decoded ? decoded->nb_samples : 0;
    // An upper bound on output for this input plus what the resampler holds: 1024 samples from 48
    // kHz to 44.1 kHz give about 941, plus any held samples.
    const int room = swr_get_out_samples(resampler_, inSamples);
    // Nothing to produce, as in a final drain of an empty resampler.
    if (room <= 0) return {};
    uint8_t** out = nullptr;
    if (av_samples_alloc_array_and_samples(&out, nullptr, 2, room, encoder_->sample_fmt, 0) < 0)
        return Failed(ConvertError::WriteFailed, AVERROR(ENOMEM));
    const int got = swr_convert(resampler_, out, room,
                                decoded ? const_cast<const uint8_t**>(decoded->extended_data) : nullptr, inSamples);
    // Only what swr_convert actually produced goes into the FIFO; a negative got passes through as
    // the error.
    const int kept = got > 0 ? av_audio_fifo_write(fifo_, reinterpret_cast<void**>(out), got) : got;
    // The samples are one allocation held in out[0]; the pointer array is a separate one, freed
    // after it.
    av_freep(&out[0]);
    av_freep(&out);
    return kept < 0 ? Failed(ConvertError::Undecodable, kept) : Converted{};
}

// Whole frames of the encoder's size; the last one may be shorter.
Converted Mp3Writer::EncodeWhole(bool last) {
    const int size = encoder_->frame_size;
    // With last set, a tail shorter than a frame is encoded too: 1500 samples left with a frame
    // size of 1152 give one frame of 1152, then one of 348.
    while (av_audio_fifo_size(fifo_) >= size || (last && av_audio_fifo_size(fifo_) > 0)) {
        AVFrame* frame = av_frame_alloc();
        if (!frame) return Failed(ConvertError::WriteFailed, AVERROR(ENOMEM));
        frame->nb_samples = std::min(size, av_audio_fifo_size(fifo_));
        frame->format = encoder_->sample_fmt;
        frame->sample_rate = encoder_->sample_rate;
        av_channel_layout_copy(&frame->ch_layout, &encoder_->ch_layout);
        Converted encoded;
        // av_frame_get_buffer sizes the buffer from nb_samples, format and layout, so these must
        // be set first.
        if (av_frame_get_buffer(frame, 0) < 0 ||
            av_audio_fifo_read(fifo_, reinterpret_cast<void**>(frame->data), frame->nb_samples) < 0)
            encoded = Failed(ConvertError::WriteFailed, AVERROR(ENOMEM));
        else
            encoded = Encode(frame);
        av_frame_free(&frame);
        if (!encoded) return encoded;
    }
    return {};
}

// A null frame drains the encoder.
Converted Mp3Writer::Encode(AVFrame* frame) {
    if (frame) {
        // pts is the count of samples sent before this frame, in the encoder's one-sample time
        // base.
        frame->pts = samples_;
        samples_ += frame->nb_samples;
    }
    int result = avcodec_send_frame(encoder_, frame);
    if (result < 0) return Failed(ConvertError::WriteFailed, result);
    // A frame may yield zero or more packets; each one ready is written now.
    while ((result = avcodec_receive_packet(encoder_, packet_)) >= 0) {
        packet_->stream_index = 0;
        // From sample units into the time base the muxer chose for its stream.
        av_packet_rescale_ts(packet_, encoder_->time_base, muxer_->streams[0]->time_base);
        result = av_interleaved_write_frame(muxer_, packet_);
        if (result < 0) return WriteFailure(result);
    }
    // EAGAIN means the encoder wants more input and EOF that a drain is complete; both are normal
    // ends.
    return result == AVERROR(EAGAIN) || result == AVERROR_EOF ? Converted{} : Failed(ConvertError::WriteFailed, result);
}

Converted Mp3Writer::Finish() {
    // The order matters: the resampler's held samples go into the FIFO, the FIFO's tail into the
    // encoder, and the encoder's delayed packets into the muxer, all before the trailer.
    if (Converted drained = Resample(nullptr); !drained) return drained;
    if (Converted encoded = EncodeWhole(true); !encoded) return encoded;
    if (Converted flushed = Encode(nullptr); !flushed) return flushed;
    // The trailer is where the muxer goes back to fill in its header, which is why fd must be
    // seekable and open for reading too.
    const int result = av_write_trailer(muxer_);
    if (result < 0) return WriteFailure(result);
    // Flushed so that an error from a write still in the buffer shows in pb->error rather than
    // going unseen.
    avio_flush(muxer_->pb);
    if (muxer_->pb->error < 0) return WriteFailure(muxer_->pb->error);
    Converted done;
    done.durationMs = DurationMs();
    return done;
}

// Samples over the rate: 441000 samples at 44100 Hz give 10000 ms; 0 before Open has created the
// encoder.
qint64 Mp3Writer::DurationMs() const { return encoder_ ? samples_ * 1000 / encoder_->sample_rate : 0; }
