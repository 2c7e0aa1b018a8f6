/*
 * Keeps the one hook in a function-local static, made on first use, and calls it unless empty.
 */
#include "system/failure_hook.h"

namespace {
FailureHook& installed() {
  static FailureHook hook;
  return hook;
}
}  // namespace

void set_failure_hook(FailureHook hook) { installed() = std::move(hook); }

void tell_failure(const std::string& subject, const Error& status) {
  if (installed()) installed()(subject, status);
}
