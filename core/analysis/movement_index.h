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
