/*
 * Turns the command line into a ScoreOptions and builds the usage text. parse_options walks the
 * words once, passing each option that takes a value to apply_option, which checks that value
 * alone. Rules that join several words, such as a threshold with its measure or an option with its
 * command, wait until the walk is over, so the order of the options does not matter. Nothing is
 * printed here: a failure returns false with its reason in error, which has to be empty on entry
 * because some checks take any text in it for a failure.
 */
#include "score_options.h"

#include <cerrno>
#include <cmath>
#include <cstdlib>

#include "analysis/animal_finder.h"
#include "analysis/number_format.h"
#include "commands.h"
#include "media/frame_limit.h"
#include "summary.h"
#include "worker_pool.h"

namespace {

// "0 to 256 (6)": a setting's range and default as the usage gives them.
std::string range_of(const Setting& s) {
  return format_double(s.low) + " to " + format_double(s.high) + " (" + format_double(s.initial) + ")";
}

// Each measure's Movement Threshold: "0 to 256 (6) for the index, 0 to 2 (0.5) for the relative movement".
std::string threshold_ranges() {
  std::string text;
  for (Measure m : all_measures())
    text += (text.empty() ? "" : ", ") + range_of(describe(m).movement_threshold) + " for the " + measure_name(m);
  return text;
}

}  // namespace

// Built on the first call and kept for the life of the process, so the reference stays valid.
// Ranges and defaults are taken from the settings themselves, and a changed setting shows up here
// without an edit.
const std::string& score_usage() {
  static const std::string text =
      "Usage:\n" + [] {
        std::string commands;
        // The usages are joined as they stand, in the order of the subcommand table, so each has
        // to bring its own line ends.
        for (const Subcommand& c : subcommands()) commands += c.usage;
        return commands;
      }() +
      "\n"
      "Options (the window's defaults and ranges):\n"
      "  --x0 N                  left of the circle's square, in the video's pixels (" +
      format_double(kCircleX0.initial) + ")\n" +
      "  --y0 N                  top of the circle's square, in the video's pixels (" +
      format_double(kCircleY0.initial) + ")\n" +
      "  --r N                   radius (" + format_double(kCircleR.initial) +
      "); a circle with no pixel in a video's frame is\n"
      "                          an error for that video\n"
      "  --circle X0,Y0,R        a circle; give it once per animal to score several in one video\n"
      "                          (X0,Y0,R,MOVEMENT,LENGTH: with its own thresholds)\n"
      "  --measure index|relative  what a sample measures: the movement index (the mean change\n"
      "                          of the circle's pixels), or the relative movement (the circle's\n"
      "                          moved pixels as a share of the animal's swimming in the skipped\n"
      "                          stretch; the same for any circle around the animal, any\n"
      "                          resolution and animal size; needs a skip of " + format_double(kLeastScaleSeconds) + " s or more)\n"
      "  --movement-threshold N  " + threshold_ranges() + "\n" +
      "  --length-threshold N    " + range_of(kLengthThreshold) + "\n" +
      "  --start SECONDS         position before the skip, " + range_of(kStartPosition) + "\n" +
      "  --skip SECONDS          video skipped after the position, " + range_of(kSkipSetting) + "\n" +
      "  --span SECONDS          record time scored, " + range_of(kSpanSetting) + "; a tail suspension\n"
      "                          test scores 6 minutes: --skip 0 --span 360\n" +
      "  --out DIR               write result files (and plots) there instead of beside each input\n"
      "  --table SESSIONS.csv    a header, then one row per circle: file,x0,y0,r and any of\n"
      "                          start,movement_threshold,length_threshold,label (an empty cell\n"
      "                          takes the option's value; rows of one file share one decode)\n"
      "  --manual HUMAN.csv      a person's scores: header, then file,start_s,end_s per immobile\n"
      "                          interval (file,, for a video never immobile), as kavrel-mark\n"
      "                          writes them; give it once per file. Files named ..._human_NAME.csv\n"
      "                          are rater NAME's, any other name the unnamed rater's; the rater of\n"
      "                          the first file is the one thresholds are chosen for\n"
      "                          or a video rated bin by bin, <video>_rated_bins.csv:\n"
      "                          bin_start,immobile,confidence (the bins not listed are not judged)\n"
      "  --confidence WORD       calibrate: of rated bins, judge only those of this confidence (high)\n"
      "  --plots DIR             calibrate: write plots for the best thresholds there\n"
      "  --noise-floor N         calibrate: say so when the best Movement Threshold is below\n"
      "                          what kavrel-score noise suggested for the empty arena\n"
      "  --bins                  record, rescore, summarize: in place of the summary, one row per\n"
      "                          bin of each result (and label with a table):\n"
      "                          " + std::string(kBinColumns) + "\n"
      "  --jobs N                videos scored at once (one per core)\n"
      "  --report FILE.html      record, batch: also write the report of their results there\n"
      "  --help                  this text\n"
      "  --                      every word after it is an input file\n"
      "\n"
      "Results: <video>_MI.txt and <video>_II.txt, byte for byte as Record writes them, and\n"
      "<video>_run.json, the record of the run (video, settings, decoder, status);\n"
      "with several circles <video>_c1_MI.txt, <video>_c1_II.txt, ... A summary goes to\n"
      "standard output as CSV: " + std::string(kSummaryColumns) + ", then from the 5 s bins\n" +
      "latency_s (start of the first immobile bin), bouts, longest_bout_s and min1_s,\n"
      "min2_s, ... (immobile seconds in each minute of the longest span among the rows),\n"
      "outside_pct, and what each row was scored by: " + std::string(kScoredByColumns) + ".\n"
      "rescore, summarize, batch and report score each file by the record of its run\n"
      "(<video>_run.json) but for what the options give; a record that cannot be read is refused.\n"
      "Status: ok (whole), short: (fewer samples than a full recording), damaged: (frames or\n"
      "samples missing, written nan), or why nothing was scored.\n"
      "Exit status: 0 all inputs ok, 1 some not (the others are written), 2 bad usage,\n"
      "130 interrupted (the rows of the videos done are printed).\n"
      "\n"
      "Example:\n"
      "  kavrel-score record --circle 40,60,150 --circle 360,60,150 --jobs 2 day1/*.avi > day1.csv\n";
  return text;
}

