/*
 * Fits thresholds to people's scores of the same videos, and draws movement and raster plots as
 * SVG. For a calibration, the protocol's measure is settled first, then the people's files are
 * merged per person, and each movement file is paired with the first person's marks. The fit runs
 * on those pairs alone; the other people enter only the agreement table printed after the report.
 * Reports go to standard output and complaints to standard error. A calibration stops at its first
 * bad input, whereas plotting skips it, goes on and still ends with exit status 1.
 */
#include "commands.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <string>

#include "analysis/calibration.h"
#include "analysis/number_format.h"
#include "scoring/human_scores.h"
#include "scoring/movement_file.h"
#include "scoring/result_file.h"
#include "scoring/run_record.h"
#include "scoring/svg_plot.h"
#include "system/paths.h"

namespace {

// The outcome is judged at commit alone: open and write are not checked one by one. False has
// already been told on standard error, so callers only turn it into an exit status.
bool write_svg(const std::string& path, const std::string& svg) {
  ResultFile f;
  f.open(path);
  f.write(svg);
  if (f.commit()) return true;
  std::fprintf(stderr, "kavrel-score: %s\n", f.error().message().c_str());
  return false;
}

// One person's scores, from every file of theirs.
struct Rater {
  std::string name;  // "" for the unnamed one
  HumanScores scores;
};

std::string label(const std::string& rater) { return rater.empty() ? "human" : rater; }

// The people's scores in the order their first file was given; false (and
// why on standard error) when a file cannot be read or scores a video its
// person scored already.
bool read_raters(const ScoreOptions& o, std::vector<Rater>& raters) {
  for (const std::string& path : o.manual) {
    HumanScores one;
    // Each file is read into a set of its own before merging, so a video repeated across two files
    // of one person shows up as a clash of keys below.
    if (const Error read = read_human_scores(path, one, o.confidence); !read.ok()) {
      std::fprintf(stderr, "kavrel-score: %s\n", read.message().c_str());
      return false;
    }
    const std::string name = rater_of(path);
    auto r = std::find_if(raters.begin(), raters.end(), [&](const Rater& x) { return x.name == name; });
    // insert may move the vector's storage, so `r` is taken again from its result. Adding at the
    // end keeps the first file's person at the front, whom the calibration is fitted to.
    if (r == raters.end()) r = raters.insert(raters.end(), Rater{name, {}});
    // emplace leaves an existing entry alone and returns false, which is how a second scoring of a
    // video by the same person is found. The same video under another person's name lands in
    // another Rater and passes.
    for (auto& [key, intervals] : one.intervals)
      if (!r->scores.intervals.emplace(key, intervals).second) {
        std::fprintf(stderr,
                     "kavrel-score: %s: %s is scored twice by %s (a second person's file is named "
                     "..._human_NAME.csv)\n",
                     path.c_str(), key.c_str(), label(name).c_str());
        return false;
      }
    for (auto& [key, spans] : one.rated) {
      if (spans.empty()) {
        std::fprintf(stderr, "kavrel-score: %s: no bin of %s confidence\n", path.c_str(), o.confidence.c_str());
        return false;
      }
      r->scores.rated.emplace(key, spans);
    }
  }
  return true;
}

// The movement index files with the first person's scores for each; false
// (and why on standard error) when any cannot be read or has no scores.
bool read_videos(const ScoreOptions& o, const Rater& first, std::vector<CalibrationVideo>& videos) {
  for (const std::string& path : o.inputs) {
    CalibrationVideo v;
    v.name = video_key(path);
    if (const Error read = read_movement_file(path, v.samples); !read.ok()) {
      std::fprintf(stderr, "kavrel-score: %s: %s\n", path.c_str(), read.message().c_str());
      return false;
    }
    // Null means that the person has no entry for the video, and ends the command. An entry
    // without intervals is a valid score: the video was never immobile.
    const std::vector<Interval>* marks = marks_of(first.scores, v.name);
    if (!marks) {
      std::fprintf(stderr, "kavrel-score: %s: no %s scores for %s in %s (a video never immobile is listed as %s,,)\n",
                   path.c_str(), label(first.name).c_str(), v.name.c_str(), o.manual.front().c_str(),
                   v.name.c_str());
      return false;
    }
    v.human = *marks;
    // Where rated_of gives null, v.rated stays empty.
    if (const std::vector<Interval>* rated = rated_of(first.scores, v.name)) v.rated = *rated;
    videos.push_back(std::move(v));
  }
  return true;
}

// The videos `r` scored that `also` scored too, each with r's marks.
std::vector<CalibrationVideo> marked_by(const std::vector<CalibrationVideo>& videos, const Rater& r, const Rater& also) {
  std::vector<CalibrationVideo> out;
  for (const CalibrationVideo& v : videos) {
    const std::vector<Interval>* mine = marks_of(r.scores, v.name);
    const std::vector<Interval>* rated = rated_of(r.scores, v.name);
    if (mine && marks_of(also.scores, v.name))
      out.push_back(CalibrationVideo{v.name, v.samples, *mine, rated ? *rated : std::vector<Interval>{}});
  }
  return out;
}

void print_pair(const std::string& first, const std::string& second, std::size_t videos, const Agreement& a) {
  std::printf("%s,%s,%zu,%s,%s,%s,%s,%s\n", first.c_str(), second.c_str(), videos, format_fixed(a.pearson_r, 3).c_str(),
              format_fixed(a.bias, 2).c_str(), format_fixed(a.lower, 2).c_str(), format_fixed(a.upper, 2).c_str(),
              format_fixed(a.kappa, 3).c_str());
}

// With several people: each one's agreement with Kavrel at the chosen
// thresholds beside their agreement with each other, on the videos both scored.
void print_raters(const std::vector<Rater>& raters, const std::vector<CalibrationVideo>& videos,
                  const Protocol& best) {
  std::printf("\nAgreement of totals and %d s bins, second minus first:\n", best.bin);
  std::printf("first,second,videos,pearson_r,bias_s,lower_s,upper_s,bin_kappa\n");
  // Kavrel stands second, so a positive bias means that it counted more than the person. `best`
  // was fitted to the first person's marks, so that person's row is judged on the very scores that
  // chose the thresholds.
  for (const Rater& r : raters) {
    const std::vector<CalibrationVideo> mine = marked_by(videos, r, r);
    print_pair(label(r.name), "Kavrel", mine.size(), agreement(mine, best));
  }
  // Each pair appears once, the earlier person first: three people give rows 0-1, 0-2 and 1-2.
  for (std::size_t i = 0; i < raters.size(); ++i)
    for (std::size_t j = i + 1; j < raters.size(); ++j) {
      const std::vector<CalibrationVideo> a = marked_by(videos, raters[i], raters[j]);
      print_pair(label(raters[i].name), label(raters[j].name), a.size(),
                 between_raters(a, marked_by(videos, raters[j], raters[i]), best));
    }
}

// Kappa is not a number where neither side varies: said as such.
std::string kappa_text(double k) { return std::isnan(k) ? "none (no variation)" : format_fixed(k, 3); }
// An empty cell rather than words, so that the column stays numeric.
std::string kappa_cell(double k) { return std::isnan(k) ? "" : format_fixed(k, 3); }

// `given` is the agreement at the thresholds of `protocol`, set beside the fitted ones in `c`. The
// tables after the text are CSV, each headed by its column names.
void print_report(const Calibration& c, const Agreement& given, const Protocol& protocol) {
  const Thresholds& given_thresholds = protocol.thresholds;
  const int decimals = movement_decimals(protocol.measure);
  const Agreement& a = c.at_best;
  std::printf("Best thresholds: Movement Threshold %s, Length Threshold %s (best agreement with the person's "
              "bins, Cohen's kappa; totals break ties)\n",
              format_fixed(c.best.movement, decimals).c_str(), format_fixed(c.best.length, 1).c_str());
  long bins = 0, agreeing = 0;
  // Bins are summed over the videos, so a long video weighs more in this count than a short one.
  for (const VideoAgreement& v : a.videos) bins += v.bins, agreeing += v.bins_agreeing;
  std::printf("Cohen's kappa: %s; bins agreeing: %ld of %ld (%s)\n", kappa_text(a.kappa).c_str(), agreeing, bins,
              format_fixed(a.bin_accuracy, 3).c_str());
  std::printf("Mean absolute error of totals: %s s\n", format_fixed(a.mean_abs_error, 2).c_str());
  std::printf("Pearson r of totals: %s\n", format_fixed(a.pearson_r, 3).c_str());
  std::printf("Bland-Altman bias (Kavrel - human): %s s, 95%% limits %s to %s s\n",
              format_fixed(a.bias, 2).c_str(), format_fixed(a.lower, 2).c_str(), format_fixed(a.upper, 2).c_str());
  // Without held-out fits, both this line and the last table are left out. A single video cannot
  // be left out whole, so the text then speaks of its halves.
  if (!c.held_out_best.empty())
    std::printf("Leave one out (%s, each judged by the thresholds the rest chose): kappa %s, bins agreeing "
                "%s, mean absolute error of totals %s s\n",
                a.videos.size() > 1 ? "each video" : "each half of the video",
                kappa_text(c.held_out.kappa).c_str(), format_fixed(c.held_out.bin_accuracy, 3).c_str(),
                format_fixed(c.cross_validated_error, 2).c_str());
  for (const std::string& why : c.degenerate) std::printf("Degenerate fit: %s\n", why.c_str());
  std::printf("At Movement Threshold %s, Length Threshold %s (as given): kappa %s, bins agreeing %s, mean absolute "
              "error of totals %s s\n",
              format_fixed(given_thresholds.movement, decimals).c_str(), format_fixed(given_thresholds.length, 1).c_str(),
              kappa_text(given.kappa).c_str(), format_fixed(given.bin_accuracy, 3).c_str(),
              format_fixed(given.mean_abs_error, 2).c_str());
  // Shared by both tables. The error is absolute: totals of 100 s by the person and 92 s by Kavrel
  // give 8, while the bias above keeps its sign. Kappa comes last and may be empty, its comma
  // still holding the place for the threshold columns that the second table appends.
  const auto row = [](const VideoAgreement& v) {
    return csv_field(v.name) + "," + format_double(v.human_total) + "," + std::to_string(v.kavrel_total) + "," +
           format_double(std::fabs(v.kavrel_total - v.human_total)) + "," + std::to_string(v.bins) + "," +
           std::to_string(v.bins_agreeing) + "," + kappa_cell(v.kappa);
  };
  std::printf("\nfile,human_s,kavrel_s,error_s,bins,bins_agreeing,kappa\n");
  for (const VideoAgreement& v : a.videos) std::printf("%s\n", row(v).c_str());
  if (c.held_out_best.empty()) return;
  std::printf("\nLeft out in turn, judged by the thresholds the rest chose:\n"
              "held_out,human_s,kavrel_s,error_s,bins,bins_agreeing,kappa,movement_threshold,length_threshold\n");
  // Entry i of both lists belongs together: the part left out and the thresholds chosen without
  // it. The shorter list ends the table.
  for (std::size_t i = 0; i < c.held_out.videos.size() && i < c.held_out_best.size(); ++i)
    std::printf("%s,%s,%s\n", row(c.held_out.videos[i]).c_str(), format_fixed(c.held_out_best[i].movement, decimals).c_str(),
                format_fixed(c.held_out_best[i].length, 1).c_str());
}

bool write_plots(const std::string& folder, const std::vector<CalibrationVideo>& videos, const Protocol& best,
                 const Calibration& c) {
  bool ok = true;
  // write_svg stands before `&& ok` so that it runs even after a failure; the other way round, one
  // failed plot would suppress all later ones.
  for (const CalibrationVideo& v : videos)
    ok = write_svg(in_folder(folder, v.name + "_MI.svg"), movement_plot_svg(v.name, v.samples, best)) && ok;
  ok = write_svg(in_folder(folder, "human_vs_kavrel.svg"), totals_plot_svg(c.at_best)) && ok;
  ok = write_svg(in_folder(folder, "bland_altman.svg"), bland_altman_svg(c.at_best)) && ok;
  return ok;
}

// The protocol of the options in the measure the files were recorded with
// (their records say; one without is the index's): thresholds of one
// measure mean nothing for another's numbers.
bool files_protocol(const ScoreOptions& o, Protocol& p) {
  p = o.protocol;
  for (std::size_t i = 0; i < o.inputs.size(); ++i) {
    RunRecord r;
    const RunRecordRead read = read_run_record_of(o.inputs[i], r);
    // Only a record that exists but cannot be read is an error; a file without one goes on with
    // the default measure.
    if (!read.unreadable.empty()) {
      std::fprintf(stderr, "kavrel-score: %s\n", read.unreadable.c_str());
      return false;
    }
    const Measure m = read.read() ? r.protocol.measure : kDefaultMeasure;
    // The first file sets the measure unless the options gave one, and each later file must match
    // it. With no measure given, an index file followed by a relative one is refused at the
    // second.
    if ((i > 0 || o.given.measure) && m != p.measure) {
      std::fprintf(stderr, "kavrel-score: %s was recorded with the %s measure, not the %s: calibrate files of one "
                   "measure at a time\n", o.inputs[i].c_str(), measure_name(m), measure_name(p.measure));
      return false;
    }
    p.measure = m;
  }
  // This must follow the loop, because p.measure is not settled before it.
  if (!o.given.thresholds || o.given.length_only) p = p.with_measure_default();
  return true;
}

}  // namespace

