/*
 * Turns scored results into CSV on standard output, either one row per result or one row per bin.
 * The minute columns are fixed when a `Summary` is made, so the protocols of the rows must be
 * known by then. Header and rows are built apart and have to agree cell for cell. Cells stay
 * unquoted until a row is joined, and complaints go to standard error, which keeps the CSV clean.
 */
#include "summary.h"

#include <algorithm>
#include <cerrno>
#include <cmath>
#include <cstdio>
#include <cstring>

#include "analysis/endpoints.h"
#include "analysis/number_format.h"
#include "scoring/recording.h"
#include "scoring/rescore.h"
#include "scoring/recorded_run.h"
#include "system/paths.h"

namespace {
std::string number_or_empty(const std::optional<int>& n) { return n ? std::to_string(*n) : std::string(); }
}  // namespace

// A refused record leaves samples at -1, which `cells` prints as an empty cell, not as a number.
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
  l.protocol = r.protocol;
  l.still_samples = r.result.still_samples;
  l.measured_samples = r.result.measured_samples;
  l.circle = circle_of_result(file);
  return l;
}

// The status must be set before this call: it is the starting point that the recording's own
// troubles are worked into.
void carry_recording(ScoreLine& l, const RecordedRun& recorded) {
  l.outside = recorded.outside;
  // Verdicts are the recording's: judged by its own thresholds.
  l.status = with_dilution(with_recorded_status(l.status, recorded), recorded, recorded.protocol);
}

// Quotes inside a quoted field are doubled: a,"b" becomes "a,""b""". Other fields come back
// unchanged.
std::string csv_field(const std::string& s) {
  if (s.find_first_of(",\"\n\r") == std::string::npos) return s;
  std::string q = "\"";
  for (char c : s) q += c == '"' ? std::string("\"\"") : std::string(1, c);
  return q + "\"";
}

namespace {
// Appends to `to`, keeping what it holds. Without a comma left, `substr` takes the whole
// remainder, so the last name is added before the loop ends.
void split_columns(std::string columns, std::vector<std::string>& to) {
  for (;;) {
    const std::size_t comma = columns.find(',');
    to.push_back(columns.substr(0, comma));
    if (comma == std::string::npos) break;
    columns.erase(0, comma + 1);
  }
}
}  // namespace

// Endpoints of no bins are asked for only to learn how many minutes each protocol spans. Without
// protocols there are no minute columns.
Summary::Summary(const std::vector<Protocol>& protocols, bool labels, bool bins) : labels_(labels), bins_(bins) {
  for (const Protocol& p : protocols) minutes_ = std::max(minutes_, endpoints_of({}, p).minutes_s.size());
}

// "rat_c12_MI.txt" loses its suffix, the last "_c" is found in "rat_c12", and the digits give 12.
// "rat_cage_MI.txt" and "rat_c0_MI.txt" give 1. The limit is tested before each multiplication, so
// k never passes 1000009 and cannot overflow an int.
int circle_of_result(const std::string& path) {
  std::string base = file_name_of(path);
  if (!strip_suffix(base, "_MI.txt") && !strip_suffix(base, "_II.txt")) return 1;
  const std::size_t at = base.rfind("_c");
  if (at == std::string::npos || at + 2 >= base.size()) return 1;
  int k = 0;
  for (std::size_t i = at + 2; i < base.size(); ++i) {
    if (base[i] < '0' || base[i] > '9' || k > 100000) return 1;
    k = k * 10 + (base[i] - '0');
  }
  return k > 0 ? k : 1;
}

std::vector<Protocol> protocols_of(const std::vector<ScoreLine>& lines) {
  std::vector<Protocol> p;
  for (const ScoreLine& l : lines) p.push_back(l.protocol);
  return p;
}

// The order and number of names must match `cells`: with 6 minutes there are 5 + 3 + 6 + 1 + 3 =
// 18, and a label makes 19.
std::vector<std::string> Summary::header_cells() const {
  std::vector<std::string> h;
  split_columns(kSummaryColumns, h);
  for (const char* c : {"latency_s", "bouts", "longest_bout_s"}) h.push_back(c);
  for (std::size_t m = 1; m <= minutes_; ++m) h.push_back("min" + std::to_string(m) + "_s");
  h.push_back("outside_pct");
  split_columns(kScoredByColumns, h);
  if (labels_) h.push_back("label");
  return h;
}

