#include "scoring/result_file.h"

#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

void ResultFile::failed(const std::string& name) {
  if (error_.ok()) error_ = Error::failed(name + ": " + std::strerror(errno));
}

bool ResultFile::open(const std::string& name) {
  discard();
  name_ = name;
  error_ = Error();
  // What the rename would replace must be a file (or a link, replaced itself).
  struct stat there;
  if (::lstat(name.c_str(), &there) == 0 && !S_ISREG(there.st_mode) && !S_ISLNK(there.st_mode)) {
    error_ = Error::failed(name + (S_ISDIR(there.st_mode) ? ": Is a directory" : ": not a regular file"));
    return false;
  }
  const std::string part = temporary_name(name);
  // Never through a link: a planted one would send the lines elsewhere.
  // Never waiting either: a FIFO planted under that name would hold the run
  // until something reads it.
  const int fd = ::open(part.c_str(), O_WRONLY | O_CREAT | O_NOFOLLOW | O_CLOEXEC | O_NONBLOCK, 0644);
  if (fd < 0) {
    if (errno == ENXIO)
      error_ = Error::failed(name + ": not a regular file");
    else
      failed(name);
    return false;
  }
  // Locked, and still the file of that name: another run may have renamed
  // it into place between our open and our lock.
  struct stat held, named;
  if (::flock(fd, LOCK_EX | LOCK_NB) != 0 || ::fstat(fd, &held) != 0 || ::stat(part.c_str(), &named) != 0 ||
      held.st_ino != named.st_ino || held.st_dev != named.st_dev) {
    ::close(fd);
    if (error_.ok()) error_ = Error::failed(name + ": in use by another run");
    return false;
  }
  if (!S_ISREG(held.st_mode) || ::fcntl(fd, F_SETFL, ::fcntl(fd, F_GETFL) & ~O_NONBLOCK) != 0 ||
      ::ftruncate(fd, 0) != 0 || !(file_ = ::fdopen(fd, "wb"))) {
    if (S_ISREG(held.st_mode)) failed(name);
    else error_ = Error::failed(name + ": not a regular file");
    ::close(fd);
    return false;
  }
  return true;
}

void ResultFile::write(const std::string& text) {
  if (!file_) return;
  if (std::fwrite(text.data(), 1, text.size(), file_) != text.size() || std::fflush(file_) != 0) failed(name_);
}

bool ResultFile::finish() {
  if (file_ && (std::fflush(file_) != 0 || ::fsync(::fileno(file_)) != 0)) failed(name_);
  return ok();
}

bool ResultFile::commit() {
  if (!file_) {
    if (error_.ok()) error_ = Error::failed(name_ + ": not open");
    return false;
  }
  if (finish() && std::rename(temporary_name(name_).c_str(), name_.c_str()) != 0) failed(name_);
  if (!ok()) {
    discard();
    return false;
  }
  close();
  return true;
}

void ResultFile::discard() {
  if (!file_) return;
  std::remove(temporary_name(name_).c_str());
  close();
}

void ResultFile::close() {
  if (file_) std::fclose(file_);  // written and flushed already: nothing left to fail
  file_ = nullptr;
}
