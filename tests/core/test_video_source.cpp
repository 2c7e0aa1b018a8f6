// Opening files of every kind, and what the video source keeps when one fails.
#include <algorithm>
#include <cctype>
#include <cstdlib>
#include <utility>
#include <gtest/gtest.h>

#include <filesystem>
#ifndef _WIN32
#include <sys/mman.h>
#include <unistd.h>
#endif

#include "analysis/region.h"
#include "analysis/circle_set.h"
#include "media/media_source.h"
#include "scoring/sampling.h"
#include "support/fixtures.h"

namespace {

class VideoSource : public ::testing::Test {
 protected:
  static void SetUpTestSuite() {
    dir_ = new TempDir;
    write_coded_video(*dir_ / "good.avi", test_codecs()[1], 60, 10);
    write_coded_video(*dir_ / "other.mp4", test_codecs()[3], 30, 10);
    write_coded_video(*dir_ / "long.avi", test_codecs()[1], 600, 10);
    run("ffmpeg -loglevel error -y -f lavfi -i testsrc=size=33x20:rate=5:duration=1 -c:v rawvideo -pix_fmt bgr24 '" +
        *dir_ / "odd.avi'");
  }
  static void TearDownTestSuite() { delete dir_; }

  // Opens and grabs at 0, returning the codes of the failures reported.
  // The core itself prints nothing.
  std::string open(const std::string& path) {
    ReportedFailures reported;
    testing::internal::CaptureStdout();
    testing::internal::CaptureStderr();
    open_with_circles(m_, c_, path.c_str(), {Circle{0, 0, 10}});
    grab_frame(m_, c_, 0.0);
    EXPECT_EQ(testing::internal::GetCapturedStdout(), "");
    EXPECT_EQ(testing::internal::GetCapturedStderr(), "");
    return reported.codes;
  }

