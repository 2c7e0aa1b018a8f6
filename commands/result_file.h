#pragma once
#include <cstdio>
#include <string>

// A result file written line by line. Every line is flushed as it is
// written, so a process that dies keeps what was written before; every
// failure (create, write, close) is kept, and the first one is the error.
class ResultFile {
 public:
  ResultFile() = default;
  ResultFile(const ResultFile&) = delete;
  ResultFile& operator=(const ResultFile&) = delete;
  ~ResultFile() { close(); }

  // Creates the file, or empties it when it exists.
  bool open(const std::string& name);
  // Creates the file when missing, keeping what an existing one holds.
  bool open_keeping(const std::string& name);
  // Empties the open file.
  void empty();
  // Whether open_keeping made a new file.
  bool created() const { return created_; }
  bool is_open() const { return file_ != nullptr; }

  // Writes `text` and a CR LF line end.
  void line(const std::string& text) { write(text + "\r\n"); }
  // Writes `text` as it is, with no line end.
  void write(const std::string& text);

  // Closes the file; false when anything failed since open.
  bool close();
  bool ok() const { return error_.empty(); }
  // "name: reason" of the first failure, or empty.
  const std::string& error() const { return error_; }

 private:
  void failed();

  std::FILE* file_ = nullptr;
  std::string name_;
  std::string error_;
  bool created_ = false;
};
