#pragma once
// Reading a movement index file back: the records that re-scoring scores.
#include <cstdio>
#include <string>
#include <vector>

#include "analysis/sample.h"


// Reads the records of a movement index file: the header's four tokens are
// skipped, then every four tokens are a record, up to the first whose video
// time is not above 0 (the end of the file counts so). False when the file
// cannot be opened.
bool read_movement_file(const std::string& path, std::vector<MovementSample>& samples);
void read_movement_samples(std::FILE* file, std::vector<MovementSample>& samples);
