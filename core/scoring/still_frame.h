#pragma once
// A video's frame with its circles drawn, as a report shows how a video was
// scored: each circle, and the ring the circle check reads around one.
#include <cstdint>
#include <string>
#include <vector>

#include "analysis/region.h"
#include "system/error.h"

// The colours of what is drawn, as the report's legend names them.
constexpr std::uint8_t kOwnCircleRgb[3] = {255, 32, 32};     // the result's circle
constexpr std::uint8_t kOtherCircleRgb[3] = {255, 160, 0};   // the video's other circles
constexpr std::uint8_t kRingRgb[3] = {0, 200, 255};          // the circle check's ring (dashed)

// Draws `circles` on `rgb` (width x height, 3 bytes a pixel, rows top down):
// circles[own] red with its ring dashed around it, the others orange, in
// lines `line` pixels thick.
void draw_circles(std::uint8_t* rgb, int width, int height, const std::vector<Circle>& circles, std::size_t own,
                  double line);

// The frame of `video` shown at stream time `at`, its circles drawn, as a
// JPEG at most `max_width` pixels wide.
Error circles_still(const std::string& video, double at, const std::vector<Circle>& circles, std::size_t own,
                    int max_width, std::vector<std::uint8_t>& jpeg);
