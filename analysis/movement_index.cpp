/*
 * Scores one step of movement as a mean over three-channel pixels, visiting just the bytes that
 * the offset list names.
 */
#include "analysis/movement_index.h"

#include <cstdlib>
#include <limits>

double measure_movement(const std::uint8_t* current, std::uint8_t* previous, std::uint8_t* difference,
                        const std::int32_t* offsets, std::int32_t count) {
  if (count <= 0) return std::numeric_limits<double>::quiet_NaN();
  std::int64_t sum = 0;  // exact: at most 255 * 3 per pixel
  for (std::int32_t k = 0; k < count; ++k) {
    const std::int32_t o = offsets[k];
    for (int c = 0; c < 3; ++c) {
      const int d = std::abs(static_cast<int>(current[o + c]) - static_cast<int>(previous[o + c]));
      difference[o + c] = static_cast<std::uint8_t>(d);
      sum += d;
      // An offset listed twice adds nothing the second time: the bytes are equal by then.
      previous[o + c] = current[o + c];
    }
  }
  return (static_cast<double>(sum) / count) / 3;
}
