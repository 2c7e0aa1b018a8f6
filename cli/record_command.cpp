// kavrel-score record: every video in a worker process of its own, the
// rows of the summary in input order as soon as each video is done.
#include <algorithm>
#include <cstdio>
#include <cstring>

#include "commands.h"
#include "interrupts.h"
#include "output_paths.h"
#include "progress.h"
#include "scoring/recording.h"
#include "scoring/rescore.h"
#include "scoring/result_names.h"
#include "score_video.h"
#include "summary.h"
#include "system/files.h"
#include "system/paths.h"
#include "system/platform.h"
#include "video_job.h"
#include "worker_pool.h"

namespace {

// Runs in the worker: scores the video and reports through `out`.
void score_in_worker(const VideoJob& job, const ScoreOptions& o, int out) {
  // Stopped by its pool (an interrupt): no ".part" is left behind.
  platform::remove_open_files_when_terminated();
  FILE* report = fdopen(out, "w");
  const std::vector<ScoreLine> lines = score_video(job, o, [&](int samples) {
    if (samples % 25 == 0) {
      std::fputs(progress_message(samples).c_str(), report);
      std::fflush(report);
    }
  });
  for (std::size_t k = 0; k < lines.size(); ++k) std::fputs(result_message(k, lines[k]).c_str(), report);
  std::fclose(report);
}

// The results of every video, gathered from the workers' messages.
class Results {
 public:
  Results(const std::vector<VideoJob>& jobs, const ScoreOptions& o, const Summary& summary)
      : jobs_(jobs), o_(o), summary_(summary), lines_(jobs.size()), done_(jobs.size(), false) {}

  void take(std::size_t video, const WorkerMessage& m) {
    ScoreLine l = m.line;
    if (m.circle >= circles(video) || lines_[video].size() != m.circle) return;  // out of order: ignored
    name(video, m.circle, l);
    lines_[video].push_back(l);
  }
  bool complete(std::size_t video) const { return lines_[video].size() == circles(video); }
  // The worker has ended: circles it did not report get why.
  void ended(std::size_t video, const std::string& death) {
    const std::string failure = death.empty() ? "worker failed" : "worker died: " + death;
    for (std::size_t c = lines_[video].size(); c < circles(video); ++c) {
      ScoreLine l;
      name(video, c, l);
      l.status = failure;
      lines_[video].push_back(l);
    }
    done_[video] = true;
  }
  // Prints the rows of every video done, in input order, up to the first not done.
  void print_ready() {
    for (; next_row_ < lines_.size() && done_[next_row_]; ++next_row_) print(next_row_);
  }
  // After an interrupt: the rows of every video done.
  void print_done() {
    for (std::size_t v = next_row_; v < lines_.size(); ++v)
      if (done_[v]) print(v);
  }
  std::size_t done_count() const { return static_cast<std::size_t>(std::count(done_.begin(), done_.end(), true)); }
  bool all_ok() const { return all_ok_; }

 private:
  std::size_t circles(std::size_t video) const { return jobs_[video].circles.size(); }
  void name(std::size_t video, std::size_t k, ScoreLine& l) const {
    const VideoJob& job = jobs_[video];
    l.file = job.row_name(k);
    l.label = job.labels[k];
    l.circle = static_cast<int>(k) + 1;
    l.protocol = job.protocol.with(thresholds_of(job.protocol, job.thresholds, k));
  }
  void print(std::size_t video) {
    for (std::size_t k = 0; k < lines_[video].size(); ++k) {
      ScoreLine& l = lines_[video][k];
      // The table of bins counts each bin's samples from the file just written.
      if (o_.bins && l.total >= 0) {
        const VideoJob& job = jobs_[video];
        const std::string out = o_.out_dir.empty() ? folder_of(job.video) : o_.out_dir;
        const RescoreResult counted = rescore_movement_file(
            movement_file_name(result_base(out, file_name_of(job.video), k, circles(video))), std::string(), l.protocol);
        l.still_samples = counted.still_samples;
        l.measured_samples = counted.measured_samples;
      }
      summary_.print_row(l);
      all_ok_ = all_ok_ && l.status == "ok";
    }
  }

