// Recording a video into its two result files.
#include <gtest/gtest.h>

#include <signal.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cctype>
#include <cmath>
#include <csignal>

#include <set>
#include <sstream>
#include <tuple>

#include "system/paths.h"

#include "analysis/protocol.h"
#include "system/platform.h"
#include "scoring/recording.h"
#include "scoring/rescore.h"
#include "scoring/sampling.h"
#include "support/fixtures.h"
#include "support/swim_scene.h"

namespace {

std::vector<std::string> lines(const std::string& text) {
  std::vector<std::string> out;
  std::size_t at = 0;
  for (std::size_t end; (end = text.find("\r\n", at)) != std::string::npos; at = end + 2)
    out.push_back(text.substr(at, end - at));
  if (at < text.size()) out.push_back(text.substr(at));
  return out;
}

// The written protocol from `start`, with other thresholds when given.
Protocol from(double start, Thresholds t = Protocol().thresholds) {
  Protocol p = Protocol().with(t);
  p.start = start;
  return p;
}

// Opens `path` into `m` and records `circle` in `segments` stretches (one,
// as the window does).
RecordResult record_one(MediaSource& m, const std::string& path, const Circle& circle, const Protocol& p,
                        const std::string& video, const std::string& out_dir, const RecordHooks& hooks = {},
                        int segments = 1) {
  CircleSet circles;
  open_with_circles(m, circles, path.c_str(), {circle});
  return record_circles(m, circles, p, {}, video, out_dir, hooks, segments)[0];
}

// Records `circle` of `video` (written beside it) from `start` over the
// window `skip`, `span`, in `segments` stretches: the status and the
// movement index column.
struct WindowRecorded {
  std::string status;
  std::vector<std::string> mi;
};
WindowRecorded record_window(const std::string& video, const Circle& circle, double start, double skip, double span,
                             int segments) {
  MediaSource m;
  Protocol p = from(start);
  p.skip = skip;
  p.span = span;
  const RecordResult r = record_one(m, video, circle, p, file_name_of(video), folder_of(video), {}, segments);
  WindowRecorded w{recording_status(r), {}};
  for (const std::string& line : lines(read_file(video + "_MI.txt"))) w.mi.push_back(line.substr(line.rfind('\t') + 1));
  return w;
}

// 20 s of a 64x48 test pattern at 25 fps in `name` under `dir`, by the
// encoder `codec` (a keyframe a second); empty when FFmpeg fails.
std::string twenty_seconds(const TempDir& dir, const std::string& name, const std::string& codec) {
  const std::string path = dir / name;
  return run("ffmpeg -loglevel error -y -f lavfi -i testsrc2=size=64x48:rate=25 -frames:v 500 " + codec +
             " -q:v 2 -g 25 '" + path + "'")
             ? path
             : std::string();
}

// The video packets of `video` in file order: their size and position, as ffprobe tells them.
std::vector<std::pair<std::size_t, std::size_t>> packets_of(const std::string& video, const TempDir& dir) {
  const std::string probe = dir / "packets.txt";
  std::vector<std::pair<std::size_t, std::size_t>> packets;
  if (!run("ffprobe -v error -select_streams v -show_entries packet=pos,size -of csv=p=0 '" + video + "' > '" + probe +
           "'"))
    return packets;
  std::istringstream rows(read_file(probe));
  for (std::string row; std::getline(rows, row);)
    if (const std::size_t comma = row.find(','); comma != std::string::npos)
      packets.emplace_back(std::stoul(row.substr(0, comma)), std::stoul(row.substr(comma + 1)));
  return packets;
}

// A whole recording of a test pattern: every sample measured on its own
// frame. Patterns move over the whole frame, so the circle check finds
// movement outside the circle.
bool whole(const std::string& status) {
  return status == "ok" || status.rfind("circle misses movement: ", 0) == 0;
}

std::string immobility_file(const std::vector<int>& verdicts) {
  std::string s = "Index\tIm.I\r\n";
  int total = 0;
  for (std::size_t i = 0; i < verdicts.size(); ++i) {
    s += std::to_string(i) + "\t" + std::to_string(verdicts[i]) + "\r\n";
    total += 5 * verdicts[i];
  }
  return s + "\r\nIm. Time\t" + std::to_string(total) + "\r\n";
}

class Recording : public ::testing::Test {
 protected:
  static void SetUpTestSuite() {
    dir_ = new TempDir;
    // Still water: every frame the same.
    for (auto [name, frames] : {std::pair{"still400.avi", 4000}, {"still.avi", 2035}, {"short.avi", 1200}})
      ASSERT_TRUE(run("ffmpeg -loglevel error -y -f lavfi -i color=c=gray:size=32x24:rate=10 -frames:v " +
                      std::to_string(frames) + " -c:v mjpeg '" + *dir_ / name + "'"));
    write_coded_video(*dir_ / "moving.avi", test_codecs()[2], 3700, 10);
  }
  static void TearDownTestSuite() { delete dir_; }

  RecordResult record(const std::string& video, double start, RecordHooks hooks = {},
                      const std::string& out_dir = "", Circle circle = Circle{0, 0, 10}) {
    const RecordResult r =
        record_one(m_, *dir_ / video, circle, from(start), video, out_dir.empty() ? dir_->path() : out_dir, hooks);
    position_ = r.run.next_position;
    return r;
  }

