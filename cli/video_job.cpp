/*
 * Builds the list of videos to score, from the command line's inputs or from a CSV table, in one
 * common form. On the command line every video gets the same circles; in a table each row adds one
 * circle to its video's job. A job's circles, thresholds and labels are parallel vectors, index k
 * meaning the same circle in all three, so both builders fill them to equal length. The table
 * reader takes the first non-blank row as the header, checks later rows against it and returns at
 * the first error.
 */
#include "video_job.h"

#include <sys/stat.h>

#include <algorithm>
#include <map>

#include "analysis/number_format.h"
#include "media/frame_limit.h"
#include "scoring/csv_reader.h"
#include "scoring/input_file.h"
#include "system/paths.h"

std::vector<VideoJob> jobs_from_options(const ScoreOptions& o) {
  std::vector<VideoJob> jobs;
  const std::vector<Circle> circles = o.circles.empty() ? std::vector<Circle>{o.circle} : o.circles;
  for (const std::string& video : o.inputs) {
    VideoJob j;
    j.video = video;
    j.protocol = o.protocol;
    j.circles = circles;
    j.thresholds.assign(circles.size(), o.protocol.thresholds);
    // Bounded by o.circles, not circles: when the single o.circle stands in, circle_thresholds is
    // not indexed at all.
    for (std::size_t k = 0; k < o.circles.size(); ++k)
      if (o.circle_thresholds[k]) j.thresholds[k] = *o.circle_thresholds[k];
    j.labels.assign(circles.size(), std::string());
    jobs.push_back(j);
  }
  return jobs;
}

namespace {

bool regular_file(const std::string& path) {
  struct stat st;
  return ::stat(path.c_str(), &st) == 0 && S_ISREG(st.st_mode);
}

// A cell as a number within `s`; an empty cell is `fallback`.
bool cell_number(const std::string& cell, double low, double high, double fallback, double& out) {
  // The fallback is taken as it is, without the range check.
  if (cell.empty()) {
    out = fallback;
    return true;
  }
  // Both bounds are inclusive, and a NaN would fail the comparisons.
  return parse_number(cell, out) && out >= low && out <= high;
}

const std::vector<std::string> kRequired = {"file", "x0", "y0", "r"};
// located, share and rival come from locate: how sure it was of the circle.
const std::vector<std::string> kOptional = {"start", "movement_threshold", "length_threshold", "label",
                                            "located", "share", "rival"};

}  // namespace

Error read_table(const std::string& path, const ScoreOptions& o, std::vector<VideoJob>& jobs) {
  // Filled row by row, so after a later error it still holds the jobs built so far; use it only on
  // success.
  jobs.clear();
  Error opened;
  InputFile in = open_input_file(path, opened);
  if (!in) return Error::failed(path + ": " + opened.message());
  std::string folder = folder_of(path);

  std::map<std::string, std::size_t> column;  // by name
  std::map<std::string, std::size_t> job_of;  // by the video's path
  CsvReader csv(in.get());
  std::vector<std::string> f;
  while (csv.next(f)) {
    if (f.size() == 1 && f[0].find_first_not_of(" \t") == std::string::npos) continue;
    const std::string where = path + ":" + std::to_string(csv.line()) + ": ";
    // An empty map means the header is still to come; once accepted, it holds at least the four
    // required names.
    if (column.empty()) {
      if (const std::string other = other_separator(f); !other.empty()) return Error::failed(where + other);
      for (std::size_t i = 0; i < f.size(); ++i) {
        if (std::find(kRequired.begin(), kRequired.end(), f[i]) == kRequired.end() &&
            std::find(kOptional.begin(), kOptional.end(), f[i]) == kOptional.end())
          return Error::failed(where + "unknown column '" + f[i] + "'");
        column[f[i]] = i;
      }
      for (const std::string& name : kRequired)
        if (!column.count(name)) return Error::failed(where + "the header has no column '" + name + "'");
      continue;
    }
    // An absent optional column reads as an empty cell, so both end at the same fallback.
    const auto cell = [&](const std::string& name) {
      const auto at = column.find(name);
      return at == column.end() || at->second >= f.size() ? std::string() : f[at->second];
    };
    // Without this a short row would pass as one with empty cells: under file,x0,y0,r, the row
    // "a.avi,10,20" would silently take the option's r.
    if (f.size() != column.size()) return Error::failed(where + "expected " + std::to_string(column.size()) + " cells");
    const std::string file = cell("file");
    if (file.empty()) return Error::failed(where + "no file");
    // Checked before the numbers, because empty x0, y0 and r cells would otherwise take the
    // option's circle. The share and rival columns are accepted but not read.
    const std::string located = cell("located");
    if (!located.empty() && located != "ok")
      return Error::failed(where + "locate found no circle (" + located +
                           "): place it by hand in x0,y0,r and make located ok or empty");
    const std::string video = resolve_from(folder, file);
    if (!regular_file(video)) return Error::failed(where + "no such video: " + video);
    Circle circle;
    Thresholds t;
    double start = 0;
    struct Number {
      const char* name;
      double low, high, fallback;
      double* out;
    };
    // The recording's measure's own range: another measure's number would judge nothing.
    const Setting& threshold_range = describe(o.protocol.measure).movement_threshold;
    for (const Number& n : {Number{"x0", 0, kMaxFrameSide, o.circle.x0, &circle.x0},
                            Number{"y0", 0, kMaxFrameSide, o.circle.y0, &circle.y0},
                            Number{"r", 0, kMaxFrameSide, o.circle.r, &circle.r},
                            Number{"start", kStartPosition.low, kStartPosition.high, o.protocol.start, &start},
                            Number{"movement_threshold", threshold_range.low, threshold_range.high,
                                   o.protocol.thresholds.movement, &t.movement},
                            Number{"length_threshold", kLengthThreshold.low, kLengthThreshold.high,
                                   o.protocol.thresholds.length, &t.length}})
      if (!cell_number(cell(n.name), n.low, n.high, n.fallback, *n.out))
        return Error::failed(where + n.name + ": '" + cell(n.name) + "' is not a number from " + format_double(n.low) +
                             " to " + format_double(n.high));
    // For a new video the stored index is that of the job appended just below; for a known one
    // emplace changes nothing. Rows a, b, a give 0, 1, 0, so a video's rows need not be adjacent.
    const auto [at, fresh] = job_of.emplace(video, jobs.size());
    if (fresh) {
      jobs.emplace_back();
      jobs.back().video = video;
      jobs.back().protocol = o.protocol;
      jobs.back().protocol.start = start;
    }
    // Taken after emplace_back, which may move the jobs and leave an earlier reference dangling.
    VideoJob& j = jobs[at->second];
    // An empty start counts as the option's: with option 0, rows with 5 and an empty cell for one
    // file are refused.
    if (j.protocol.start != start) return Error::failed(where + "the rows of " + file + " must share its start");
    j.circles.push_back(circle);
    j.thresholds.push_back(t);
    j.labels.push_back(cell("label"));
  }
  // The loop also ends when the reader fails, so this comes before the checks for an empty table.
  if (!csv.error().empty()) return Error::failed(path + ":" + std::to_string(csv.line()) + ": " + csv.error());
  if (column.empty()) return Error::failed(path + ": empty, a header row (file,x0,y0,r,...) must come first");
  if (jobs.empty()) return Error::failed(path + ": no rows after the header");
  return Error();
}
