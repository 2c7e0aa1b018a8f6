#pragma once
#include <cstdint>
#include <vector>

// A run of region pixels that lie side by side in one row: where its
// first byte is in a frame image and how many bytes it covers.
struct Span {
  std::int32_t offset;
  std::int32_t bytes;
};

// The runs of a region given as byte offsets of its pixels, in order.
std::vector<Span> spans_of(const std::vector<std::int32_t>& offsets);

// Mean absolute change per colour channel over the region between
// `current` and `previous` (whole frames; the caller keeps the previous
// one, by a swap of buffers); writes the change into `difference` unless
// it is null. `pixels` is the number of pixels the spans cover. An empty
// region has no index: the result is not a number.
double measure_change(const std::uint8_t* current, const std::uint8_t* previous, std::uint8_t* difference,
                      const std::vector<Span>& spans, std::int32_t pixels);

// A pixel moved when its three channels changed in all by more than this
// plus three times the median change of the pixels looked at: well above
// coding noise and the flicker of still water, and a noisier camera needs
// a larger change.
constexpr int kPixelChangeFloor = 45;
constexpr int kPixelChanges = 3 * 255 + 1;  // of one pixel, 0 to 765

// A pixel's change: its three channels' absolute changes summed.
inline int pixel_change(const std::uint8_t* current, const std::uint8_t* previous) {
  const auto d = [](int a, int b) { return a > b ? a - b : b - a; };
  return d(current[0], previous[0]) + d(current[1], previous[1]) + d(current[2], previous[2]);
}
// The level above which a pixel moved, from a histogram of `looked` pixels' changes.
int moved_level(const std::uint32_t* histogram, std::uint64_t looked);
// Adds the changes of the spans' pixels to `histogram` (kPixelChanges entries).
void add_changes(const std::uint8_t* current, const std::uint8_t* previous, const std::vector<Span>& spans,
                 std::uint32_t* histogram);
// How many pixels of a histogram of changes changed by more than `level`.
std::uint64_t changed_above(const std::uint32_t* histogram, int level);
