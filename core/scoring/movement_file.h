#pragma once
// Reading a movement index file back: the records that re-scoring scores.
#include <cstdio>
#include <string>
#include <vector>

#include "analysis/sample.h"
#include "system/error.h"

// Reads the records of a movement index file: the header's four tokens,
// then every four tokens are a record, up to the first whose video time is
// not above 0 (the end of the file counts so). A file that is not one
// Kavrel writes is refused with the reason: another
// header, a record with a missing field or a field that is not a number,
// indexes that do not count 0, 1, 2, ..., a negative time.
Error read_movement_samples(std::FILE* file, std::vector<MovementSample>& samples);

// Ten hours of samples at 0.1 s: a file with more is refused, not read into memory.
constexpr int kMaxSamples = 360000;
// The same from a path; only regular files are read.
Error read_movement_file(const std::string& path, std::vector<MovementSample>& samples);
