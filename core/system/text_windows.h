#pragma once
// Windows takes names as UTF-16; the program holds them as UTF-8.
#include <string>

namespace platform {
std::wstring wide_of(const std::string& utf8);
std::string utf8_of(const std::wstring& wide);
// The reason for Windows error `code`, worded as the C library words its errors.
std::string reason_of(unsigned long code);
}  // namespace platform
