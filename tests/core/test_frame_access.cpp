// Which frame a grab yields, on every container and codec we write.
#include <gtest/gtest.h>

#include <set>

#include <cmath>
#include <memory>

#include "media/media_det.h"
#include "media/media_source.h"
#include "support/fixtures.h"

namespace {

constexpr int kFrames = 300;

struct Case {
  Codec codec;
  int fps;
};

void PrintTo(const Case& c, std::ostream* os) { *os << c.codec.name << " at " << c.fps << " fps"; }

std::vector<Case> cases() {
  std::vector<Case> out;
  for (const Codec& c : test_codecs()) {
    out.push_back({c, 10});
    out.push_back({c, 25});
  }
  return out;
}

// The frame shown at t: the last one starting at or before t (to 100 ns).
int expected_frame(double t, int fps) {
  const long long ticks = std::llround(t * 1e7);
  if (ticks <= 0) return 0;
  const long long n = ticks * fps / 10000000;
  return static_cast<int>(std::min<long long>(n, kFrames - 1));
}

class FrameAccess : public ::testing::TestWithParam<Case> {
 protected:
  static void SetUpTestSuite() {
    dir_ = new TempDir;
    made_.clear();
  }
  static void TearDownTestSuite() { delete dir_; }

  void SetUp() override {
    const Case& c = GetParam();
    const std::string name = std::string(c.codec.name) + "_" + std::to_string(c.fps) + "." + c.codec.extension;
    // Each video is made once for all the tests that read it.
    if (made_.insert(name).second) write_coded_video(*dir_ / name, c.codec, kFrames, c.fps);
    ReportedFailures reported;
    media_open(m_, (*dir_ / name).c_str());
    ASSERT_EQ(reported.codes, "") << "an open that succeeds reports nothing";
    ASSERT_TRUE(m_.detector);
    ASSERT_EQ(m_.width, kCodeWidth);
    ASSERT_EQ(m_.height, kCodeHeight);
  }

  int grab(double t) {
    fetch_frame(m_, t);
    EXPECT_GE(m_.status, 0) << "at " << t;
    return read_frame_code(m_.current, m_.width);
  }

  static TempDir* dir_;
  static std::set<std::string> made_;
  MediaSource m_;
};
TempDir* FrameAccess::dir_ = nullptr;
std::set<std::string> FrameAccess::made_;

TEST_P(FrameAccess, TheFrameImageHasTheBytesOfTheBitmapAndItsConversion) {
  // Grabs fill the frame image straight from the decoder; these must be the
  // bytes of the bitmap turned by the conversion table, byte for byte.
  const std::vector<std::int32_t> conversion = make_conversion(m_.width, m_.height);
  std::vector<std::uint8_t> bitmap(m_.raw_size), direct(m_.frame_bytes), converted(m_.frame_bytes);
  for (double t : {0.0, 0.1, 0.2, 1.5, 0.7, 2.9}) {
    SCOPED_TRACE(t);
    ASSERT_GE(m_.detector->GetBitmapBits(t, nullptr, bitmap.data(), m_.width, m_.height), 0);
    const std::uint8_t* bits = bitmap.data() + kBitmapHeaderBytes;
    for (std::size_t i = 0; i < converted.size(); ++i) converted[i] = bits[conversion[i]];
    ASSERT_GE(m_.detector->GetFrameRGB(t, direct.data(), m_.width, m_.height), 0);
    EXPECT_EQ(direct, converted);
  }
}

TEST_P(FrameAccess, LengthIsTheStreamDuration) {
  EXPECT_NEAR(m_.length, kFrames / double(GetParam().fps), 1.0 / GetParam().fps + 1e-6);
}

TEST_P(FrameAccess, EveryRequestGetsTheFrameShownAtItsTime) {
  const int fps = GetParam().fps;
  auto check = [&](double t) { EXPECT_EQ(grab(t), expected_frame(t, fps)) << "t = " << t; };
  const double last = (kFrames - 1) / double(fps);
  check(last);        // straight to the last frame
  check(last - 0.1);  // and back from the end of the stream
  // Forward by repeated addition, as playback and recording step.
  double t = 0.0;
  for (int i = 0; i < 35; ++i, t = t + 0.1) check(t);
  check(1.05);  // back
  check(5.0);   // a jump to the middle
  for (double u = 7.0; u < 8.05; u = u + 0.1) check(u);
  check(19.3);  // a long jump forward
  check(40.0);  // past the end: the last frame
  check(8.8);   // back from the end
  check(0.0);
  check(-1.0);  // before the start: the first frame
  check(kFrames / double(fps) - 0.01);
  check(2.0);
}

INSTANTIATE_TEST_SUITE_P(Codecs, FrameAccess, ::testing::ValuesIn(cases()),
                         [](const auto& info) {
                           return std::string(info.param.codec.name) + "_" + std::to_string(info.param.fps) + "fps";
                         });

}  // namespace
