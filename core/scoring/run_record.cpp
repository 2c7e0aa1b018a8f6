/*
 * Makes the JSON record of one circle's run, and reads such a record back for scoring again. On
 * the writing side a hook gathers the video's facts and the circle's result into a RunRecord, adds
 * a command line that repeats the run, and turns it all into text. Reading goes the other way: it
 * refuses a record that lacks what scoring needs, and lists values outside a recording's ranges
 * without refusing them. Writer and reader share key names and a few fixed words, so a change to
 * one needs the same change in the other.
 */
#include "scoring/run_record.h"

#include <sys/stat.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <ctime>

#include "analysis/number_format.h"
#include "analysis/protocol_settings.h"
#include "scoring/input_file.h"
#include "scoring/json.h"
#include "scoring/result_file.h"
#include "system/files.h"
#include "system/platform.h"
#include "system/paths.h"


// Takes the stream's facts from the open source, and the size and date from the file system by the
// video's path. When stat fails those two keep their initial values and the rest is still filled.
// The status is worked out from `result`, which must therefore already be as it will stand.
RunRecord describe_run(MediaSource& m, const std::string& video, const Circle& circle, const Protocol& protocol,
                       const RecordResult& result) {
  RunRecord r;
  r.program_version = program_version();
  r.video = video;
  struct stat st;
  if (::stat(video.c_str(), &st) == 0) {
    r.video_bytes = static_cast<long long>(st.st_size);
    char when[32];
    // The date is in UTC, as its Z says, so the same file gives the same text in any time zone.
    std::tm utc{};
    if (platform::utc_time(st.st_mtime, utc) && std::strftime(when, sizeof when, "%Y-%m-%dT%H:%M:%SZ", &utc))
      r.video_modified = when;
  }
  r.width = m.width;
  r.height = m.height;
  r.frame_rate = m.frame_rate;
  r.stream_length = m.length;
  r.decoder = media_decoder(m);
  r.circle = circle;
  r.protocol = protocol;
  r.samples = result.run.samples;
  r.outside = result.outside;
  r.scale = result.scale;
  r.swimming = result.swimming;
  r.window_swimming = result.window_swimming;
  r.skip_taken = result.skip_taken;
  r.status = recording_status(result);
  return r;
}

namespace {
// A word for a POSIX shell: quoted, a quote in it closed and escaped.
std::string shell_word(const std::string& word) {
  // Between single quotes a POSIX shell takes every character literally except the quote itself,
  // so it's becomes 'it'\''s'.
  std::string quoted = "'";
  for (char c : word) quoted += c == '\'' ? std::string("'\\''") : std::string(1, c);
  return quoted + "'";
}

// The shortest decimal that reads back as the same double.
std::string exact(double value) {
  // Tries 6 significant digits first and adds one until the text reads back equal: 0.1 stops at
  // once, while a third needs 16. 17 digits are enough for any finite double, so the loop's last
  // try always holds.
  char text[40];
  for (int digits = 6; digits <= 17; ++digits) {
    std::snprintf(text, sizeof text, "%.*g", digits, value);
    if (std::strtod(text, nullptr) == value) break;
  }
  return text;
}
}  // namespace