  static TempDir* dir_;
  MediaSource m_;
  double position_ = 0;  // where the last recording left the position
};
TempDir* Recording::dir_ = nullptr;

TEST_F(Recording, AFullRecordingOfStillWater) {
  const RecordResult r = record("still400.avi", 0);
  ASSERT_EQ(r.outcome, RecordOutcome::recorded);
  EXPECT_EQ(r.run.samples, 2401);
  EXPECT_EQ(recording_status(r), "ok");
  EXPECT_EQ(r.total, 240);
  EXPECT_NEAR(position_, 360.1, 1e-6);
  const auto mi = lines(read_file(*dir_ / "still400.avi_MI.txt"));
  ASSERT_EQ(mi.size(), 2402u);
  EXPECT_EQ(mi[0], "Index\tRecordTime\tVideoTime\tMI");
  EXPECT_EQ(mi[1], "0\t0\t120\t0");
  EXPECT_EQ(mi[2], "1\t0.1\t120.1\t0");
  EXPECT_EQ(mi[3], "2\t0.2\t120.2\t0");
  EXPECT_EQ(mi[4], "3\t0.3\t120.3\t0");
  EXPECT_EQ(mi[2401], "2400\t240\t360\t0");
  EXPECT_EQ(read_file(*dir_ / "still400.avi_II.txt"), immobility_file(std::vector<int>(48, 1)));
}

TEST_F(Recording, StopsWhereTheVideoEnds) {
  // 203.5 s at 10 frames a second: the position, a running sum of 0.1 s
  // steps, reaches the end (a hair below 203.5) at its 836th sample, which
  // would only show the 835th's frame again: the last sample is the 835th.
  const RecordResult r = record("still.avi", 0);
  EXPECT_EQ(r.run.samples, 835);
  EXPECT_EQ(recording_status(r), "short: 835 of 2401 samples");
  const auto mi = lines(read_file(*dir_ / "still.avi_MI.txt"));
  ASSERT_EQ(mi.size(), 836u);
  EXPECT_EQ(mi.back(), "834\t83.4\t203.4\t0");
  EXPECT_EQ(read_file(*dir_ / "still.avi_II.txt"), immobility_file(std::vector<int>(16, 1)));
}

// Six minutes, the standard test, often stop at exactly 6:00: the last
// sample falls on the video's end (its running sum a hair past 360 s), or
// just past it where recording software stops at the last whole frame
// before 6:00 (29.97 fps: 10,789 frames, the last ending at 359.993 s), and
// shows the last frame, in one pass and split.
TEST(RecordingASixMinuteVideo, TakesItsLastSampleAtTheEnd) {
  TempDir dir;
  for (const char* rate : {"25", "30", "30000/1001"})
    for (const std::string how : {":duration=360 -c:v mjpeg six.avi", " -t 360 -c:v libx264 -pix_fmt yuv420p six.mp4"}) {
    SCOPED_TRACE(std::string(rate) + how);
    const std::string name = how.substr(how.rfind(' ') + 1), video = dir / name;
    ASSERT_TRUE(run("ffmpeg -loglevel error -y -f lavfi -i color=c=gray:size=32x24:rate=" + std::string(rate) +
                    how.substr(0, how.rfind(' ')) + " '" + video + "'"));
    for (int segments : {1, 2}) {
      const std::vector<Circle> circles = {Circle{0, 0, 10}};
      MediaSource m;
      CircleSet set;
      open_with_circles(m, set, video.c_str(), circles);
      const RecordResult r = record_circles(m, set, from(0), {}, name, dir.path(), {}, segments)[0];
      EXPECT_EQ(recording_status(r), "ok");
      EXPECT_EQ(r.total, 240);
      EXPECT_EQ(lines(read_file(dir / (name + "_MI.txt"))).back(), "2400\t240\t360\t0");
    }
  }
}

// A camera that drops frames leaves an AVI with empty chunks: the samples
// without a frame of their own are named as that, not as a damaged file,
// and the rest are scored as they are, in one pass and split.
TEST(RecordingACameraThatDroppedFrames, SaysSoAndKeepsTheRest) {
  TempDir dir;
  const std::string video = dir / "drop.avi";
  ASSERT_TRUE(run("ffmpeg -loglevel error -y -f lavfi -i testsrc2=size=64x48:rate=25 -t 130 -vf "
                  "\"select='not(between(n,3100,3104))'\" -fps_mode passthrough -c:v mpeg4 '" + video + "'"));
  for (int segments : {1, 2}) {
    SCOPED_TRACE(segments);
    MediaSource m;
    CircleSet set;
    open_with_circles(m, set, video.c_str(), {Circle{0, 0, 20}});
    Protocol p = from(0);
    p.skip = 0;
    p.span = 125;
    const RecordResult r = record_circles(m, set, p, {}, "drop.avi", dir.path(), {}, segments)[0];
    EXPECT_EQ(recording_status(r), "camera dropped frames: 3 of 1251 samples have no frame of their own");
    const auto mi = lines(read_file(dir / "drop.avi_MI.txt"));
    ASSERT_EQ(mi.size(), 1252u);
    EXPECT_EQ(std::count_if(mi.begin(), mi.end(), [](const std::string& l) { return l.find("nan") != std::string::npos; }), 3);
    // Frames 3100-3104 (124.0-124.16 s) are missing: samples 1240-1242 are not measured, those around them are.
    for (int k : {1240, 1241, 1242}) EXPECT_NE(mi[k + 1].find("nan"), std::string::npos) << mi[k + 1];
    for (int k : {1239, 1243}) EXPECT_EQ(mi[k + 1].find("nan"), std::string::npos) << mi[k + 1];
  }
}

// A first keyframe lost to damage (one of its TS packets sent to a PID
// nobody reads) does not move time 0 to the next keyframe: the stream
// starts where the container says, and later samples show their own frames.
TEST(RecordingAVideoWhoseFirstKeyframeIsDamaged, KeepsItsTimes) {
  TempDir dir;
  const std::string clean = dir / "clean.ts", hurt = dir / "hurt.ts";
  ASSERT_TRUE(run("ffmpeg -loglevel error -y -f lavfi -i testsrc2=size=64x48:rate=25 -t 130 -c:v mpeg4 -g 125 '" +
                  clean + "'"));
  std::string bytes = read_file(clean);
  constexpr std::size_t kPacket = 188;
  const auto pid = [&](std::size_t at) { return ((bytes[at + 1] & 0x1f) << 8) | static_cast<unsigned char>(bytes[at + 2]); };
  std::size_t at = 0;
  while (at + kPacket <= bytes.size() && !(pid(at) == 0x100 && (bytes[at + 1] & 0x40))) at += kPacket;  // the first PES
  for (at += kPacket; at + kPacket <= bytes.size() && pid(at) != 0x100;) at += kPacket;                  // its next packet
  ASSERT_LT(at + kPacket, bytes.size());
  bytes[at + 1] = static_cast<char>((bytes[at + 1] & 0xe0) | 0x1f);  // PID 0x1f00: read by nobody
  write_file(hurt, bytes);
  Protocol p = from(0);
  p.span = 5;
  p.thresholds.movement = 2;  // under the pattern's change in the circle, which reads 2.5 before the window
  for (const std::string& video : {clean, hurt}) {
    MediaSource m;
    CircleSet set;
    open_with_circles(m, set, video.c_str(), {Circle{0, 0, 20}});
    const RecordResult r = record_circles(m, set, p, {}, file_name_of(video), dir.path(), {}, 1)[0];
    EXPECT_EQ(recording_status(r), "ok") << video;
  }
  EXPECT_EQ(read_file(hurt + "_MI.txt"), read_file(clean + "_MI.txt"));
  // From the start, the frames before the next keyframe are not the file's to show.
  p.skip = 0;
  MediaSource m;
  CircleSet set;
  open_with_circles(m, set, hurt.c_str(), {Circle{0, 0, 20}});
  EXPECT_EQ(recording_status(record_circles(m, set, p, {}, "hurt.ts", dir.path(), {}, 1)[0]).rfind("damaged: ", 0), 0u);
}

// A video cut a little earlier than a frame before 6:00 stays short.
TEST(RecordingASixMinuteVideo, CutEarlierStaysShort) {
  TempDir dir;
  const std::string video = dir / "cut.mp4";
  ASSERT_TRUE(run("ffmpeg -loglevel error -y -f lavfi -i color=c=gray:size=32x24:rate=30000/1001 -frames:v 10787 "
                  "-c:v libx264 -pix_fmt yuv420p '" + video + "'"));
  MediaSource m;
  CircleSet set;
  open_with_circles(m, set, video.c_str(), {Circle{0, 0, 10}});
  const RecordResult r = record_circles(m, set, from(0), {}, "cut.mp4", dir.path(), {}, 1)[0];
  EXPECT_EQ(recording_status(r), "short: 2400 of 2401 samples");
}

// Below 10 frames a second every other sample would compare a frame with
// itself (index 0, "still"): such a video is refused, nothing written.
TEST(RecordingASlowVideo, IsRefusedBelowOneFrameASample) {
  TempDir dir;
  for (auto [rate, refused] : {std::pair{"5", true}, {"9", true}, {"10", false}}) {
    SCOPED_TRACE(rate);
    const std::string video = dir / "slow.avi";
    ASSERT_TRUE(run("ffmpeg -loglevel error -y -f lavfi -i testsrc2=size=32x24:rate=" + std::string(rate) +
                    ":duration=130 -c:v mjpeg '" + video + "'"));
    std::remove((dir / "slow.avi_MI.txt").c_str());
    MediaSource m;
    const RecordResult r = record_one(m, video, Circle{0, 0, 10}, from(0), "slow.avi", dir.path());
    EXPECT_EQ(r.outcome == RecordOutcome::too_few_frames, refused);
    EXPECT_EQ(exists(dir / "slow.avi_MI.txt"), !refused);
    if (refused) {
      EXPECT_EQ(recording_status(r), "too few frames: " + std::string(rate) +
                                         " per second; a sample every 0.1 s needs at least 10");
    }
  }
}

TEST_F(Recording, NothingWithoutTwoMinutesOfVideoAhead) {
  for (auto [video, start] : {std::pair{"short.avi", 0.0}, {"still.avi", 83.5}, {"missing.avi", 0.0}}) {
    SCOPED_TRACE(video);
    std::remove((*dir_ / (std::string(video) + "_MI.txt")).c_str());
    const RecordResult r = record(video, start);
    EXPECT_EQ(r.outcome, RecordOutcome::not_enough_video);
    EXPECT_EQ(position_, start);
    EXPECT_FALSE(exists(*dir_ / (std::string(video) + "_MI.txt")));
  }
}

TEST_F(Recording, StoppedHalfWayLeavesCompleteFiles) {
  int checks = 0;
  RecordHooks hooks;
  hooks.keep_going = [&] { return checks < 130; };  // stopped after 130 samples of the window
  hooks.after_sample = [&](double, double, int) { ++checks; };
  const RecordResult r = record("still400.avi", 10, hooks, (*dir_ / "stopped"), Circle{0, 0, 10});
  ASSERT_EQ(r.outcome, RecordOutcome::cannot_write) << "no such folder yet";
  make_dir(*dir_ / "stopped");
  checks = 0;
  const RecordResult s = record("still400.avi", 10, hooks, (*dir_ / "stopped"));
  EXPECT_EQ(s.run.samples, 130);
  const auto mi = lines(read_file(*dir_ / "stopped/still400.avi_MI.txt"));
  ASSERT_EQ(mi.size(), 131u);
  EXPECT_EQ(mi.back(), "129\t12.9\t142.9\t0");
  EXPECT_EQ(read_file(*dir_ / "stopped/still400.avi_II.txt"), immobility_file({1, 1}));
}

TEST_F(Recording, AFileThatCannotBeCreatedStopsItAndKeepsOldResults) {
  const std::string out = *dir_ / "blocked";
  make_dir(out);
  write_file(out + "/still400.avi_MI.txt", "earlier results\r\n");
  make_dir(out + "/still400.avi_II.txt");  // in the way of the immobility file
  const RecordResult r = record("still400.avi", 0, {}, out);
  EXPECT_EQ(r.outcome, RecordOutcome::cannot_write);
  EXPECT_NE(r.write.message().find("still400.avi_II.txt"), std::string::npos) << r.write.message();
  EXPECT_EQ(read_file(out + "/still400.avi_MI.txt"), "earlier results\r\n");
  EXPECT_EQ(position_, 0.0);
}

TEST_F(Recording, ACircleWithNoPixelsInTheFrameIsRefused) {
  for (Circle c : {Circle{0, 0, 0}, Circle{400, 300, 20}}) {
    const RecordResult r = record("still.avi", 0, {}, *dir_ / "nowhere", c);
    EXPECT_EQ(r.outcome, RecordOutcome::empty_region);
    EXPECT_EQ(recording_status(r).rfind("empty circle", 0), 0u);
    EXPECT_EQ(position_, 0.0);
  }
}

// Damaged videos: samples without a real frame are nan, and the status says why.
class DamagedRecording : public ::testing::Test {
 protected:
  static void SetUpTestSuite() {
    dir_ = new TempDir;
    const std::string src = "ffmpeg -loglevel error -y -f lavfi -i testsrc2=size=64x48:rate=10 -frames:v 3700 ";
    ASSERT_TRUE(run(src + "-c:v libx264 -g 12 -movflags +faststart '" + *dir_ / "whole.mp4'"));
    ASSERT_TRUE(run(src + "-c:v mpeg4 '" + *dir_ / "whole.mkv'"));
    ASSERT_TRUE(run(src + "-c:v mjpeg '" + *dir_ / "whole.avi'"));
    // Cut in half: the header still promises 370 s (an AVI's by its frame count; its index is lost).
    for (const char* ext : {"mp4", "mkv", "avi"}) {
      const std::string whole = read_file(*dir_ / ("whole." + std::string(ext)));
      write_file(*dir_ / ("cut." + std::string(ext)), whole.substr(0, whole.size() / 2));
    }
    // JPEG frames 1190 to 1259 (119.0 to 125.9 s) wiped: they cannot be decoded.
    std::string avi = read_file(*dir_ / "whole.avi");
    std::vector<std::size_t> soi;
    for (std::size_t at = avi.find("\xff\xd8\xff"); at != std::string::npos; at = avi.find("\xff\xd8\xff", at + 1))
      soi.push_back(at);
    ASSERT_EQ(soi.size(), 3700u);
    for (int k = 1190; k < 1260; ++k) std::fill(avi.begin() + soi[k], avi.begin() + soi[k + 1] - 16, '\0');
    write_file(*dir_ / "wiped.avi", avi);
  }
  static void TearDownTestSuite() { delete dir_; }

