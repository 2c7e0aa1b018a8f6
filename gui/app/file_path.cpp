#include "app/file_path.h"

#include <unistd.h>

#include "system/paths.h"

void set_file_path(FilePath& file, const char* chosen) {
  if (!chosen) return;
  const std::string s = chosen;
  file.path = s;
  file.name = file_name_of(s);
  // A bare name keeps itself as its folder: the change below then fails and
  // the working directory stays.
  file.dir = s.find('/') == std::string::npos ? s : folder_of(s);
  // The one change of the working directory; a missing one leaves it where it was.
  (void)::chdir(file.dir.c_str());
}
