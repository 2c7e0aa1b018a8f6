#include "analysis/movement_index.h"

#include <algorithm>
#include <cstdlib>
#include <limits>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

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
// The sum of the changes, each written into `difference`: whole rows of
// bytes at a time, so that the compiler can do many at once.
std::uint64_t sum_changes(const std::uint8_t* current, const std::uint8_t* previous, std::uint8_t* difference,
                          const std::vector<Span>& spans) {
  std::uint64_t sum = 0;  // exact: at most 255 * 3 per pixel
  for (const Span& s : spans) {
    const std::uint8_t* __restrict cur = current + s.offset;
    const std::uint8_t* __restrict prev = previous + s.offset;
    std::uint8_t* __restrict diff = difference + s.offset;
    // A local bound: stores through the byte pointers could alias s.bytes
    // and would make the compiler re-read it every pass, unvectorised.
    const std::int32_t n = s.bytes;
    std::uint32_t row = 0;
    for (std::int32_t i = 0; i < n; ++i) {
      const std::uint8_t a = cur[i], b = prev[i];
      const std::uint8_t d = static_cast<std::uint8_t>(std::max(a, b) - std::min(a, b));
      diff[i] = d;
      row += d;
    }
    sum += row;
  }
  return sum;
}

// The sum of |a - b| over n bytes: 16 at a time by the processor's own
// sum of absolute differences where it has one.
std::uint64_t absolute_differences(const std::uint8_t* a, const std::uint8_t* b, std::int32_t n) {
  std::uint64_t sum = 0;
  std::int32_t i = 0;
#if defined(__SSE2__)
  __m128i acc = _mm_setzero_si128();
  for (; i + 16 <= n; i += 16)
    acc = _mm_add_epi64(acc, _mm_sad_epu8(_mm_loadu_si128(reinterpret_cast<const __m128i*>(a + i)),
                                          _mm_loadu_si128(reinterpret_cast<const __m128i*>(b + i))));
  sum = static_cast<std::uint64_t>(_mm_cvtsi128_si64(acc)) +
        static_cast<std::uint64_t>(_mm_cvtsi128_si64(_mm_unpackhi_epi64(acc, acc)));
#endif
  for (; i < n; ++i) sum += static_cast<std::uint64_t>(std::abs(a[i] - b[i]));
  return sum;
}

double mean_change(std::uint64_t sum, std::int32_t pixels) { return (static_cast<double>(sum) / pixels) / 3; }
}  // namespace

double measure_change(const std::uint8_t* current, const std::uint8_t* previous, std::uint8_t* difference,
                      const std::vector<Span>& spans, std::int32_t pixels) {
  if (pixels <= 0) return std::numeric_limits<double>::quiet_NaN();
  if (difference) return mean_change(sum_changes(current, previous, difference, spans), pixels);
  std::uint64_t sum = 0;
  for (const Span& s : spans) sum += absolute_differences(current + s.offset, previous + s.offset, s.bytes);
  return mean_change(sum, pixels);
}

int moved_level(const std::uint32_t* histogram, std::uint64_t looked) {
  std::uint64_t seen = 0;
  int median = 0;
  while (median < kPixelChanges - 1 && seen + histogram[median] <= looked / 2) seen += histogram[median++];
  return kPixelChangeFloor + 3 * median;
}

void add_changes(const std::uint8_t* current, const std::uint8_t* previous, const std::vector<Span>& spans,
                 std::uint32_t* histogram) {
  for (const Span& s : spans)
    for (std::int32_t i = s.offset; i < s.offset + s.bytes; i += 3)
      ++histogram[pixel_change(current + i, previous + i)];
}

std::uint64_t changed_above(const std::uint32_t* histogram, int level) {
  std::uint64_t changed = 0;
  for (int c = std::max(0, level + 1); c < kPixelChanges; ++c) changed += histogram[c];
  return changed;
}