std::vector<std::string> Summary::cells(const ScoreLine& l) const {
  std::vector<std::string> r{l.file, std::to_string(l.total), std::to_string(l.bins),
                             l.samples < 0 ? std::string() : std::to_string(l.samples), l.status};
  const Endpoints e = endpoints_of(l.immobile_bins, l.protocol, l.measured_bins);
  const bool judged = !l.immobile_bins.empty();
  if (!judged) {  // nothing judged: nothing to report
    // Empty cells stand in for latency, bouts, longest bout and the minutes, keeping later cells
    // under their headers.
    r.resize(r.size() + 3 + minutes_);
  } else {
    r.push_back(number_or_empty(e.latency_s));
    r.push_back(std::to_string(e.bouts));
    r.push_back(std::to_string(e.longest_bout_s));
    for (std::size_t m = 0; m < minutes_; ++m)
      r.push_back(m < e.minutes_s.size() ? number_or_empty(e.minutes_s[m]) : std::string());
  }
  // The circle check, where a recording made one.
  r.push_back(l.outside < 0 ? std::string() : format_fixed(100 * l.outside, 1));
  // What it was scored by, where anything was scored.
  if ((judged || l.total >= 0) && l.scored_by_known) {
    r.push_back(measure_name(l.protocol.measure));
    r.push_back(format_double(l.protocol.thresholds.movement));
    r.push_back(format_double(l.protocol.thresholds.length));
  } else {
    // Three blanks, for the measure and its two thresholds.
    r.resize(r.size() + 3);
  }
  if (labels_) r.push_back(l.label);
  return r;
}

std::string Summary::header() const {
  if (bins_) return std::string(kBinColumns) + (labels_ ? ",label" : "");
  std::string h;
  for (const std::string& c : header_cells()) h += (h.empty() ? "" : ",") + c;
  return h;
}

// A result without verdicts gives no rows. Bin starts count from the window's start: with 5 s
// bins, k = 3 gives 15. Sample counts missing for a bin leave their cells empty.
std::vector<std::string> Summary::bin_rows(const ScoreLine& l) const {
  std::vector<std::string> rows;
  const auto count = [](const std::vector<int>& v, std::size_t k) {
    return k < v.size() ? std::to_string(v[k]) : std::string();
  };
  for (std::size_t k = 0; k < l.immobile_bins.size(); ++k) {
    std::string r = csv_field(l.file) + "," + std::to_string(l.circle) + "," +
                    (l.scored_by_known ? measure_name(l.protocol.measure) : "") + "," +
                    std::to_string(static_cast<long long>(k) * l.protocol.bin) + "," + (l.immobile_bins[k] ? "1" : "0") +
                    "," + count(l.still_samples, k) + "," + count(l.measured_samples, k);
    if (labels_) r += "," + csv_field(l.label);
    rows.push_back(r);
  }
  return rows;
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

// Flushing each time lets a reader of a pipe see the row at once, and before its complaint. The
// complaint matters most with bins, whose table has no status column.
void Summary::print_row(const ScoreLine& l) const {
  if (bins_)
    for (const std::string& r : bin_rows(l)) std::printf("%s\n", r.c_str());
  else
    std::printf("%s\n", row(l).c_str());
  std::fflush(stdout);
  if (l.status != "ok") std::fprintf(stderr, "kavrel-score: %s: %s\n", l.file.c_str(), l.status.c_str());
}

void Summary::print(const std::vector<ScoreLine>& lines) const {
  print_header();
  for (const ScoreLine& l : lines) print_row(l);
}

// The stream's error mark also catches a write that failed at an earlier row. A status already
// non-zero is kept, and EIO stands in when errno holds nothing.
int summary_written(int status) {
  if (std::fflush(stdout) != 0 || std::ferror(stdout)) {
    std::fprintf(stderr, "kavrel-score: cannot write the summary: %s\n", std::strerror(errno ? errno : EIO));
    return status == 0 ? 1 : status;
  }
  return status;
}
