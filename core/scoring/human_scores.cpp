/*
 * Reads and writes the tables of immobility scores and works out the names that tie a table to its
 * video and rater. The reader takes its records from CsvReader, lets the header row choose between
 * the interval and the bin-by-bin layout, and files each row under a video key. Lookups go through
 * find_key(), which allows for keys with and without an extension. Rows are added to the caller's
 * HumanScores without clearing it, and those read before a refusal stay there.
 */
#include "scoring/human_scores.h"

#include <cctype>

#include "analysis/number_format.h"
#include "analysis/protocol_settings.h"
#include "scoring/csv_reader.h"
#include "scoring/input_file.h"
#include "scoring/result_file.h"
#include "system/paths.h"

namespace {

std::string trim(const std::string& s) {
  const std::size_t a = s.find_first_not_of(" \t\r\n\"");
  if (a == std::string::npos) return "";
  const std::size_t b = s.find_last_not_of(" \t\r\n\"");
  return s.substr(a, b - a + 1);
}


}  // namespace

std::string video_key(const std::string& name) {
  std::string base = file_name_of(name);
  strip_suffix(base, "_MI.txt");
  return base;
}

namespace {

constexpr const char* kRatedSuffix = "_rated_bins.csv";

// What "<video>_rated_bins.csv" names: "<video>".
std::string rated_key(const std::string& path) {
  std::string key = file_name_of(path);
  strip_suffix(key, kRatedSuffix);
  return key;
}

// Only the last extension goes: "a.b.mp4" gives "a.b". A name whose only dot comes first, such as
// ".clip", stays whole.
std::string without_extension(const std::string& key) {
  const std::size_t dot = key.rfind('.');
  return dot == std::string::npos || dot == 0 ? key : key.substr(0, dot);
}

// The exact name wins. Otherwise "a.mp4" also finds "a", the key that "a_rated_bins.csv" gives.
const std::vector<Interval>* find_key(const std::map<std::string, std::vector<Interval>>& m, const std::string& key) {
  auto found = m.find(key);
  if (found == m.end()) found = m.find(without_extension(key));
  return found == m.end() ? nullptr : &found->second;
}

}  // namespace

const std::vector<Interval>* marks_of(const HumanScores& scores, const std::string& key) {
  return find_key(scores.intervals, key);
}

const std::vector<Interval>* rated_of(const HumanScores& scores, const std::string& key) {
  return find_key(scores.rated, key);
}

Error read_human_scores(const std::string& path, HumanScores& scores, const std::string& confidence) {
  Error opened;
  const InputFile in = open_input_file(path, opened);
  if (!in) return Error::failed(path + ": " + opened.message());
  CsvReader csv(in.get());
  std::vector<std::string> f;
  bool header = false, rated = false;
  const std::string key = rated_key(path);
  while (csv.next(f)) {
    for (std::string& field : f) field = trim(field);
    // A blank line arrives as one empty field; it is passed over even ahead of the header.
    if (f.size() == 1 && f[0].empty()) continue;
    const std::string where = path + ":" + std::to_string(csv.line()) + ": ";
    if (!header) {
      if (const std::string other = other_separator(f); !other.empty()) return Error::failed(where + other);
      // A number in the second column means the first row is already data. Taking it for a header
      // would lose that row without a word.
      double x;
      if (f.size() >= 2 && parse_number(f[1], x))
        return Error::failed(where + "a header row (file,start_s,end_s) must come first");
      header = true;
      rated = f.size() >= 2 && f[0] == "bin_start" && f[1] == "immobile";
      // Both entries are made even if no bin follows or counts: an empty rated list says nothing
      // was judged, while a missing one says the whole video was.
      if (rated) scores.intervals[key], scores.rated[key];  // judged, if only in part
      continue;
    }
    if (rated) {
      double start = 0, immobile = 0;
      if (f.size() < 2 || !parse_number(f[0], start) || start < 0 || !parse_number(f[1], immobile) ||
          (immobile != 0 && immobile != 1))
        return Error::failed(where + "expected bin_start,immobile with immobile 0 or 1");
      // This comes after the checks above, so a malformed row refuses the file whatever its
      // confidence.
      if (!confidence.empty() && (f.size() < 3 || f[2] != confidence)) continue;  // not judged firmly enough
      // A row "12,1" adds the span from 12 to 12 + kBinSeconds to both lists; "12,0" adds it to
      // the judged spans alone.
      scores.rated[key].push_back(Interval{start, start + kBinSeconds});
      if (immobile == 1) scores.intervals[key].push_back(Interval{start, start + kBinSeconds});
      continue;
    }
    if (f.size() < 3 || f[0].empty()) return Error::failed(where + "expected file,start_s,end_s");
    // Indexing creates the entry before the test for empty times, so "file,," leaves an empty list
    // and not a missing video.
    std::vector<Interval>& list = scores.intervals[video_key(f[0])];
    if (f[1].empty() && f[2].empty()) continue;  // scored, never immobile
    Interval i;
    if (!parse_number(f[1], i.start) || !parse_number(f[2], i.end) || i.start < 0 || i.end < i.start)
      return Error::failed(where + "start and end must be seconds with 0 <= start <= end, got '" + f[1] + "', '" +
                            f[2] + "'");
    list.push_back(i);
  }
  // next() returns false for refused input as well as at the end, so this must be asked before the
  // header test, or a refused first record would be reported as an empty file.
  if (!csv.error().empty()) return Error::failed(path + ":" + std::to_string(csv.line()) + ": " + csv.error());
  if (!header)
    return Error::failed(path + ": empty, a header row (file,start_s,end_s) must come first");
  return Error();
}

namespace {
const std::string kHumanSuffix = "_human";
const std::string kCsv = ".csv";
}  // namespace

std::string human_file_name(const std::string& video, const std::string& rater) {
  return video + kHumanSuffix + (rater.empty() ? "" : "_" + rater) + kCsv;
}

bool valid_rater_name(const std::string& name) {
  if (name.empty() || name.size() > 40) return false;
  // The unsigned type matters: std::isalnum is undefined for negative values, which bytes above
  // 127 can be as plain char.
  for (unsigned char c : name)
    if (!std::isalnum(c) && c != '-' && c != '_') return false;
  return true;
}

std::string rater_of(const std::string& path) {
  std::string name = file_name_of(path);
  const std::string marker = kHumanSuffix + "_";
  if (!strip_suffix(name, kCsv)) return "";
  // The last marker counts, since the video's own name may hold one. For "a_human_b.mp4_human.csv"
  // the text after it is "b.mp4_human", whose dot fails the name check, so the result is "".
  const std::size_t at = name.rfind(marker);
  if (at == std::string::npos) return "";
  const std::string rater = name.substr(at + marker.size());
  return valid_rater_name(rater) ? rater : "";
}

Error write_human_scores(const std::string& path, const HumanScores& scores) {
  ResultFile f;
  if (!f.open(path)) return f.error();
  f.line("file,start_s,end_s");
  for (const auto& [file, intervals] : scores.intervals) {
    // Without this row a video scored as never immobile would vanish from the table.
    if (intervals.empty()) f.line(file + ",,");
    for (const Interval& i : intervals) f.line(file + "," + format_fixed(i.start, 3) + "," + format_fixed(i.end, 3));
  }
  f.commit();
  return f.error();
}