  // Records `video`; the movement index column of every sample.
  RecordResult record(const std::string& video, std::vector<std::string>& mi) {
    MediaSource m;
    const RecordResult r = record_one(m, *dir_ / video, Circle{0, 0, 20}, from(0), video, dir_->path());
    mi.clear();
    for (const std::string& line : lines(read_file(*dir_ / (video + "_MI.txt"))))
      mi.push_back(line.substr(line.rfind('\t') + 1));
    mi.erase(mi.begin());  // the header
    return r;
  }
  static TempDir* dir_;
};
TempDir* DamagedRecording::dir_ = nullptr;

TEST_F(DamagedRecording, SamplesAfterTheLastFrameOfACutFileAreNotANumber) {
  for (const char* video : {"cut.mp4", "cut.mkv", "cut.avi"}) {
    SCOPED_TRACE(video);
    std::vector<std::string> mi;
    const RecordResult r = record(video, mi);
    ASSERT_EQ(r.run.samples, 2401);
    ASSERT_EQ(mi.size(), 2401u);
    const std::string status = recording_status(r);
    ASSERT_EQ(status.rfind("damaged: frames end at ", 0), 0u) << status;
    const double end = std::stod(status.substr(23));
    EXPECT_GT(end, 150.0);
    EXPECT_LT(end, 230.0);
    const int last = static_cast<int>((end - 120.0) * 10 + 0.5);
    EXPECT_EQ(r.run.past_last_frame, 2400 - last);
    for (int i = 0; i < 2401; ++i) EXPECT_EQ(mi[i] == "nan", i > last) << "sample " << i << ": " << mi[i];
    EXPECT_LT(r.total, 240 - static_cast<int>(2400 - last) / 10 + 5) << "missing frames are never stillness";
  }
  std::vector<std::string> mi;
  const std::string clean = recording_status(record("whole.mp4", mi));
  EXPECT_TRUE(whole(clean)) << clean;
}

TEST_F(DamagedRecording, FramesThatCannotBeDecodedAreNotANumber) {
  std::vector<std::string> mi;
  const RecordResult r = record("wiped.avi", mi);
  // Samples 0 to 59 have no frame; sample 60 has one, but not the one before it.
  EXPECT_EQ(recording_status(r), "damaged: 61 of 2401 samples unreadable");
  ASSERT_EQ(mi.size(), 2401u);
  for (int i = 0; i < 70; ++i) EXPECT_EQ(mi[i] == "nan", i <= 60) << "sample " << i << ": " << mi[i];
  EXPECT_EQ(std::count(mi.begin(), mi.end(), "nan"), 61);
}

// A frame that never came (its packet zeroed, or lost before it reached
// the file) leaves the frame before it on show past its own length: the
// samples there are not on their own frame, so they are not measured and
// the status says why (damaged, or the camera dropped it where the file's
// timeline has no frame there), never ok with an index of 0 ("still").
TEST(RecordingALostFrame, IsNotMeasuredAndTheStatusSaysSo) {
  TempDir dir;
  const std::string source = "ffmpeg -loglevel error -y -f lavfi -i testsrc2=size=64x48:rate=25 -frames:v 500 ";
  struct Case {
    const char* name;
    const char* codec;      // ffmpeg output options
    const char* extension;
    bool zero_packet;       // zero frame 200's packet in the file; otherwise drop the frame, times kept
  };
  for (const Case& c : {Case{"ffv1_mkv", "-c:v ffv1", "mkv", false}, Case{"wmv2_asf", "-c:v wmv2 -q:v 2 -g 25", "wmv", false},
                        Case{"h264_mp4", "-c:v libx264 -crf 12 -g 25 -bf 0 -pix_fmt yuv420p", "mp4", true}}) {
    SCOPED_TRACE(c.name);
    const std::string clean = dir / (std::string("clean.") + c.extension), lost = dir / (std::string("lost.") + c.extension);
    ASSERT_TRUE(run(source + c.codec + " '" + clean + "'"));
    if (!c.zero_packet) {
      ASSERT_TRUE(run(source + "-vf \"select='not(eq(n\\,200))'\" -fps_mode passthrough " + c.codec + " '" + lost + "'"));
    } else {
      // Frame 200's packet (8.0 s; no B-frames: decode order is frame order),
      // where the MP4's index puts its bytes.
      const std::string probe = dir / "packets.txt";
      ASSERT_TRUE(run("ffprobe -v error -select_streams v -show_entries packet=pos,size -of default=nw=1 '" + clean +
                      "' > '" + probe + "'"));
      std::istringstream rows(read_file(probe));
      std::size_t pos = 0, size = 0;
      int packet = -1;
      for (std::string row; packet <= 200 && std::getline(rows, row);) {
        if (row.rfind("size=", 0) == 0) size = std::stoul(row.substr(5)), ++packet;
        if (row.rfind("pos=", 0) == 0 && packet == 200) pos = std::stoul(row.substr(4));
      }
      std::string bytes = read_file(clean);
      ASSERT_GT(pos, 0u);
      ASSERT_LE(pos + size, bytes.size());
      std::fill(bytes.begin() + pos, bytes.begin() + pos + size, '\0');
      write_file(lost, bytes);
    }
    std::vector<std::string> mi[2];
    std::string status[2];
    for (int k = 0; k < 2; ++k) {
      const std::string video = k == 0 ? clean : lost;
      for (int segments : {1, 2}) {
        MediaSource m;
        CircleSet set;
        open_with_circles(m, set, video.c_str(), {Circle{0, 0, 20}});
        Protocol p = from(1.0);
        p.skip = 0;
        p.span = 15;
        const std::vector<RecordResult> r =
            record_circles(m, set, p, {}, file_name_of(video), dir.path(), {}, segments);
        status[k] = recording_status(r[0]);
        std::vector<std::string> column;
        for (const std::string& line : lines(read_file(video + "_MI.txt"))) column.push_back(line.substr(line.rfind('\t') + 1));
        if (segments == 2) {
          EXPECT_EQ(column, mi[k]) << "split, the same samples";
        }
        mi[k] = column;
      }
    }
    EXPECT_TRUE(whole(status[0])) << status[0];
    // Two samples at least (a lost keyframe takes the frames that refer to it along).
    const std::string kind = c.zero_packet ? "damaged: " : "camera dropped frames: ";
    ASSERT_EQ(status[1].rfind(kind, 0), 0u) << status[1];
    EXPECT_GE(std::stoi(status[1].substr(kind.size())), 2) << status[1];
    EXPECT_NE(status[1].find(c.zero_packet ? " of 151 samples unreadable" : " of 151 samples have no frame of their own"),
              std::string::npos) << status[1];
    ASSERT_EQ(mi[1].size(), 152u);
    EXPECT_EQ(mi[1][1 + 70], "nan") << "the sample at 8.0 s shows the frame of 7.96 s";
    EXPECT_EQ(mi[1][1 + 71], "nan") << "the one at 8.1 s is compared with it";
    for (int i = 1; i < 1 + 70; ++i) EXPECT_EQ(mi[1][i], mi[0][i]) << "sample " << i - 1 << ", before the loss";
  }
}

// Damage inside a Matroska file's frame bytes: FFV1 at its first level
// carries no checksum, and the demuxer passes quietly over zeroed data. The
// cluster's own CRC-32 tells: its frames are lost, the samples on them are
// not measured and the status says damaged (neither "camera dropped frames"
// nor a circle that misses), and every other sample is the clean file's.
TEST(RecordingADamagedMatroskaFile, LosesTheDamagedClusterOnly) {
  TempDir dir;
  const std::string clean = dir / "clean.mkv";
  ASSERT_TRUE(run("ffmpeg -loglevel error -y -f lavfi -i testsrc2=size=64x48:rate=25 -frames:v 500 -c:v ffv1 '" +
                  clean + "'"));
  const std::vector<std::pair<std::size_t, std::size_t>> packets = packets_of(clean, dir);
  ASSERT_EQ(packets.size(), 500u);
  const auto expected = record_window(clean, Circle{0, 0, 20}, 1.0, 0, 15, 1);
  ASSERT_TRUE(whole(expected.status)) << expected.status;
  const auto [size, pos] = packets[200];  // 8.0 s
  std::string flipped = read_file(clean), zeroed = flipped;
  flipped[pos + size / 2] ^= 0x10;
  std::fill(zeroed.begin() + static_cast<std::ptrdiff_t>(pos), zeroed.begin() + static_cast<std::ptrdiff_t>(pos + size), '\0');
  for (const auto& [name, bytes] : {std::pair{"flipped.mkv", flipped}, {"zeroed.mkv", zeroed}}) {
    SCOPED_TRACE(name);
    const std::string video = dir / name;
    write_file(video, bytes);
    const auto one = record_window(video, Circle{0, 0, 20}, 1.0, 0, 15, 1);
    EXPECT_EQ(record_window(video, Circle{0, 0, 20}, 1.0, 0, 15, 2).mi, one.mi) << "two stretches";
    EXPECT_EQ(one.status.rfind("damaged: ", 0), 0u) << one.status;
    ASSERT_EQ(one.mi.size(), expected.mi.size());
    EXPECT_EQ(one.mi[1 + 70], "nan") << "the sample at 8.0 s";
    int measured = 0;
    for (std::size_t i = 1; i < one.mi.size(); ++i) {
      if (one.mi[i] == "nan") continue;
      ++measured;
      EXPECT_EQ(one.mi[i], expected.mi[i]) << "sample " << i - 1;
    }
    EXPECT_GE(measured, 100) << "only the damaged cluster's frames are lost";
  }
}

// One changed byte inside an H.264 frame: whatever the decoder makes of it,
// the same file gives the same bytes every time, with the decode-ahead
// helper (as the window decodes) or without, in one stretch or two.
TEST(RecordingADamagedH264Frame, GivesTheSameResultEveryTime) {
  TempDir dir;
  const std::string clean = dir / "clean.mp4";
  ASSERT_TRUE(run("ffmpeg -loglevel error -y -f lavfi -i testsrc2=size=160x120:rate=25 -frames:v 500 -c:v libx264 "
                  "-preset veryfast -g 50 -bf 2 -pix_fmt yuv420p '" + clean + "'"));
  const std::vector<std::pair<std::size_t, std::size_t>> packets = packets_of(clean, dir);
  ASSERT_GT(packets.size(), 400u);
  for (std::size_t k : {150u, 201u, 262u, 333u}) {  // a keyframe, and frames that refer to others
    SCOPED_TRACE(k);
    std::string bytes = read_file(clean);
    bytes[packets[k].second + packets[k].first / 2] ^= 0x5a;
    const std::string video = dir / "damaged.mp4";
    write_file(video, bytes);
    std::set<std::string> results;
    for (int run = 0; run < 10; ++run) {
      MediaSource m;
      m.decode_ahead = run < 8;
      CircleSet set;
      open_with_circles(m, set, video.c_str(), {Circle{20, 10, 40}});
      Protocol p = from(0.5);
      p.skip = 0;
      p.span = 18;
      record_circles(m, set, p, {}, "damaged.mp4", dir.path(), {}, run == 9 ? 2 : 1);
      results.insert(read_file(dir / "damaged.mp4_MI.txt"));
    }
    EXPECT_EQ(results.size(), 1u);
  }
}

// A damaged frame spoils the frames predicted from it, up to the next
// keyframe: none of their samples is measured. Every sample that is has the
// undamaged file's index, in one stretch or two; the keyframe after the
// damage is measured again.
TEST(RecordingFramesPredictedFromADamagedOne, MeasuresNoneOfThem) {
  TempDir dir;
  for (const Codec& codec : {test_codecs()[3], test_codecs()[1]}) {  // H.264 in MP4, MPEG-4 with B-frames in AVI
    SCOPED_TRACE(codec.name);
    const std::string clean = dir / (std::string("clean.") + codec.extension);
    ASSERT_TRUE(run("ffmpeg -loglevel error -y -f lavfi -i testsrc2=size=160x120:rate=25 -frames:v 500 " +
                    std::string(codec.options) + " -g 50 '" + clean + "'"));
    // Frames in display order: keyframe or not, type, time, packet's place.
    const std::string probe = dir / "frames.txt";
    ASSERT_TRUE(run("ffprobe -v error -select_streams v -show_entries "
                    "frame=key_frame,pict_type,best_effort_timestamp_time,pkt_pos,pkt_size -of csv=p=0 '" + clean +
                    "' > '" + probe + "'"));
    struct Frame {
      bool key;
      char type;
      double time;
      std::size_t pos, size;
    };
    std::vector<Frame> frames;
    std::istringstream rows(read_file(probe));
    for (std::string row; std::getline(rows, row);) {
      std::istringstream cells(row);
      std::string key, type, time, pos, size;
      if (std::getline(cells, key, ',') && std::getline(cells, time, ',') && std::getline(cells, pos, ',') &&
          std::getline(cells, size, ',') && std::getline(cells, type, ',') && !time.empty() && std::isdigit(time[0]))
        frames.push_back({key == "1", type.empty() ? '?' : type[0], std::stod(time), std::stoul(pos), std::stoul(size)});
    }
    ASSERT_GE(frames.size(), 490u);
    // The damage goes to the first P-frame after the first keyframe from
    // 7.5 s: the frames up to the next keyframe are predicted from it.
    std::size_t k = 0;
    while (k < frames.size() && !(frames[k].key && frames[k].time >= 7.5)) ++k;
    std::size_t next = k + 1, damaged = k + 1;
    while (next < frames.size() && !frames[next].key) ++next;
    while (damaged < next && frames[damaged].type != 'P') ++damaged;
    ASSERT_LT(next, frames.size());
    ASSERT_LT(damaged, next);
    const double from = frames[damaged].time, to = frames[next].time;
    ASSERT_GT(to - from, 1.5);
    const auto expected = record_window(clean, Circle{20, 10, 40}, 0.5, 0, 18, 1);
    ASSERT_TRUE(whole(expected.status)) << expected.status;
    std::string bytes = read_file(clean);
    for (std::size_t at = frames[damaged].pos + frames[damaged].size / 3; at < frames[damaged].pos + frames[damaged].size; at += 7)
      bytes[at] ^= 0x5a;
    const std::string video = dir / (std::string("damaged.") + codec.extension);
    write_file(video, bytes);
    const auto one = record_window(video, Circle{20, 10, 40}, 0.5, 0, 18, 1);
    EXPECT_EQ(record_window(video, Circle{20, 10, 40}, 0.5, 0, 18, 2).mi, one.mi) << "two stretches";
    EXPECT_EQ(one.status.rfind("damaged: ", 0), 0u) << one.status;
    ASSERT_EQ(one.mi.size(), expected.mi.size());
    int unmeasured = 0;
    for (std::size_t i = 1; i < one.mi.size(); ++i) {
      const double t = 0.5 + 0.1 * static_cast<double>(i - 1);
      if (one.mi[i] == "nan") ++unmeasured;
      else EXPECT_EQ(one.mi[i], expected.mi[i]) << "sample at " << t << " s";
      if (t >= from + 0.05 && t < to - 0.05) {
        EXPECT_EQ(one.mi[i], "nan") << "sample at " << t << " s, predicted from the damaged frame";
      }
      if (t >= to + 0.15) {
        EXPECT_EQ(one.mi[i], expected.mi[i]) << "sample at " << t << " s, after the keyframe at " << to << " s";
      }
    }
    EXPECT_GE(unmeasured, 10);
  }
}

// A file cut short says where its frames end, as a damaged file, never
// "short" or "too short" as a recording that ended early: transport streams
// cut inside a packet, whose length is where the cut fell. An MP4 whose
// sample table lost half its count is as long as its movie header says: its
// frames are all there, timed on at the table's last rate up to that end,
// and it gives the undamaged file's result.
TEST(RecordingACutFile, SaysWhereItsFramesEnd) {
  TempDir dir;
  const std::string mp4 = dir / "whole.mp4", ts = dir / "whole.ts";
  ASSERT_TRUE(run("ffmpeg -loglevel error -y -f lavfi -i testsrc2=size=64x48:rate=10 -frames:v 3700 -c:v libx264 "
                  "-pix_fmt yuv420p '" + mp4 + "'"));
  ASSERT_TRUE(run("ffmpeg -loglevel error -y -f lavfi -i testsrc2=size=64x48:rate=10 -frames:v 3700 -c:v mpeg4 '" +
                  ts + "'"));
  std::string stts = read_file(mp4);
  const std::size_t table = stts.find("stts");
  ASSERT_NE(table, std::string::npos);
  ASSERT_EQ(stts.substr(table + 8, 4), std::string("\0\0\0\1", 4)) << "one entry: every frame 0.1 s";
  stts[table + 14] = static_cast<char>(static_cast<unsigned char>(stts[table + 14]) / 2);  // 3700 = 0x0e74 frames: 0x0774
  const std::string whole_ts = read_file(ts);
  const auto cut = [&](double share) {
    std::size_t size = static_cast<std::size_t>(static_cast<double>(whole_ts.size()) * share);
    if (size % 188 == 0) ++size;
    return whole_ts.substr(0, size);
  };
  {
    const std::string video = dir / "stts.mp4";
    write_file(video, stts);
    const auto clean = record_window(mp4, Circle{0, 0, 20}, 0, 120, 240, 1);
    ASSERT_TRUE(whole(clean.status)) << clean.status;
    const auto lost = record_window(video, Circle{0, 0, 20}, 0, 120, 240, 1);
    EXPECT_EQ(lost.status, clean.status);
    EXPECT_EQ(lost.mi, clean.mi);
  }
  for (const auto& [name, bytes] : {std::pair{"cut70.ts", cut(0.7)}, {"cut30.ts", cut(0.3)}}) {
    SCOPED_TRACE(name);
    const std::string video = dir / name;
    write_file(video, bytes);
    const std::string status = record_window(video, Circle{0, 0, 20}, 0, 120, 240, 1).status;
    const std::string prefix = "damaged: frames end at ";
    ASSERT_EQ(status.rfind(prefix, 0), 0u) << status;
    EXPECT_LT(std::stod(status.substr(prefix.size())), 360.0) << status;
  }
}

// One byte of an AVI index entry (its chunk id, "00dc" made "V0dc"): the
// index then lists every later frame a frame early. Frames are found by
// reading the file in order, as the packets say, and the recording is the
// undamaged file's, in one stretch or two.
TEST(RecordingAnAviWithADamagedIndex, GivesTheFramesThePacketsHold) {
  TempDir dir;
  const std::string clean = dir / "clean.avi";
  write_coded_video(clean, test_codecs()[1], 1500, 10);
  const std::string bytes = read_file(clean);
  const std::size_t idx1 = bytes.rfind("idx1");
  ASSERT_NE(idx1, std::string::npos);
  std::vector<std::size_t> entries;  // of the video stream, in order
  for (std::size_t at = idx1 + 8; at + 16 <= bytes.size(); at += 16)
    if (bytes.compare(at, 4, "00dc") == 0) entries.push_back(at);
  ASSERT_EQ(entries.size(), 1500u);
  const auto record = [&](const std::string& video, int segments) {
    const WindowRecorded w = record_window(video, Circle{0, 0, 30}, 0, 100, 40, segments);
    return std::pair{w.status, w.mi};
  };
  const auto expected = record(clean, 1);
  ASSERT_TRUE(whole(expected.first)) << expected.first;
  for (int frame : {30, 1250}) {  // before the window, and inside it
    SCOPED_TRACE(frame);
    std::string damaged = bytes;
    damaged[entries[frame]] = 'V';
    const std::string video = dir / "damaged.avi";
    write_file(video, damaged);
    MediaSource m;
    media_open(m, video.c_str());
    for (double t : {2.0, 5.0, 127.0, 140.0, 60.0, 0.5}) {
      ASSERT_EQ(fetch_frame(m, t), Grab::ok) << t;
      EXPECT_EQ(read_frame_code(m.current, m.width), std::lround(t * 10)) << t;
    }
    for (int segments : {1, 2}) EXPECT_EQ(record(video, segments), expected) << segments << " stretches";
  }
}

// Frames lost from the middle of an AVI whose index still lists them all:
// reading in order counts chunks, so every later frame would come early and
// a second stretch (placed by the index) would disagree with the first.
// Each frame keeps the time the index gives its chunk, the lost ones are
// unreadable, and one stretch or two write the same file. A chunk cut out
// of the file loses the index too: nothing can place the frames after it,
// and the file is refused.
TEST(RecordingAnAviThatLostFrames, KeepsEveryOtherFrameAtItsTime) {
  TempDir dir;
  const std::string clean = dir / "clean.avi";
  write_coded_video(clean, test_codecs()[2], 1500, 10);
  const std::string bytes = read_file(clean);
  std::vector<std::size_t> chunks;  // where each frame's chunk starts, in order
  const std::size_t movi = bytes.find("movi");
  ASSERT_NE(movi, std::string::npos);
  for (std::size_t at = movi + 4; at + 8 <= bytes.size() && bytes.compare(at, 4, "idx1") != 0;) {
    const auto* b = reinterpret_cast<const unsigned char*>(bytes.data() + at + 4);
    const std::size_t size = b[0] | b[1] << 8 | b[2] << 16 | std::size_t{b[3]} << 24;
    if (bytes.compare(at, 4, "00dc") == 0) chunks.push_back(at);
    at += 8 + size + (size & 1);
  }
  ASSERT_EQ(chunks.size(), 1500u);
  const auto expected = record_window(clean, Circle{0, 0, 30}, 0, 100, 40, 1);
  ASSERT_TRUE(whole(expected.status)) << expected.status;

  // Frames 1250 to 1269 zeroed, header and index kept: those are lost.
  std::string zeroed = bytes;
  std::fill(zeroed.begin() + chunks[1250], zeroed.begin() + chunks[1270], '\0');
  // Frame 1250's chunk says it is 16 KiB longer, over the next chunks: its
  // own bytes are the ones the index gives it, and nothing is lost.
  std::string grown = bytes;
  grown[chunks[1250] + 5] ^= 0x40;
  for (const auto& [name, content, lost] : {std::tuple{"zeroed", zeroed, true}, std::tuple{"grown", grown, false}}) {
    SCOPED_TRACE(name);
    const std::string video = dir / (std::string(name) + ".avi");
    write_file(video, content);
    MediaSource m;
    media_open(m, video.c_str());
    for (int frame : {1240, 1275, 1400, 1100, 1255}) {
      const Grab got = fetch_frame(m, frame / 10.0);
      if (lost && frame >= 1250 && frame < 1270) {
        EXPECT_EQ(got, Grab::frame_missing) << frame;
        continue;
      }
      ASSERT_EQ(got, Grab::ok) << frame;
      EXPECT_EQ(read_frame_code(m.current, m.width), frame);
    }
    const auto one = record_window(video, Circle{0, 0, 30}, 0, 100, 40, 1);
    EXPECT_EQ(record_window(video, Circle{0, 0, 30}, 0, 100, 40, 2).mi, one.mi) << "two stretches";
    if (!lost) {
      EXPECT_EQ(one.status, expected.status);
      EXPECT_EQ(one.mi, expected.mi);
      continue;
    }
    EXPECT_EQ(one.status, "damaged: 21 of 401 samples unreadable");
    ASSERT_EQ(one.mi.size(), expected.mi.size());
    for (std::size_t i = 1; i < one.mi.size(); ++i) {
      const int frame = 1000 + static_cast<int>(i) - 1;
      // Lost, or compared with a lost one.
      EXPECT_EQ(one.mi[i], frame >= 1250 && frame <= 1270 ? "nan" : expected.mi[i]) << frame;
    }
  }

  std::string cut = bytes;
  cut.erase(chunks[1250], chunks[1251] - chunks[1250]);
  const std::string video = dir / "cut.avi";
  write_file(video, cut);
  MediaSource m;
  media_open(m, video.c_str());
  EXPECT_LT(m.status, 0);
  EXPECT_NE(m.failure.message().find("1499 of the 1500 frames"), std::string::npos) << m.failure.message();
}

// Writes `bytes` to `video` and opens it: refused, the reason saying `why`.
void expect_refused(const std::string& video, const std::string& bytes, const std::string& why) {
  write_file(video, bytes);
  MediaSource m;
  media_open(m, video.c_str());
  EXPECT_LT(m.status, 0);
  EXPECT_NE(m.failure.message().find(why), std::string::npos) << m.failure.message();
}

// Where each frame chunk of an AVI's video stream starts, in order.
std::vector<std::size_t> avi_frame_chunks(const std::string& bytes) {
  std::vector<std::size_t> chunks;
  const std::size_t movi = bytes.find("movi");
  for (std::size_t at = movi + 4; movi != std::string::npos && at + 8 <= bytes.size() && bytes.compare(at, 4, "idx1") != 0;) {
    const auto* b = reinterpret_cast<const unsigned char*>(bytes.data() + at + 4);
    const std::size_t size = b[0] | b[1] << 8 | b[2] << 16 | std::size_t{b[3]} << 24;
    if (bytes.compare(at, 4, "00dc") == 0) chunks.push_back(at);
    at += 8 + size + (size & 1);
  }
  return chunks;
}

void add_to_le32(std::string& bytes, std::size_t at, std::int64_t add) {
  std::uint32_t v = 0;
  for (int i = 0; i < 4; ++i) v |= std::uint32_t{static_cast<unsigned char>(bytes[at + i])} << (8 * i);
  v = static_cast<std::uint32_t>(v + add);
  for (int i = 0; i < 4; ++i) bytes[at + i] = static_cast<char>(v >> (8 * i));
}

// A frame chunk written twice (a recorder's retry) while the headers and
// the index list each frame once: read in order, every later frame would
// come a frame late. Raw frames (chunks all of one size, so the index's
// offsets still land on chunks) and coded ones: refused. A wrong length in
// the stream header of a file whose index and chunks agree is the header's
// fault alone: the file is scored as the clean one.
TEST(OpeningAnAviWithAFrameWrittenTwice, RefusesItButNotAWrongLengthAlone) {
  TempDir dir;
  for (const Codec& codec : {Codec{"raw_avi", "avi", "-c:v rawvideo -pix_fmt gray"}, test_codecs()[1]}) {
    SCOPED_TRACE(codec.name);
    const std::string clean = dir / "clean.avi";
    write_coded_video(clean, codec, 1500, 10);
    const std::string bytes = read_file(clean);
    const std::vector<std::size_t> chunks = avi_frame_chunks(bytes);
    ASSERT_EQ(chunks.size(), 1500u);
    const auto expected = record_window(clean, Circle{0, 0, 30}, 0, 100, 40, 1);
    ASSERT_TRUE(whole(expected.status)) << expected.status;
    // Frame 300 written again right after itself; the RIFF and movi sizes grown with it.
    std::string twice = bytes;
    twice.insert(chunks[301], bytes.substr(chunks[300], chunks[301] - chunks[300]));
    add_to_le32(twice, 4, static_cast<std::int64_t>(chunks[301] - chunks[300]));
    add_to_le32(twice, bytes.find("movi") - 4, static_cast<std::int64_t>(chunks[301] - chunks[300]));
    const std::string video = dir / "twice.avi";
    expect_refused(video, twice, "the file holds 1501 frames where its index lists 1500");
    for (int segments : {1, 2}) {
      const auto got = record_window(video, Circle{0, 0, 30}, 0, 100, 40, segments);
      EXPECT_FALSE(whole(got.status)) << segments << " stretches: " << got.status;
    }
    // The stream header's length, one bit changed: the index and the chunks say 1500.
    const std::size_t strh = bytes.find("strh");
    ASSERT_EQ(bytes.compare(strh + 8, 4, "vids"), 0);
    std::string longer = bytes;
    longer[strh + 8 + 32 + 1] ^= 0x10;
    write_file(video, longer);
    for (int segments : {1, 2}) {
      const auto got = record_window(video, Circle{0, 0, 30}, 0, 100, 40, segments);
      EXPECT_EQ(got.status, expected.status) << segments << " stretches";
      EXPECT_EQ(got.mi, expected.mi) << segments << " stretches";
    }
  }
}

// One damaged byte of an AVI's stream header (its scale or rate) times
// every frame wrong while the frames still follow one another: the main
// header's frame time, which the demuxer does not read, tells. Either
// header damaged, the file is refused rather than scored on wrong frames.
TEST(OpeningAnAviWhoseHeadersDisagreeOnTheRate, RefusesIt) {
  TempDir dir;
  const std::string clean = dir / "clean.avi";
  write_coded_video(clean, test_codecs()[2], 200, 25);
  const std::string bytes = read_file(clean);
  const std::size_t strh = bytes.find("strh");
  ASSERT_NE(strh, std::string::npos);
  ASSERT_EQ(bytes.compare(strh + 8, 4, "vids"), 0);
  ASSERT_EQ(bytes.compare(24, 4, "avih"), 0);
  const std::size_t scale = strh + 8 + 20, rate = scale + 4, micros = 32;
  ASSERT_EQ(bytes[scale], 1);
  ASSERT_EQ(bytes[rate], 25);
  MediaSource good;
  media_open(good, clean.c_str());
  ASSERT_GE(good.status, 0) << good.failure.message();
  for (const auto& [at, value] : std::vector<std::pair<std::size_t, char>>{
           {scale, 2}, {rate, 30}, {rate, 24}, {micros + 1, 0x40}}) {
    SCOPED_TRACE(std::to_string(at) + " := " + std::to_string(value));
    std::string damaged = bytes;
    damaged[at] = value;
    expect_refused(dir / "damaged.avi", damaged, "disagree on the frame rate");
  }
}

// An AVI stream's start field (dwStart: a delay before its first frame,
// often one damaged byte) moves every time FFmpeg gives its frames, but not
// FFmpeg's stream start. Time 0 is the first frame the index lists: the
// frames and the recording are the clean file's, whatever the field says.
TEST(RecordingAnAviWithAStartField, TakesTimeZeroAtItsFirstFrame) {
  TempDir dir;
  const std::string clean = dir / "clean.avi";
  write_coded_video(clean, test_codecs()[1], 1500, 10);
  const std::string bytes = read_file(clean);
  const std::size_t strh = bytes.find("strh");
  ASSERT_EQ(bytes.compare(strh + 8, 4, "vids"), 0);
  const auto expected = record_window(clean, Circle{0, 0, 30}, 0, 100, 40, 1);
  ASSERT_TRUE(whole(expected.status)) << expected.status;
  for (int start : {1, 16, 128, 4096}) {
    SCOPED_TRACE(start);
    std::string moved = bytes;
    add_to_le32(moved, strh + 8 + 28, start);
    const std::string video = dir / "moved.avi";
    write_file(video, moved);
    MediaSource m;
    media_open(m, video.c_str());
    ASSERT_GE(m.status, 0) << m.failure.message();
    for (double t : {0.0, 3.0, 120.0, 33.3}) {
      ASSERT_EQ(fetch_frame(m, t), Grab::ok) << t;
      EXPECT_EQ(read_frame_code(m.current, m.width), std::lround(t * 10)) << t;
    }
    for (int segments : {1, 2}) EXPECT_EQ(record_window(video, Circle{0, 0, 30}, 0, 100, 40, segments).mi, expected.mi);
  }
}

// Damaged bytes of a WMV file whose frames follow one another without a gap,
// where FFmpeg's own reading shows the damage: its demuxer says it passed
// over damaged data, or a packet's time is damaged (one no clean packet
// has). Either loses frames of the file, and no result may say a camera
// dropped them. (A packet lost without either trace is not told from a
// camera's drop: those mutants are not judged.)
TEST(RecordingADamagedWmv, NeverCallsFramesLostToDamageDroppedByTheCamera) {
  TempDir dir;
  const std::string clean = twenty_seconds(dir, "clean.wmv", "-c:v wmv2");
  ASSERT_FALSE(clean.empty());
  const std::string bytes = read_file(clean);
  ASSERT_EQ(record_window(clean, Circle{0, 0, 20}, 1, 0, 15, 1).status, "ok");
  // FFmpeg's reading of a file: the video packets' times, and what its demuxer said.
  const auto probe = [&](const std::string& video) {
    run("ffprobe -v info -select_streams v -show_entries packet=pts -of csv=p=0 '" + video + "' > '" + dir / "pts" +
        "' 2> '" + dir / "said" + "'");
    const auto split = [](const std::string& text) {
      std::vector<std::string> out;
      std::istringstream in(text);
      for (std::string line; std::getline(in, line);) out.push_back(line);
      return out;
    };
    std::vector<std::string> said;
    for (const std::string& line : split(read_file(dir / "said")))
      if (line.find("[asf") != std::string::npos) said.push_back(line);
    return std::pair{split(read_file(dir / "pts")), said};
  };
  const std::vector<std::string> clean_times = probe(clean).first;
  const std::set<std::string> times(clean_times.begin(), clean_times.end());
  int judged = 0;
  for (std::size_t at = bytes.size() / 20; at < bytes.size(); at += 977) {
    std::string mutant = bytes;
    mutant[at] = static_cast<char>(mutant[at] ^ 0x5a);
    const std::string video = dir / "mutant.wmv";
    write_file(video, mutant);
    const auto [read, said] = probe(video);
    const bool shown = !said.empty() || std::any_of(read.begin(), read.end(), [&](const std::string& t) {
      return times.count(t) == 0;
    });
    if (!shown) continue;
    ++judged;
    const std::string status = record_window(video, Circle{0, 0, 20}, 1, 0, 15, 1).status;
    EXPECT_EQ(status.find("camera dropped"), std::string::npos) << "byte " << at << ": " << status ;
  }
  EXPECT_GE(judged, 3) << "too few mutants show their damage: the fixture shows little";
}

// The index's dilution check looks at the window's own swimming first: a
// circle fitted to the animal's path swims well over the threshold there,
// and the skip is not decoded; one over the whole cylinder does not, and the
// skip's swimming decides, as it did. Stopped while the skip is taken, a
// whole window is not ok.
TEST(RecordingTheIndex, DecodesTheSkipForTheDilutionCheckOnlyWhereTheWindowDoesNotSettleIt) {
  TempDir dir;
  const SwimScene scene = make_swim_scene(320, 240, 1, 3);
  ASSERT_TRUE(write_swim_video(dir / "swim.avi", scene, 62, 10));
  const SwimAnimal& a = scene.animals[0];
  const Circle fitted{std::floor(a.cx - a.range - a.body), std::floor(a.cy - a.range - a.body), std::ceil(a.range + a.body)};
  const Circle cylinder{std::floor(a.cx - a.cylinder), std::floor(a.cy - a.cylinder), std::ceil(a.cylinder)};
  Protocol p = from(0);
  p.skip = 30;
  p.span = 30;
  p.thresholds.movement = 3.8;  // the fitted circle swims 4.9 in the window, the whole cylinder 3.6 before it
  struct Case {
    Circle circle;
    bool skip_taken;
    const char* status;
    bool stop_in_skip;
  };
  for (const Case& c : {Case{fitted, false, "ok", false}, Case{cylinder, true, "circle dilutes movement: ", false},
                        Case{cylinder, true, "stopped: 301 of 301 samples; the swimming before the window not measured",
                             true}}) {
    SCOPED_TRACE(c.status);
    int before = 0;
    RecordHooks hooks;
    hooks.before_window = [&](double) { ++before; };
    if (c.stop_in_skip) hooks.keep_going = [&] { return before < 10; };
    MediaSource m;
    const RecordResult r = record_one(m, dir / "swim.avi", c.circle, p, "swim.avi", dir.path(), hooks);
    EXPECT_EQ(recording_status(r).rfind(c.status, 0), 0u) << recording_status(r) << " window " << r.window_swimming << " skip " << r.swimming;
    EXPECT_EQ(r.skip_taken, c.skip_taken && !c.stop_in_skip);
    EXPECT_EQ(before > 0, c.skip_taken) << before << " samples of the skip";
    EXPECT_GE(r.window_swimming, 0);
    EXPECT_EQ(r.window_swimming >= kWindowSwimmingMargin * 3.8, !c.skip_taken) << r.window_swimming;
  }
}

// One video packet of a transport stream whose time is damaged far ahead
// (still inside the stream), the next going on from the one before it: no
// camera left a gap there, and how many stretches read the file, and where
// they start, must not decide what is damaged. At most the frames that
// packet's frame predicts are lost.
TEST(RecordingATransportStreamWithOnePacketTimedAhead, LosesThatFrameAloneWithAnyStretches) {
  TempDir dir;
  const std::string clean = twenty_seconds(dir, "clean.ts", "-c:v mpeg4");
  ASSERT_FALSE(clean.empty());
  std::string bytes = read_file(clean);
  const WindowRecorded expected = record_window(clean, Circle{0, 0, 20}, 1, 0, 15, 1);
  ASSERT_EQ(expected.status, "ok");
  // The 123rd video PES header (frame 122, 4.88 s into the stream): its PTS 13.5 s later.
  std::size_t pes = 0;
  for (int n = 0; n < 123; ++n) {
    pes = bytes.find(std::string("\0\0\1\xe0", 4), pes + 1);
    ASSERT_NE(pes, std::string::npos);
  }
  ASSERT_EQ(static_cast<unsigned char>(bytes[pes + 7]) >> 6, 2) << "a PTS and no DTS";
  const auto byte = [&](std::size_t i) { return static_cast<std::uint64_t>(static_cast<unsigned char>(bytes[pes + 9 + i])); };
  std::uint64_t pts = (byte(0) >> 1 & 7) << 30 | byte(1) << 22 | (byte(2) >> 1) << 15 | byte(3) << 7 | byte(4) >> 1;
  pts += 90000 * 27 / 2;
  const unsigned char coded[5] = {static_cast<unsigned char>(0x21 | (pts >> 29 & 0x0e)), static_cast<unsigned char>(pts >> 22),
                                  static_cast<unsigned char>(pts >> 14 | 1), static_cast<unsigned char>(pts >> 7),
                                  static_cast<unsigned char>(pts << 1 | 1)};
  for (int i = 0; i < 5; ++i) bytes[pes + 9 + i] = static_cast<char>(coded[i]);
  const std::string video = dir / "ahead.ts";
  write_file(video, bytes);
  const WindowRecorded one = record_window(video, Circle{0, 0, 20}, 1, 0, 15, 1);
  EXPECT_EQ(one.status.find("camera dropped"), std::string::npos) << one.status;
  ASSERT_EQ(one.mi.size(), expected.mi.size());
  int lost = 0;
  for (std::size_t i = 1; i < one.mi.size(); ++i) {
    if (one.mi[i] == "nan") ++lost;
    else EXPECT_EQ(one.mi[i], expected.mi[i]) << "sample " << i - 1;
  }
  EXPECT_LE(lost, 10) << "no more than the frames its frame predicts";
  for (int segments : {2, 3, 4}) EXPECT_EQ(record_window(video, Circle{0, 0, 20}, 1, 0, 15, segments).mi, one.mi) << segments;
}

// A reference frame whose slice header is damaged, in the middle of a group
// of pictures: reading straight through, the decoder refuses it and the
// frames after it up to the next keyframe are not the file's. A stretch whose
// first sample comes after it decodes it without showing it, and must find
// it refused too: any number of stretches gives the same file.
TEST(RecordingAnH264StreamWithAReferenceFrameRefused, GivesTheSameSamplesWithAnyStretches) {
  TempDir dir;
  const std::string clean = twenty_seconds(dir, "clean.mp4", "-c:v libx264 -bf 0 -pix_fmt yuv420p");
  ASSERT_FALSE(clean.empty());
  const auto packets = packets_of(clean, dir);
  ASSERT_EQ(packets.size(), 500u);
  std::string bytes = read_file(clean);
  // Frame 127 (5.08 s): everything of its slice header after the NAL header.
  const auto [size, pos] = packets[127];
  ASSERT_GT(size, 8u);
  ASSERT_NE(static_cast<unsigned char>(bytes[pos + 4]) >> 5 & 3, 0) << "a reference picture";
  for (std::size_t i = pos + 5; i < pos + std::min<std::size_t>(size, 12); ++i) bytes[i] = '\xff';
  const std::string video = dir / "refused.mp4";
  write_file(video, bytes);
  const WindowRecorded one = record_window(video, Circle{0, 0, 20}, 1, 0, 15, 1);
  EXPECT_EQ(one.status.rfind("damaged: ", 0), 0u) << one.status;
  for (int segments : {2, 3, 4}) EXPECT_EQ(record_window(video, Circle{0, 0, 20}, 1, 0, 15, segments).mi, one.mi) << segments;
}

// One bit of an ASF's play duration or preroll, which FFmpeg takes the
// stream's length from, would end an intact file early: `short`. Its send
// duration disagrees then, and the packets say how long it is. (A bit
// flipped in the send duration alone changes nothing.)
TEST(OpeningAWmvWhoseLengthFieldsDisagree, TakesItsLengthFromItsPackets) {
  TempDir dir;
  const std::string clean = twenty_seconds(dir, "clean.wmv", "-c:v wmv2");
  ASSERT_FALSE(clean.empty());
  const std::string bytes = read_file(clean);
  const WindowRecorded expected = record_window(clean, Circle{0, 0, 20}, 1, 0, 18, 1);
  ASSERT_EQ(expected.status, "ok");
  const std::size_t properties = bytes.find("\xa1\xdc\xab\x8c\x47\xa9\xcf\x11\x8e\xe4\x00\xc0\x0c\x20\x53\x65", 0, 16);
  ASSERT_NE(properties, std::string::npos);
  const std::size_t play = properties + 24 + 40, send = play + 8, preroll = play + 16;
  for (const auto& [at, bit] : {std::pair{play + 3, 0x08}, std::pair{play + 3, 0x01}, std::pair{preroll + 1, 0x10},
                                std::pair{preroll + 1, 0x20}, std::pair{send + 3, 0x08}}) {
    SCOPED_TRACE(testing::Message() << "byte " << at - properties << " bit " << bit);
    std::string damaged = bytes;
    damaged[at] ^= static_cast<char>(bit);
    const std::string video = dir / "damaged.wmv";
    write_file(video, damaged);
    const WindowRecorded got = record_window(video, Circle{0, 0, 20}, 1, 0, 18, 1);
    EXPECT_EQ(got.status, "ok");
    EXPECT_EQ(got.mi, expected.mi);
  }
}

// One bit of an MP4 track's time scale (its media header) times every
// frame wrong, in order and without a gap: the movie's time for the track
// (its edit, or its track header without one) tells. With B-frames and an
// edit, without one, a scale larger or smaller: refused. (A change worth
// less than two frames over the track is not told from a writer's rounding.)
TEST(OpeningAnMp4WhoseTrackScaleDisagreesWithTheMovie, RefusesIt) {
  TempDir dir;
  for (const char* options : {"-c:v libx264 -bf 2 -pix_fmt yuv420p", "-c:v mpeg4 -bf 0"}) {
    SCOPED_TRACE(options);
    const std::string clean = dir / "clean.mp4";
    ASSERT_TRUE(run("ffmpeg -loglevel error -y -f lavfi -i testsrc2=size=64x48:rate=25 -t 20 " + std::string(options) +
                    " '" + clean + "'"));
    const std::string bytes = read_file(clean);
    MediaSource good;
    media_open(good, clean.c_str());
    ASSERT_GE(good.status, 0) << good.failure.message();
    const std::size_t mdhd = bytes.find("mdhd");
    ASSERT_NE(mdhd, std::string::npos);
    ASSERT_EQ(bytes[mdhd + 4], 0) << "version 0: the scale follows two 4-byte times";
    const std::size_t scale = mdhd + 4 + 4 + 8;
    for (int bit : {7, 9, 10, 13}) {
      SCOPED_TRACE(bit);
      std::string damaged = bytes;
      damaged[scale + 3 - bit / 8] ^= static_cast<char>(1 << (bit % 8));
      expect_refused(dir / "damaged.mp4", damaged, "the headers disagree on how long the video track is");
    }
  }
}

// One bit of a Matroska file's timestamp scale (Info) or of its frame
// width (Tracks, which FFV1 decodes by) times or sizes every frame wrong;
// each element's CRC-32 tells, as clusters' do: refused.
TEST(OpeningAMatroskaFileWhoseHeadersFailTheirChecksum, RefusesIt) {
  TempDir dir;
  const std::string clean = dir / "clean.mkv";
  ASSERT_TRUE(run("ffmpeg -loglevel error -y -f lavfi -i testsrc2=size=320x240:rate=25 -t 4 -c:v ffv1 '" + clean + "'"));
  const std::string bytes = read_file(clean);
  MediaSource good;
  media_open(good, clean.c_str());
  ASSERT_GE(good.status, 0) << good.failure.message();
  const std::size_t scale = bytes.find("\x2a\xd7\xb1\x83\x0f\x42\x40");  // 1,000,000 ns
  const std::size_t width = bytes.find("\xb0\x82\x01\x40");            // 320
  ASSERT_NE(scale, std::string::npos);
  ASSERT_NE(width, std::string::npos);
  for (const auto& [at, bit, header] : {std::tuple{scale + 5, 0x01, "segment information (Info)"},
                                        std::tuple{scale + 4, 0x80, "segment information (Info)"},
                                        std::tuple{width + 3, 0x10, "track header (Tracks)"}}) {
    SCOPED_TRACE(header);
    std::string damaged = bytes;
    damaged[at] ^= static_cast<char>(bit);
    expect_refused(dir / "damaged.mkv", damaged, std::string("the file's ") + header + " fails its checksum");
  }
}

// A byte of an H.264 stream's first keyframe damaged: the decoder refuses
// that frame, and the first one it gives is a frame or two later. Time 0 is
// still the stream's own start (its first packet's), not the first frame
// decoded: every frame fetched is the frame of its time, or none.
TEST(OpeningAnH264StreamWhoseFirstFrameIsLost, KeepsTimeZeroAtTheStreamsStart) {
  TempDir dir;
  // Without the encoder's notes (SEI) the first frame is its slices alone.
  const char* h264 = "-c:v libx264 -threads 1 -g 12 -bf 0 -pix_fmt yuv420p -bsf:v filter_units=remove_types=6";
  for (const Codec& codec : {Codec{"h264_ts", "ts", h264}, Codec{"h264_mp4", "mp4", h264}}) {
    SCOPED_TRACE(codec.name);
    const std::string clean = dir / (std::string("clean.") + codec.extension);
    write_coded_video(clean, codec, 300, 10);
    const std::string bytes = read_file(clean);
    // The last bytes of the first frame (its slice data): in the TS it is
    // small enough to end the first video packet, at 4 * 188; in the MP4 it
    // is the media data's first sample, as long as the sample table says.
    std::size_t from = 4 * 188 - 30, to = 4 * 188;
    if (std::string(codec.extension) == "mp4") {
      const std::size_t stsz = bytes.find("stsz");
      ASSERT_NE(stsz, std::string::npos);
      const auto* b = reinterpret_cast<const unsigned char*>(bytes.data() + stsz + 16);
      const std::size_t size = std::size_t{b[0]} << 24 | b[1] << 16 | b[2] << 8 | b[3];
      to = bytes.find("mdat") + 4 + size;
      from = to - std::min<std::size_t>(size - 8, 30);
    }
    int lost = 0;
    for (std::size_t at = from; at < to; at += 3) {
      SCOPED_TRACE(at);
      std::string damaged = bytes;
      damaged[at] = static_cast<char>(damaged[at] ^ 0x5a);
      const std::string video = dir / (std::string("damaged.") + codec.extension);
      write_file(video, damaged);
      MediaSource m;
      media_open(m, video.c_str());
      ASSERT_GE(m.status, 0) << m.failure.message();
      lost += fetch_frame(m, 0.0) != Grab::ok;
      for (double t : {2.0, 5.0, 13.3, 29.0}) {
        ASSERT_EQ(fetch_frame(m, t), Grab::ok) << t;
        EXPECT_EQ(read_frame_code(m.current, m.width), std::lround(t * 10)) << t;
      }
    }
    EXPECT_GT(lost, 0) << "no damage made the first frame lost: the fixture shows nothing";
  }
}

// One bit of one MP4 composition offset moves two frames later: the times
// of every other frame stay theirs (FFmpeg's guess would take decoding
// times from there on, a frame off, for the rest of the stream), and the
// samples the moved frames spoil are not measured.
TEST(RecordingAnMp4WithADamagedCompositionOffset, MeasuresOnlyFramesAtTheirOwnTimes) {
  TempDir dir;
  const std::string clean = dir / "clean.mp4";
  ASSERT_TRUE(run("ffmpeg -loglevel error -y -f lavfi -i testsrc2=size=160x120:rate=25 -t 30 -c:v libx264 "
                  "-preset veryfast -g 50 -bf 2 -pix_fmt yuv420p '" + clean + "'"));
  const std::string bytes = read_file(clean);
  const std::size_t ctts = bytes.find("ctts");
  ASSERT_NE(ctts, std::string::npos);
  const auto u32 = [&](std::size_t at) {
    return static_cast<std::uint32_t>(static_cast<unsigned char>(bytes[at])) << 24 |
           static_cast<std::uint32_t>(static_cast<unsigned char>(bytes[at + 1])) << 16 |
           static_cast<std::uint32_t>(static_cast<unsigned char>(bytes[at + 2])) << 8 |
           static_cast<std::uint32_t>(static_cast<unsigned char>(bytes[at + 3]));
  };
  // The first entry from frame 250 (10 s, in decoding order) on that holds
  // two frames or more: the bit moves them all.
  std::size_t entry = ctts + 12;
  for (std::uint32_t frames = 0; frames < 250 || u32(entry) < 2; entry += 8) frames += u32(entry);
  const auto record = [&](const std::string& video, int segments = 1) {
    const WindowRecorded w = record_window(video, Circle{0, 0, 40}, 0, 0, 25, segments);
    return std::pair{w.status, w.mi};
  };
  const auto [clean_status, expected] = record(clean);
  ASSERT_TRUE(whole(clean_status)) << clean_status;
  for (int bit : {11, 12, 14}) {  // 0.16, 0.32 and 1.28 s later
    SCOPED_TRACE(bit);
    std::string damaged = bytes;
    damaged[entry + 4 + 3 - bit / 8] ^= static_cast<char>(1 << (bit % 8));
    const std::string video = dir / "damaged.mp4";
    write_file(video, damaged);
    const auto [status, mi] = record(video);
    EXPECT_EQ(status.rfind("damaged: ", 0), 0u) << status;
    ASSERT_EQ(mi.size(), expected.size());
    int wrong = 0;
    for (std::size_t i = 0; i < mi.size(); ++i) wrong += mi[i] != "nan" && mi[i] != expected[i];
    EXPECT_EQ(wrong, 0) << "measured samples unlike the undamaged file's";
    EXPECT_EQ(record(video, 2).second, mi) << "split, the same samples";
  }
  // One bit of that entry's count instead: every later frame takes another's
  // offset, and the runs no longer cover the track's frames. Refused.
  for (int bit : {0, 4, 9}) {
    SCOPED_TRACE(bit);
    std::string damaged = bytes;
    damaged[entry + 3 - bit / 8] ^= static_cast<char>(1 << (bit % 8));
    expect_refused(dir / "count.mp4", damaged, "the composition offsets (ctts) cover ");
  }
}

TEST(RecordingAfterASeek, AStreamWithoutAnIndexGivesTheFramesOfOneWithIt) {
  // MPEG-4 part 2 in MPEG-TS: the seek to 127.6 s lands between keyframes,
  // ten seconds apart; the same stream in Matroska seeks by its index.
  TempDir dir;
  ASSERT_TRUE(run("ffmpeg -loglevel error -y -f lavfi -i testsrc2=size=64x48:rate=25 -t 370 -c:v mpeg4 -q:v 4 "
                  "-g 250 -bf 2 '" + dir / "v.ts' && ffmpeg -loglevel error -y -i '" + dir / "v.ts' -c copy '" +
                  dir / "v.mkv'"));
  std::string mi[2];
  for (int k = 0; k < 2; ++k) {
    const std::string video = k == 0 ? "v.ts" : "v.mkv";
    MediaSource m;
    const RecordResult r = record_one(m, dir / video, Circle{0, 0, 30}, from(7.7), video, dir.path());
    EXPECT_TRUE(whole(recording_status(r))) << video << ": " << recording_status(r);
    for (const std::string& line : lines(read_file(dir / (video + "_MI.txt")))) mi[k] += line.substr(line.rfind('\t')) + "\n";
  }
  EXPECT_EQ(mi[0], mi[1]);
}

TEST_F(Recording, RescoringARecordingGivesItsVerdicts) {
  // The coded frames change every 0.1 s by a varying number of blocks.
  for (double lt : {3.7, 2.5}) {
    const RecordResult r =
        record_one(m_, *dir_ / "moving.avi", Circle{0, 0, 24}, from(0, {50, lt}), "moving.avi", dir_->path());
    ASSERT_EQ(r.run.samples, 2401);
    if (lt == 3.7) {  // bins hold 37 or 38 still samples: a mix of verdicts
      EXPECT_GT(r.total, 0);
      EXPECT_LT(r.total, 240);
    }
    const RescoreResult back = rescore_movement_file(*dir_ / "moving.avi_MI.txt", *dir_ / "re.txt", from(0, {50, lt}));
    EXPECT_EQ(back.total, r.total);
    std::string recorded = read_file(*dir_ / "moving.avi_II.txt");
    recorded.replace(0, std::string("Index\tIm.I").size(), "Index\tImI");
    EXPECT_EQ(read_file(*dir_ / "re.txt") + "\r\n", recorded);
  }
}

}  // namespace

