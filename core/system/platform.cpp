/*
 * Silences FFmpeg's log once per process and reads a clock that never goes back, in whole
 * milliseconds.
 */
#include "system/platform.h"

#include <chrono>
#include <mutex>

extern "C" {
#include <libavutil/log.h>
}

namespace platform {

void media_init() {
  static std::once_flag once;
  std::call_once(once, [] { av_log_set_level(AV_LOG_QUIET); });
}
void media_shutdown() {}

std::int64_t monotonic_ms() {
  using namespace std::chrono;
  return duration_cast<milliseconds>(steady_clock::now().time_since_epoch()).count();
}

}  // namespace platform
