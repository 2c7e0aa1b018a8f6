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
  std::string status;
};


// What a recording of `video` in `m` by `protocol` made.
RunRecord describe_run(MediaSource& m, const std::string& video, const Circle& circle, const Protocol& protocol,
                       const RecordResult& result);

// The record as JSON: its one writer.
std::string run_record_text(const RunRecord& record);

// The hook (RecordHooks::run_record) that has a recording of `video` in `m`
// write each circle's record beside its files, put in place with them;
// circle k is scored with thresholds_of(protocol, thresholds, k).
using RunRecordHook = std::function<std::string(std::size_t k, const RecordResult& result)>;
RunRecordHook run_record_hook(MediaSource& m, const std::string& video, const std::vector<Circle>& circles,
                              const Protocol& protocol, const std::vector<Thresholds>& thresholds);

// What a run record names: its thresholds (false without them), and the
// rest of what it holds where it has it (otherwise as made).
bool read_run_record(const std::string& path, RunRecord& record);
// The record beside a result file ("<base>_MI.txt" or "<base>_II.txt").
bool read_run_record_of(const std::string& result_file, RunRecord& record);
