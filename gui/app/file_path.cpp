#include "app/file_path.h"

#include "system/platform.h"

std::string normalise_separators(std::string path) {
#ifdef _WIN32
  for (char& c : path)
    if (c == '/') c = '\\';
#endif
  return path;
}

void set_file_path(FilePath& file, const char* chosen) {
  if (!chosen) return;
  std::string s = normalise_separators(chosen);
#ifdef _WIN32
  const std::size_t cut = s.find_last_of("/\\");
#else
  const std::size_t cut = s.find_last_of('/');
#endif
  file.path = s;
  if (cut == std::string::npos) {
    file.dir = s;
    file.name = s;
  } else {
    file.dir = s.substr(0, cut);
    file.name = s.substr(cut + 1);
#ifndef _WIN32
    if (cut == 0) file.dir = "/";
#endif
  }
  platform::change_dir(file.dir);  // a missing directory leaves it where it was
}
