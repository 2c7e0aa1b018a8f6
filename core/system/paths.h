#pragma once
#include <string>

// The folder of a path ("." when it names none) and its last part.
std::string folder_of(const std::string& path);
std::string file_name_of(const std::string& path);
// Takes `suffix` off the end of `name` when it ends so, with something
// before it; false, and `name` as it was, otherwise.
bool strip_suffix(std::string& name, const std::string& suffix);
// `path` as seen from `folder`: itself when absolute.
std::string resolve_from(const std::string& folder, const std::string& path);
