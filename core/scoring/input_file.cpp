#include "scoring/input_file.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

InputFile open_input_file(const std::string& path, Error& status) {
  InputFile none(nullptr, &std::fclose);
  const int fd = ::open(path.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC);
  struct stat st;
  if (fd < 0 || ::fstat(fd, &st) != 0) {
    status = Error::failed(std::string("cannot open: ") + std::strerror(errno));
    if (fd >= 0) ::close(fd);
    return none;
  }
  if (!S_ISREG(st.st_mode)) {
    status = Error::failed(S_ISDIR(st.st_mode) ? "cannot open: Is a directory" : "not a regular file");
    ::close(fd);
    return none;
  }
  InputFile in(::fdopen(fd, "rb"), &std::fclose);
  if (!in) {
    status = Error::failed(std::string("cannot open: ") + std::strerror(errno));
    ::close(fd);
  }
  return in;
}
