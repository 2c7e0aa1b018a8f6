#pragma once
// The one writer of verdict files: a recording's "_II.txt" and re-scoring's
// "ImmobilityIndex.txt". Both hold a header, one "bin<TAB>0|1" line per
// verdict and the total; they differ only in the header's second word and
// in whether the total ends its line.
#include <string>
#include <vector>

#include "analysis/immobility_rule.h"
#include "scoring/result_file.h"
#include "system/error.h"

enum class VerdictFormat {
  recording,  // "Index\tIm.I" ... "Im. Time\tN\r\n"
  rescore,    // "Index\tImI" ... "Im. Time\tN"
};

// The verdicts of a verdict file read back (either kind); a file that is
// not one Kavrel writes, or whose total does not match its verdicts (bins
// of the protocol's seconds), is refused with the reason.
Error read_verdict_file(const std::string& path, const Protocol& protocol, std::vector<bool>& immobile_bins,
                        int& total);

class VerdictFile {
 public:
  VerdictFile(VerdictFormat format, const Protocol& protocol) : format_(format), rule_(protocol) {}

  // Starts the file and writes its header; an empty name writes nothing
  // (the verdicts are still given). False, with error(), when it cannot be made.
  bool open(const std::string& name);
  // Scores one sample and writes the verdict it gives, if any.
  void take(int sample_index, double movement_index);
  // Writes the total; false when anything failed.
  bool finish();

  ResultFile& file() { return file_; }
  const Error& error() const { return file_.error(); }
  int total() const { return rule_.total(); }
  int verdicts() const { return rule_.verdicts(); }
  // Every verdict so far, bin by bin: true for immobile.
  const std::vector<bool>& immobile_bins() const { return immobile_; }
  // For every verdict so far, whether its bin held a measured sample (not nan).
  const std::vector<bool>& measured_bins() const { return measured_; }
  // For every verdict so far, its bin's still and measured samples.
  const std::vector<int>& still_samples() const { return still_; }
  const std::vector<int>& measured_samples() const { return measured_count_; }

 private:
  VerdictFormat format_;
  ImmobilityRule rule_;
  ResultFile file_;
  std::vector<bool> immobile_;
  std::vector<bool> measured_;
  std::vector<int> still_, measured_count_;
  int bin_measured_ = 0;
};
