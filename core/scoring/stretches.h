#pragma once
// Splitting a run of samples into stretches that are taken at once.
#include <cstddef>
#include <vector>

// Where each of `parts` stretches of the samples at `at` (rising times)
// starts, and the last ends: parts + 1 indexes. A stretch primes itself on
// the sample before its first (the first stretch on `priming`). Each gets
// an even share of the decoding: the first one's reader starts at the
// keyframe before its priming sample, the others are moved to start just
// after a keyframe when the index (`keyframes`, rising) lists one within a
// quarter share, so that their readers decode next to nothing before their
// first sample.
std::vector<std::size_t> stretch_starts(const std::vector<double>& at, double priming, std::size_t parts,
                                        const std::vector<double>& keyframes);