// The protocol's options come once, then one --circle for each circle in order. Numbers go through
// exact(), so the command carries the same doubles that the recording used.
std::string replay_command(const std::string& video, const std::vector<Circle>& circles, const Protocol& protocol,
                           const std::vector<Thresholds>& thresholds) {
  std::string c = "kavrel-score record --measure " + std::string(measure_name(protocol.measure)) + " --start " +
                  exact(protocol.start) + " --skip " + exact(protocol.skip) + " --span " + exact(protocol.span) +
                  " --movement-threshold " + exact(protocol.thresholds.movement) + " --length-threshold " +
                  exact(protocol.thresholds.length);
  for (std::size_t k = 0; k < circles.size(); ++k) {
    const Circle& o = circles[k];
    c += " --circle " + exact(o.x0) + "," + exact(o.y0) + "," + exact(o.r);
    const Thresholds t = thresholds_of(protocol, thresholds, k);
    // Thresholds follow a circle only where they differ from the protocol's: a circle 120,100,80
    // scored with 30 and 2 gives --circle 120,100,80,30,2, and one scored with the protocol's own
    // gives just the three numbers.
    if (t.movement != protocol.thresholds.movement || t.length != protocol.thresholds.length)
      c += "," + exact(t.movement) + "," + exact(t.length);
  }
  // By the usual convention the -- ends the options, so a video whose name starts with a dash is
  // still read as a file.
  return c + " -- " + shell_word(file_name_of(video));
}

std::string run_record_text(const RunRecord& r) {
  std::string j = "{\n";
  // `value` goes in as it is, so it must already be JSON: text through json_string, numbers as
  // digits, or null. Only the final field passes `last`, which leaves out the comma; a new field
  // belongs before status.
  const auto field = [&](const std::string& name, const std::string& value, bool last = false) {
    j += "  " + json_string(name) + ": " + value + (last ? "\n" : ",\n");
  };
  field("program", json_string("Kavrel " + r.program_version));
  field("video", json_string(r.video));
  field("video_bytes", r.video_bytes < 0 ? "null" : std::to_string(r.video_bytes));
  field("video_modified", r.video_modified.empty() ? "null" : json_string(r.video_modified));
  field("frame_width", std::to_string(r.width));
  field("frame_height", std::to_string(r.height));
  field("frame_rate", json_number(r.frame_rate));
  field("stream_length_s", json_number(r.stream_length));
  field("decoder", json_string(r.decoder));
  field("circle", "{\"x0\": " + json_number(r.circle.x0) + ", \"y0\": " + json_number(r.circle.y0) +
                      ", \"r\": " + json_number(r.circle.r) + "}");
  // The index's records are as they always were: a measure is named only
  // when it is another, with the scale it was taken by.
  if (r.protocol.measure != kDefaultMeasure) field("measure", json_string(measure_name(r.protocol.measure)));
  // read_run_record refuses a record of such a measure without this field, so the two conditions
  // must stay alike.
  if (describe(r.protocol.measure).scaled_by_swimming) field("scale_moved_pixels", json_number(r.scale));
  field("movement_threshold", json_number(r.protocol.thresholds.movement));
  field("length_threshold", json_number(r.protocol.thresholds.length));
  field("start_s", json_number(r.protocol.start));
  field("skip_s", json_number(r.protocol.skip));
  field("span_s", json_number(r.protocol.span));
  field("step_s", json_number(r.protocol.step));
  field("bin_s", std::to_string(r.protocol.bin));
  field("samples", std::to_string(r.samples));
  // Held as a share from 0 to 1 but written in percent with one decimal: 0.1234 becomes 12.3 and
  // reads back as 0.123. A negative share means not known and is written null.
  field("outside_circle_pct", r.outside < 0 ? "null" : format_fixed(100 * r.outside, 1));
  // Kept so that re-scoring with another Movement Threshold judges it again.
  if (r.swimming >= 0) field("swimming_index", json_number(r.swimming));
  // What the dilution check looked at: the window's swimming, and the skip's where that did not clear the threshold.
  if (r.window_swimming >= 0) {
    field("window_swimming_index", json_number(r.window_swimming));
    // The reader compares with these exact words to set skip_taken again.
    field("dilution_check", json_string(r.skip_taken ? "window and skip" : "window"));
  }
  // describe_run sets no command; run_record_hook adds it before the text is made.
  if (!r.command.empty()) field("command", json_string(r.command));
  field("status", json_string(r.status), true);
  j += "}\n";
  return j;
}

