// kavrel-score locate against recording the same video, in the same run:
// paired runs, medians of their ratios.
//   build/bench/locate_bench [runs] [codec]     (default: 3 runs, every codec)
// Prints, per codec, locate's wall and CPU time as ratios to `record` of
// the same video with the same --jobs (1, and the default), and FFmpeg's
// single-thread decode of the scored 240 s as the floor of a recording.
#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include "bench/bench_videos.h"

int main(int argc, char** argv) {
  const int runs = argc > 1 ? std::max(1, std::atoi(argv[1])) : 3;
  const std::string want = argc > 2 ? argv[2] : "";
  const std::string out = "/tmp/kavrel-locate-bench";
  std::system(("rm -rf " + out + " && mkdir -p " + out).c_str());
  const std::string tool = KAVREL_SCORE;
  std::printf("%-12s %8s %8s %8s | %-21s | %-21s\n", "", "", "", "", "locate / record, jobs 1",
              "locate / record, default");
  std::printf("%-12s %8s %8s %8s | %10s %10s | %10s %10s\n", "codec", "decode s", "record s", "locate s", "wall", "CPU",
              "wall", "CPU");
  for (const BenchVideo& v : bench_videos()) {
    if (!want.empty() && v.codec.find(want) == std::string::npos) continue;
    const std::string in = " '" + v.path + "' > /dev/null 2>&1";
    std::vector<double> wall1, cpu1, wall, cpu, decode_s, record_s, locate_s;
    for (int r = 0; r < runs; ++r) {
      // Each pair back to back, so that both see the same load.
      const Cost d = cost_of("ffmpeg -loglevel error -threads 1 -ss 120 -t 240 -i '" + v.path + "' -f null -");
      const Cost r1 = cost_of(tool + " record --jobs 1 --out " + out + in);
      const Cost l1 = cost_of(tool + " locate --jobs 1" + in);
      const Cost rd = cost_of(tool + " record --out " + out + in);
      const Cost ld = cost_of(tool + " locate" + in);
      wall1.push_back(l1.wall / r1.wall);
      cpu1.push_back(l1.cpu / r1.cpu);
      wall.push_back(ld.wall / rd.wall);
      cpu.push_back(ld.cpu / rd.cpu);
      decode_s.push_back(d.wall);
      record_s.push_back(r1.wall);
      locate_s.push_back(l1.wall);
    }
    std::printf("%-12s %8.2f %8.2f %8.2f | %10.2f %10.2f | %10.2f %10.2f   target <= 0.30: %s\n", v.codec.c_str(),
                median(decode_s), median(record_s), median(locate_s), median(wall1), median(cpu1), median(wall),
                median(cpu), std::max(median(wall1), median(wall)) <= 0.30 ? "met" : "NOT met");
    std::fflush(stdout);
  }
  return 0;
}
