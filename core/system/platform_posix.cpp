/*
 * Answers the platform calls with POSIX ones for paths, time, memory, processors and signals.
 * SignalsHeld blocks signals for the calling thread alone, so it must end on the thread that made
 * it.
 */
#include "system/platform.h"

#include <climits>
#include <csignal>
#include <cstring>
#include <pthread.h>
#include <sys/mman.h>
#include <unistd.h>

namespace platform {

std::string current_dir() {
  std::string buf(PATH_MAX, '\0');
  // An empty string stands for failure, such as a folder path longer than the buffer.
  if (!::getcwd(buf.data(), buf.size())) return std::string();
  buf.resize(buf.find('\0'));
  return buf;
}

bool utc_time(std::time_t t, std::tm& out) { return ::gmtime_r(&t, &out) != nullptr; }

std::string real_path(const std::string& folder) {
  char real[PATH_MAX];
  return ::realpath(folder.c_str(), real) ? std::string(real) : folder;
}

void* map_zeroed(std::size_t bytes) {
  void* p = ::mmap(nullptr, bytes, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
  // mmap reports failure as MAP_FAILED, which is not null.
  return p == MAP_FAILED ? nullptr : p;
}

void unmap_zeroed(void* p, std::size_t bytes) { ::munmap(p, bytes); }

int processors() {
  const long online = ::sysconf(_SC_NPROCESSORS_ONLN);
  return online > 0 ? static_cast<int>(online) : 1;
}

void binary_standard_output() {}

static_assert(sizeof(sigset_t) <= 128, "room for the saved signal mask");

SignalsHeld::SignalsHeld() {
  sigset_t held, before;
  sigemptyset(&held);
  for (int s : {SIGINT, SIGTERM, SIGHUP, SIGQUIT}) sigaddset(&held, s);
  pthread_sigmask(SIG_BLOCK, &held, &before);
  std::memcpy(saved_, &before, sizeof before);
}

SignalsHeld::~SignalsHeld() {
  sigset_t before;
  std::memcpy(&before, saved_, sizeof before);
  // Putting the earlier mask back, rather than unblocking, lets holds nest: an inner one ends with
  // the signals still blocked.
  pthread_sigmask(SIG_SETMASK, &before, nullptr);
}

}  // namespace platform
