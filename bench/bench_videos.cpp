/*
 * Supplies the benchmarks with test videos and with the means to time shell commands. Synthetic
 * clips are made by ffmpeg and real footage is joined by stream copy; each result stays in a cache
 * folder, so later runs reuse it. Commands run through the shell to their end, timed by a
 * monotonic clock, and their CPU time is read from what the system has charged to finished
 * children.
 */
#include "bench/bench_videos.h"

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/time.h>
#include <sys/wait.h>

#include <algorithm>

namespace {
bool exists(const std::string& p) {
  struct stat st;
  // A file of zero bytes counts as missing, so it is made again on the next run.
  return stat(p.c_str(), &st) == 0 && st.st_size > 0;
}
}  // namespace

double wall_seconds() {
  using namespace std::chrono;
  // A steady clock keeps differences right even when the system time is changed during a run.
  return duration<double>(steady_clock::now().time_since_epoch()).count();
}

double time_command(const std::string& command) {
  const double start = wall_seconds();
  if (std::system(command.c_str()) != 0) return -1;
  return wall_seconds() - start;
}

namespace {
double seconds(const timeval& t) { return static_cast<double>(t.tv_sec) + t.tv_usec / 1e6; }

double children_cpu() {
  rusage u{};
  // Covers just children that have ended and been waited for. std::system waits, so the difference
  // between two calls is the cost of the command run between them.
  getrusage(RUSAGE_CHILDREN, &u);
  return seconds(u.ru_utime) + seconds(u.ru_stime);
}
}  // namespace

Cost cost_of(const std::string& command) {
  const double cpu = children_cpu(), wall = wall_seconds();
  const int status = std::system(command.c_str());
  // Any other failure is reported, yet the cost is still returned, so a caller cannot tell from
  // the figures.
  if (status != 0 && !(WIFEXITED(status) && WEXITSTATUS(status) == 1))
    std::fprintf(stderr, "failed: %s\n", command.c_str());
  return Cost{wall_seconds() - wall, children_cpu() - cpu};
}

double median(std::vector<double> v) {
  std::sort(v.begin(), v.end());
  // An even count averages the middle two: 1, 2, 4, 9 gives 3. An empty list gives 0.
  return v.empty() ? 0 : v.size() % 2 ? v[v.size() / 2] : (v[v.size() / 2 - 1] + v[v.size() / 2]) / 2;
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
    const char* size;
  };
  // Moving, textured content, so inter-coded frames carry real work. Most
  // lab cameras write no B-frames: those are the ones that cost.
  const Spec specs[] = {
      {"wmv2/ASF", "swim_wmv2.wmv", "-c:v wmv2 -b:v 2M -g 300", "640x480"},
      {"mpeg4/AVI", "swim_mpeg4.avi", "-c:v mpeg4 -q:v 4 -g 300 -bf 2", "640x480"},
      {"mpeg4-noB", "swim_mpeg4_nob.avi", "-c:v mpeg4 -q:v 4 -g 300 -bf 0", "640x480"},
      {"mjpeg/AVI", "swim_mjpeg.avi", "-c:v mjpeg -q:v 4 -pix_fmt yuvj420p", "640x480"},
      {"H.264/MP4", "swim_h264.mp4", "-c:v libx264 -preset veryfast -crf 23 -g 250 -pix_fmt yuv420p", "640x480"},
      {"H.264-noB", "swim_h264_nob.mp4", "-c:v libx264 -preset veryfast -crf 23 -g 250 -bf 0 -pix_fmt yuv420p",
       "640x480"},
      {"H.264-HD", "swim_h264_1080.mp4", "-c:v libx264 -preset veryfast -crf 23 -g 250 -bf 0 -pix_fmt yuv420p",
       "1920x1080"},
  };
  std::vector<BenchVideo> out;
  for (const Spec& s : specs) {
    const std::string path = dir + "/" + s.file;
    if (!exists(path)) {
      std::fprintf(stderr, "making %s ...\n", path.c_str());
      const std::string cmd = "ffmpeg -loglevel error -y -f lavfi -i testsrc2=size=" + std::string(s.size) +
                              ":rate=30:duration=400 " + std::string(s.options) + " '" + path + "'";
      // A clip that ffmpeg cannot make is left out and the others still run.
      if (std::system(cmd.c_str()) != 0) continue;
    }
    out.push_back({s.codec, path});
  }
  // Real footage, as labs' files are (their audio, the joins): the shared
  // clips joined end to end past 400 s by stream copy, where they are.
  const char* data_env = std::getenv("KAVREL_DATA_DIR");
  // A variable set to nothing counts as unset and falls back to the folder compiled in.
  const std::string data = data_env && *data_env ? data_env : KAVREL_DATA_DIR;
  struct Clip {
    const char* codec;
    const char* file;
    int copies;
  };
  for (const Clip& c : {Clip{"real-mp4v", "mouse_cable_mpeg4_mp3.avi", 41},
                        Clip{"real-cram", "mouse_context_cram.avi", 6}}) {
    const std::string clip = data + "/" + c.file, path = dir + "/joined_" + c.file;
    if (!exists(clip)) continue;
    if (!exists(path)) {
      std::fprintf(stderr, "making %s ...\n", path.c_str());
      const std::string list = path + ".txt";  // the concat demuxer's list: the clip, once per copy
      {
        std::ofstream entries(list);
        for (int k = 0; k < c.copies; ++k) entries << "file '" << clip << "'\n";
      }
      // The option -safe 0 lets the concat demuxer accept absolute paths, which it refuses by
      // default.
      const std::string join = "ffmpeg -loglevel error -y -f concat -safe 0 -i '" + list + "' -c copy '" + path + "'";
      if (std::system(join.c_str()) != 0) continue;
    }
    out.push_back({c.codec, path});
  }
  return out;
}
