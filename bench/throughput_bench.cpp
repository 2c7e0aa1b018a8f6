// A day of videos at once: kavrel-score recording N videos (default twice
// the cores) with its default --jobs, against FFmpeg's own single-thread
// decode of each one's 240 s window, the N decodes run one per core at a
// time (xargs -P). Paired runs, medians of their ratios.
//   build/bench/throughput_bench [runs] [codec] [videos]
// Prints, per codec, the wall and CPU time of the recording as ratios to
// those of the decodes.
#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include "bench/bench_videos.h"

int main(int argc, char** argv) {
  const int runs = argc > 1 ? std::max(1, std::atoi(argv[1])) : 3;
  const std::string want = argc > 2 ? argv[2] : "";
  const long cores = std::max(1L, sysconf(_SC_NPROCESSORS_ONLN));
  const long videos = argc > 3 ? std::max(1, std::atoi(argv[3])) : 2 * cores;
  const std::string out = "/tmp/kavrel-throughput-bench";
  std::printf("%ld videos on %ld cores\n", videos, cores);
  std::printf("%-10s %10s %10s | %10s %10s\n", "codec", "decodes s", "record s", "wall", "CPU");
  for (const BenchVideo& v : bench_videos()) {
    if (!want.empty() && v.codec.find(want) == std::string::npos) continue;
    std::system(("rm -rf " + out + " && mkdir -p " + out).c_str());
    // Names of their own: one name N times would write the same results.
    std::string names;
    const std::string list = out + "/videos.txt";
    std::FILE* f = std::fopen(list.c_str(), "w");
    if (!f) return 1;
    for (long k = 1; k <= videos; ++k) {
      const std::string copy = out + "/v" + std::to_string(k) + "_" + v.path.substr(v.path.rfind('/') + 1);
      std::system(("ln -sf '" + v.path + "' '" + copy + "'").c_str());
      names += " '" + copy + "'";
      std::fprintf(f, "%s\n", copy.c_str());
    }
    std::fclose(f);
    const std::string decodes = "xargs -P " + std::to_string(cores) + " -I{} ffmpeg -loglevel error -threads 1 " +
                                "-ss 120 -t 240 -i {} -f null - < '" + list + "'";
    const std::string record = std::string(KAVREL_SCORE) + " record --out " + out + names + " > /dev/null 2>&1";
    std::vector<double> wall, cpu, decode_wall, record_wall;
    for (int r = 0; r < runs; ++r) {
      // Each pair back to back, so that both see the same load.
      const Cost d = cost_of(decodes);
      const Cost s = cost_of(record);
      wall.push_back(s.wall / d.wall);
      cpu.push_back(s.cpu / d.cpu);
      decode_wall.push_back(d.wall);
      record_wall.push_back(s.wall);
    }
    std::printf("%-10s %10.2f %10.2f | %10.2f %10.2f   (goal: both <= 1.15)\n", v.codec.c_str(), median(decode_wall),
                median(record_wall), median(wall), median(cpu));
    std::fflush(stdout);
  }
  return 0;
}
