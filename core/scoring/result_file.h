#pragma once
#include <string>

#include "system/error.h"
#include "system/files.h"

// A result file written line by line under a temporary name beside its own
// ("<name>.part"), renamed into place only by commit(): until then an
// earlier file of that name stays as it was, and a run that dies leaves
// only its ".part". Every line is flushed as it is written, so that file
// keeps every line written before. The ".part" is locked while open: a
// second run that wants the same result is refused instead of mixing its
// lines in. Every failure is kept, and the first one is the error.
class ResultFile {
 public:
  ResultFile() = default;
  ResultFile(const ResultFile&) = delete;
  ResultFile& operator=(const ResultFile&) = delete;
  ~ResultFile() { discard(); }

  // Starts writing `name`; false (with error()) when its temporary file
  // cannot be made or another run holds it.
  bool open(const std::string& name);
  bool is_open() const { return file_.is_open(); }

  // Writes `text` and a CR LF line end.
  void line(const std::string& text) { write(text + "\r\n"); }
  // Writes `text` as it is, with no line end.
  void write(const std::string& text);

  // Flushes to disk; false when anything failed since open. The file
  // stays open and locked until commit() or discard().
  bool finish();
  // Finishes, renames the temporary file to the name (replacing a file or
  // a link of that name) and closes; false when anything failed, and then
  // nothing is renamed.
  bool commit();
  // Closes and removes the temporary file; the named file stays as it was.
  void discard();

  bool ok() const { return error_.ok(); }
  // The first failure, "name: reason".
  const Error& error() const { return error_; }

  static std::string temporary_name(const std::string& name) { return name + ".part"; }

 private:
  void failed(const std::string& why);

  platform::LockedFile file_;
  std::string name_;
  Error error_;
};