int calibrate_command(const ScoreOptions& o) {
  std::vector<Rater> raters;
  std::vector<CalibrationVideo> videos;
  Protocol p;
  // The order matters: raters.front() exists only once read_raters has added someone, which takes
  // at least one file in o.manual. The || stops at the first step that fails, and that step has
  // already told why.
  if (!files_protocol(o, p) || !read_raters(o, raters) || !read_videos(o, raters.front(), videos)) return 1;
  const Calibration c = calibrate(videos, p);
  const Protocol best = p.with(c.best);
  print_report(c, agreement(videos, p), p);
  if (raters.size() > 1) print_raters(raters, videos, best);
  // A noise floor of zero or less turns the note off. The note leaves the thresholds and the exit
  // status as they are.
  if (o.noise_floor > 0 && c.best.movement < o.noise_floor)
    std::printf("\nNote: Movement Threshold %s is below the noise floor %s of the empty arena: its noise alone "
                "would make still samples count as movement there\n",
                format_fixed(c.best.movement, movement_decimals(p.measure)).c_str(), format_fixed(o.noise_floor, 1).c_str());
  return o.plots_dir.empty() || write_plots(o.plots_dir, videos, best, c) ? 0 : 1;
}

namespace {

// The raster of every input's verdicts in one SVG; what cannot be read is
// left out and told.
int raster_command(const ScoreOptions& o) {
  std::vector<RasterRow> rows;
  bool ok = true;
  for (const std::string& path : o.inputs) {
    const ScoreLine l = read_result_file(path, o);
    // A negative total marks a result that could not be read, with the reason in its status.
    if (l.total < 0) {
      std::fprintf(stderr, "kavrel-score: %s: %s\n", path.c_str(), l.status.c_str());
      ok = false;
      continue;
    }
    std::string label = file_name_of(path);
    // Both endings are tried, so a verdict file and a movement file of one video get the same
    // label.
    for (const char* suffix : {"_II.txt", "_MI.txt"}) strip_suffix(label, suffix);
    rows.push_back(RasterRow{label, l.immobile_bins, l.protocol.span, l.protocol.bin});
  }
  // The raster is written even if some inputs, or all of them, were left out; its title counts
  // only the rows drawn. The exit status is still 1 then.
  if (!write_svg(o.output, raster_svg("Immobile bins, " + std::to_string(rows.size()) + " videos", rows, o.protocol)))
    return 1;
  std::printf("%s\n", o.output.c_str());
  return ok ? 0 : 1;
}

}  // namespace

int plot_command(const ScoreOptions& o) {
  if (o.raster) return raster_command(o);
  bool ok = true;
  for (const std::string& path : o.inputs) {
    std::vector<MovementSample> samples;
    if (const Error read = read_movement_file(path, samples); !read.ok()) {
      std::fprintf(stderr, "kavrel-score: %s: %s\n", path.c_str(), read.message().c_str());
      ok = false;
      continue;
    }
    const std::string out = in_folder(o.out_dir.empty() ? folder_of(path) : o.out_dir, video_key(path) + "_MI.svg");
    // Only plots that were written are listed on standard output, so the list can be used as it
    // stands even when some inputs failed.
    if (write_svg(out, movement_plot_svg(video_key(path), samples, o.protocol)))
      std::printf("%s\n", out.c_str());
    else
      ok = false;
  }
  return ok ? 0 : 1;
}
