#pragma once
#include <string>

#include "system/error.h"

// FFmpeg's message for an error code (av_err2str is not usable from C++17).
std::string av_error_string(int code);

// Keeps "what: FFmpeg's message" for `code` in `into` and returns `code`.
int av_failure(Error& into, int code, const std::string& what);

// How many messages a demuxer has logged on this thread (FFmpeg's log goes
// nowhere else: nothing is printed). A demuxer that passes over damaged
// data often says so only there. Counting starts with the first call.
unsigned demuxer_complaints();
