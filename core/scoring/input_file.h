#pragma once
// Opening a file the program reads: only a regular file, and without
// blocking on the way (a FIFO would wait for a writer forever).
#include <cstdio>
#include <memory>
#include <string>

#include "system/error.h"

using InputFile = std::unique_ptr<std::FILE, int (*)(std::FILE*)>;

// The open file, or null with the reason in `status` ("cannot open: ...",
// "cannot open: Is a directory", "not a regular file").
InputFile open_input_file(const std::string& path, Error& status);