namespace {
// What a record holds that no recording writes, by the ranges a recording
// keeps to; `p` as read.
std::vector<std::string> impossible_values(const JsonValue& j, const Protocol& p) {
  std::vector<std::string> found;
  // A key that is missing or not a number is passed over here, since only a value that was told
  // can be impossible. `fits` is a plain function pointer, so the lambdas given to it cannot
  // capture anything, `p` included.
  const auto check = [&](const char* name, bool (*fits)(double), const char* should) {
    double v = 0;
    if (j.number_of(name, v) && !fits(v)) found.push_back(std::string(name) + " " + format_double(v) + " " + should);
  };
  std::string why;
  if (!movement_threshold_fits(p.measure, p.thresholds.movement, why)) found.push_back(why);
  // Asked as "not within" rather than "below or above", so that a nan would be reported too.
  if (!(p.thresholds.length >= kLengthThreshold.low && p.thresholds.length <= kLengthThreshold.high))
    found.push_back("length threshold " + format_double(p.thresholds.length) + " is not from " +
                    format_double(kLengthThreshold.low) + " to " + format_double(kLengthThreshold.high) + " s");
  check("start_s", [](double v) { return v >= 0; }, "is before the video");
  check("skip_s", [](double v) { return v >= 0; }, "is negative");
  check("span_s", [](double v) { return v > 0; }, "is no window");
  check("step_s", [](double v) { return v > 0; }, "is no step");
  // Judged by the number in the JSON, because p.bin has already become 0 for a bad one: a bin_s of
  // 2.5 is reported as 2.5.
  check("bin_s", [](double v) { return v >= 1 && v <= 3600 && v == std::floor(v); }, "is not a bin of whole seconds");
  check("frame_rate", [](double v) { return v >= 0; }, "is negative");
  check("stream_length_s", [](double v) { return v >= 0; }, "is negative");
  check("frame_width", [](double v) { return v >= 0 && v <= 1e6 && v == std::floor(v); }, "is not a frame's width");
  check("frame_height", [](double v) { return v >= 0 && v <= 1e6 && v == std::floor(v); }, "is not a frame's height");
  check("outside_circle_pct", [](double v) { return v >= 0 && v <= 100; }, "is not a share from 0 to 100 %");
  check("swimming_index", [](double v) { return v >= 0 && v <= 256; }, "is not a movement index");
  check("window_swimming_index", [](double v) { return v >= 0 && v <= 256; }, "is not a movement index");
  check("scale_moved_pixels", [](double v) { return v >= 0; }, "is negative");
  double samples = 0;
  if (j.number_of("samples", samples)) {
    // The window's own count is asked for only when step and span are positive and their ratio is
    // below ten million. A span of 240 with a step of 0.000001 would give 240 million, so that
    // comparison is left out.
    if (!(samples >= 0 && samples == std::floor(samples)))
      found.push_back("samples " + format_double(samples) + " is not a count");
    else if (p.step > 0 && p.span > 0 && p.span / p.step < 1e7 && samples > p.full_samples())
      found.push_back("samples " + format_double(samples) + " is more than the window holds (" +
                      std::to_string(p.full_samples()) + ")");
  }
  // The radius lies inside the circle object, where check() does not look.
  if (const JsonValue* c = j.find("circle"); c && c->kind == JsonValue::Kind::object)
    if (double r = 0; c->number_of("r", r) && !(r > 0)) found.push_back("circle r " + format_double(r) + " is no circle");
  return found;
}
}  // namespace

