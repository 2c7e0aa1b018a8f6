// kavrel-score report: the day's results as one HTML page (see report.h),
// from result files and folders of them; record and batch make one with --report.
#include <cctype>
#include <cstdio>
#include <ctime>
#include <map>

#include "analysis/number_format.h"
#include "commands.h"
#include "report.h"
#include "scoring/human_scores.h"
#include "scoring/movement_file.h"
#include "scoring/recorded_run.h"
#include "scoring/result_file.h"
#include "scoring/run_record.h"
#include "scoring/still_frame.h"
#include "scoring/svg_plot.h"
#include "system/files.h"
#include "system/paths.h"
#include "system/platform.h"
#include "system/version.h"

namespace {

// Stills stay small: a 100-video day is a page that opens at once.
constexpr int kStillWidth = 480;

// The size test comes first: sizes are unsigned, so for a name shorter than the ending the
// subtraction would wrap to a huge position and compare would throw.
bool ends_with(const std::string& s, const std::string& end) {
  return s.size() >= end.size() && s.compare(s.size() - end.size(), end.size(), end) == 0;
}

// An input's result files: itself, or a folder's movement index files.
std::vector<std::string> result_files(const std::string& input) {
  std::vector<std::string> names;
  // An input that is no folder, or a folder whose names cannot be read, comes back as itself and
  // so still gets an item in the report. A readable folder without movement index files adds
  // nothing.
  if (platform::kind_of(input) != platform::FileKind::directory || !platform::names_in(input, names)) return {input};
  std::vector<std::string> files;
  // Taking the _MI.txt names alone keeps a result from appearing twice, once for its movement file
  // and once for its _II.txt. A link inside a folder is passed over, while one named as an input
  // is kept.
  for (const std::string& n : names)
    if (ends_with(n, "_MI.txt") && platform::kind_of(in_folder(input, n)) == platform::FileKind::regular)
      files.push_back(in_folder(input, n));
  return files;
}

// A file to read a frame from (a link to one will do: it is only read).
bool is_file(const std::string& path) {
  const platform::FileKind k = platform::kind_of(path);
  return k == platform::FileKind::regular || k == platform::FileKind::link;
}

// The video a record names: as given, or beside its results when it has moved with them.
std::string video_of(const RunRecord& run, const std::string& result) {
  // A record naming day1/rat.avi, read beside results that now lie in day2, leads to day2/rat.avi
  // when the recorded path has no file. An empty answer means not found: gather then looks for no
  // hand marks and write_report makes no still.
  if (is_file(run.video)) return run.video;
  const std::string beside = in_folder(folder_of(result), file_name_of(run.video));
  return is_file(beside) ? beside : std::string();
}

// A person's marks of the result's animal, from the first "<video>_human*.csv"
// or "<video>_c2_human*.csv" beside the video that has its row. Circle 2
// of several is marked in row "<video>_c2" only: a video's row without a
// circle is no one animal's of several.
bool hand_marks(const std::string& video, const std::string& result, std::vector<Interval>& marks,
                std::string& file) {
  // For the second circle of rat.avi, name is rat.avi and key is rat.avi_c2, which makes of_circle
  // true. The rfind(text, 0) == 0 form is a starts-with test.
  const std::string folder = folder_of(video), key = video_key(result), name = file_name_of(video);
  const bool of_circle = key.rfind(name + "_c", 0) == 0 && key != name;
  std::vector<std::string> names;
  // A bare file name has an empty folder part, which cannot be listed as such; "." names the
  // current folder instead.
  if (!platform::names_in(folder.empty() ? "." : folder, names)) return false;
  for (const std::string& n : names) {
    if ((n.rfind(name + "_human", 0) != 0 && n.rfind(key + "_human", 0) != 0) || !ends_with(n, ".csv")) continue;
    HumanScores scores;
    // A file that cannot be read is passed over, so the marks may still come from a later one.
    if (!read_human_scores(in_folder(folder, n), scores).ok()) continue;
    // For one circle of several both entries are key, so the bare video row is not tried;
    // otherwise the video's name is the fallback. The outputs are set only on a match.
    for (const std::string& row : {key, of_circle ? key : name})
      if (const auto found = scores.intervals.find(row); found != scores.intervals.end()) {
        marks = found->second;
        file = n;
        return true;
      }
  }
  return false;
}

std::string seconds(double s) { return format_double(s) + " s"; }

// How the record's numbers were made, and what the swimming before the window gave.
std::string how_measured(const RunRecord& r) {
  // A negative swimming value means there is none to tell, so that half of the sentence is left
  // out.
  switch (r.protocol.measure) {
    case Measure::index:
      return std::string("the mean change of the circle's pixels") +
             (r.swimming < 0 ? "" : "; " + format_fixed(r.swimming, 2) + " while the animal swam before the window");
    case Measure::relative:
      return "moved pixels as a share of the " + format_double(r.scale) +
             " that moved while the animal swam before the window";
  }
  return std::string();
}

// What one result file gave. gather fills it except for the still, which needs the circles of the
// video's other results and is added by write_report. The run counts only when has_run is true.
struct Gathered {
  ReportItem item;
  ScoreLine line;
  bool has_run = false;
  RunRecord run;
  std::string video;  // found on disk; empty: not found
  Protocol protocol;
};

// `protocol`: the row's, from its record but for what options give.
Gathered gather(const std::string& path, const Protocol& protocol, const ScoreOptions& o, const Summary& summary) {
  Gathered g;
  std::string told;
  g.line = read_result_file(path, o, &told);  // the report says what it was scored with
  ReportItem& it = g.item;
  it.name = path;
  it.status = g.line.status;
  it.cells = summary.cells(g.line);
  const std::vector<std::string> columns = summary.header_cells();
  // The first five columns are not repeated among the endpoints. The second bound covers a row
  // with fewer cells than the header.
  for (std::size_t c = 5; c < columns.size() && c < it.cells.size(); ++c)
    it.endpoints.emplace_back(columns[c], it.cells[c].empty() ? "-" : it.cells[c]);

  g.protocol = protocol;
  // The read has three outcomes: a record, one that is there but unreadable, and none. The last
  // two leave video empty, and the captions at the end tell them apart.
  const RunRecordRead read = read_run_record_of(path, g.run);
  g.has_run = read.read();
  if (g.has_run) g.video = video_of(g.run, path);

  std::string movement = path;
  // A verdict file is plotted from the movement file beside it: rat.avi_II.txt becomes
  // rat.avi_MI.txt. If that cannot be read, trace_svg stays empty and the item has no plot.
  if (strip_suffix(movement, "_II.txt")) movement += "_MI.txt";
  std::vector<MovementSample> samples;
  if (read_movement_file(movement, samples).ok()) {
    std::vector<Interval> marks;
    std::string marks_file;
    const bool marked = !g.video.empty() && hand_marks(g.video, path, marks, marks_file);
    it.trace_svg = movement_plot_svg(video_key(path), samples, g.protocol, marked ? &marks : nullptr);
    std::string title = measure_title(g.protocol.measure);
    // The cast to unsigned char is needed because toupper is undefined for a negative char.
    title[0] = static_cast<char>(std::toupper(static_cast<unsigned char>(title[0])));
    it.trace_caption = title + " over record time; green: bins judged immobile; red line: the Movement Threshold.";
    if (marked)
      it.trace_caption += " Blue band: bins " + marks_file + " marks immobile; outlined in red: bins where it and Kavrel disagree.";
  }

  if (g.has_run) {
    const RunRecord& r = g.run;
    const Protocol& p = g.protocol;  // what the row was scored by: the record's, but for what options give
    const auto thresholds_text = [](const Thresholds& t) {
      return "Movement " + format_double(t.movement) + ", Length " + format_double(t.length) + " s";
    };
    // With 6 recorded and 8 given as the Movement Threshold, the row shows 8 followed by the
    // recorded pair in brackets.
    const bool rescored = p.thresholds.movement != r.protocol.thresholds.movement ||
                          p.thresholds.length != r.protocol.thresholds.length;
    // Thresholds and window come from p, by which the row was scored; the video, circle, measure
    // and samples come from the record, since they describe how the numbers were made.
    it.scored_with = {
        {"Program", "Kavrel " + r.program_version},
        {"Video", r.video},
        {"Video file", (r.video_bytes < 0 ? std::string("size not known") : std::to_string(r.video_bytes) + " bytes") +
                           ", modified " + (r.video_modified.empty() ? "not known" : r.video_modified)},
        {"Frames", std::to_string(r.width) + " x " + std::to_string(r.height) + " pixels, " +
                       format_fixed(r.frame_rate, 3) + " fps, " + format_fixed(r.stream_length, 2) + " s, " + r.decoder},
        {"Circle", "X0 " + format_double(r.circle.x0) + ", Y0 " + format_double(r.circle.y0) + ", R " +
                       format_double(r.circle.r)},
        {"Measure", std::string(measure_title(r.protocol.measure)) + ": " + how_measured(r)},
        {"Thresholds", thresholds_text(p.thresholds) +
                           (rescored ? " (recorded with " + thresholds_text(r.protocol.thresholds) + ")" : "")},
        {"Window", "from " + seconds(p.start) + ", " + seconds(p.skip) + " skipped, " + seconds(p.span) +
                       " scored; a sample every " + seconds(p.step) + ", a verdict every " + std::to_string(p.bin) + " s"},
        {"Samples", std::to_string(r.samples)},
        {"Circle check", r.outside < 0 ? "too little movement to tell"
                                       : format_fixed(100 * r.outside, 1) + " % of the movement just outside the circle"},
        {"Recording", r.status.empty() ? "ok" : r.status},
    };
    // The warning goes in front of the other facts so that it is read before the ones it casts
    // doubt on.
    if (!r.impossible.empty()) {
      std::string what;
      for (const std::string& w : r.impossible) what += (what.empty() ? "" : "; ") + w;
      it.scored_with.insert(it.scored_with.begin(),
                            {"Record", "holds what no recording writes (" + what +
                                           "): it was edited or damaged, and what it says below is not to be trusted"});
    }
  } else if (read.there) {
    it.still_caption = "The record of the run cannot be read (" + read.unreadable +
                       "): the circle, the video and how it was scored are not known.";
  } else {
    it.still_caption = "No record of the run (_run.json) beside it: the circle and the video are not known.";
  }
  return g;
}

}  // namespace

