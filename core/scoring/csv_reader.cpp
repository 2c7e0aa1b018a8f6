/*
 * Reads CSV records one character at a time, with push-back for looking ahead. Each call of `next`
 * fills one record and returns false at the end or on an error, after which later calls return
 * false too.
 */
#include "scoring/csv_reader.h"

#include <utility>

int CsvReader::get() {
  if (!pending_.empty()) {
    const int c = pending_.back();
    pending_.pop_back();
    return c;
  }
  return std::fgetc(file_);
}

bool CsvReader::next(std::vector<std::string>& out) {
  out.assign(1, std::string());
  if (ended_ || !error_.empty()) return false;
  if (!started_) {
    started_ = true;
    // A spreadsheet's "CSV UTF-8" begins with a byte-order mark.
    const int a = get();
    if (a == 0xEF) {
      const int b = get(), c = get();
      if (b != 0xBB || c != 0xBF) {
        // Pushed back in reverse, since `get` takes the last one first.
        unget(c);
        unget(b);
        unget(a);
      }
    } else {
      unget(a);
    }
  }
  // Kept apart from `line_`, which moves on when a quoted field holds newlines.
  record_line_ = line_;
  bool quoted = false, any = false;
  std::size_t size = 0;
  for (;;) {
    const int c = get();
    if (c == EOF) {
      ended_ = true;
      if (quoted) {
        error_ = "a quoted field is not closed";
        return false;
      }
      // A last record without a newline still counts; with nothing read there is no record.
      return any;
    }
    any = true;
    if (++size > kMaxCsvRecord) {
      error_ = "longer than " + std::to_string(kMaxCsvRecord) + " bytes, which no row is";
      return false;
    }
    if (c == '\n') ++line_;
    if (quoted) {
      if (c != '"') {
        out.back() += static_cast<char>(c);
        continue;
      }
      // A doubled quote stands for one: "a""b" gives a"b. Any other character is put back and read
      // as unquoted.
      const int after = get();
      if (after == '"') {
        out.back() += '"';
        ++size;
        continue;
      }
      unget(after);
      quoted = false;
    } else if (c == '"') {
      quoted = true;
    } else if (c == ',') {
      out.emplace_back();
    } else if (c == '\n') {
      return true;
    } else if (c != '\r') {
      out.back() += static_cast<char>(c);
    }
  }
}

std::string other_separator(const std::vector<std::string>& header) {
  // More than one field means that commas did split the header, so there is nothing to explain.
  if (header.size() != 1) return "";
  for (const auto& [c, name] : {std::pair{';', "semicolons (';')"}, std::pair{'\t', "tabs"}})
    if (header[0].find(c) != std::string::npos)
      return std::string("fields are separated by ") + name + ", not commas: save it as CSV with commas";
  return "";
}