// Everything is gathered in a local record and copied to `out` only at the end, so a refused file
// leaves the caller's record as it was.
Error read_run_record(const std::string& path, RunRecord& out) {
  Error opened;
  const InputFile in = open_input_file(path, opened);
  if (!in) return opened;
  std::string text;
  char buf[4096];
  // A record is a few hundred bytes: a larger file is not one.
  for (std::size_t n; text.size() < (1u << 16) && (n = std::fread(buf, 1, sizeof buf, in.get())) > 0;)
    text.append(buf, n);
  // The loop above stops at this size, so a huge file is never read whole.
  if (text.size() >= (1u << 16)) return Error::failed("not a record of a run: over 64 KiB");
  JsonValue j;
  std::string why;
  if (!parse_json(text, j, &why)) return Error::failed("not whole JSON (" + why + ")");
  if (j.kind != JsonValue::Kind::object) return Error::failed("not a record of a run: not a JSON object");
  RunRecord r;
  // What scoring it again is decided by must be there, as a recording writes it.
  for (const char* name : {"movement_threshold", "length_threshold", "samples"})
    if (const JsonValue* v = j.find(name); !v || v->kind != JsonValue::Kind::number)
      return Error::failed(std::string(v ? "its " : "no ") + name + (v ? " is not a number" : ""));
  j.number_of("movement_threshold", r.protocol.thresholds.movement);
  j.number_of("length_threshold", r.protocol.thresholds.length);
  const JsonValue* status = j.find("status");
  if (!status || status->kind != JsonValue::Kind::string) return Error::failed(status ? "its status is not text" : "no status");
  r.status = status->text;
  // A measure this program does not know scores nothing it could tell.
  if (const JsonValue* m = j.find("measure"))
    if (m->kind != JsonValue::Kind::string || !measure_named(m->text, r.protocol.measure))
      return Error::failed("a measure this build does not know (" +
                           (m->kind == JsonValue::Kind::string ? "'" + m->text.substr(0, 40) + "'" : std::string("not text")) +
                           ")");
  // Numbers of the window and the measure: as the defaults only where a record from before did not say.
  for (const char* name : {"scale_moved_pixels", "start_s", "skip_s", "span_s", "step_s", "bin_s", "swimming_index"})
    if (const JsonValue* v = j.find(name); v && v->kind != JsonValue::Kind::number)
      return Error::failed(std::string("its ") + name + " is not a number");
  // Has to follow the reading of the measure, which decides whether a scale is needed. Without the
  // scale, the movement indexes could not be judged as they were taken.
  if (describe(r.protocol.measure).scaled_by_swimming && !j.find("scale_moved_pixels"))
    return Error::failed(std::string("no scale_moved_pixels for the ") + measure_title(r.protocol.measure));
  // From here to the step, a missing key leaves the value the record started with. Ranges are not
  // tested at this point; impossible_values reports them later.
  j.number_of("scale_moved_pixels", r.scale);
  j.number_of("start_s", r.protocol.start);
  j.number_of("skip_s", r.protocol.skip);
  j.number_of("span_s", r.protocol.span);
  j.number_of("step_s", r.protocol.step);
  double bin = r.protocol.bin;
  j.number_of("bin_s", bin);
  // The range is tested before the cast, since converting a double that does not fit an int is
  // undefined. 60 stays 60, while 2.5 and 7200 both become 0.
  r.protocol.bin = bin >= 1 && bin <= 3600 && bin == std::floor(bin) ? static_cast<int>(bin) : 0;  // 0: no bin
  double samples = 0, outside = 0;
  // The upper limit keeps the count within an int. A count outside the limits leaves r.samples at
  // its initial value.
  if (j.number_of("samples", samples) && samples >= 0 && samples <= 1e9) r.samples = static_cast<int>(samples);
  // null: not told; out of range: not one a recording wrote
  if (j.number_of("outside_circle_pct", outside) && outside >= 0 && outside <= 100) r.outside = outside / 100;
  // An index out of range is not taken over, but impossible_values looks at the JSON again and
  // names it.
  if (double swimming = 0; j.number_of("swimming_index", swimming) && swimming >= 0 && swimming <= 256)
    r.swimming = swimming;
  if (double swimming = 0; j.number_of("window_swimming_index", swimming) && swimming >= 0 && swimming <= 256)
    r.window_swimming = swimming;
  if (const JsonValue* c = j.find("dilution_check"); c && c->kind == JsonValue::Kind::string)
    r.skip_taken = c->text == "window and skip";
  if (const JsonValue* c = j.find("circle"); c && c->kind == JsonValue::Kind::object) {
    double x0 = 0, y0 = 0, radius = 0;
    // Taken only when all three numbers are there, so a circle is never half read.
    if (c->number_of("x0", x0) && c->number_of("y0", y0) && c->number_of("r", radius)) r.circle = Circle{x0, y0, radius};
  }
  // What it says of the program and the video, as told (a report shows it).
  const auto text_of = [&](const char* name, std::string& to) {
    if (const JsonValue* s = j.find(name); s && s->kind == JsonValue::Kind::string) to = s->text;
  };
  text_of("program", r.program_version);
  // The writer puts these 7 characters before the version; taking them off keeps them from
  // doubling if the record is written again.
  if (r.program_version.rfind("Kavrel ", 0) == 0) r.program_version.erase(0, 7);
  text_of("video", r.video);
  text_of("video_modified", r.video_modified);
  text_of("decoder", r.decoder);
  double number = 0;
  // 9e18 lies just under the largest long long, about 9.22e18, so the cast stays defined.
  if (j.number_of("video_bytes", number) && number >= 0 && number < 9e18) r.video_bytes = static_cast<long long>(number);
  if (j.number_of("frame_width", number) && number >= 0 && number <= 1e6) r.width = static_cast<int>(number);
  if (j.number_of("frame_height", number) && number >= 0 && number <= 1e6) r.height = static_cast<int>(number);
  j.number_of("frame_rate", r.frame_rate);
  j.number_of("stream_length_s", r.stream_length);
  // Needs the measure, thresholds and window already in r.protocol, so it comes last. What it
  // finds does not fail the read: the caller gets success and must look at `impossible`.
  r.impossible = impossible_values(j, r.protocol);
  out = r;
  return Error();
}

