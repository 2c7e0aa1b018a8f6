#pragma once
// The files of a recording of one circle, written under temporary names
// and put in place together.
#include <limits>
#include <string>
#include <vector>

#include "scoring/result_file.h"
#include "scoring/verdict_file.h"
#include "system/error.h"

struct Protocol;

// Written for a sample whose movement could not be measured; re-scoring reads it as not still.
constexpr double kNotMeasured = std::numeric_limits<double>::quiet_NaN();

// The files of one circle (its movement index, its verdicts and the record
// of its run), and its rule. All are written under temporary names;
// commit() puts them in place.
class RecordingFiles {
 public:
  explicit RecordingFiles(const Protocol& protocol) : immobility_(VerdictFormat::recording, protocol) {}
  // Starts the files (the record of the run only `with_run_record`) and
  // writes their headers; false (with error()) when any cannot be made, in
  // which case none is left behind.
  bool open(const std::string& base, bool with_run_record);
  // Writes the sample's line and scores it.
  void sample(int counter, double record_time, double video_time, double movement_index);
  // Writes the trailer and `run_record` (the record of the run's text);
  // false when anything failed.
  bool finish(const std::string& run_record);
  // Renames all into place; false when anything failed (nothing renamed).
  bool commit();
  // Removes the temporary files; earlier results stay.
  void discard();
  int total() const { return immobility_.total(); }
  const std::vector<bool>& measured_bins() const { return immobility_.measured_bins(); }
  int verdicts() const { return immobility_.verdicts(); }
  const std::vector<bool>& immobile_bins() const { return immobility_.immobile_bins(); }
  const Error& error() const;

 private:
  ResultFile movement_;
  VerdictFile immobility_;
  ResultFile run_;
};

