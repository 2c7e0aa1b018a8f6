#include "summary.h"

#include <cerrno>
#include <cstdio>
#include <cstring>

std::string csv_field(const std::string& s) {
  if (s.find_first_of(",\"\n\r") == std::string::npos) return s;
  std::string q = "\"";
  for (char c : s) q += c == '"' ? std::string("\"\"") : std::string(1, c);
  return q + "\"";
}

void print_summary_header() {
  std::printf("%s\n", kSummaryColumns);
  std::fflush(stdout);
}

void print_summary_row(const ScoreLine& l) {
  std::printf("%s,%d,%d,%d,%s\n", csv_field(l.file).c_str(), l.total, l.bins, l.samples, csv_field(l.status).c_str());
  std::fflush(stdout);
  if (l.status != "ok") std::fprintf(stderr, "kavrel-score: %s: %s\n", l.file.c_str(), l.status.c_str());
}

int summary_written(int status) {
  if (std::fflush(stdout) != 0 || std::ferror(stdout)) {
    std::fprintf(stderr, "kavrel-score: cannot write the summary: %s\n", std::strerror(errno ? errno : EIO));
    return status == 0 ? 1 : status;
  }
  return status;
}
