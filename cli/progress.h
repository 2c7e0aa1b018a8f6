#pragma once
// Progress of a run on standard error: a bar per running video and one for
// all of them, with the time left, on a terminal; plain lines otherwise.
#include <cstddef>
#include <cstdint>
#include <vector>

class Progress {
 public:
  // `full_samples`: the samples of one whole video.
  Progress(std::size_t videos, int full_samples);
  void started(std::size_t video);
  void advanced(std::size_t video, int samples);
  void finished(std::size_t video);
  void done();

 private:
  void draw();
  double fraction() const;

  std::vector<int> samples_;  // per video; -1 not started, -2 finished
  int full_samples_;
  std::size_t finished_ = 0;
  std::int64_t start_ms_;
  std::int64_t last_draw_ms_ = 0;
  int lines_drawn_ = 0;
  bool terminal_;
};
