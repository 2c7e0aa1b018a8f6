// Frame fetching in the recording pattern against FFmpeg's own decode of
// the same stretch, measured in one run on the same machine.
//   build/bench/frame_bench            all codecs
//   build/bench/frame_bench mjpeg      those whose name holds "mjpeg"
#include <algorithm>
#include <cstdio>
#include <string>

#include "system/platform.h"
#include "bench/bench_videos.h"
#include "media/media_source.h"
#include "scoring/sampling.h"

namespace {

// 2401 grabs at 120, 120.1, ... 360 s, as a recording takes them.
double time_recording_pattern(const std::string& path) {
  MediaSource m;
  CircleSet circles;
  open_with_circles(m, circles, path.c_str(), {Circle{}});
  const double start = wall_seconds();
  double t = 120.0 - 0.1;
  grab_frame(m, circles, t);
  t = 120.0;
  for (int i = 0; i < 2401; ++i, t = t + 0.1) grab_frame(m, circles, t);
  return wall_seconds() - start;
}

// The same frames with a seek before each one, on a sample of them.
double time_seek_every_frame(const std::string& path, int samples) {
  MediaSource m;
  CircleSet circles;
  open_with_circles(m, circles, path.c_str(), {Circle{}});
  const double start = wall_seconds();
  for (int i = 0; i < samples; ++i) {
    grab_frame(m, circles, 0.0);  // back to the start, so the next one must seek
    grab_frame(m, circles, 120.0 + i * (240.0 / samples));
  }
  return (wall_seconds() - start) * 2401.0 / samples;
}

}  // namespace

int main(int argc, char** argv) {
  platform::media_init();
  const std::string only = argc > 1 ? argv[1] : "";
  std::printf("%-10s %10s %10s %8s %14s\n", "codec", "ffmpeg s", "grabs s", "ratio", "seek-each ratio");
  for (const BenchVideo& v : bench_videos()) {
    if (!only.empty() && v.codec.find(only) == std::string::npos && v.path.find(only) == std::string::npos) continue;
    // The best of three, taken in turns: the machine is shared.
    double reference = 1e9, grabs = 1e9;
    for (int run = 0; run < 3; ++run) {
      reference = std::min(reference, time_command("ffmpeg -loglevel error -threads 0 -ss 120 -t 240 -i '" + v.path +
                                                    "' -f null - "));
      grabs = std::min(grabs, time_recording_pattern(v.path));
    }
    const double naive = time_seek_every_frame(v.path, 20);
    std::printf("%-10s %10.2f %10.2f %8.2f %14.1f\n", v.codec.c_str(), reference, grabs, grabs / reference,
                naive / reference);
    std::fflush(stdout);
  }
  return 0;
}
