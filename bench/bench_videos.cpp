#include "bench/bench_videos.h"

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <sys/stat.h>

namespace {
bool exists(const std::string& p) {
  struct stat st;
  return stat(p.c_str(), &st) == 0 && st.st_size > 0;
}
}  // namespace

double wall_seconds() {
  using namespace std::chrono;
  return duration<double>(steady_clock::now().time_since_epoch()).count();
}

double time_command(const std::string& command) {
  const double start = wall_seconds();
  if (std::system(command.c_str()) != 0) return -1;
  return wall_seconds() - start;
}

std::vector<BenchVideo> bench_videos() {
  const char* env = std::getenv("KAVREL_BENCH_DIR");
  const char* home = std::getenv("HOME");
  const std::string dir = env ? env : std::string(home ? home : "/tmp") + "/.cache/kavrel-bench";
  std::system(("mkdir -p '" + dir + "'").c_str());
  struct Spec {
    const char* codec;
    const char* file;
    const char* options;
  };
  // Moving, textured content, so inter-coded frames carry real work.
  const Spec specs[] = {
      {"wmv2/ASF", "swim_wmv2.wmv", "-c:v wmv2 -b:v 2M -g 300"},
      {"mpeg4/AVI", "swim_mpeg4.avi", "-c:v mpeg4 -q:v 4 -g 300 -bf 2"},
      {"mjpeg/AVI", "swim_mjpeg.avi", "-c:v mjpeg -q:v 4 -pix_fmt yuvj420p"},
      {"H.264/MP4", "swim_h264.mp4", "-c:v libx264 -preset veryfast -crf 23 -g 250 -pix_fmt yuv420p"},
  };
  std::vector<BenchVideo> out;
  for (const Spec& s : specs) {
    const std::string path = dir + "/" + s.file;
    if (!exists(path)) {
      std::fprintf(stderr, "making %s ...\n", path.c_str());
      const std::string cmd = "ffmpeg -loglevel error -y -f lavfi -i testsrc2=size=640x480:rate=30:duration=400 " +
                              std::string(s.options) + " '" + path + "'";
      if (std::system(cmd.c_str()) != 0) continue;
    }
    out.push_back({s.codec, path});
  }
  return out;
}
