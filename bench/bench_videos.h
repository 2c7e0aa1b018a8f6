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
