/*
 * Opens a file for reading as a handle that closes itself, or gives the reason it could not.
 */
#include "scoring/input_file.h"

#include "system/files.h"

InputFile open_input_file(const std::string& path, Error& status) {
  std::string why;
  InputFile in(platform::open_for_reading(path, why), &std::fclose);
  if (!in) status = Error::failed(why);
  return in;
}
