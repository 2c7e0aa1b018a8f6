/*
 * Text goes to a locked temporary file that takes the result's name at commit. The object keeps
 * the first failure from open, write or sync, and commit asks for it through finish, so one failed
 * write blocks the rename.
 */
#include "scoring/result_file.h"

void ResultFile::failed(const std::string& why) {
  if (error_.ok()) error_ = Error::failed(name_ + ": " + why);
}

bool ResultFile::open(const std::string& name) {
  // Drops a temporary file still held from an earlier open() before the name and error are reset.
  discard();
  name_ = name;
  error_ = Error();
  // What the rename would replace must be a file (or a link, replaced itself).
  const platform::FileKind there = platform::kind_of(name);
  if (there == platform::FileKind::directory || there == platform::FileKind::other) {
    failed(there == platform::FileKind::directory ? "Is a directory" : "not a regular file");
    return false;
  }
  std::string why;
  if (!file_.open(temporary_name(name), why)) {
    failed(why);
    return false;
  }
  return true;
}

void ResultFile::write(const std::string& text) {
  std::string why;
  if (file_.is_open() && !file_.write(text, why)) failed(why);
}

bool ResultFile::finish() {
  std::string why;
  if (file_.is_open() && !file_.sync(why)) failed(why);
  return ok();
}

bool ResultFile::commit() {
  if (!file_.is_open()) {
    failed("not open");
    return false;
  }
  std::string why;
  if (finish() && !file_.rename_to(name_, why)) failed(why);
  if (!ok()) {
    discard();
    return false;
  }
  return true;
}

void ResultFile::discard() { file_.remove(); }
