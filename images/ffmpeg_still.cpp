/*
 * Decodes one image held in memory to RGBA rows with no padding between them. The bytes go to the
 * decoder as a single packet, the end of the stream is signalled, one frame is taken back, and
 * to_rgba converts it at its own size. The first step that fails ends the work with its reason.
 */
#include "images/ffmpeg_still.h"

#include <memory>

extern "C" {
#include <libavcodec/avcodec.h>
#include <libavutil/pixdesc.h>
#include <libswscale/swscale.h>
}

#include "av/ffmpeg_handles.h"

namespace lanterns::images {

namespace {

AVCodecID codec_of(StillFormat format) {
    switch (format) {
        case StillFormat::webp:
            return AV_CODEC_ID_WEBP;
        case StillFormat::gif:
            return AV_CODEC_ID_GIF;
        case StillFormat::bmp:
            return AV_CODEC_ID_BMP;
        case StillFormat::tiff:
            break;
    }
    return AV_CODEC_ID_TIFF;
}

Result<RgbaImage> to_rgba(const AVFrame& frame) {
    const auto format = static_cast<AVPixelFormat>(frame.format);
    const AVPixFmtDescriptor* descriptor = av_pix_fmt_desc_get(format);
    // RGB and palette pixels need only rearranging, so point sampling keeps their values. Others,
    // such as YUV with chroma at half width, need chroma interpolated and careful rounding. An
    // unknown format has no descriptor and counts as not exact.
    const bool exact =
        descriptor != nullptr && (descriptor->flags & (AV_PIX_FMT_FLAG_RGB | AV_PIX_FMT_FLAG_PAL));
    const int flags = exact ? SWS_POINT : SWS_BICUBIC | SWS_FULL_CHR_H_INT | SWS_ACCURATE_RND;
    av::ScalerHandle scaler(sws_getContext(frame.width, frame.height, format, frame.width,
                                           frame.height, AV_PIX_FMT_RGBA, flags, nullptr, nullptr,
                                           nullptr));
    if (!scaler) return Failure{"no conversion to RGB from its pixel format"};
    RgbaImage image{frame.width, frame.height, {}};
    image.rgba.resize(static_cast<size_t>(frame.width) * frame.height * 4);
    // RGBA is packed, so only the first plane and stride are used.
    uint8_t* planes[4] = {image.rgba.data(), nullptr, nullptr, nullptr};
    int strides[4] = {frame.width * 4, 0, 0, 0};
    sws_scale(scaler.get(), frame.data, frame.linesize, 0, frame.height, planes, strides);
    return image;
}

}  // namespace

Result<RgbaImage> decode_with_ffmpeg(std::span<const uint8_t> bytes, StillFormat format,
                                     int64_t most_pixels) {
    // This setting holds for the whole process, not just this decoder.
    av_log_set_level(AV_LOG_QUIET);
    const AVCodec* codec = avcodec_find_decoder(codec_of(format));
    if (codec == nullptr) return Failure{"FFmpeg has no decoder for it"};
    av::CodecContextHandle decoder(avcodec_alloc_context3(codec));
    av::PacketHandle packet(av_packet_alloc());
    av::FrameHandle frame(av_frame_alloc());
    if (!decoder || !packet || !frame) return Failure{"out of memory"};
    // Set before opening, so that the decoder itself refuses larger dimensions, whatever size the
    // caller read from the header.
    decoder->max_pixels = most_pixels;
    if (const int opened = avcodec_open2(decoder.get(), codec, nullptr); opened < 0)
        return Failure{av::av_error_text(opened)};
    // The packet's bytes must be followed by zeroed padding.
    if (const int made = av_new_packet(packet.get(), static_cast<int>(bytes.size())); made < 0)
        return Failure{av::av_error_text(made)};
    // av_new_packet has already zeroed the padding after these bytes; copying exactly the file's
    // length leaves it intact.
    std::copy(bytes.begin(), bytes.end(), packet->data);
    if (const int sent = avcodec_send_packet(decoder.get(), packet.get()); sent < 0)
        return Failure{av::av_error_text(sent)};
    // A null packet marks the end of the stream, so a decoder that holds frames back hands over
    // what it has. Without it the receive below could ask for more input instead of giving the
    // frame.
    avcodec_send_packet(decoder.get(), nullptr);
    if (const int received = avcodec_receive_frame(decoder.get(), frame.get()); received < 0)
        return Failure{av::av_error_text(received)};
    return to_rgba(*frame);
}

}  // namespace lanterns::images
