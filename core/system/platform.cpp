#include "system/platform.h"

#include <chrono>
#include <climits>
#include <mutex>
#include <unistd.h>

extern "C" {
#include <libavutil/log.h>
}

namespace platform {

void media_init() {
  static std::once_flag once;
  std::call_once(once, [] { av_log_set_level(AV_LOG_QUIET); });
}
void media_shutdown() {}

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