namespace {

// The circle is checked against each video's frame; this only keeps the
// numbers within the largest frame a video may have.
constexpr double kMaxCircleReach = kMaxFrameSide;

// X0,Y0,R, or X0,Y0,R,MOVEMENT,LENGTH: the circle's own thresholds (as a
// table's row gives them), checked against the measure once every word is read.
bool circle(const std::string& text, Circle& c, std::optional<Thresholds>& own, std::string& error) {
  std::vector<std::string> parts;
  // Splits at the commas and keeps empty parts: "40,60,150" gives 40, 60 and 150, and "40,,150"
  // also counts as three, its empty middle left for in_range to judge. A comma at the very end
  // yields one last empty part.
  for (std::size_t from = 0;;) {
    const std::size_t comma = text.find(',', from);
    parts.push_back(text.substr(from, comma == std::string::npos ? std::string::npos : comma - from));
    // This test must come before the step past the comma: npos + 1 wraps to 0, and the loop would
    // start over without end.
    if (comma == std::string::npos) break;
    from = comma + 1;
  }
  // Four parts are refused too: a circle brings both of its thresholds or neither.
  if (parts.size() != 3 && parts.size() != 5) {
    error = "--circle: expected X0,Y0,R or X0,Y0,R,MOVEMENT,LENGTH, got '" + text + "'";
    return false;
  }
  // Made before the parse so that the values below have a place to go. With three parts it stays
  // empty, which says that the circle has no thresholds of its own.
  if (parts.size() == 5) own = Thresholds{};
  // The chain stops at the first part that fails, so error names that one. MOVEMENT is held here
  // only to the upper limit of kMovementThreshold, as --measure may still follow; parse_options
  // checks it against the measure later.
  return in_range("--circle X0", parts[0], 0, kMaxCircleReach, c.x0, error) &&
         in_range("--circle Y0", parts[1], 0, kMaxCircleReach, c.y0, error) &&
         in_range("--circle R", parts[2], 0, kMaxCircleReach, c.r, error) &&
         (!own || (in_range("--circle MOVEMENT", parts[3], 0, kMovementThreshold.high, own->movement, error) &&
                   in_range("--circle LENGTH", parts[4], kLengthThreshold, own->length, error)));
}

}  // namespace

