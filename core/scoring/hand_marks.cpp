/*
 * Marks are kept sorted and apart from each other: finishing a mark merges it with those it meets,
 * and the lookups and sums rely on that. Loading replays the file's rows through the same begin
 * and end calls, and sets the other videos' rows aside so that saving can write them back with
 * this video's own.
 */
#include "scoring/hand_marks.h"

#include <algorithm>
#include <sys/stat.h>

#include "system/paths.h"

namespace {
std::string of_circle(const std::string& video, int circle) {
  return circle > 0 ? video + "_c" + std::to_string(circle) : video;
}
}  // namespace

HandMarks::HandMarks(const std::string& video, const std::string& rater, int circle)
    : file_(human_file_name(of_circle(video, circle), rater)), key_(video_key(of_circle(video, circle))) {}

Error HandMarks::load() {
  struct stat st;
  if (::stat(file_.c_str(), &st) != 0) return Error();  // none yet
  HumanScores read;
  if (const Error e = read_human_scores(file_, read); !e.ok()) {
    unreadable_ = true;
    return e;
  }
  const auto mine = read.intervals.find(key_);
  // A row without intervals counts as stored too: the video was scored and never immobile.
  stored_ = mine != read.intervals.end();
  if (mine != read.intervals.end()) {
    for (const Interval& i : mine->second) {
      // Rows that overlap, touch or are out of order are put right here, whatever the file held.
      begin(i.start);
      end(i.end);
    }
    read.intervals.erase(mine);
  }
  others_ = std::move(read);
  // Each end() above cleared this, though nothing differs from the file.
  saved_ = true;
  return Error();
}

void HandMarks::begin(double t) {
  marking_ = true;
  begun_at_ = t;
}

bool HandMarks::end(double t) {
  if (!marking_) return false;
  marking_ = false;
  // The video may have been moved back since begin(), so the two times come in either order.
  Interval m{std::min(begun_at_, t), std::max(begun_at_, t)};
  if (!(m.end > m.start)) return false;
  std::vector<Interval> kept;
  // One pass is enough: the mark grows only to the bounds of marks it absorbs, and those touch no
  // other mark. With 2-4 and 6-8 done, a new 3-6 becomes 2-6, then 2-8.
  for (const Interval& i : marks_) {
    if (i.end < m.start || i.start > m.end) {
      kept.push_back(i);
    } else {
      m.start = std::min(m.start, i.start);
      m.end = std::max(m.end, i.end);
    }
  }
  kept.push_back(m);
  std::sort(kept.begin(), kept.end(), [](const Interval& a, const Interval& b) { return a.start < b.start; });
  marks_ = std::move(kept);
  saved_ = false;
  return true;
}

int HandMarks::mark_at(double t) const {
  for (std::size_t i = 0; i < marks_.size(); ++i)
    if (marks_[i].start <= t && t <= marks_[i].end) return static_cast<int>(i);
  return -1;
}

void HandMarks::remove(int index) {
  if (index < 0 || index >= static_cast<int>(marks_.size())) return;
  marks_.erase(marks_.begin() + index);
  saved_ = false;
}

double HandMarks::marked_within(double from, double to, double now) const {
  const auto overlap = [&](double a, double b) { return std::max(0.0, std::min(to, b) - std::max(from, a)); };
  double sum = 0;
  for (const Interval& i : marks_) sum += overlap(i.start, i.end);
  if (marking_) {
    // The open mark counts only where no done mark already does.
    const double a = std::min(begun_at_, now), b = std::max(begun_at_, now);
    double open = overlap(a, b);
    // Done marks don't overlap, so no second is subtracted twice. In a window of 0-10 with 2-4
    // done and a mark open from 3 to 6, the open part gives 3 - 1 = 2 and the total is 4.
    for (const Interval& i : marks_) open -= std::max(0.0, std::min({to, b, i.end}) - std::max({from, a, i.start}));
    sum += std::max(0.0, open);
  }
  return sum;
}

Error HandMarks::save() {
  // After a failed load `others_` lacks the file's rows, so writing now would lose them.
  if (unreadable_)
    return Error::failed(file_ + ": not replaced: it could not be read and holds marks made earlier");
  HumanScores all = others_;
  // Set even when there are no marks, so that the video still gets its row.
  all.intervals[key_] = marks_;
  const Error e = write_human_scores(file_, all);
  saved_ = e.ok();
  stored_ = stored_ || e.ok();
  return e;
}
