#pragma once
// Reads CSV as people's spreadsheets save it (RFC 4180): a UTF-8 byte-order
// mark at the start, CR LF or LF line ends, fields in quotes that hold
// commas, quotes ("" for one) or line breaks. A record longer than any a
// person writes is refused as soon as it passes the bound, not held whole.
#include <cstdio>
#include <string>
#include <vector>

constexpr std::size_t kMaxCsvRecord = 64 * 1024;

class CsvReader {
 public:
  explicit CsvReader(std::FILE* file) : file_(file) {}
  // The next record's fields (at least one); false at the end of input or
  // when the input is refused (error() says why, of the record at line()).
  bool next(std::vector<std::string>& fields);
  // The line (from 1) the last record began on.
  int line() const { return record_line_; }
  const std::string& error() const { return error_; }

 private:
  int get();
  void unget(int c) { pending_.push_back(c); }

  std::FILE* file_;
  std::vector<int> pending_;
  bool started_ = false, ended_ = false;
  int line_ = 1, record_line_ = 1;
  std::string error_;
};

// Why a header row of one field is no CSV of commas: "fields separated by
// ';' ..." for a spreadsheet's semicolons or tabs; empty otherwise.
std::string other_separator(const std::vector<std::string>& header);
