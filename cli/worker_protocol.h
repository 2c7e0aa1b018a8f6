#pragma once
// What a worker process tells its parent through a pipe, one line per
// message: "p SAMPLES" (progress of its video) and
// "r CIRCLE TOTAL BINS SAMPLES VERDICTS STATUS" (one circle's result;
// VERDICTS is a 1 or 0 per bin, x for a bin without a measured sample, "-"
// for none; line breaks in STATUS become
// spaces). File names never cross the pipe: the parent knows them.
#include <cstddef>
#include <string>

#include "score_line.h"

std::string progress_message(int samples);
std::string result_message(std::size_t circle, const ScoreLine& line);

struct WorkerMessage {
  enum Kind { progress, result, unknown } kind = unknown;
  int samples = 0;         // progress
  std::size_t circle = 0;  // result: which circle, and its line without the file
  ScoreLine line;
};
// Reads one line (without its line break); anything else is `unknown`.
WorkerMessage parse_worker_message(const std::string& text);

// Collects bytes as they arrive and hands out whole lines.
class LineBuffer {
 public:
  void append(const char* data, std::size_t size) { buffer_.append(data, size); }
  // The next whole line, without its break; false when none is complete yet.
  bool next(std::string& line);

 private:
  std::string buffer_;
};
