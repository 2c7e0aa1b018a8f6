#include "summary.h"

#include <cerrno>
#include <cmath>
#include <cstdio>
#include <cstring>

#include "analysis/endpoints.h"
#include "analysis/number_format.h"
#include "scoring/recording.h"
#include "scoring/rescore.h"
#include "scoring/run_record.h"

namespace {
std::string number_or_empty(const std::optional<int>& n) { return n ? std::to_string(*n) : std::string(); }
}  // namespace

ScoreLine rescored_line(const std::string& file, const RescoreResult& r, const Protocol& protocol) {
  ScoreLine l;
  l.file = file;
  l.total = r.total;
  l.bins = r.bins;
  l.samples = r.samples;
  l.status = rescore_status(r, protocol);
  l.immobile_bins = r.immobile_bins;
  return l;
}

void carry_circle_check(ScoreLine& l, const std::string& result_file) {
  RunRecord recorded;
  if (!read_run_record_of(result_file, recorded)) return;
  l.outside = recorded.outside;
  // A record is outside input: only a status of the recording's own making is taken.
  if (l.status == "ok" && is_circle_misses_status(recorded.status)) l.status = recorded.status;
}

std::string csv_field(const std::string& s) {
  if (s.find_first_of(",\"\n\r") == std::string::npos) return s;
  std::string q = "\"";
  for (char c : s) q += c == '"' ? std::string("\"\"") : std::string(1, c);
  return q + "\"";
}

std::string Summary::header() const {
  std::string h = std::string(kSummaryColumns) + ",latency_s,bouts,longest_bout_s";
  const Endpoints none = endpoints_of({}, protocol_);
  for (std::size_t m = 1; m <= none.minutes_s.size(); ++m) h += ",min" + std::to_string(m) + "_s";
  h += ",outside_pct";
  return labels_ ? h + ",label" : h;
}

std::string Summary::row(const ScoreLine& l) const {
  std::string r = csv_field(l.file) + "," + std::to_string(l.total) + "," + std::to_string(l.bins) + "," +
                  (l.samples < 0 ? std::string() : std::to_string(l.samples)) + "," + csv_field(l.status);
  const Endpoints e = endpoints_of(l.immobile_bins, protocol_);
  if (l.immobile_bins.empty()) {  // nothing judged: nothing to report
    r += ",,,";
    for (std::size_t m = 0; m < e.minutes_s.size(); ++m) r += ",";
  } else {
    r += "," + number_or_empty(e.latency_s) + "," + std::to_string(e.bouts) + "," + std::to_string(e.longest_bout_s);
    for (const std::optional<int>& m : e.minutes_s) r += "," + number_or_empty(m);
  }
  // The circle check, where a recording made one.
  r += "," + (l.outside < 0 ? std::string() : format_fixed(100 * l.outside, 1));
  return labels_ ? r + "," + csv_field(l.label) : r;
}

void Summary::print_header() const {
  std::printf("%s\n", header().c_str());
  std::fflush(stdout);
}

void Summary::print_row(const ScoreLine& l) const {
  std::printf("%s\n", row(l).c_str());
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