namespace {

// One option and its value; false with the reason when either is wrong.
bool apply_option(const std::string& a, const std::string& v, ScoreOptions& o, std::string& error) {
  // Only the number's range is checked, not whether the circle lies in a picture, since no video
  // has been opened yet.
  if (a == "--x0") return in_range(a, v, 0, kMaxCircleReach, o.circle.x0, error);
  if (a == "--y0") return in_range(a, v, 0, kMaxCircleReach, o.circle.y0, error);
  if (a == "--r") return in_range(a, v, 0, kMaxCircleReach, o.circle.r, error);
  Protocol& p = o.protocol;
  // This is the setting's general range. Whether the value suits the chosen measure is decided in
  // parse_options, once --measure can no longer change.
  if (a == "--movement-threshold") return in_range(a, v, kMovementThreshold, p.thresholds.movement, error);
  if (a == "--length-threshold") return in_range(a, v, kLengthThreshold, p.thresholds.length, error);
  if (a == "--measure") {
    // Sets the measure alone; the matching default threshold is filled in after the last word,
    // when it is known whether one was given.
    if (measure_named(v, p.measure)) return true;
    error = "--measure: index or relative, not '" + v + "'";
    return false;
  }
  if (a == "--start") return in_range(a, v, kStartPosition, p.start, error);
  if (a == "--skip") return in_range(a, v, kSkipSetting, p.skip, error);
  if (a == "--span") return in_range(a, v, kSpanSetting, p.span, error);
  // The comma operator stores the value and then yields true. Paths are taken as given, without a
  // look at the disk, and a repeated option keeps its last value.
  if (a == "--out") return o.out_dir = v, true;
  if (a == "-o" || a == "--output") return o.output = v, true;
  if (a == "--table") return o.table = v, true;
  if (a == "--report") return o.report = v, true;
  // Repeats add up here, and their order matters: the first file's rater is the one thresholds are
  // chosen for.
  if (a == "--manual") return o.manual.push_back(v), true;
  if (a == "--confidence") return o.confidence = v, true;
  if (a == "--plots") return o.plots_dir = v, true;
  if (a == "--noise-floor") return in_range(a, v, kMovementThreshold, o.noise_floor, error);
  if (a == "--circle") {
    // Both lists grow together, so circle_thresholds[k] always belongs to circles[k]. The check at
    // the end of parse_options indexes them side by side.
    o.circles.emplace_back();
    o.circle_thresholds.emplace_back();
    return circle(v, o.circles.back(), o.circle_thresholds.back(), error);
  }
  if (a == "--animals") {
    double animals = 0;
    // The number is read as a double, so a fraction can pass the range check and has to be caught
    // by the comparison with floor.
    const bool ok = in_range(a, v, 1, kMaxAnimals, animals, error) && animals == std::floor(animals);
    if (!ok && error.empty()) error = "--animals: a whole number, please";
    o.animals = static_cast<int>(animals);
    return ok;
  }
  if (a == "--jobs") {
    double jobs = 0;
    // --jobs 2.5 lies within 1 to 256 but differs from its floor of 2, so it is refused. The
    // message is set only if in_range left none, which keeps its more exact reason. Zero lies
    // outside the range; record and locate read a jobs value of zero or less as one per processor.
    const bool ok = in_range(a, v, 1, 256, jobs, error) && jobs == std::floor(jobs);
    if (!ok && error.empty()) error = "--jobs: a whole number, please";
    o.jobs = static_cast<int>(jobs);
    return ok;
  }
  // A number from 0 up makes this process a worker for the video at that index: record_command
  // then scores that one and reports to the pool. The upper limit of 1e9 still fits a 32-bit int.
  if (a == kWorkerOption) {
    double worker = -1;
    const bool ok = in_range(a, v, 0, 1e9, worker, error) && worker == std::floor(worker);
    o.worker = static_cast<int>(worker);
    return ok;
  }
  error = "unknown option " + a;
  return false;
}

// What the command needs, once every word is read.
bool complete(const ScoreOptions& o, bool single_circle, std::string& error) {
  // The first rule broken is the one reported. The command is tested first, so the later rules can
  // compare its name knowing that it exists, and main can use find_subcommand's result without a
  // test of its own. batch_command likewise reads inputs[0] on the strength of the last rule.
  if (!find_subcommand(o.command))
    error = o.command.empty() ? "no command given" : "unknown command '" + o.command + "'";
  else if (single_circle && !o.circles.empty())
    error = "--x0, --y0 and --r cannot be given with --circle: give every circle with --circle";
  else if (!o.table.empty() && o.command != "record")
    error = "--table is for record";
  else if (!o.table.empty() && (!o.inputs.empty() || !o.circles.empty()))
    error = "--table names the videos and their circles: give no videos or --circle with it";
  else if (o.inputs.empty() && o.table.empty())
    error = "no input files";
  else if (o.command == "calibrate" && o.manual.empty())
    error = "calibrate needs --manual HUMAN.csv";
  else if (!o.confidence.empty() && o.command != "calibrate")
    error = "--confidence is for calibrate";
  else if (o.bins && o.command != "record" && o.command != "rescore" && o.command != "summarize")
    error = "--bins is for record, rescore and summarize";
  else if (o.raster && o.command != "plot")
    error = "--raster is for plot";
  else if (o.raster && o.output.empty())
    error = "plot --raster needs -o FILE.svg";
  else if (!o.raster && !o.output.empty() && o.command != "report")
    error = "-o is for plot --raster and report";
  else if (!o.report.empty() && o.command != "record" && o.command != "batch")
    error = "--report is for record and batch (report writes one of result files)";
  else if (o.command == "batch" && o.inputs.size() != 1)
    error = "batch takes one list file";
  return error.empty();
}

}  // namespace

