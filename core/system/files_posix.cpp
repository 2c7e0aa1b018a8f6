#include "system/files.h"

#include <dirent.h>
#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <csignal>
#include <cstring>
#include <mutex>

#include "system/platform.h"

namespace platform {

FileKind kind_of(const std::string& name) {
  struct stat st;
  // Any failure of lstat gives `none`, not just a missing name.
  if (::lstat(name.c_str(), &st) != 0) return FileKind::none;
  return S_ISREG(st.st_mode)   ? FileKind::regular
         : S_ISLNK(st.st_mode) ? FileKind::link
         : S_ISDIR(st.st_mode) ? FileKind::directory
                               : FileKind::other;
}

bool names_in(const std::string& folder, std::vector<std::string>& names) {
  names.clear();
  DIR* d = ::opendir(folder.c_str());
  if (!d) return false;
  while (const dirent* e = ::readdir(d)) {
    const std::string n = e->d_name;
    if (n != "." && n != "..") names.push_back(n);
  }
  ::closedir(d);
  std::sort(names.begin(), names.end());
  return true;
}

std::FILE* open_for_reading(const std::string& path, std::string& why) {
  // O_NONBLOCK lets the open of a FIFO return at once. The kind is then checked on the open
  // descriptor, not on the path, so the file checked is the file read.
  const int fd = ::open(path.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC);
  struct stat st;
  if (fd < 0 || ::fstat(fd, &st) != 0) {
    why = std::string("cannot open: ") + std::strerror(errno);
    if (fd >= 0) ::close(fd);
    return nullptr;
  }
  if (!S_ISREG(st.st_mode)) {
    why = S_ISDIR(st.st_mode) ? "cannot open: Is a directory" : "not a regular file";
    ::close(fd);
    return nullptr;
  }
  std::FILE* in = ::fdopen(fd, "rb");
  if (!in) {
    why = std::string("cannot open: ") + std::strerror(errno);
    ::close(fd);
  }
  return in;
}

namespace {
// The paths of the locked files open, for a signal handler to remove: fixed
// storage, nothing allocated or locked when it runs.
struct OpenFileSlot {
  std::atomic<bool> used{false};
  char path[4096];
};
constexpr int kOpenFileSlots = 64;
OpenFileSlot open_files[kOpenFileSlots];
std::mutex open_files_mutex;

int remember_open(const std::string& path) {
  if (path.size() >= sizeof open_files[0].path) return -1;
  const SignalsHeld held;  // no handler sees a slot half written
  const std::lock_guard<std::mutex> lock(open_files_mutex);
  for (int i = 0; i < kOpenFileSlots; ++i)
    if (!open_files[i].used.load()) {
      std::memcpy(open_files[i].path, path.c_str(), path.size() + 1);
      open_files[i].used.store(true);
      return i;
    }
  return -1;
}

void forget_open(int& slot) {
  if (slot >= 0) open_files[slot].used.store(false);
  slot = -1;
}

extern "C" void remove_open_files_then_end(int sig) {
  for (OpenFileSlot& f : open_files)
    if (f.used.load()) ::unlink(f.path);
  ::signal(sig, SIG_DFL);
  ::raise(sig);
}
}  // namespace

void remove_open_files_when_terminated() {
  struct sigaction a {};
  a.sa_handler = remove_open_files_then_end;
  sigemptyset(&a.sa_mask);
  for (int s : {SIGTERM, SIGINT, SIGHUP}) sigaddset(&a.sa_mask, s);
  for (int s : {SIGTERM, SIGINT, SIGHUP}) ::sigaction(s, &a, nullptr);
}

bool LockedFile::open(const std::string& path, std::string& why) {
  close();
  // Never through a link: a planted one would send the lines elsewhere.
  // Never waiting either: a FIFO planted under that name would hold the run
  // until something reads it.
  const int fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_NOFOLLOW | O_CLOEXEC | O_NONBLOCK, 0644);
  if (fd < 0) {
    why = errno == ENXIO ? "not a regular file" : std::strerror(errno);
    return false;
  }
  // Locked, and still the file of that name: another run may have renamed
  // it into place between our open and our lock.
  struct stat held, named;
  if (::flock(fd, LOCK_EX | LOCK_NB) != 0 || ::fstat(fd, &held) != 0 || ::stat(path.c_str(), &named) != 0 ||
      held.st_ino != named.st_ino || held.st_dev != named.st_dev) {
    ::close(fd);
    why = "in use by another run";
    return false;
  }
  if (!S_ISREG(held.st_mode)) {
    ::close(fd);
    why = "not a regular file";
    return false;
  }
  if (::fcntl(fd, F_SETFL, ::fcntl(fd, F_GETFL) & ~O_NONBLOCK) != 0 || ::ftruncate(fd, 0) != 0) {
    why = std::strerror(errno);
    ::close(fd);
    return false;
  }
  fd_ = fd;
  path_ = path;
  slot_ = remember_open(path);
  return true;
}

bool LockedFile::is_open() const { return fd_ >= 0; }

bool LockedFile::write(const std::string& text, std::string& why) {
  for (std::size_t done = 0; done < text.size();) {
    // One call may take just part of the text, so the loop goes on from what is done.
    const ssize_t n = ::write(fd_, text.data() + done, text.size() - done);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) {
      why = std::strerror(n < 0 ? errno : EIO);
      return false;
    }
    done += static_cast<std::size_t>(n);
  }
  return true;
}

bool LockedFile::sync(std::string& why) {
  if (::fsync(fd_) == 0) return true;
  why = std::strerror(errno);
  return false;
}

bool LockedFile::rename_to(const std::string& name, std::string& why) {
  {
    // Renamed and forgotten together: a handler never removes the file put in place.
    const SignalsHeld held;
    if (std::rename(path_.c_str(), name.c_str()) != 0) {
      why = std::strerror(errno);
      return false;
    }
    forget_open(slot_);
  }
  close();
  return true;
}

void LockedFile::remove() {
  if (fd_ < 0) return;
  {
    const SignalsHeld held;  // a handler never removes a file of that name made after
    std::remove(path_.c_str());
    forget_open(slot_);
  }
  close();
}

void LockedFile::close() {
  forget_open(slot_);
  if (fd_ >= 0) ::close(fd_);  // written and synced already: nothing left to fail
  fd_ = -1;
}

}  // namespace platform
