// kavrel-score against FFmpeg's own single-thread decode of the same 240 s,
// per codec, in the same run: paired runs, medians of their ratios.
//   build/bench/score_bench [runs] [codec] [record options]
//   (default: 3 runs, every codec; e.g. "--measure relative", whose skip is decoded too)
// Prints, per codec, the whole process's wall and CPU time as ratios to
// `ffmpeg -threads 1 -ss 120 -t 240`, for one video on one core (--jobs 1:
// the work around the decoder) and on every core (the default: the video's
// window split among them), and for four videos at once (default --jobs)
// the wall time against the four decodes one after another.
#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include "bench/bench_videos.h"

namespace {

const char* verdict(double value, double target) { return value <= target ? "met" : "NOT met"; }

// Without B-frames every frame is decoded, so the work around the decoder
// shows: within 5 % of the decode's CPU, and half its wall time on two
// cores (0.5 is the floor). Where frames are left undecoded (B-frames,
// MJPEG) the figures measured when they were first reached are kept.
struct Targets {
  double cpu, wall;  // CPU with --jobs 1 and with all cores; wall with all cores
};
Targets targets_of(const std::string& codec) {
  if (codec == "mpeg4/AVI") return {0.42, 0.6};
  if (codec == "H.264/MP4") return {0.95, 0.6};
  if (codec.find("mjpeg") != std::string::npos) return {0.38, 0.25};
  return {1.05, 0.55};
}

}  // namespace

int main(int argc, char** argv) {
  const int runs = argc > 1 ? std::max(1, std::atoi(argv[1])) : 3;
  const std::string want = argc > 2 ? argv[2] : "";
  const std::string out = "/tmp/kavrel-score-bench";
  std::system(("rm -rf " + out + " && mkdir -p " + out).c_str());
  const std::string options = argc > 3 ? std::string(" ") + argv[3] : "";
  const std::string score = std::string(KAVREL_SCORE) + " record" + options + " --out " + out;
  std::printf("%-10s %8s %8s | %-21s | %-21s | %s\n", "", "", "", "one video, --jobs 1", "one video, all cores",
              "four videos");
  std::printf("%-10s %8s %8s | %10s %10s | %10s %10s | %s\n", "codec", "decode s", "score s", "wall", "CPU", "wall",
              "CPU", "wall / 4 decodes");
  for (const BenchVideo& v : bench_videos()) {
    if (!want.empty() && v.codec.find(want) == std::string::npos) continue;
    const std::string in = " '" + v.path + "'";
    // Four names of the video: one name four times would write the same results.
    std::string four;
    for (int k = 1; k <= 4; ++k) {
      const std::string copy = out + "/copy" + std::to_string(k) + "_" + v.path.substr(v.path.rfind('/') + 1);
      std::system(("ln -sf '" + v.path + "' '" + copy + "'").c_str());
      four += " '" + copy + "'";
    }
    const std::string decode = "ffmpeg -loglevel error -threads 1 -ss 120 -t 240 -i" + in + " -f null -";
    std::vector<double> wall, cpu, both_wall, both_cpu, batch, decode_wall, score_wall;
    for (int r = 0; r < runs; ++r) {
      // Each pair back to back, so that both see the same load.
      const Cost d = cost_of(decode);
      const Cost s = cost_of(score + " --jobs 1" + in + " > /dev/null 2>&1");  // one core
      const Cost b = cost_of(score + in + " > /dev/null 2>&1");                // every core
      const Cost f = cost_of(score + four + " > /dev/null 2>&1");
      wall.push_back(s.wall / d.wall);
      cpu.push_back(s.cpu / d.cpu);
      both_wall.push_back(b.wall / d.wall);
      both_cpu.push_back(b.cpu / d.cpu);
      batch.push_back(f.wall / (4 * d.wall));
      decode_wall.push_back(d.wall);
      score_wall.push_back(s.wall);
    }
    const Targets t = targets_of(v.codec);
    std::printf("%-10s %8.2f %8.2f | %10.2f %10.2f | %10.2f %10.2f | %.2f\n", v.codec.c_str(), median(decode_wall),
                median(score_wall), median(wall), median(cpu), median(both_wall), median(both_cpu), median(batch));
    std::printf("%-10s targets: CPU <= %.2f with --jobs 1 %s and all cores %s", "", t.cpu, verdict(median(cpu), t.cpu),
                verdict(median(both_cpu), t.cpu));
    std::printf("; wall <= %.2f with all cores %s; four videos <= 0.60 %s\n", t.wall, verdict(median(both_wall), t.wall),
                verdict(median(batch), 0.6));
    std::fflush(stdout);
  }
  return 0;
}
