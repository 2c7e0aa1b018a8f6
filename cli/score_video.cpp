/*
 * Scores every circle of one job from a single decode of its video and hands back one line per
 * circle, in the job's order. The lines are named first, so an early failure still returns a full
 * set carrying its reason. Then the video is opened, its length checked against the protocol, and
 * the results of the recording are matched to the lines by index.
 */
#include "score_video.h"

#include <sstream>

#include "media/media_source.h"
#include "scoring/recording.h"
#include "scoring/run_record.h"
#include "scoring/sampling.h"
#include "system/paths.h"

std::vector<ScoreLine> score_video(const VideoJob& job, const ScoreOptions& o,
                                   const std::function<void(int)>& progress) {
  std::vector<ScoreLine> lines(job.circles.size());
  for (std::size_t k = 0; k < lines.size(); ++k) {
    lines[k].file = job.row_name(k);
    lines[k].label = job.labels[k];
  }
  auto fail_all = [&](const std::string& why) {
    for (ScoreLine& l : lines) l.status = why;
    return lines;
  };

  MediaSource m;
  m.decode_ahead = o.decode_ahead;
  m.whole_frame = false;  // nothing shows the frame
  // Several animals: one decode, every circle scored from the same frames.
  CircleSet circles;
  open_with_circles(m, circles, job.video.c_str(), job.circles);
  if (m.status < 0 || m.frame_bytes <= 0) return fail_all("cannot open video: " + m.failure.message());
  const Protocol& p = job.protocol;
  // The window must start strictly before the end: with start 10 and skip 120, a 130 s video is
  // refused.
  if (!(p.start + p.skip < m.length)) {
    if (m.cut) return fail_all(frames_end_status(m.length));
    std::ostringstream why;
    why << "too short: " << m.length << " s of video, need more than " << p.start + p.skip;
    return fail_all(why.str());
  }
  RecordHooks hooks;
  hooks.taken = progress;
  hooks.run_record = run_record_hook(m, job.video, job.circles, p, job.thresholds);
  const std::string out = o.out_dir.empty() ? folder_of(job.video) : o.out_dir;
  const std::vector<RecordResult> results =
      record_circles(m, circles, p, job.thresholds, file_name_of(job.video), out, hooks, o.segments);
  for (std::size_t k = 0; k < lines.size(); ++k) {
    const RecordResult& r = results[k];
    // -1 marks a total that was not scored, so a real total of 0 stays distinct from it.
    lines[k].total = r.outcome == RecordOutcome::recorded ? r.total : -1;
    lines[k].bins = r.bins;
    lines[k].samples = r.run.samples;
    lines[k].status = recording_status(r);
    lines[k].immobile_bins = r.immobile_bins;
    lines[k].measured_bins = r.measured_bins;
    lines[k].outside = r.outside;
    lines[k].protocol = p.with(thresholds_of(p, job.thresholds, k));
    // Numbered from 1, as `circle_of_result` reads them from file names.
    lines[k].circle = static_cast<int>(k) + 1;
  }
  return lines;
}
