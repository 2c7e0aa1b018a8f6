/*
 * Reads a movement index file token by token into samples, replacing what the vector held.
 */
#include "commands/movement_file.h"

#include <cstdio>
#include <memory>

#include "commands/tokens.h"

bool read_movement_file(const std::string& path, std::vector<MovementSample>& samples) {
  samples.clear();
  std::unique_ptr<std::FILE, int (*)(std::FILE*)> in(std::fopen(path.c_str(), "rb"), &std::fclose);
  if (!in) return false;
  read_movement_samples(in.get(), samples);
  return true;
}

void read_movement_samples(std::FILE* file, std::vector<MovementSample>& samples) {
  samples.clear();
  TokenReader tokens(file);
  // Passes over the four column names of the header.
  for (int i = 0; i < 4; ++i) tokens.next();
  for (;;) {
    MovementSample s;
    s.index = parse_leading_int(tokens.next());
    tokens.next();  // RecordTime is not used
    s.video_time = parse_leading_double(tokens.next());
    s.mi = parse_leading_double(tokens.next());
    // A time of zero or less ends the reading, and that sample is dropped; written as a negation,
    // the test stops at NaN too.
    if (!(s.video_time > 0)) break;
    samples.push_back(s);
  }
}
