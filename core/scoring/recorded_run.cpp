#include "scoring/recorded_run.h"

#include <cmath>
#include <tuple>
#include <vector>

#include "analysis/number_format.h"
#include "scoring/recording.h"
#include "scoring/run_record.h"

namespace {

// Statuses a recording writes, and nothing else: a record's text goes
// into summaries and messages. Those of a result that is not whole are
// carried; a dilution is judged again from the swimming it keeps.
bool is_status_text(const std::string& s) {
  if (s.empty() || s.size() > 200) return false;
  for (unsigned char c : s)
    if (c < 0x20 || c > 0x7e || c == '"' || c == '\\') return false;
  return true;
}
bool is_carried_status(const std::string& s) {
  if (!is_status_text(s)) return false;
  for (const char* kind : {"damaged: ", "short: ", "stopped: ", "camera dropped frames: "})
    if (s.rfind(kind, 0) == 0) return true;
  return is_circle_misses_status(s);
}
bool is_known_status(const std::string& s) {
  return s == "ok" || is_carried_status(s) || (is_status_text(s) && s.rfind("circle dilutes movement: ", 0) == 0);
}

std::string out_of_range(const std::string& record, const char* name, double value, double low, double high) {
  return record + ": " + name + " " + format_double(value) + " is not from " + format_double(low) + " to " +
         format_double(high);
}

}  // namespace

RecordedRun recorded_run_of(const std::string& result_file, const ProtocolGiven& given) {
  RecordedRun out;
  RunRecord r;
  const RunRecordRead read = read_run_record_of(result_file, r);
  out.record = read.path;
  if (!read.there) return out;
  out.found = true;
  // A record there but not read says nothing of how the result came out: nothing is guessed in its place.
  if (!read.unreadable.empty()) {
    out.refused = read.unreadable;
    return out;
  }
  if (!is_known_status(r.status)) {
    out.refused = out.record + ": a status this build does not know";
    return out;
  }
  const Protocol& p = r.protocol;
  // A damaged or hand-made record must not choose a result: its numbers are used only in range.
  // Only the numbers it would be scored with: a threshold given in its place does not matter.
  const std::vector<std::tuple<const char*, double, Setting, bool>> numbers = {
      {"movement_threshold", p.thresholds.movement, kMovementThreshold, given.thresholds},
      {"length_threshold", p.thresholds.length, kLengthThreshold, given.thresholds},
      {"start_s", p.start, kStartPosition, given.start},
      {"skip_s", p.skip, kSkipSetting, given.skip},
      {"span_s", p.span, kSpanSetting, given.span},
      {"step_s", p.step, Setting{0.001, 1, 0.1}, false},
      {"bin_s", static_cast<double>(p.bin), Setting{1, 3600, 5}, false}};
  for (const auto& [name, value, range, replaced] : numbers)
    if (!replaced && !(value >= range.low && value <= range.high)) {
      out.refused = out_of_range(out.record, name, value, range.low, range.high);
      return out;
    }
  // Bins of whole samples, as a recording takes them.
  if (std::fabs(p.bin / p.step - std::round(p.bin / p.step)) > 1e-6) {
    out.refused = out.record + ": bin_s " + format_double(p.bin) + " is not a whole number of steps of " +
                  format_double(p.step) + " s";
    return out;
  }
  out.protocol = p;
  out.circle = r.circle;
  out.samples = r.samples;
  out.outside = r.outside;
  out.swimming = r.swimming;
  out.window_swimming = r.window_swimming;
  out.skip_taken = r.skip_taken;
  if (is_carried_status(r.status)) out.status = r.status;
  return out;
}