// The first word that is no option becomes the command and later ones the inputs. Apart from -o
// and -h, a word with a single dash counts as such a plain word. When this returns false, o may be
// partly filled and should not be used.
bool parse_options(int argc, char** argv, ScoreOptions& o, std::string& error) {
  std::vector<std::string> args(argv + 1, argv + argc);
  bool movement = false;  // --movement-threshold given
  bool options_ended = false;  // after "--" every word is an input, even "--x"
  bool single_circle = false;
  for (std::size_t i = 0; i < args.size(); ++i) {
    const std::string& a = args[i];
    // Only the first "--" has this effect; a second one is an input like any other word.
    if (!options_ended && a == "--") {
      options_ended = true;
    } else if (!options_ended && (a == "--help" || a == "-h")) {
      // Help ends the parse at once, so it needs no command or inputs, and words after it are not
      // looked at. main therefore tests help before it looks up the command.
      o.help = true;
      return true;
    } else if (!options_ended && a == "--raster") {
      o.raster = true;
    } else if (!options_ended && a == "--bins") {
      o.bins = true;
    } else if (options_ended || (a.rfind("--", 0) != 0 && a != "-o")) {
      (o.command.empty() ? o.command : o.inputs.emplace_back()) = a;
    } else if (i + 1 >= args.size()) {
      error = a + ": needs a value";
      return false;
    } else {
      // Remembered because the values go into o.circle, where one equal to the default could not
      // be told from one not given. complete needs to know, to refuse a mix with --circle.
      single_circle = single_circle || a == "--x0" || a == "--y0" || a == "--r";
      // These flags record what was given, not its value. Scoring a file again takes the rest from
      // the record of its run, so an option that repeats a default must still count as given.
      ProtocolGiven& g = o.given;
      g.thresholds = g.thresholds || a == "--movement-threshold" || a == "--length-threshold";
      movement = movement || a == "--movement-threshold";
      g.measure = g.measure || a == "--measure";
      g.start = g.start || a == "--start";
      g.skip = g.skip || a == "--skip";
      g.span = g.span || a == "--span";
      // The next word is taken as the value whatever it looks like, so "--start -5" reaches the
      // range check. Stepping i here keeps the loop from reading the value again as a word of its
      // own.
      if (!apply_option(a, args[++i], o, error)) return false;
    }
  }
  // A measure scores by its own Movement Threshold unless one is given.
  if (!movement) o.protocol = o.protocol.with_measure_default();
  // A recording's measure is the one given: its threshold must be one of that measure's
  // (files scored again are checked against their own measure's).
  if (movement && (o.command == "record" || o.command == "calibrate") &&
      !movement_threshold_fits(o.protocol.measure, o.protocol.thresholds.movement, error)) {
    error = "--movement-threshold: " + error;
    return false;
  }
  // Waits until now because --measure may come after --circle. A circle with its own threshold of
  // 6 passes its first check, but with --measure relative, whose range ends at 2, it is refused
  // here. The message counts circles from 1.
  for (std::size_t k = 0; k < o.circles.size(); ++k)
    if (o.circle_thresholds[k] && !movement_threshold_fits(o.protocol.measure, o.circle_thresholds[k]->movement, error)) {
      error = "--circle " + std::to_string(k + 1) + ": " + error;
      return false;
    }
  // True when --length-threshold was given without --movement-threshold. given.thresholds is one
  // flag for both, so without this a lone length would look as if the movement threshold had been
  // chosen as well.
  o.given.length_only = o.given.thresholds && !movement;
  return complete(o, single_circle, error);
}
