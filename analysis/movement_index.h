#pragma once
#include <cstdint>

// Mean absolute change per colour channel over the region between
// `current` and `previous`; writes the change into `difference` and copies
// the region's bytes of `current` into `previous`. An empty region has no
// index: the result is not a number.
double measure_movement(const std::uint8_t* current, std::uint8_t* previous, std::uint8_t* difference,
                        const std::int32_t* offsets, std::int32_t count);
