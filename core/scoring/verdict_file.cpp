/*
 * Writes one verdict per bin and a closing total as samples arrive, and reads such a file back.
 * Calls go open, take for each sample in order, then finish. The reader accepts either format's
 * header and checks the bins against the total.
 */
#include "scoring/verdict_file.h"

#include <cmath>

#include "analysis/protocol.h"
#include "scoring/input_file.h"
#include "scoring/tokens.h"

bool VerdictFile::open(const std::string& name) {
  if (!name.empty() && !file_.open(name)) return false;
  file_.line(format_ == VerdictFormat::recording ? "Index\tIm.I" : "Index\tImI");
  return file_.ok();
}

// An unmeasured sample (NaN) still goes to the rule but is not counted. The four lists grow
// together, so one index means the same bin in each.
void VerdictFile::take(int sample_index, double movement_index) {
  if (!std::isnan(movement_index)) ++bin_measured_;
  if (auto v = rule_.take(sample_index, movement_index)) {
    file_.line(std::to_string(v->number) + (v->immobile ? "\t1" : "\t0"));
    immobile_.push_back(v->immobile);
    measured_.push_back(bin_measured_ > 0);
    still_.push_back(v->still);
    measured_count_.push_back(bin_measured_);
    bin_measured_ = 0;
  }
}

bool VerdictFile::finish() {
  file_.write("\r\nIm. Time\t" + std::to_string(rule_.total()) +
              (format_ == VerdictFormat::recording ? "\r\n" : ""));
  return file_.finish();
}

Error read_verdict_file(const std::string& path, const Protocol& protocol, std::vector<bool>& immobile, int& total) {
  immobile.clear();
  Error opened;
  const InputFile in = open_input_file(path, opened);
  if (!in) return opened;
  TokenReader tokens(in.get());
  // Copies, because next() returns a reference to a token the reader reuses.
  const std::string first = tokens.next(), second = tokens.next();
  if (first != "Index" || (second != "Im.I" && second != "ImI"))
    return Error::failed("not a verdict file: its first line is not Index Im.I");
  for (std::string word = tokens.next();; word = tokens.next()) {
    if (word == "Im.") break;
    const std::string value = tokens.next();
    // Bins must count up from 0 without gaps or repeats. At the end of input the token is empty
    // and fails here, so a file cut short is refused.
    if (word != std::to_string(immobile.size()) || (value != "0" && value != "1")) {
      const std::string where = "not a verdict file: bin " + std::to_string(immobile.size());
      immobile.clear();
      return Error::failed(where + " reads '" + word + " " + value + "'");
    }
    immobile.push_back(value == "1");
  }
  const std::string time = tokens.next(), seconds = tokens.next();
  int marked = 0;
  for (bool b : immobile) marked += b ? protocol.bin : 0;
  // The total depends on protocol.bin: 12 immobile bins of 5 s must read 60.
  if (time != "Time" || seconds != std::to_string(marked)) {
    immobile.clear();
    return Error::failed("not a verdict file: its total is not " + std::to_string(marked) + " s of immobile bins");
  }
  total = marked;
  return Error();
}
