/*
 * Puts FFmpeg's error codes into words; av_failure hands the code back so a caller can record and
 * return it at once.
 */
#include "media/av_error.h"

extern "C" {
#include <libavutil/error.h>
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
