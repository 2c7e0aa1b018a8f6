#include "analysis/movement_index.h"

#include <algorithm>
#include <limits>

std::vector<Span> spans_of(const std::vector<std::int32_t>& offsets) {
  std::vector<Span> spans;
  for (std::int32_t o : offsets) {
    if (!spans.empty() && spans.back().offset + spans.back().bytes == o)
      spans.back().bytes += 3;
    else
      spans.push_back(Span{o, 3});
  }
  return spans;
}

namespace {
// Runs over whole rows of bytes, so that the compiler can do many at once.
// `copy` (null when not wanted) receives the region's bytes of `current`.
template <bool kKeepDifference, bool kCopy>
std::uint64_t sum_changes(const std::uint8_t* current, const std::uint8_t* previous, std::uint8_t* difference,
                          std::uint8_t* copy, const std::vector<Span>& spans) {
  std::uint64_t sum = 0;  // exact: at most 255 * 3 per pixel
  for (const Span& s : spans) {
    const std::uint8_t* __restrict cur = current + s.offset;
    const std::uint8_t* prev = previous + s.offset;  // may be `copy`: read before written
    std::uint8_t* __restrict diff = kKeepDifference ? difference + s.offset : nullptr;
    std::uint8_t* out = kCopy ? copy + s.offset : nullptr;
    // A local bound: stores through the byte pointers could alias s.bytes
    // and would make the compiler re-read it every pass, unvectorised.
    const std::int32_t n = s.bytes;
    std::uint32_t row = 0;
    for (std::int32_t i = 0; i < n; ++i) {
      const std::uint8_t a = cur[i], b = prev[i];
      const std::uint8_t d = static_cast<std::uint8_t>(std::max(a, b) - std::min(a, b));
      if (kKeepDifference) diff[i] = d;
      row += d;
      if (kCopy) out[i] = a;
    }
    sum += row;
  }
  return sum;
}

double mean_change(std::uint64_t sum, std::int32_t pixels) { return (static_cast<double>(sum) / pixels) / 3; }
}  // namespace

double measure_movement(const std::uint8_t* current, std::uint8_t* previous, std::uint8_t* difference,
                        const std::vector<Span>& spans, std::int32_t pixels) {
  if (pixels <= 0) return std::numeric_limits<double>::quiet_NaN();
  return mean_change(difference ? sum_changes<true, true>(current, previous, difference, previous, spans)
                                : sum_changes<false, true>(current, previous, nullptr, previous, spans),
                     pixels);
}

double measure_change(const std::uint8_t* current, const std::uint8_t* previous, std::uint8_t* difference,
                      const std::vector<Span>& spans, std::int32_t pixels) {
  if (pixels <= 0) return std::numeric_limits<double>::quiet_NaN();
  return mean_change(difference ? sum_changes<true, false>(current, previous, difference, nullptr, spans)
                                : sum_changes<false, false>(current, previous, nullptr, nullptr, spans),
                     pixels);
}
