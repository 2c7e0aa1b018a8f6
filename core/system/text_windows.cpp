/*
 * Converts text between UTF-8 and UTF-16 and words Windows error codes. Both conversions call the
 * system twice, first for the length and then to fill a string of that size; a failed first call
 * gives an empty string.
 */
#include "system/text_windows.h"

#include <windows.h>

namespace platform {

std::wstring wide_of(const std::string& utf8) {
  // The system call treats a length of 0 as an error, so empty text is answered here.
  if (utf8.empty()) return std::wstring();
  // With the length given, no terminator is counted: the two bytes of "é" give 1.
  const int n = MultiByteToWideChar(CP_UTF8, 0, utf8.data(), static_cast<int>(utf8.size()), nullptr, 0);
  std::wstring out(static_cast<std::size_t>(n > 0 ? n : 0), L'\0');
  if (n > 0) MultiByteToWideChar(CP_UTF8, 0, utf8.data(), static_cast<int>(utf8.size()), out.data(), n);
  return out;
}

std::string utf8_of(const std::wstring& wide) {
  if (wide.empty()) return std::string();
  const int n =
      WideCharToMultiByte(CP_UTF8, 0, wide.data(), static_cast<int>(wide.size()), nullptr, 0, nullptr, nullptr);
  std::string out(static_cast<std::size_t>(n > 0 ? n : 0), '\0');
  if (n > 0)
    WideCharToMultiByte(CP_UTF8, 0, wide.data(), static_cast<int>(wide.size()), out.data(), n, nullptr, nullptr);
  return out;
}

std::string reason_of(unsigned long code) {
  switch (code) {
    case ERROR_FILE_NOT_FOUND:
    case ERROR_PATH_NOT_FOUND: return "No such file or directory";
    case ERROR_ACCESS_DENIED: return "Permission denied";
    case ERROR_DISK_FULL:
    case ERROR_HANDLE_DISK_FULL: return "No space left on device";
    case ERROR_WRITE_PROTECT: return "Read-only file system";
    case ERROR_INVALID_NAME: return "Invalid argument";
    case ERROR_FILENAME_EXCED_RANGE: return "File name too long";
    // Other codes keep their number: 32 reads "Windows error 32".
    default: return "Windows error " + std::to_string(code);
  }
}

}  // namespace platform
