#include "score_video.h"

#include <sstream>

#include "media/media_source.h"
#include "scoring/recording.h"
#include "system/paths.h"

std::vector<ScoreLine> score_video(const std::string& video, const ScoreOptions& o,
                                   const std::function<void(int)>& progress) {
  const std::vector<Circle> circles = o.circles.empty() ? std::vector<Circle>{o.circle} : o.circles;
  std::vector<ScoreLine> lines(circles.size());
  for (std::size_t k = 0; k < circles.size(); ++k)
    lines[k].file = circles.size() == 1 ? video : video + "#c" + std::to_string(k + 1);
  auto fail_all = [&](const std::string& why) {
    for (ScoreLine& l : lines) l.status = why;
    return lines;
  };

  MediaSource m;
  m.decoder_threads = o.decoder_threads;
  media_open(m, video.c_str(), circles[0]);
  if (m.status < 0 || m.frame_bytes <= 0) return fail_all("cannot open video: " + m.failure.message());
  double position = o.start;
  if (!(position + o.window.skip < m.length)) {
    std::ostringstream why;
    why << "too short: " << m.length << " s of video, need more than " << position + o.window.skip;
    return fail_all(why.str());
  }
  // Several animals: one decode, every circle scored from the same frames.
  for (std::size_t k = 1; k < circles.size(); ++k) add_region(m, circles[k]);
  RecordHooks hooks;
  hooks.after_sample = [&, n = 0](double, double, int) mutable { progress(++n); };
  const std::vector<RecordResult> results =
      record_circles(m, position, kSampleStep, file_name_of(video), o.out_dir.empty() ? folder_of(video) : o.out_dir,
                     o.movement_threshold, o.length_threshold, hooks, o.window);
  for (std::size_t k = 0; k < circles.size(); ++k) {
    const RecordResult& r = results[k];
    lines[k].total = r.outcome == RecordOutcome::recorded ? r.total : -1;
    lines[k].bins = r.bins;
    lines[k].samples = r.run.samples;
    lines[k].status = recording_status(r);
    lines[k].immobile_bins = r.immobile_bins;
  }
  return lines;
}
