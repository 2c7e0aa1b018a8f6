#pragma once
// The one way the core tells a failure: a code and a message, or none.
// Front ends turn it into their own form (a message window, a summary
// status) once.
#include <string>
#include <utility>

class Error {
 public:
  // A refusal of the program's own, not an FFmpeg error code.
  static constexpr int kFailed = -1;

  Error() = default;  // none: success
  Error(int code, std::string message) : code_(code), message_(std::move(message)) {}
  static Error failed(std::string message) { return Error(kFailed, std::move(message)); }

  bool ok() const { return code_ >= 0; }
  // 0 or positive: success; negative: an FFmpeg error code or kFailed.
  int code() const { return code_; }
  // Why it failed; empty on success.
  const std::string& message() const { return message_; }

 private:
  int code_ = 0;
  std::string message_;
};
