#pragma once
// A frame kept as a picture: JPEG, for reports that must stay small.
#include <cstdint>
#include <vector>

#include "system/error.h"

// Encodes `rgb` (width x height pixels, 3 bytes each, rows top down) as a
// JPEG at most `max_width` pixels wide: a wider frame is scaled down, its
// shape kept; a narrower one keeps its size.
Error encode_jpeg(const std::uint8_t* rgb, int width, int height, int max_width, std::vector<std::uint8_t>& jpeg);
