// kavrel-score against FFmpeg's own decode of the same 240 s, in one run:
// one video; four videos with two jobs against one; four circles against one.
//   build/bench/score_bench [codec]      (default: mpeg4)
#include <cstdio>
#include <string>

#include "bench/bench_videos.h"

int main(int argc, char** argv) {
  const std::string want = argc > 1 ? argv[1] : "mpeg4";
  const std::string score = std::string(KAVREL_SCORE) + " record --out /tmp/kavrel-score-bench";
  std::system("rm -rf /tmp/kavrel-score-bench && mkdir -p /tmp/kavrel-score-bench");
  for (const BenchVideo& v : bench_videos()) {
    if (v.path.find(want) == std::string::npos) continue;
    const std::string in = " '" + v.path + "' > /dev/null 2>&1";
    const double reference = time_command("ffmpeg -loglevel error -threads 0 -ss 120 -t 240 -i '" + v.path +
                                          "' -f null - ");
    const double one = time_command(score + " --jobs 1" + in);
    const double four_circles =
        time_command(score + " --jobs 1 --circle 0,0,150 --circle 320,0,150 --circle 0,170,150 --circle 320,170,150" +
                     in);
    std::string four = " '" + v.path + "' '" + v.path + "' '" + v.path + "' '" + v.path + "' > /dev/null 2>&1";
    const double jobs1 = time_command(score + " --jobs 1" + four);
    const double jobs2 = time_command(score + " --jobs 2" + four);
    std::printf("%s\n", v.codec.c_str());
    std::printf("  ffmpeg decode of 120-360 s   %6.2f s\n", reference);
    std::printf("  kavrel-score, one video      %6.2f s   ratio %.2f (target <= 1.3)\n", one, one / reference);
    std::printf("  four circles, one video      %6.2f s   ratio to one circle %.2f\n", four_circles,
                four_circles / one);
    std::printf("  four videos, --jobs 1        %6.2f s\n", jobs1);
    std::printf("  four videos, --jobs 2        %6.2f s   ratio %.2f (target <= 0.6)\n", jobs2, jobs2 / jobs1);
  }
  return 0;
}
