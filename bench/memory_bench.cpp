// Peak memory of a recording (the worker process included) on a 400 s and
// a 1200 s video of 640 x 480 at 30 fps: it must not grow with the length;
// and on a 1920 x 1080 H.264 video against FFmpeg's own decode of the same
// 240 s.
//   build/bench/memory_bench
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include "bench/bench_videos.h"

namespace {

// In a process of its own, so that each figure is that command's alone:
// the largest of its processes.
long peak_kib(const std::vector<const char*>& argv) {
  int fds[2];
  if (pipe(fds) != 0) return -1;
  const pid_t middle = fork();
  if (middle == 0) {
    const pid_t pid = fork();
    if (pid == 0) {
      std::vector<char*> args;
      for (const char* a : argv) args.push_back(const_cast<char*>(a));
      args.push_back(nullptr);
      execvp(args[0], args.data());
      _exit(127);
    }
    waitpid(pid, nullptr, 0);
    rusage usage{};
    getrusage(RUSAGE_CHILDREN, &usage);  // the largest of the recording and its worker
    const long kib = usage.ru_maxrss;
    if (write(fds[1], &kib, sizeof kib) != sizeof kib) _exit(1);
    _exit(0);
  }
  long kib = -1;
  if (read(fds[0], &kib, sizeof kib) != sizeof kib) kib = -1;
  waitpid(middle, nullptr, 0);
  close(fds[0]);
  close(fds[1]);
  return kib;
}

long recording_kib(const std::string& video, const char* jobs) {
  return peak_kib({KAVREL_SCORE, "record", "--jobs", jobs, "--out", "/tmp", video.c_str()});
}

}  // namespace

int main() {
  std::string short_video, hd_video;
  for (const BenchVideo& v : bench_videos()) {
    if (v.codec == "mpeg4/AVI") short_video = v.path;
    if (v.codec == "H.264-HD") hd_video = v.path;
  }
  const std::string long_video = short_video.substr(0, short_video.rfind('/')) + "/swim_mpeg4_1200s.avi";
  if (access(long_video.c_str(), R_OK) != 0) {
    std::fprintf(stderr, "making %s ...\n", long_video.c_str());
    std::system(("ffmpeg -loglevel error -y -f lavfi -i testsrc2=size=640x480:rate=30:duration=1200 -c:v mpeg4 "
                 "-q:v 4 -g 300 -bf 2 '" + long_video + "'").c_str());
  }
  const long short_kib = recording_kib(short_video, "1");
  const long long_kib = recording_kib(long_video, "1");
  std::printf("peak memory of a recording, 400 s video:  %.1f MB (target < 150 MB)\n", short_kib / 1024.0);
  std::printf("peak memory of a recording, 1200 s video: %.1f MB\n", long_kib / 1024.0);
  std::printf("ratio 1200 s / 400 s: %.2f\n", double(long_kib) / short_kib);
  if (hd_video.empty()) return 0;
  const long decode_kib =
      peak_kib({"ffmpeg", "-loglevel", "error", "-threads", "1", "-ss", "120", "-t", "240", "-i", hd_video.c_str(),
                "-f", "null", "-"});
  for (const char* jobs : {"1", "2"}) {
    const long hd_kib = recording_kib(hd_video, jobs);
    std::printf("1920 x 1080 H.264, --jobs %s: %.1f MB, FFmpeg's decode %.1f MB, ratio %.2f (target <= 1.10)\n", jobs,
                hd_kib / 1024.0, decode_kib / 1024.0, double(hd_kib) / decode_kib);
  }
}
