#pragma once
// The record of a run beside its results ("<base>_run.json"): what was
// scored, with what, and how it came out, so that a published number can
// be traced to the video and the settings that made it.
#include <string>

#include "analysis/protocol.h"
#include "analysis/region.h"
#include "media/media_source.h"
#include "scoring/recording.h"
#include "system/error.h"

// This program's version, as the records of runs and the window state it.
std::string program_version();

struct RunRecord {
  std::string program_version;  // program_version()
  std::string video;               // as given
  long long video_bytes = -1;      // -1: not known
  std::string video_modified;      // UTC, ISO 8601
  int width = 0, height = 0;
  double frame_rate = 0, stream_length = 0;
  std::string decoder;
  Circle circle;
  Thresholds thresholds;
  ScoredWindow window;
  double start = 0;  // the position before the skip
  int samples = 0;
  std::string status;
};

std::string run_record_name(const std::string& base);  // base + "_run.json"

// What a recording of `video` in `m` made.
RunRecord describe_run(MediaSource& m, const std::string& video, const Circle& circle, const Thresholds& thresholds,
                       const ScoredWindow& window, double start, const RecordResult& result);

// Writes the record as JSON (in place only when whole).
Error write_run_record(const std::string& path, const RunRecord& record);

// After record_circles: the record of each circle that was recorded, beside
// its files (result_base(out_dir, file name of `video`, k, circles)). The
// first failure, if any.
Error write_run_records(MediaSource& m, const std::string& video, const std::string& out_dir,
                        const std::vector<Circle>& circles, const std::vector<Thresholds>& thresholds,
                        const ScoredWindow& window, double start, const std::vector<RecordResult>& results);

// What a run record names: its thresholds (false without them), and its
// circle, samples and status when it has them. The rest stays as made.
bool read_run_record(const std::string& path, RunRecord& record);
