#include "support/broken_videos.h"

#include <sys/stat.h>

#include <random>
#include <stdexcept>

namespace {
void must(bool ok, const std::string& what) {
  if (!ok) throw std::runtime_error("cannot make " + what);
}
}  // namespace

std::vector<BrokenVideo> make_broken_videos(const TempDir& dir) {
  write_coded_video(dir / "good.avi", test_codecs()[1], 600, 10);
  const std::string good = read_file(dir / "good.avi");
  std::vector<BrokenVideo> corpus;
  for (int percent : {1, 50, 99}) {
    const std::string name = "cut" + std::to_string(percent) + ".avi";
    write_file(dir / name, good.substr(0, good.size() * percent / 100));
    corpus.push_back({name, percent > 1 ? BrokenVideo::opens : BrokenVideo::fails});
  }
  std::string zeroed = good;
  std::fill(zeroed.begin(), zeroed.begin() + 512, '\0');
  write_file(dir / "header_zeroed.avi", zeroed);
  corpus.push_back({"header_zeroed.avi", BrokenVideo::either});

  std::mt19937 random(3);
  std::string noise(200000, '\0');
  for (char& c : noise) c = static_cast<char>(random());
  write_file(dir / "random.avi", noise);
  corpus.push_back({"random.avi", BrokenVideo::fails});

  write_file(dir / "empty.avi", "");
  corpus.push_back({"empty.avi", BrokenVideo::fails});

  must(run("ffmpeg -loglevel error -y -f lavfi -i sine=duration=3 '" + dir / "audio_only.avi'"), "audio_only.avi");
  corpus.push_back({"audio_only.avi", BrokenVideo::fails});

  must(run("ffmpeg -loglevel error -y -f lavfi -i color=size=2x2:rate=10:duration=2 -vf scale=1:1 -c:v rawvideo -pix_fmt bgr24 '" +
           dir / "one_pixel.avi'"),
       "one_pixel.avi");
  corpus.push_back({"one_pixel.avi", BrokenVideo::opens});

  // A header that claims a frame of 100000 x 100000 pixels, with one small frame behind it.
  write_file(dir / "huge.y4m", "YUV4MPEG2 W100000 H100000 F25:1 Ip A1:1 C420jpeg\nFRAME\n" + std::string(4096, 'x'));
  corpus.push_back({"huge.y4m", BrokenVideo::fails});

  // 16000 x 16000: each frame alone would take gigabytes; no camera makes it.
  write_file(dir / "claims_16000.y4m", "YUV4MPEG2 W16000 H16000 F25:1 Ip A1:1 C420jpeg\nFRAME\n" + std::string(500000, 'x'));
  corpus.push_back({"claims_16000.y4m", BrokenVideo::fails});

#ifndef _WIN32
  // A FIFO never ends: only regular files are read.
  mkfifo((dir / "fifo.avi").c_str(), 0644);
  corpus.push_back({"fifo.avi", BrokenVideo::fails});
#endif

  // Frames 0.1 s apart for 2 s, then 0.5 s apart: variable frame rate.
  write_coded_video(dir / "variable_rate.mkv", kVariableRate, 40, 10);
  corpus.push_back({"variable_rate.mkv", BrokenVideo::opens});

  // A raw H.264 stream: no container, no timestamps.
  must(run("ffmpeg -loglevel error -y -f lavfi -i testsrc=size=64x48:rate=10:duration=4 -c:v libx264 -bf 2 '" +
           dir / "no_timestamps.h264'"),
       "no_timestamps.h264");
  corpus.push_back({"no_timestamps.h264", BrokenVideo::opens});

  make_dir(dir / "folder.avi");
  corpus.push_back({"folder.avi", BrokenVideo::fails});
  return corpus;
}