// Works in passes because later steps need all results: protocols first for the common columns,
// then the gathering, then stills and raster. Returns false only when the page cannot be written;
// results that are not ok are counted in not_ok, which may be null and is added to, not reset.
bool write_report(const std::string& output, const std::vector<std::string>& inputs, const ScoreOptions& o,
                  std::size_t* not_ok) {
  std::vector<std::string> paths;
  for (const std::string& input : inputs)
    for (const std::string& f : result_files(input)) paths.push_back(f);
  // The table's minute columns are every result's, the raster's axis the
  // longest result's: each row is its own protocol's.
  std::vector<Protocol> protocols;
  // protocols[i] belongs to paths[i]; the gathering loop below relies on the two lists keeping
  // step.
  for (const std::string& path : paths) {
    std::string told;
    protocols.push_back(rescore_protocol(recorded_run_of(path, o.given), o.protocol, o.given, told));
  }
  // With no results the options' protocol stands in, so the table still has its columns and
  // front() is not called on an empty list.
  const Summary summary(protocols.empty() ? std::vector<Protocol>{o.protocol} : protocols, false);
  Protocol longest = protocols.empty() ? o.protocol : protocols.front();
  for (const Protocol& p : protocols)
    if (p.span > longest.span) longest = p;
  std::vector<Gathered> all;
  for (std::size_t i = 0; i < paths.size(); ++i) all.push_back(gather(paths[i], protocols[i], o, summary));

  // Every circle of a video is drawn on each of its stills.
  std::map<std::string, std::vector<Circle>> circles_of;
  // The circles are collected in the order of all, under the same condition as the still loop
  // below. That lets next_of number them: for two circles of one video, own is 0 and then 1, each
  // the index of that result's circle.
  for (const Gathered& g : all)
    if (g.has_run && !g.video.empty()) circles_of[g.video].push_back(g.run.circle);
  std::map<std::string, std::size_t> next_of;
  ReportPage page;
  std::vector<RasterRow> rows;
  for (Gathered& g : all) {
    ReportItem& it = g.item;
    if (g.has_run && g.video.empty()) it.still_caption = "The video " + g.run.video + " is not where its record says.";
    if (g.has_run && !g.video.empty()) {
      const std::size_t own = next_of[g.video]++;
      // A start of 30 s and a skip of 120 s give the frame at 150 s.
      const double at = g.run.protocol.start + g.run.protocol.skip;
      const Error made = circles_still(g.video, at, circles_of[g.video], own, kStillWidth, it.still);
      it.still_caption = made.ok() ? "The frame at " + format_double(at) + " s, where the scored window starts, of " +
                                         g.video
                                   : "No frame of " + g.video + ": " + made.message();
    }
    // A negative total means nothing was scored, so there is no raster row; a total of 0 is a real
    // result and gets one.
    if (g.line.total >= 0)
      rows.push_back(RasterRow{video_key(it.name), g.line.immobile_bins, g.line.protocol.span, g.line.protocol.bin});
    if (not_ok && it.status != "ok") ++*not_ok;
    // The item is moved away here, so whatever reads its name or status has to come before this
    // line.
    page.items.push_back(std::move(it));
  }
  page.title = "Kavrel report: " + std::to_string(page.items.size()) + (page.items.size() == 1 ? " result" : " results");
  // The text takes 20 characters and its ending null, well within the buffer. If the time cannot
  // be had, it stays empty.
  char when[32] = "";
  std::tm utc{};
  if (platform::utc_time(std::time(nullptr), utc)) std::strftime(when, sizeof when, "%Y-%m-%d %H:%M UTC", &utc);
  page.made = std::string("Made ") + when + " by Kavrel " + program_version() + ".";
  page.columns = summary.header_cells();
  if (!rows.empty())
    page.raster_svg = raster_svg("Immobile bins, " + std::to_string(rows.size()) + " results", rows, longest);

  ResultFile f;
  f.open(output);
  f.write(report_html(page));
  // The outcome is judged once, here, rather than after open and write.
  if (f.commit()) return true;
  std::fprintf(stderr, "kavrel-score: %s\n", f.error().message().c_str());
  return false;
}

// Exit status 1 covers two cases: the page could not be written, or it was written but holds
// results that are not ok. In the second the page's path is still printed.
int report_command(const ScoreOptions& o) {
  const std::string output = o.output.empty() ? kReportName : o.output;
  std::size_t not_ok = 0;
  if (!write_report(output, o.inputs, o, &not_ok)) return 1;
  std::printf("%s\n", output.c_str());
  if (not_ok > 0) std::fprintf(stderr, "kavrel-score: %zu results are not ok: the report says why\n", not_ok);
  return not_ok > 0 ? 1 : 0;
}
