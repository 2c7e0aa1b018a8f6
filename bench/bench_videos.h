#pragma once
// The benchmark videos: 400 s, 640 x 480, 30 fps, one per codec, made once
// and kept outside the repository.
#include <string>
#include <vector>

struct BenchVideo {
  std::string codec;
  std::string path;
};

// Makes the videos that are missing; the folder is $KAVREL_BENCH_DIR or
// ~/.cache/kavrel-bench.
std::vector<BenchVideo> bench_videos();

// Seconds of wall time since an arbitrary start.
double wall_seconds();

// Runs a shell command and returns its wall time in seconds (negative if it failed).
double time_command(const std::string& command);

// Wall and CPU (user + system, every thread) of a command run to its end.
struct Cost {
  double wall = 0, cpu = 0;
};
// Exit status 1 is a scoring whose status is not ok (real footage with
// dropped frames): it did the whole work all the same.
Cost cost_of(const std::string& command);

double median(std::vector<double> v);
