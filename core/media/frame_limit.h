#pragma once
// Larger than any lab camera's frame (8K is 7680 x 4320): a bigger one is
// a damaged header, and circles reach no further.
constexpr int kMaxFrameSide = 8192;
