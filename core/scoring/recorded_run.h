#pragma once
// What the record of a recording's run, beside its result files, tells
// whoever scores those files again: the window it scored, its thresholds,
// and whether it was whole. A record is outside input: only numbers and
// statuses a recording writes are taken from it.
#include <string>

#include "analysis/protocol.h"
#include "analysis/region.h"
#include "scoring/rescore.h"

struct RecordedRun {
  bool found = false;    // a record of the run is beside the file
  std::string record;    // its path
  Protocol protocol;     // the recording's window, step, bins and thresholds
  Circle circle;         // its circle
  int samples = 0;       // the samples it took
  // The recording's status when it was not whole ("damaged: ...", "short:
  // ...", "circle misses movement: ..."); empty when it was, or not known.
  std::string status;
  double outside = -1;   // the circle check's share outside; negative: not known
  double swimming = -1;  // the index's swimming before the window; -1: not known
  double window_swimming = -1;  // and in the window; -1: not known (a record from before)
  bool skip_taken = false;      // the swimming before the window was taken
  std::string refused;   // the record holds a number no recording writes: why
};

// Which numbers of the protocol the caller chose: the rest come from the
// record (the window's own controls, or options on a command line).
struct ProtocolGiven {
  bool thresholds = false;  // either
  // Only the Length Threshold given: the Movement Threshold is the default
  // of the recording's measure, not the caller's.
  bool length_only = false;
  bool measure = false;
  bool start = false, skip = false, span = false;
};

// The record beside `result_file` ("<base>_MI.txt" or "<base>_II.txt").
// It is refused for a number out of range that the caller does not give.
RecordedRun recorded_run_of(const std::string& result_file, const ProtocolGiven& given = {});

// The protocol to score a recording's file again by: the record's, but for
// what `given` names, taken from `caller`. `told` gets what was taken from
// the record and where a given number disagrees with it ("" when nothing).
Protocol rescore_protocol(const RecordedRun& recorded, const Protocol& caller, const ProtocolGiven& given,
                          std::string& told);

// A re-score's status with the recording's: the recording's when that was
// not whole and the re-score found nothing else (ok, or samples not
// measured that the recording's damage or dropped frames explain);
// otherwise the re-score's own.
std::string with_recorded_status(const std::string& own, const RecordedRun& recorded);
// An "ok" of a file of `recorded` scored with `scored`'s thresholds, unless
// the index cannot tell the animal's swimming there (dilutes_movement): its
// swimming in the window clears the threshold, or else the swimming before
// the window, where that was taken; where it was not, this cannot be told.
std::string with_dilution(const std::string& own, const RecordedRun& recorded, const Protocol& scored);

// A recording's movement index file scored again (rescore_movement_file
// into `output`) by rescore_protocol, its status with the recording's.
struct RecordingRescored {
  RescoreResult result;
  Protocol protocol;  // what it was scored by
  RecordedRun recorded;
  std::string told;    // see rescore_protocol
  std::string status;  // "ok" only when the file and its recording were whole
};
RecordingRescored rescore_recording(const std::string& input, const std::string& output, const Protocol& caller,
                                    const ProtocolGiven& given);
