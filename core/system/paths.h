#pragma once
#include <string>

// The folder of a path ("." when it names none) and its last part.
std::string folder_of(const std::string& path);
std::string file_name_of(const std::string& path);
// `path` as seen from `folder`: itself when absolute.
std::string resolve_from(const std::string& folder, const std::string& path);