// Both result files of a circle lead to one record: clip_c1_MI.txt and clip_c1_II.txt each give
// clip_c1_run.json. Any other ending gives an empty string, meaning no record to look for.
std::string run_record_of(const std::string& result_file) {
  std::string base = result_file;
  if (!strip_suffix(base, "_MI.txt") && !strip_suffix(base, "_II.txt")) return std::string();
  return run_record_name(base);
}

// Tells three cases apart: no record (`there` false, not an error), one that cannot be read
// (`there` true and `unreadable` says why), and one read into `record`. In the first two `record`
// is untouched.
RunRecordRead read_run_record_of(const std::string& result_file, RunRecord& record) {
  RunRecordRead r;
  r.path = run_record_of(result_file);
  if (r.path.empty() || platform::kind_of(r.path) == platform::FileKind::none) return r;
  r.there = true;
  const Error read = read_run_record(r.path, record);
  if (!read.ok()) r.unreadable = r.path + ": unreadable record of the run: " + read.message();
  return r;
}

// The returned hook holds `m` by reference, so the source must outlive it; the rest is copied. The
// command is built once, because every circle's record carries the same one for the whole video.
RunRecordHook run_record_hook(MediaSource& m, const std::string& video, const std::vector<Circle>& circles,
                              const Protocol& protocol, const std::vector<Thresholds>& thresholds) {
  const std::string command = replay_command(video, circles, protocol, thresholds);
  return [&m, video, circles, protocol, thresholds, command](std::size_t k, const RecordResult& result) {
    // A k past the end takes the last circle, as thresholds_of does with thresholds, so `circles`
    // must not be empty. The protocol is given this circle's own thresholds first, and these are
    // what the record states.
    RunRecord r = describe_run(m, video, circles[std::min(k, circles.size() - 1)],
                               protocol.with(thresholds_of(protocol, thresholds, k)), result);
    r.command = command;
    return run_record_text(r);
  };
}
