#pragma once
// The names of a recording's result files, for the writers, the readers
// and the front ends alike.
#include <cstddef>
#include <string>

// Where circle k (from 0) of `count` writes its files: the video's name in
// `out_dir` (the working directory when empty), "_c1", "_c2"... after the
// name when the video has several circles.
std::string result_base(const std::string& out_dir, const std::string& video_name, std::size_t k, std::size_t count);
std::string movement_file_name(const std::string& base);    // base + "_MI.txt"
std::string immobility_file_name(const std::string& base);  // base + "_II.txt"
std::string run_record_name(const std::string& base);       // base + "_run.json"
