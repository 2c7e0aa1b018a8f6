/*
 * Wraps a stdio file that remembers its first failure, so callers can write many lines and check
 * once at the end. Opening again closes the old file and clears its error.
 */
#include "commands/result_file.h"

#include <cerrno>
#include <cstring>
#include <sys/stat.h>
#include <unistd.h>

void ResultFile::failed() {
  if (error_.empty()) error_ = name_ + ": " + std::strerror(errno);
}

bool ResultFile::open(const std::string& name) {
  if (!open_keeping(name)) return false;
  empty();
  return ok();
}

bool ResultFile::open_keeping(const std::string& name) {
  close();
  name_ = name;
  error_.clear();
  struct stat st;
  // Asked before fopen, which would itself create the file.
  created_ = ::stat(name.c_str(), &st) != 0;
  // Append mode: nothing is emptied until the caller knows it can go on.
  file_ = std::fopen(name.c_str(), "ab");
  if (!file_) failed();
  return file_ != nullptr;
}

void ResultFile::empty() {
  // In append mode each write goes to the current end, so after this the next one starts at byte
  // 0.
  if (file_ && ::ftruncate(::fileno(file_), 0) != 0) failed();
}

void ResultFile::write(const std::string& text) {
  if (!file_) return;
  if (std::fwrite(text.data(), 1, text.size(), file_) != text.size() || std::fflush(file_) != 0) failed();
}

bool ResultFile::close() {
  if (file_) {
    if (std::fclose(file_) != 0) failed();
    file_ = nullptr;
  }
  return ok();
}
