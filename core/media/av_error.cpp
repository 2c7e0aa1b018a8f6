/*
 * Turns FFmpeg's error codes into text, and swaps its process-wide log callback for a counter kept
 * per thread.
 */
#include "media/av_error.h"

#include <cstdarg>
#include <mutex>

extern "C" {
#include <libavutil/error.h>
#include <libavutil/log.h>
}

namespace {
thread_local unsigned complaints = 0;

// Replaces FFmpeg's printing: counts what demuxers say, prints nothing.
void count_complaints(void* avcl, int level, const char*, va_list) {
  if (level > AV_LOG_INFO || !avcl) return;
  // A logging context begins with a pointer to its AVClass, hence the double pointer.
  const AVClass* c = *static_cast<const AVClass* const*>(avcl);
  if (!c) return;
  const AVClassCategory category = c->get_category ? c->get_category(avcl) : c->category;
  if (category == AV_CLASS_CATEGORY_DEMUXER) ++complaints;
}
}  // namespace

unsigned demuxer_complaints() {
  static std::once_flag once;
  std::call_once(once, [] { av_log_set_callback(count_complaints); });
  // The count is never reset: only the difference between two calls on one thread tells of new
  // messages.
  return complaints;
}

std::string av_error_string(int code) {
  char buf[AV_ERROR_MAX_STRING_SIZE] = {0};
  if (av_strerror(code, buf, sizeof buf) < 0) return "error " + std::to_string(code);
  return buf;
}

int av_failure(Error& into, int code, const std::string& what) {
  into = Error(code, what + ": " + av_error_string(code));
  return code;
}
