#pragma once
// The record of a run beside its results ("<base>_run.json"): what was
// scored, with what, and how it came out, so that a published number can
// be traced to the video and the settings that made it.
#include <functional>
#include <string>
#include <vector>

#include "analysis/protocol.h"
#include "analysis/region.h"
#include "media/media_source.h"
#include "scoring/recording.h"
#include "system/error.h"
#include "system/version.h"

struct RunRecord {
  std::string program_version;  // program_version()
  std::string video;               // as given
  long long video_bytes = -1;      // -1: not known
  std::string video_modified;      // UTC, ISO 8601
  int width = 0, height = 0;
  double frame_rate = 0, stream_length = 0;
  std::string decoder;
  Circle circle;
  Protocol protocol;  // its start, window and the circle's thresholds
  int samples = 0;
  double outside = -1;  // the circle check's share outside; negative: too little moved to tell
  double scale = 0;     // the relative movement's scale in moved pixels; 0: the index
  double swimming = -1;  // the index's swimming before the window; -1: not taken
  // The index's swimming in the window, which the dilution check looks at
  // first (-1: not taken, a record from before); `skip_taken`: it did not
  // clear the threshold, and the swimming before the window was taken.
  double window_swimming = -1;
  bool skip_taken = false;
  std::string status;
  std::string command;  // the kavrel-score command that records the same files again
  // As read: what it holds that no recording writes (an edited or damaged
  // record), each said with its value; empty for a record as made.
  std::vector<std::string> impossible;
};


// What a recording of `video` in `m` by `protocol` made.
RunRecord describe_run(MediaSource& m, const std::string& video, const Circle& circle, const Protocol& protocol,
                       const RecordResult& result);

// The kavrel-score command, for a POSIX shell in the video's folder, that
// records `video` again into the same files: every setting given, each
// circle with its own thresholds where they are not the protocol's.
std::string replay_command(const std::string& video, const std::vector<Circle>& circles, const Protocol& protocol,
                           const std::vector<Thresholds>& thresholds);

// The record as JSON: its one writer.
std::string run_record_text(const RunRecord& record);

// The hook (RecordHooks::run_record) that has a recording of `video` in `m`
// write each circle's record beside its files, put in place with them;
// circle k is scored with thresholds_of(protocol, thresholds, k).
using RunRecordHook = std::function<std::string(std::size_t k, const RecordResult& result)>;
RunRecordHook run_record_hook(MediaSource& m, const std::string& video, const std::vector<Circle>& circles,
                              const Protocol& protocol, const std::vector<Thresholds>& thresholds);

// What a run record names. Refused with the reason when it is not whole
// JSON, lacks what scoring it again is decided by (thresholds, samples,
// status) or names a measure this build does not know; the rest is taken
// where it has it (otherwise as made).
Error read_run_record(const std::string& path, RunRecord& record);
// The record's name beside a result file ("<base>_MI.txt" or
// "<base>_II.txt"); empty for another name.
std::string run_record_of(const std::string& result_file);
// The record beside a result file: none there, read, or there but unreadable.
struct RunRecordRead {
  std::string path;        // empty: the file is not a result file
  bool there = false;      // a file of that name is there
  std::string unreadable;  // there but not read: "<path>: unreadable record of the run: why"
  bool read() const { return there && unreadable.empty(); }
};
RunRecordRead read_run_record_of(const std::string& result_file, RunRecord& record);