Protocol rescore_protocol(const RecordedRun& recorded, const Protocol& caller, const ProtocolGiven& given,
                          std::string& told) {
  told.clear();
  if (!recorded.found || !recorded.refused.empty()) {
    // Nothing of a record to take: said, so that the caller's protocol is not mistaken for the recording's.
    if (!recorded.found && !recorded.record.empty())
      told = std::string("no record of the run beside it: scored as the ") + measure_title(caller.measure) +
             " with the options' window and thresholds";
    return caller;
  }
  const Protocol& rec = recorded.protocol;
  Protocol p = rec;
  std::vector<std::string> said;
  const auto number = [](const char* name, double v) { return std::string(name) + " " + format_double(v); };
  if (given.thresholds) {
    p.thresholds = caller.thresholds;
    // Its values are in its own measure: so is the Movement Threshold not given.
    if (given.length_only) p.thresholds.movement = default_movement_threshold(rec.measure);
  } else {
    said.push_back("scored with the thresholds of " + recorded.record + ": " +
                   number("movement", rec.thresholds.movement) + ", " + number("length", rec.thresholds.length));
  }
  // The window: said where it is not the caller's, and where a given number is not the recording's.
  std::string window, differs;
  const auto tell = [&](const char* name, double mine, double theirs, bool is_given) {
    if (mine == theirs) return;
    if (is_given)
      differs += (differs.empty() ? "" : ", ") + number(name, mine) + " given, its recording's " + format_double(theirs);
    else
      window += (window.empty() ? "" : ", ") + number(name, theirs);
  };
  if (given.start) p.start = caller.start;
  if (given.skip) p.skip = caller.skip;
  if (given.span) p.span = caller.span;
  tell("start", caller.start, rec.start, given.start);
  tell("skip", caller.skip, rec.skip, given.skip);
  tell("span", caller.span, rec.span, given.span);
  tell("step", caller.step, rec.step, false);
  tell("bin", caller.bin, rec.bin, false);
  if (!window.empty()) said.push_back("scored with the window of " + recorded.record + ": " + window);
  if (!differs.empty()) said.push_back("not the window it was recorded with: " + differs);
  // Its numbers are its measure's whatever is asked: scored as they are, and said.
  if (!(given.measure && caller.measure != rec.measure))
    said.insert(said.begin(), std::string("scored as the ") + measure_title(rec.measure));
  else
    said.push_back(std::string("scored as the ") + measure_name(rec.measure) + " it was recorded with, not the " +
                   measure_name(caller.measure) + " given");
  for (const std::string& s : said) told += (told.empty() ? "" : "; ") + s;
  return p;
}

std::string with_recorded_status(const std::string& own, const RecordedRun& recorded) {
  if (recorded.status.empty()) return own;
  if (own == "ok") return recorded.status;
  // A stop is what made the file short.
  if (own.rfind("short: ", 0) == 0 && recorded.status.rfind("stopped: ", 0) == 0) return recorded.status;
  // Samples not measured are what the recording's damage left: its status says where.
  const bool not_measured = own.rfind("damaged: ", 0) == 0 && own.find(" not measured") != std::string::npos;
  const bool explains = recorded.status.rfind("damaged: ", 0) == 0 || recorded.status.rfind("camera dropped frames: ", 0) == 0;
  return not_measured && explains ? recorded.status : own;
}

std::string with_dilution(const std::string& own, const RecordedRun& recorded, const Protocol& scored) {
  // Judged again: a dilution is the Movement Threshold's as much as the circle's.
  const double threshold = scored.thresholds.movement;
  if (own != "ok" || !describe(scored.measure).dilution_checked) return own;
  if (dilutes_movement(recorded.window_swimming, recorded.swimming, threshold))
    return dilutes_movement_status(recorded.swimming, threshold);
  // The window's swimming does not clear it, and the skip was not measured.
  if (recorded.window_swimming >= 0 && !window_settles_dilution(recorded.window_swimming, threshold) &&
      !recorded.skip_taken)
    return unjudged_dilution_status(recorded.window_swimming, threshold);
  return own;
}

RecordingRescored rescore_recording(const std::string& input, const std::string& output, const Protocol& caller,
                                    const ProtocolGiven& given) {
  RecordingRescored r;
  r.recorded = recorded_run_of(input, given);
  if (!r.recorded.refused.empty()) {
    r.protocol = caller;
    r.status = r.recorded.refused;
    return r;
  }
  r.protocol = rescore_protocol(r.recorded, caller, given, r.told);
  // A Movement Threshold is a number of one measure: another's is refused, not applied.
  if (std::string why; given.thresholds && !given.length_only &&
                       !movement_threshold_fits(r.protocol.measure, r.protocol.thresholds.movement, why)) {
    r.status = (r.recorded.found ? r.recorded.record : input) + ": " + why;
    r.recorded.refused = r.status;
    return r;
  }
  r.result = rescore_movement_file(input, output, r.protocol);
  r.status = with_dilution(with_recorded_status(rescore_status(r.result, r.protocol), r.recorded), r.recorded,
                           r.protocol);
  return r;
}
