/*
 * Splits a path at its last slash: "/a" gives "/" and "a", and "a" gives "." and "a".
 */
#include "tools/paths.h"

std::string folder_of(const std::string& path) {
  const std::size_t cut = path.find_last_of('/');
  return cut == std::string::npos ? "." : cut == 0 ? "/" : path.substr(0, cut);
}

std::string file_name_of(const std::string& path) {
  const std::size_t cut = path.find_last_of('/');
  return cut == std::string::npos ? path : path.substr(cut + 1);
}
