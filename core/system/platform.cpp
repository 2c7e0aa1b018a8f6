#include "system/platform.h"

#include <chrono>
#include <climits>
#include <unistd.h>

extern "C" {
#include <libavutil/log.h>
}

namespace platform {

// FFmpeg's own chatter is left out; failures are reported by the program.
void media_init() { av_log_set_level(AV_LOG_FATAL); }
void media_shutdown() {}

bool change_dir(const std::string& dir) { return ::chdir(dir.c_str()) == 0; }

std::string current_dir() {
  std::string buf(PATH_MAX, '\0');
  if (!::getcwd(buf.data(), buf.size())) return std::string();
  buf.resize(buf.find('\0'));
  return buf;
}

std::int64_t monotonic_ms() {
  using namespace std::chrono;
  return duration_cast<milliseconds>(steady_clock::now().time_since_epoch()).count();
}

}  // namespace platform