namespace {

#ifndef _WIN32
// A signal that comes while a result set's renames run is handled after them.
// (Windows: Ctrl-C of a batch is checked under Wine by tests/windows/wine_check.sh.)
volatile std::sig_atomic_t interrupted = 0;
TEST(SignalsHeld, AnInterruptWaitsUntilTheyEnd) {
  struct sigaction on_interrupt {}, before {};
  on_interrupt.sa_handler = [](int) { interrupted = 1; };
  sigaction(SIGINT, &on_interrupt, &before);
  interrupted = 0;
  {
    const platform::SignalsHeld held;
    raise(SIGINT);
    EXPECT_EQ(interrupted, 0);
  }
  EXPECT_EQ(interrupted, 1);
  sigaction(SIGINT, &before, nullptr);
}

// Windows has no limit on a process's file size to make a full disk with.
TEST(ResultFile, AFailedWriteIsReportedAndKeepsTheEarlierFile) {
  TempDir dir;
  const std::string name = dir / "r_MI.txt";
  write_file(name, "earlier\r\n");
  ResultFile f;
  ASSERT_TRUE(f.open(name));
  {
    const FileSizeLimit full_disk(64);
    for (int i = 0; i < 10; ++i) f.line("0\t0\t120\t0");
  }
  EXPECT_FALSE(f.ok());
  EXPECT_NE(f.error().message().find(name), std::string::npos);
  EXPECT_NE(f.error().message().find("File too large"), std::string::npos) << f.error().message();
  EXPECT_FALSE(f.commit());
  EXPECT_EQ(read_file(name), "earlier\r\n");
  EXPECT_FALSE(exists(ResultFile::temporary_name(name)));
}
#endif

TEST(ResultFile, TheNameChangesOnlyAtCommitAndOneRunAtATime) {
  TempDir dir;
  const std::string name = dir / "r_MI.txt";
  write_file(name, "earlier\r\n");
  ResultFile first, second;
  ASSERT_TRUE(first.open(name));
  first.line("new");
  EXPECT_EQ(read_file(name), "earlier\r\n");
#ifdef _WIN32
  // Windows: shared for reading only, it refuses the C library's readers,
  // which would let others write.
  EXPECT_TRUE(exists(ResultFile::temporary_name(name)));
#else
  EXPECT_EQ(read_file(ResultFile::temporary_name(name)), "new\r\n");
#endif
  EXPECT_FALSE(second.open(name)) << "a second run may not write into the first's file";
  EXPECT_NE(second.error().message().find("in use by another run"), std::string::npos) << second.error().message();
  ASSERT_TRUE(first.commit());
  EXPECT_EQ(read_file(name), "new\r\n");
  EXPECT_FALSE(exists(ResultFile::temporary_name(name)));

  // Discarded: the earlier file stays.
  ASSERT_TRUE(second.open(name));
  second.line("dropped");
  second.discard();
  EXPECT_EQ(read_file(name), "new\r\n");
}

// Under Wine, Linux links look like plain files to Windows programs and
// Windows links cannot be made: there the check is the reparse point's.
#ifndef _WIN32
TEST(ResultFile, LinksAreReplacedNeverFollowed) {
  TempDir dir;
  write_file(dir / "victim", "keep me");
  const std::string name = dir / "r_II.txt";
  ASSERT_EQ(symlink((dir / "victim").c_str(), name.c_str()), 0);
  ASSERT_EQ(symlink((dir / "victim").c_str(), ResultFile::temporary_name(dir / "s_II.txt").c_str()), 0);
  ResultFile f, planted;
  ASSERT_TRUE(f.open(name));
  f.line("result");
  ASSERT_TRUE(f.commit());
  EXPECT_EQ(read_file(dir / "victim"), "keep me");
  EXPECT_EQ(read_file(name), "result\r\n");
  EXPECT_FALSE(planted.open(dir / "s_II.txt")) << "a planted temporary link is not written through";
  EXPECT_EQ(read_file(dir / "victim"), "keep me");
}
#endif

}  // namespace

