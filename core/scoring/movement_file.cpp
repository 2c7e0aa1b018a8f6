#include "scoring/movement_file.h"

#include <cctype>
#include <cmath>

#include "scoring/input_file.h"
#include "scoring/tokens.h"

namespace {

// Digits with an optional sign, point and exponent, or nan: what the
// writer makes, and nothing after it.
bool is_number(const std::string& t, bool whole) {
  std::size_t i = 0;
  if (i < t.size() && (t[i] == '+' || t[i] == '-')) ++i;
  if (!whole && t.compare(i, std::string::npos, "nan") == 0) return true;
  std::size_t digits = 0;
  while (i < t.size() && std::isdigit(static_cast<unsigned char>(t[i]))) ++i, ++digits;
  if (whole) return digits > 0 && i == t.size();
  if (i < t.size() && t[i] == '.')
    for (++i; i < t.size() && std::isdigit(static_cast<unsigned char>(t[i])); ++i) ++digits;
  if (digits == 0) return false;
  if (i < t.size() && (t[i] == 'e' || t[i] == 'E')) {
    if (++i < t.size() && (t[i] == '+' || t[i] == '-')) ++i;
    if (i == t.size()) return false;
    while (i < t.size() && std::isdigit(static_cast<unsigned char>(t[i]))) ++i;
  }
  return i == t.size();
}

std::string read_records(std::FILE* file, std::vector<MovementSample>& samples) {
  TokenReader tokens(file);
  for (const char* word : {"Index", "RecordTime", "VideoTime", "MI"})
    if (tokens.next() != word) return "not a movement index file: its first line is not Index RecordTime VideoTime MI";
  double last_record_time = 0;
  for (int record = 0;; ++record) {
    std::string field[4];
    bool cut = false;
    long line = 0;
    for (int k = 0; k < 4; ++k) {
      field[k] = tokens.next();
      if (k == 0) line = tokens.line();
      cut = cut || tokens.cut();
    }
    if (field[0].empty()) return "";
    const std::string index = quoted(field[0]);  // bounded, in quotes
    const std::string where = "line " + std::to_string(line) + ", record " + std::to_string(record) + " (index " +
                              index.substr(1, index.size() - 2) + "): ";
    if (cut) return where + "a field longer than " + std::to_string(kMaxToken) + " characters";
    // Ten hours of samples at 0.1 s: more is no recording, and would cost memory without end.
    if (record >= kMaxSamples) return where + "more than " + std::to_string(kMaxSamples) + " samples";
    for (int k = 0; k < 4; ++k) {
      if (field[k].empty()) return where + "missing fields";
      if (!is_number(field[k], k == 0)) return where + quoted(field[k]) + " is not a number";
    }
    MovementSample s;
    s.index = parse_leading_int(field[0]);
    const double record_time = parse_leading_double(field[1]);
    s.video_time = parse_leading_double(field[2]);
    s.mi = parse_leading_double(field[3]);
    if (!(record_time >= 0) || s.video_time < 0) return where + "negative time";
    // A mean of absolute differences of 8-bit channels; nan: not measured.
    if (!std::isnan(s.mi) && !(s.mi >= 0 && s.mi <= 255))
      return where + "movement index " + quoted(field[3]) + " is not from 0 to 255";
    // A video time of 0 ends the records, except the first sample of a
    // window that starts at the video's start (--skip 0 from 0 s).
    const bool window_from_start = record == 0 && record_time == 0 && s.video_time == 0;
    if (!(s.video_time > 0) && !window_from_start) return "";
    if (s.index != record) return where + "indexes do not count up from 0";
    // Samples are taken forward in time: times that run back are not one recording's.
    if (!samples.empty() && !(s.video_time > samples.back().video_time))
      return where + "video time " + quoted(field[2]) + " does not follow the one before";
    if (!samples.empty() && record_time < last_record_time)
      return where + "record time " + quoted(field[1]) + " runs back";
    last_record_time = record_time;
    samples.push_back(s);
  }
}

}  // namespace

Error read_movement_samples(std::FILE* file, std::vector<MovementSample>& samples) {
  samples.clear();
  const std::string why = read_records(file, samples);
  if (why.empty()) return Error();
  samples.clear();
  return Error::failed(why);
}

Error read_movement_file(const std::string& path, std::vector<MovementSample>& samples) {
  samples.clear();
  Error status;
  const InputFile in = open_input_file(path, status);
  return in ? read_movement_samples(in.get(), samples) : status;
}
