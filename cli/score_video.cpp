#include "score_video.h"

#include <cstdio>
#include <memory>
#include <sstream>

#include "scoring/recording.h"
#include "media/media_source.h"
#include "system/paths.h"

std::vector<ScoreLine> score_video(const std::string& video, const ScoreOptions& o,
                                   const std::function<void(int)>& progress) {
  const std::vector<Circle> circles = o.circles.empty() ? std::vector<Circle>{o.circle} : o.circles;
  const std::string name = file_name_of(video);
  const std::string out = o.out_dir.empty() ? folder_of(video) : o.out_dir;
  std::vector<ScoreLine> lines(circles.size());
  for (std::size_t k = 0; k < circles.size(); ++k)
    lines[k].file = circles.size() == 1 ? video : video + "#c" + std::to_string(k + 1);
  auto fail_all = [&](const std::string& why) {
    for (ScoreLine& l : lines) l.status = why;
    return lines;
  };

  MediaSource m;
  media_open(m, video.c_str(), circles[0]);
  if (m.status < 0 || m.frame_bytes <= 0) return fail_all("cannot open video: " + m.error);
  double position = o.start;
  const double step = 0.1;
  if (!(position + kRecordSkip < m.length)) {
    std::ostringstream why;
    why << "too short: " << m.length << " s of video, need more than " << position + kRecordSkip;
    return fail_all(why.str());
  }

  if (circles.size() == 1) {
    RecordHooks hooks;
    hooks.after_sample = [&, n = 0](double, double, int) mutable { progress(++n); };
    const RecordResult r = record_video(m, position, step, name, out, o.movement_threshold, o.length_threshold, hooks);
    lines[0].total = r.outcome == RecordOutcome::recorded ? r.total : -1;
    lines[0].bins = r.bins;
    lines[0].samples = r.run.samples;
    lines[0].status = recording_status(r);
    return lines;
  }

  // Several animals: one decode, every circle scored from the same frames.
  // No circle's earlier files are replaced unless every circle's are written.
  for (std::size_t k = 1; k < circles.size(); ++k) add_region(m, circles[k]);
  for (std::size_t k = 0; k < circles.size(); ++k)
    if ((k == 0 ? m.region_count : m.extra_regions[k - 1].count) <= 0) {
      RecordResult empty;
      empty.outcome = RecordOutcome::empty_region;
      return fail_all("circle " + std::to_string(k + 1) + ": " + recording_status(empty));
    }
  std::vector<std::unique_ptr<RecordingFiles>> files;
  for (std::size_t k = 0; k < circles.size(); ++k) {
    const std::string base = out + "/" + name + "_c" + std::to_string(k + 1);
    files.emplace_back(new RecordingFiles(o.movement_threshold, o.length_threshold));
    if (!files.back()->open(base + "_MI.txt", base + "_II.txt")) return fail_all("cannot write " + files.back()->error());
  }
  position = position + kRecordSkip;
  RecordResult r;
  r.outcome = RecordOutcome::recorded;
  r.run = run_samples(m, position, step, m.length, [] { return true; },
                      [&](int counter, double record_time, double pos, bool measured) {
                        for (std::size_t k = 0; k < files.size(); ++k) {
                          const double mi = k == 0 ? m.movement_index : m.extra_regions[k - 1].movement_index;
                          files[k]->sample(counter, record_time, pos, measured ? mi : kNotMeasured);
                        }
                        progress(counter + 1);
                      });
  bool all_written = true;
  for (auto& f : files) all_written = f->finish() && all_written;
  for (std::size_t k = 0; k < files.size() && all_written; ++k) all_written = files[k]->commit();
  for (std::size_t k = 0; k < files.size(); ++k) {
    RecordResult rk = r;
    rk.total = files[k]->total();
    rk.bins = files[k]->verdicts();
    if (!all_written) rk.error = files[k]->error().empty() ? "another circle's files" : files[k]->error();
    lines[k].total = rk.total;
    lines[k].bins = rk.bins;
    lines[k].samples = r.run.samples;
    lines[k].status = recording_status(rk);
  }
  return lines;
}
