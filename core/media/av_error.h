#pragma once
#include <string>

// FFmpeg's message for an error code (av_err2str is not usable from C++17).
std::string av_error_string(int code);