namespace {

// A recording split into stretches sampled at once writes what one pass writes.
class RecordingInSegments : public ::testing::TestWithParam<Codec> {
 protected:
  static void SetUpTestSuite() { dir_ = new TempDir; }
  static void TearDownTestSuite() { delete dir_; }
  static TempDir* dir_;

  // Records `video` with two circles; the files and results.
  struct Recorded {
    std::vector<RecordResult> results;
    std::string files;
    std::vector<int> taken;        // each count the progress hook was given
    int taken_by_first_sample = -1;  // how many when the first sample was written
    bool split = false;            // the video was split (its stream has times)
  };
  Recorded record(const std::string& video, int segments, const std::string& out, double start = 0) {
    const std::vector<Circle> circles = {Circle{0, 0, 20}, Circle{30, 10, 12}};
    MediaSource m;
    CircleSet set;
    open_with_circles(m, set, video.c_str(), circles);
    Recorded r;
    r.split = segments > 1 && media_seeks_exactly(m);
    RecordHooks hooks;
    hooks.taken = [&](int n) { r.taken.push_back(n); };
    hooks.after_sample = [&](double, double, int) {
      if (r.taken_by_first_sample < 0) r.taken_by_first_sample = static_cast<int>(r.taken.size());
    };
    r.results = record_circles(m, set, from(start), {}, file_name_of(video), out, hooks, segments);
    for (const char* f : {"_c1_MI.txt", "_c1_II.txt", "_c2_MI.txt", "_c2_II.txt"})
      r.files += read_file(out + "/" + file_name_of(video) + f);
    return r;
  }
};
TempDir* RecordingInSegments::dir_ = nullptr;

TEST_P(RecordingInSegments, WritesTheBytesOfOnePass) {
  const Codec& c = GetParam();
  const std::string video = *dir_ / (std::string(c.name) + "." + c.extension);
  write_coded_video(video, c, 3700, 10);
  const std::string cut = *dir_ / (std::string("cut_") + c.name + "." + c.extension);
  const std::string whole = read_file(video);
  write_file(cut, whole.substr(0, whole.size() * 3 / 4));
  for (const std::string& v : {video, cut}) {
    SCOPED_TRACE(v);
    TempDir one, three;
    const Recorded a = record(v, 1, one.path(), 3.3), b = record(v, 3, three.path(), 3.3);
    if (v == video) {
      ASSERT_GT(a.files.size(), 1000u);  // a cut MP4 lost its index: it does not open, either way
    }
    EXPECT_EQ(a.files, b.files);
    ASSERT_EQ(a.results.size(), b.results.size());
    for (std::size_t k = 0; k < a.results.size(); ++k) EXPECT_EQ(recording_status(a.results[k]), recording_status(b.results[k]));
    // Progress counts every sample once, in order; the stretches of a split
    // video report theirs while they take them, before any is written.
    for (const Recorded* r : {&a, &b}) {
      ASSERT_EQ(r->taken.size(), static_cast<std::size_t>(r->results[0].run.samples));
      for (std::size_t i = 0; i < r->taken.size(); ++i) ASSERT_EQ(r->taken[i], static_cast<int>(i) + 1);
    }
    if (b.split) {
      EXPECT_EQ(b.taken_by_first_sample, b.results[0].run.samples);
    }
  }
}

INSTANTIATE_TEST_SUITE_P(Codecs, RecordingInSegments, ::testing::ValuesIn(test_codecs()),
                         [](const ::testing::TestParamInfo<Codec>& i) { return std::string(i.param.name); });

}  // namespace
