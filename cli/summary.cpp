#include "summary.h"

#include <cerrno>
#include <cmath>
#include <cstdio>
#include <cstring>

#include "analysis/endpoints.h"
#include "analysis/number_format.h"
#include "scoring/recording.h"
#include "scoring/rescore.h"
#include "scoring/recorded_run.h"

namespace {
std::string number_or_empty(const std::optional<int>& n) { return n ? std::to_string(*n) : std::string(); }
}  // namespace

ScoreLine rescored_line(const std::string& file, const RecordingRescored& r) {
  ScoreLine l;
  l.file = file;
  l.total = r.result.total;
  l.bins = r.result.bins;
  l.samples = r.recorded.refused.empty() ? r.result.samples : -1;  // a record refused: nothing read
  l.status = r.status;
  l.immobile_bins = r.result.immobile_bins;
  l.measured_bins = r.result.measured_bins;
  l.outside = r.recorded.outside;
  return l;
}

void carry_recording(ScoreLine& l, const RecordedRun& recorded) {
  l.outside = recorded.outside;
  // Verdicts are the recording's: judged by its own thresholds.
  l.status = with_dilution(with_recorded_status(l.status, recorded), recorded, recorded.protocol);
}

std::string csv_field(const std::string& s) {
  if (s.find_first_of(",\"\n\r") == std::string::npos) return s;
  std::string q = "\"";
  for (char c : s) q += c == '"' ? std::string("\"\"") : std::string(1, c);
  return q + "\"";
}

std::vector<std::string> Summary::header_cells() const {
  std::vector<std::string> h;
  for (std::string columns = kSummaryColumns;;) {
    const std::size_t comma = columns.find(',');
    h.push_back(columns.substr(0, comma));
    if (comma == std::string::npos) break;
    columns.erase(0, comma + 1);
  }
  for (const char* c : {"latency_s", "bouts", "longest_bout_s"}) h.push_back(c);
  const Endpoints none = endpoints_of({}, protocol_);
  for (std::size_t m = 1; m <= none.minutes_s.size(); ++m) h.push_back("min" + std::to_string(m) + "_s");
  h.push_back("outside_pct");
  if (labels_) h.push_back("label");
  return h;
}

std::vector<std::string> Summary::cells(const ScoreLine& l) const {
  std::vector<std::string> r{l.file, std::to_string(l.total), std::to_string(l.bins),
                             l.samples < 0 ? std::string() : std::to_string(l.samples), l.status};
  const Endpoints e = endpoints_of(l.immobile_bins, protocol_, l.measured_bins);
  if (l.immobile_bins.empty()) {  // nothing judged: nothing to report
    r.resize(r.size() + 3 + e.minutes_s.size());
  } else {
    r.push_back(number_or_empty(e.latency_s));
    r.push_back(std::to_string(e.bouts));
    r.push_back(std::to_string(e.longest_bout_s));
    for (const std::optional<int>& m : e.minutes_s) r.push_back(number_or_empty(m));
  }
  // The circle check, where a recording made one.
  r.push_back(l.outside < 0 ? std::string() : format_fixed(100 * l.outside, 1));
  if (labels_) r.push_back(l.label);
  return r;
}

std::string Summary::header() const {
  std::string h;
  for (const std::string& c : header_cells()) h += (h.empty() ? "" : ",") + c;
  return h;
}

std::string Summary::row(const ScoreLine& l) const {
  std::string r;
  bool first = true;
  for (const std::string& c : cells(l)) r += (first ? "" : ",") + csv_field(c), first = false;
  return r;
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
