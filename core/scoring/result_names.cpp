/*
 * Builds the result paths from one base: circle k = 1 of 2 for "rat.avi" with no folder gives
 * "rat.avi_c2", and from that "rat.avi_c2_MI.txt".
 */
#include "scoring/result_names.h"

#include "system/paths.h"

std::string result_base(const std::string& out_dir, const std::string& video_name, std::size_t k, std::size_t count) {
  const std::string base = out_dir.empty() ? video_name : in_folder(out_dir, video_name);
  return count > 1 ? base + "_c" + std::to_string(k + 1) : base;
}
std::string movement_file_name(const std::string& base) { return base + "_MI.txt"; }
std::string immobility_file_name(const std::string& base) { return base + "_II.txt"; }
std::string run_record_name(const std::string& base) { return base + "_run.json"; }
