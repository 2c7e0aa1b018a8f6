#pragma once
#include <string>

// The last chosen file, split into its parts.
struct FilePath {
  std::string name;  // without its directory
  std::string dir;   // without a trailing separator; "/" for the root
  std::string path;  // the whole path as chosen
};

// Turns a chosen path into its parts and makes its directory the working
// directory (when that directory exists). A null path changes nothing.
void set_file_path(FilePath& file, const char* chosen);