  const std::vector<VideoJob>& jobs_;
  const ScoreOptions& o_;
  const Summary& summary_;
  std::vector<std::vector<ScoreLine>> lines_;
  std::vector<bool> done_;
  std::size_t next_row_ = 0;
  bool all_ok_ = true;
};

}  // namespace

int record_command(const ScoreOptions& options) {
  std::vector<VideoJob> jobs = jobs_from_options(options);
  if (!options.table.empty()) {
    if (const Error read = read_table(options.table, options, jobs); !read.ok()) {
      std::fprintf(stderr, "kavrel-score: %s\n", read.message().c_str());
      return 2;
    }
  }
  if (!options.out_dir.empty() && !writable_folder(options.out_dir)) return 1;
  std::vector<std::string> inputs;
  for (const VideoJob& j : jobs) inputs.push_back(j.video);
  const auto key = [&](const std::string& v) {
    return real_file(options.out_dir.empty() ? folder_of(v) : options.out_dir, file_name_of(v));
  };
  if (outputs_collide(inputs, key, "result files")) return 2;

  const std::size_t videos = jobs.size();
  const int workers = options.jobs > 0 ? options.jobs : platform::processors();
  ScoreOptions o = options;
  // One job is one thread: a cluster or GNU parallel task has one core, and
  // a decode-ahead helper would only compete with the other tasks.
  if (workers == 1) o.decode_ahead = false;
  // At least a video per worker: one thread each, no helpers competing for the cores.
  if (videos >= static_cast<std::size_t>(workers)) o.decode_ahead = false;
  // Fewer videos than cores: each video's window is split among the cores left over.
  if (videos > 0 && static_cast<std::size_t>(workers) > videos) {
    o.segments = static_cast<int>(static_cast<std::size_t>(workers) / videos);
    o.decode_ahead = false;  // the stretches keep every core busy already
  }
  if (o.worker >= 0) {  // a worker the pool started: one video, its messages to the pool
    if (static_cast<std::size_t>(o.worker) >= videos) return 2;
    score_in_worker(jobs[static_cast<std::size_t>(o.worker)], o, WorkerPool::child_output());
    return 0;
  }
  const Summary summary({o.protocol}, !o.table.empty(), o.bins);
  Results results(jobs, o, summary);
  Progress progress(videos, o.protocol.full_samples());
  summary.print_header();

  WorkerPool pool(workers);
  std::size_t next = 0;
  while ((next < videos || !pool.idle()) && !interrupted) {
    for (; next < videos && pool.has_room(); ++next) {
      if (!pool.start(next, [&](int out) { score_in_worker(jobs[next], o, out); })) {
        std::perror("kavrel-score: cannot start a worker");
        interrupted = 1;
        break;
      }
      progress.started(next);
    }
    for (const WorkerPool::Event& e : pool.wait(500)) {
      if (e.kind == WorkerPool::Event::line) {
        const WorkerMessage m = parse_worker_message(e.text);
        if (m.kind == WorkerMessage::progress) progress.advanced(e.job, m.samples);
        if (m.kind == WorkerMessage::result) results.take(e.job, m);
        continue;
      }
      if (!results.complete(e.job) && interrupted) continue;  // stopped by the interrupt, not done
      results.ended(e.job, e.death);
      progress.finished(e.job);
    }
    results.print_ready();
  }
  if (interrupted) {
    // Every worker stops: their results stay in their temporary files, the
    // earlier ones in place; one putting its results in place ends that first.
    pool.stop_all(10000);
    results.print_done();
    std::fprintf(stderr, "kavrel-score: interrupted: %zu of %zu videos scored\n", results.done_count(), videos);
    summary_written(130);
    return 130;
  }
  progress.done();
  bool reported = true;
  if (!o.report.empty()) {
    std::vector<std::string> written;
    for (const VideoJob& j : jobs)
      for (std::size_t k = 0; k < j.circles.size(); ++k)
        written.push_back(movement_file_name(
            result_base(o.out_dir.empty() ? folder_of(j.video) : o.out_dir, file_name_of(j.video), k, j.circles.size())));
    reported = write_report(o.report, written, o);
  }
  return summary_written(results.all_ok() && reported ? 0 : 1);
}
