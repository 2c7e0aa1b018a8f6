#pragma once
// The core never prints: it tells the failures a front end may want to show
// to the hook that front end installed. Without one it stays silent.
#include <functional>
#include <string>

#include "system/error.h"

// `subject` is what failed (a file name), `status` its code and reason.
using FailureHook = std::function<void(const std::string& subject, const Error& status)>;

// Installs `hook` for the whole process (empty: silent again); front ends
// install theirs at start-up, before any work.
void set_failure_hook(FailureHook hook);
void tell_failure(const std::string& subject, const Error& status);
