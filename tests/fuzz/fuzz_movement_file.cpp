// Any bytes as a movement index file: read back and scored, as re-scoring does.
#include <cstdint>
#include <cstdio>
#include <vector>

#include "analysis/immobility_rule.h"
#include "analysis/protocol.h"
#include "scoring/movement_file.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  std::FILE* f = fmemopen(const_cast<std::uint8_t*>(data), size, "rb");
  if (!f) return 0;
  std::vector<MovementSample> samples;
  const Error read = read_movement_samples(f, samples);
  if (!read.ok() && !samples.empty()) __builtin_trap();  // refused files give no samples
  std::fclose(f);
  ImmobilityRule rule{Protocol()};
  for (const MovementSample& s : samples) rule.take(s.index, s.mi);
  if (rule.total() < 0 || rule.total() % 5 != 0) __builtin_trap();
  return 0;
}