  static TempDir* dir_;
  MediaSource m_;
  CircleSet c_;
};
TempDir* VideoSource::dir_ = nullptr;

TEST(Conversion, FlipsRowsAndSwapsRedAndBlue) {
  EXPECT_EQ(make_conversion(1, 2), (std::vector<std::int32_t>{5, 4, 3, 2, 1, 0}));
  // Stored bottom row P0..P3 then Q0..Q3, each B, G, R.
  std::vector<std::uint8_t> bits;
  for (int row = 0; row < 2; ++row)
    for (int px = 0; px < 4; ++px)
      for (int c = 0; c < 3; ++c) bits.push_back(static_cast<std::uint8_t>(row * 100 + px * 10 + c));
  const std::vector<std::int32_t> conv = make_conversion(4, 2);
  std::vector<std::uint8_t> image;
  for (std::int32_t i : conv) image.push_back(bits[i]);
  std::vector<std::uint8_t> expected;
  for (int row : {1, 0})
    for (int px = 0; px < 4; ++px)
      for (int c : {2, 1, 0}) expected.push_back(static_cast<std::uint8_t>(row * 100 + px * 10 + c));
  EXPECT_EQ(image, expected);
}

TEST_F(VideoSource, OddWidthsKeepTheirRowsApart) {
  // 3 bytes a pixel on a 33-pixel row is not a multiple of 4: no padding may creep in.
  run("ffmpeg -loglevel error -y -i '" + *dir_ / "odd.avi' -f rawvideo -pix_fmt rgb24 -frames:v 1 '" +
      *dir_ / "odd.rgb'");
  EXPECT_EQ(open(*dir_ / "odd.avi"), "");
  ASSERT_EQ(m_.width, 33);
  const std::string want = read_file(*dir_ / "odd.rgb");
  EXPECT_EQ(std::string(m_.current.begin(), m_.current.end()), want);
}

TEST_F(VideoSource, VideoAfterAnAudioStreamIsFound) {
  const std::string path = *dir_ / "audio_first.mkv";
  ASSERT_TRUE(run("ffmpeg -loglevel error -y -f lavfi -i sine=duration=2 -f lavfi -i "
                  "testsrc=size=64x48:rate=10:duration=2 -map 0:a -map 1:v -c:v mpeg4 -c:a pcm_s16le '" +
                  path + "'"));
  EXPECT_EQ(open(path), "");
  EXPECT_EQ(m_.stream_count, 2);
  EXPECT_EQ(m_.width, 64);
  EXPECT_NEAR(m_.length, 2.0, 0.11);
}

TEST_F(VideoSource, TheRecordingIsChosenOverACoverPictureOrAStill) {
  const std::string cover = *dir_ / "cover.png";
  ASSERT_TRUE(run("ffmpeg -loglevel error -y -f lavfi -i color=red:s=32x24 -frames:v 1 '" + cover + "'"));
  struct Case {
    const char* name;
    std::string make;  // ffmpeg output options after the cover and the video inputs
  };
  const std::vector<Case> cases = {
      {"still_first.mkv", "-map 0 -map 1 -c:v:0 mjpeg -c:v:1 mpeg4"},
      {"cover_first.mp4", "-map 0 -map 1 -c:v:0 png -c:v:1 libx264 -disposition:v:0 attached_pic"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    ASSERT_TRUE(run("ffmpeg -loglevel error -y -i '" + cover + "' -f lavfi -i testsrc2=size=64x48:rate=10 -t 20 " +
                    c.make + " '" + *dir_ / c.name + "'"));
    EXPECT_EQ(open(*dir_ / c.name), "");
    EXPECT_EQ(m_.width, 64);
    EXPECT_NEAR(m_.length, 20.0, 0.11);
  }
}

TEST_F(VideoSource, FailedOpensReportAndKeepTheEarlierFrame) {
  write_file(*dir_ / "text.avi", "this is not a video at all, only some words\n");
  ASSERT_TRUE(run("ffmpeg -loglevel error -y -f lavfi -i sine=duration=1 -c:a pcm_s16le '" + *dir_ / "audio.avi'"));
  ASSERT_EQ(open(*dir_ / "good.avi"), "");
  grab_frame(m_, c_, 3.0);
  const FrameBytes before = m_.current;
  ASSERT_EQ(read_frame_code(before, m_.width), 30);

  struct Bad {
    const char* name;
    bool detector_kept;
  };
  for (const Bad& bad : {Bad{"missing.avi", false}, Bad{"text.avi", false}, Bad{"audio.avi", true}}) {
    SCOPED_TRACE(bad.name);
    const std::string out = open(*dir_ / bad.name);
    ASSERT_FALSE(out.empty());
    EXPECT_LT(std::stoi(out), 0) << "a failure has a negative code";
    EXPECT_EQ(bool(m_.detector), bad.detector_kept);
    EXPECT_EQ(m_.current, before);
    EXPECT_EQ(m_.width, kCodeWidth);
  }
  // The next good file opens as usual.
  EXPECT_EQ(open(*dir_ / "other.mp4"), "");
  EXPECT_EQ(read_frame_code(m_.current, m_.width), 0);
}

TEST_F(VideoSource, ASecondOpenRemakesTheArraysForItsSize) {
  ASSERT_EQ(open(*dir_ / "good.avi"), "");
  ASSERT_EQ(open(*dir_ / "odd.avi"), "");
  EXPECT_EQ(m_.frame_bytes, 33 * 20 * 3);
  for (const std::size_t size : {m_.current.size(), m_.previous.size(), c_.difference.size()})
    EXPECT_EQ(size, 33u * 20 * 3);
  EXPECT_EQ(m_.conversion, make_conversion(33, 20));
  EXPECT_EQ(m_.raw_size, 40 + 33 * 20 * 3);
  // The region is rebuilt for the new frame: cut at its edges.
  EXPECT_EQ(c_.region_offsets, make_region(33, 20, Circle{0, 0, 10}).offsets);
}

TEST_F(VideoSource, ANewOpenWhileTheNextFrameIsDecodedAheadGivesTheNewFrames) {
  // Each forward step starts decoding the next frame on another thread;
  // a new open or the end of the source must wait for it (the sanitizer
  // builds saw the old detector freed under that thread).
  const std::string big = *dir_ / "big.mp4";
  ASSERT_TRUE(run("ffmpeg -loglevel error -y -f lavfi -i testsrc2=size=640x480:rate=30:duration=4 -c:v libx264 "
                  "-preset ultrafast '" + big + "'"));
  for (int i = 0; i < 20; ++i) {
    MediaSource m;
    media_open(m, big.c_str());
    fetch_frame(m, 0.0);
    fetch_frame(m, 0.9);  // the next, at 1.8 s, is decoded meanwhile: 27 frames
    media_open(m, (*dir_ / "other.mp4").c_str());
    fetch_frame(m, 0.0);
    ASSERT_EQ(fetch_frame(m, 0.9), Grab::ok);
    EXPECT_EQ(read_frame_code(m.current, m.width), 9);
  }
}

TEST_F(VideoSource, ACutFileGivesItsFramesUpToTheCut) {
  const std::string whole = read_file(*dir_ / "long.avi");
  write_file(*dir_ / "cut.avi", whole.substr(0, whole.size() / 2));
  open(*dir_ / "cut.avi");
  ASSERT_TRUE(m_.detector);
  for (double t : {0.5, 1.0, 20.0}) {
    grab_frame(m_, c_, t);
    EXPECT_EQ(read_frame_code(m_.current, m_.width), static_cast<int>(t * 10 + 0.5));
  }
  ReportedFailures reported;
  grab_frame(m_, c_, 55.0);  // past the cut: the last frame there is
  EXPECT_EQ(reported.codes, "");
  const int last = read_frame_code(m_.current, m_.width);
  EXPECT_GT(last, 200);
  EXPECT_LT(last, 550);
}

TEST_F(VideoSource, AFailedFetchChangesNothing) {
  const std::string path = *dir_ / "vanishing.avi";
  ASSERT_TRUE(run("cp '" + *dir_ / "good.avi' '" + path + "'"));
  ASSERT_EQ(open(path), "");
  grab_frame(m_, c_, 4.0);
  const FrameBytes current = m_.current, previous = m_.previous;
  const std::vector<std::uint8_t> difference = c_.difference;
  const double mi = c_.movement_index();
  std::filesystem::resize_file(path, 0);
  ReportedFailures reported;
  grab_frame(m_, c_, 0.0);  // backwards: must go back to the file, which is empty now
  const std::string out = reported.codes;
  ASSERT_FALSE(out.empty());
  EXPECT_LT(std::stoi(out), 0);
  EXPECT_EQ(m_.current, current);
  EXPECT_EQ(m_.previous, previous);
  EXPECT_EQ(c_.difference, difference);
  EXPECT_EQ(c_.movement_index(), mi);
}

// Headless scoring converts only the circles' part of each frame: their
// pixels, and with them every movement index, come out as the whole
// frame's conversion gives them, whatever the pixel format and frame size.
TEST(FrameImage, OnlyTheCirclesPartIsConvertedAndItsPixelsAreTheWholeFramesOwn) {
  TempDir dir;
  struct Format {
    const char* name;
    const char* options;
    int width, height;
  };
  // 318 x 238: the part's right and bottom edges meet no 16-pixel grid;
  // 317 x 237: odd sizes too, as cameras cropped to a cylinder give (the
  // scaler takes another road for odd heights).
  const std::vector<Format> formats = {
      {"mpeg4.avi", "-c:v mpeg4 -q:v 2 -bf 2", 318, 238},
      {"wmv2.wmv", "-c:v wmv2 -q:v 2", 318, 238},
      {"h264.mp4", "-c:v libx264 -crf 18 -pix_fmt yuv420p", 318, 238},
      {"mjpeg422.avi", "-c:v mjpeg -q:v 2 -pix_fmt yuvj422p", 318, 238},
      {"ffv1_444.mkv", "-c:v ffv1 -pix_fmt yuv444p", 318, 238},
      {"ffv1_422_10bit.mkv", "-c:v ffv1 -pix_fmt yuv422p10le", 318, 238},
      {"nv12.nut", "-c:v rawvideo -pix_fmt nv12", 318, 238},
      {"yuyv.avi", "-c:v rawvideo -pix_fmt yuyv422", 318, 238},
      {"bgr24.avi", "-c:v rawvideo -pix_fmt bgr24", 318, 238},
      {"pal8.avi", "-c:v rawvideo -pix_fmt pal8", 318, 238},
      {"odd_mpeg4.avi", "-c:v mpeg4 -q:v 2 -bf 2 -pix_fmt yuv420p", 317, 237},
      {"odd_ffv1_420.mkv", "-c:v ffv1 -pix_fmt yuv420p", 317, 237},
      {"odd_mjpeg422.avi", "-c:v mjpeg -q:v 2 -pix_fmt yuvj422p", 317, 237},
      {"odd_ffv1_444.mkv", "-c:v ffv1 -pix_fmt yuv444p", 317, 237},
      {"odd_width_mpeg4.avi", "-c:v mpeg4 -q:v 2 -pix_fmt yuv420p", 317, 238},
      {"odd_height_mpeg4.avi", "-c:v mpeg4 -q:v 2 -pix_fmt yuv420p", 318, 237},
  };
  // Inside the frame (the part is converted straight into the image),
  // reaching its right and bottom edges (through the scaler's own
  // picture), and with discs' edges on the part's grid.
  const std::vector<std::pair<Circle, Circle>> placements = {{Circle{150, 70, 40}, Circle{21, 33, 17}},
                                                              {Circle{270, 190, 30}, Circle{100, 200, 20}},
                                                              {Circle{80, 80, 48}, Circle{200, 160, 40}}};
  for (const Format& f : formats)
    for (const auto& [first, second] : placements) {
      SCOPED_TRACE(f.name + std::string(" with a circle at ") + std::to_string(first.x0));
      const std::string path = dir / f.name;
      if (!exists(path)) {
        // testsrc is RGB: the encoder's own format keeps odd sizes.
        ASSERT_TRUE(run("ffmpeg -loglevel error -y -f lavfi -i testsrc=size=" + std::to_string(f.width) + "x" +
                        std::to_string(f.height) + ":rate=10 -t 3 " + std::string(f.options) + " '" + path + "'"));
      }
      MediaSource whole, part;
      CircleSet whole_circles, part_circles;
      part.whole_frame = false;
      open_with_circles(whole, whole_circles, path.c_str(), {first, second});
      open_with_circles(part, part_circles, path.c_str(), {first, second});
      ASSERT_EQ(whole.width, f.width);
      ASSERT_EQ(whole.height, f.height);
      ASSERT_GT(part.frame_bytes, 0);
      const PixelRegion second_region = make_region(f.width, f.height, second);
      // The check's rings are converted on some grabs only: the discs on every one.
      bool with_ring = false;
      for (double t : {0.0, 0.1, 0.2, 0.5, 0.6, 1.3, 0.4, 2.9}) {
        with_ring = !with_ring;
        grab_frame(whole, whole_circles, t);
        grab_frame(part, part_circles, t, with_ring);
        for (std::size_t k : {0, 1})
          EXPECT_EQ(part_circles.circles[k].movement_index, whole_circles.circles[k].movement_index) << t << " " << k;
        for (const std::vector<std::int32_t>* offsets :
             {&std::as_const(whole_circles.region_offsets), &second_region.offsets})
          for (std::int32_t o : *offsets)
            ASSERT_TRUE(std::equal(&part.current[o], &part.current[o] + 3, &whole.current[o])) << t << " at " << o;
        if (!with_ring) continue;
        for (const MeasuredCircle& c : part_circles.circles)
          for (const Span& span : c.check_ring) {
            ASSERT_TRUE(std::equal(&part.current[span.offset], &part.current[span.offset] + span.bytes,
                                   &whole.current[span.offset]))
                << t << " ring at " << span.offset;
          }
      }
      // The frame's far corner lies outside the first placement's part: never converted.
      const std::size_t corner = whole.current.size() - 3;
      if (first.x0 < 200) {
        EXPECT_NE(std::vector<std::uint8_t>(part.current.begin() + corner, part.current.end()),
                  std::vector<std::uint8_t>(whole.current.begin() + corner, whole.current.end()));
      }
    }
}

// Headless, a frame image costs memory only where its circles' part is
// written: an HD camera's 6 MB images, two per core, would otherwise
// outgrow FFmpeg's own decode.
TEST(FrameImage, OnlyTheCirclesPartOfAHeadlessImageTakesMemory) {
#ifdef _WIN32
  GTEST_SKIP() << "pages in memory are counted with POSIX mincore";
#else
  TempDir dir;
  const std::string path = dir / "hd.avi";
  ASSERT_TRUE(
      run("ffmpeg -loglevel error -y -f lavfi -i testsrc=size=1280x720:rate=10 -t 1 -c:v mpeg4 '" + path + "'"));
  MediaSource m;
  CircleSet circles;
  m.whole_frame = false;
  open_with_circles(m, circles, path.c_str(), {Circle{600, 300, 20}});
  ASSERT_EQ(m.frame_bytes, 1280 * 720 * 3);
  for (double t : {0.0, 0.1, 0.5}) ASSERT_NE(grab_frame(m, circles, t, true), Grab::failed);
  const auto resident = [](const FrameBytes& image) {
    const std::uintptr_t page = static_cast<std::uintptr_t>(sysconf(_SC_PAGESIZE));
    const std::uintptr_t from = reinterpret_cast<std::uintptr_t>(image.data()) / page * page;
    const std::uintptr_t to = reinterpret_cast<std::uintptr_t>(image.data() + image.size());
    std::vector<unsigned char> in((to - from + page - 1) / page);
    if (mincore(reinterpret_cast<void*>(from), to - from, in.data()) != 0) return std::size_t{0};
    return static_cast<std::size_t>(std::count_if(in.begin(), in.end(), [](unsigned char c) { return c & 1; })) *
           page;
  };
  // The part: the disc with the check's ring, about 64 of the 720 rows.
  for (const FrameBytes* image : {&m.current, &m.previous}) {
    EXPECT_GT(resident(*image), 0u);
    EXPECT_LT(resident(*image), image->size() / 6);
  }
#endif
}
}  // namespace

namespace {

// Real camera files, where this machine has them.
struct Footage {
  const char* file;
  int width, height;
  double length;
};

class RealFootage : public ::testing::TestWithParam<Footage> {};

TEST_P(RealFootage, OpensAndGivesTheSameFrameByAnyRoad) {
  const std::string path = real_clip(GetParam().file);
  if (path.empty()) {
    if (real_clips_required()) FAIL() << "no " << GetParam().file << " (set KAVREL_DATA_DIR)";
    GTEST_SKIP() << "no " << GetParam().file << " (set KAVREL_DATA_DIR)";
  }
  MediaSource forward, direct;
  CircleSet circles;
  ReportedFailures reported;
  open_with_circles(forward, circles, path.c_str(), {Circle{}});
  EXPECT_EQ(reported.codes, "");
  ASSERT_TRUE(forward.detector);
  EXPECT_EQ(forward.width, GetParam().width);
  EXPECT_EQ(forward.height, GetParam().height);
  EXPECT_NEAR(forward.length, GetParam().length, 0.15);
  // Step forward through a stretch, then ask a fresh source for one frame
  // of it directly: decoding forward and seeking agree to the byte.
  double t = 0;
  for (int i = 0; i < 60; ++i, t = t + 0.1) grab_frame(forward, circles, t);
  for (double probe : {5.9, 2.0}) {
    grab_frame(forward, circles, probe);
    media_open(direct, path.c_str());
    fetch_frame(direct, probe);
    EXPECT_EQ(forward.current, direct.current) << "at " << probe;
  }
  EXPECT_GE(circles.movement_index(), 0.0);
}

INSTANTIATE_TEST_SUITE_P(SharedData, RealFootage,
                         ::testing::Values(Footage{"mouse_context_cram.avi", 320, 240, 73.2},
                                           Footage{"mouse_cable_mpeg4_mp3.avi", 500, 281, 10.0},
                                           Footage{"empty_arena_wmv3.wmv", 320, 240, 9.9}),
                         [](const auto& info) {
                           std::string name = info.param.file;
                           for (char& c : name)
                             if (!std::isalnum(static_cast<unsigned char>(c))) c = '_';
                           return name;
                         });

}  // namespace
