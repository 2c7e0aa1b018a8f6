/*
 * Turns one RGB image into a JPEG in memory with FFmpeg: it works out the target size, opens the
 * MJPEG encoder, scales and converts the pixels into a frame, and takes the one packet that comes
 * out. `jpeg` is cleared first and filled last, so it is empty after any error.
 */
#include "media/still_image.h"

#include <algorithm>

#include "media/av_error.h"
#include "media/av_handles.h"
#include "system/platform.h"

extern "C" {
#include <libavutil/imgutils.h>
}

Error encode_jpeg(const std::uint8_t* rgb, int width, int height, int max_width, std::vector<std::uint8_t>& jpeg) {
  platform::media_init();
  jpeg.clear();
  if (!rgb || width <= 0 || height <= 0 || max_width <= 0) return Error::failed("no picture to encode");
  const int w = std::min(width, max_width);
  // Widened to long long so the product cannot overflow an int. 1920 x 1080 at a max_width of 640
  // gives 360; 4000 x 2 would round down to 0, so at least one row is kept.
  const int h = std::max(1, static_cast<int>(static_cast<long long>(height) * w / width));
  const AVCodec* codec = avcodec_find_encoder(AV_CODEC_ID_MJPEG);
  if (!codec) return Error::failed("no JPEG encoder");
  CodecPtr ctx(avcodec_alloc_context3(codec));
  FramePtr frame(av_frame_alloc());
  PacketPtr packet(av_packet_alloc());
  if (!ctx || !frame || !packet) return Error::failed("cannot allocate");
  ctx->width = w;
  ctx->height = h;
  ctx->pix_fmt = AV_PIX_FMT_YUVJ444P;  // full colour: a thin line keeps its colour
  ctx->time_base = AVRational{1, 25};
  ctx->flags |= AV_CODEC_FLAG_QSCALE;
  ctx->global_quality = FF_QP2LAMBDA * 4;  // quality high enough for the circles' thin lines
  Error error;
  if (int r = avcodec_open2(ctx.get(), codec, nullptr); r < 0) return av_failure(error, r, "cannot open JPEG encoder"), error;
  frame->format = ctx->pix_fmt;
  frame->width = w;
  frame->height = h;
  frame->quality = ctx->global_quality;
  // The buffer is laid out from the format, width and height, which must be set before this call.
  if (int r = av_frame_get_buffer(frame.get(), 0); r < 0) return av_failure(error, r, "cannot allocate"), error;
  ScalerPtr scaler(sws_getContext(width, height, AV_PIX_FMT_RGB24, w, h, AV_PIX_FMT_YUVJ444P, SWS_AREA, nullptr,
                                  nullptr, nullptr));
  if (!scaler) return Error::failed("cannot scale the picture");
  const std::uint8_t* src[1] = {rgb};
  const int stride[1] = {width * 3};
  sws_scale(scaler.get(), src, stride, 0, height, frame->data, frame->linesize);
  if (int r = avcodec_send_frame(ctx.get(), frame.get()); r < 0) return av_failure(error, r, "cannot encode"), error;
  // A null frame tells the encoder that no more input comes, so it hands out a picture it may
  // still hold.
  avcodec_send_frame(ctx.get(), nullptr);
  if (int r = avcodec_receive_packet(ctx.get(), packet.get()); r < 0) return av_failure(error, r, "cannot encode"), error;
  // Copied, because the packet frees its data when the function returns.
  jpeg.assign(packet->data, packet->data + packet->size);
  return Error();
}
