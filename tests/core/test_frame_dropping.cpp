// Frames no request shows are left undecoded where the decoder can drop
// them: the frames requests get must be the decoder's own, byte for byte,
// and a dropped frame that turns out to be shown is decoded after all.
#include <gtest/gtest.h>

#include <cmath>
#include <vector>

#include "media/frame_reader.h"
#include "support/fixtures.h"

extern "C" {
#include <libavutil/pixdesc.h>
}

// Test names and failures name the codec, not its bytes.
static void PrintTo(const Codec& c, std::ostream* os) { *os << c.name; }

namespace {

constexpr int kFrames = 150;
constexpr int kFps = 25;
constexpr std::int64_t kSecond = 10000000;

// The frame's pictures, every plane row by row.
std::vector<std::uint8_t> planes_of(const AVFrame* f) {
  std::vector<std::uint8_t> out;
  const AVPixFmtDescriptor* d = av_pix_fmt_desc_get(static_cast<AVPixelFormat>(f->format));
  for (int p = 0; p < 4 && f->data[p]; ++p) {
    const bool chroma = p == 1 || p == 2;
    const int w = chroma ? AV_CEIL_RSHIFT(f->width, d->log2_chroma_w) : f->width;
    const int h = chroma ? AV_CEIL_RSHIFT(f->height, d->log2_chroma_h) : f->height;
    for (int y = 0; y < h; ++y) out.insert(out.end(), f->data[p] + y * f->linesize[p], f->data[p] + y * f->linesize[p] + w);
  }
  return out;
}

// The index the frame shows (see write_coded_video), read off its luma.
int code_of(const AVFrame* f) {
  int code = 0;
  for (int bit = 0; bit < 12; ++bit) {
    const int x = (bit % 4) * 16 + 8, y = (bit / 4) * 16 + 8;
    if (f->data[0][y * f->linesize[0] + x] > 125) code |= 1 << bit;
  }
  return code;
}

void open_reader(FrameReader& r, const std::string& path) {
  ASSERT_EQ(r.open(path), 0) << r.error().message();
  ASSERT_EQ(r.select(r.best_video_stream()), 0) << r.error().message();
}

class FrameDropping : public ::testing::TestWithParam<Codec> {};

// Codecs and containers with frames nothing refers to (B-frames).
const std::vector<Codec> kDroppingCodecs = {
    {"mpeg4_avi", "avi", "-c:v mpeg4 -q:v 2 -g 24 -bf 2"},
    {"mpeg4_ts", "ts", "-c:v mpeg4 -q:v 2 -g 24 -bf 2"},
    {"h264_mp4", "mp4", "-c:v libx264 -preset veryfast -crf 12 -g 24 -bf 3 -pix_fmt yuv420p"},
    {"hevc_mkv", "mkv", "-c:v libx265 -x265-params log-level=error:bframes=3 -crf 12 -g 24 -pix_fmt yuv420p"},
    {"mpeg2_mpg", "mpg", "-c:v mpeg2video -q:v 2 -g 24 -bf 2"},
};

TEST_P(FrameDropping, FramesRequestedAreThoseDecodingEveryFrameGives) {
  TempDir dir;
  const std::string path = dir / (std::string("v.") + GetParam().extension);
  write_coded_video(path, GetParam(), kFrames, kFps);

  // Every frame asked for at its own time: none can be dropped.
  FrameReader every;
  ASSERT_NO_FATAL_FAILURE(open_reader(every, path));
  std::vector<std::vector<std::uint8_t>> frames;
  for (int k = 0; k < kFrames; ++k) {
    ASSERT_EQ(every.seek_to(k * kSecond / kFps), 0);
    frames.push_back(planes_of(every.frame()));
  }
  EXPECT_EQ(every.dropped(), 0u);

  // Steps of 0.1 s (2.5 frames), a jump, longer steps and going back,
  // told ahead as the detector tells them.
  FrameReader sampled;
  ASSERT_NO_FATAL_FAILURE(open_reader(sampled, path));
  std::vector<std::int64_t> times;
  for (int i = 0; i <= 20; ++i) times.push_back(i * kSecond / 10);
  for (int i = 0; i <= 6; ++i) times.push_back(4 * kSecond + i * 3 * kSecond / 10);
  times.push_back(kSecond);
  times.push_back(kFrames * kSecond / kFps + kSecond);  // past the end: the last frame
  std::int64_t last = -1;
  for (std::int64_t t : times) {
    SCOPED_TRACE(t);
    sampled.expect_steps(last >= 0 && t > last ? t - last : 0);
    last = t;
    ASSERT_EQ(sampled.seek_to(t), 0);
    const int k = static_cast<int>(std::min<std::int64_t>(t * kFps / kSecond, kFrames - 1));
    EXPECT_EQ(code_of(sampled.frame()), k);
    EXPECT_TRUE(planes_of(sampled.frame()) == frames[k]) << "frame " << k << " differs";
  }
  EXPECT_GT(sampled.dropped(), 10u) << "frames between the requests are dropped";
}

INSTANTIATE_TEST_SUITE_P(Codecs, FrameDropping, ::testing::ValuesIn(kDroppingCodecs),
                         [](const auto& info) { return std::string(info.param.name); });

// H.264 in the order I B B P B B P..., frames 0-5 at 0.00-0.20 s and the
// later ones `gap` frames later.
std::string write_ibbp(const TempDir& dir, int gap) {
  const std::string path = dir / "ibbp.mkv";
  const std::string options = "-vf setpts='(N+" + std::to_string(gap) +
                              "*gte(N\\,6))/(25*TB)' -fps_mode passthrough -c:v libx264 -crf 12 -x264-params "
                              "log-level=error:keyint=50:scenecut=0:b-adapt=0:bframes=2:b-pyramid=none -pix_fmt yuv420p";
  write_coded_video(path, Codec{"ibbp", "mkv", options.c_str()}, 30, kFps);
  return path;
}

// Opens the video at frame 0, then steps 0.3 s on, telling steps of 0.3 s ahead.
void step_to_0_3(FrameReader& r, const std::string& path) {
  ASSERT_NO_FATAL_FAILURE(open_reader(r, path));
  ASSERT_EQ(r.seek_to(0), 0);
  r.expect_steps(3 * kSecond / 10);
  ASSERT_EQ(r.seek_to(3 * kSecond / 10), 0);
}

TEST(FrameDroppingMisses, ADroppedFrameShownUntilAGapIsDecodedAfterAll) {
  // Frame 6 comes at 0.44 s: frame 5, a B-frame, looks unseen from its
  // packet (it lasts one frame) but is the one shown at 0.3 s.
  TempDir dir;
  FrameReader r;
  ASSERT_NO_FATAL_FAILURE(step_to_0_3(r, write_ibbp(dir, 5)));
  EXPECT_EQ(code_of(r.frame()), 5);
  EXPECT_GT(r.dropped(), 0u);
  ASSERT_EQ(r.seek_to(6 * kSecond / 10), 0);
  EXPECT_EQ(code_of(r.frame()), 10);  // 0.60 s: frame 10 of the later ones, at (10 + 5) / 25 s
}

TEST(FrameDroppingMisses, ARequestWhereNoneWasExpectedGetsItsFrameAndDroppingGoesOn) {
  // Steps of 0.3 s drop frame 8 (0.32 s) on the way to 0.30 s; a request
  // at 0.33 s shows it.
  TempDir dir;
  FrameReader r;
  ASSERT_NO_FATAL_FAILURE(step_to_0_3(r, write_ibbp(dir, 0)));
  EXPECT_EQ(code_of(r.frame()), 7);
  r.expect_steps(3 * kSecond / 100);
  ASSERT_EQ(r.seek_to(33 * kSecond / 100), 0);
  EXPECT_EQ(code_of(r.frame()), 8);
  const std::uint64_t before = r.dropped();
  r.expect_steps(3 * kSecond / 10);
  for (const std::int64_t t : {63 * kSecond / 100, 93 * kSecond / 100}) {
    ASSERT_EQ(r.seek_to(t), 0);
    EXPECT_EQ(code_of(r.frame()), t * kFps / kSecond);
  }
  EXPECT_GT(r.dropped(), before) << "a request where none was expected does not end dropping";
}

}  // namespace
