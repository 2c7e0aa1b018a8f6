#pragma once
// A person's marks of immobility on one video, made while it plays, and
// the file they are kept in (see human_scores.h). Marks are video time.
#include <string>
#include <vector>

#include "analysis/calibration.h"
#include "scoring/human_scores.h"
#include "system/error.h"

class HandMarks {
 public:
  // The marks of `video` (a path) by `rater` ("" for the unnamed one), of
  // its animal in circle `circle` (from 1) of several, 0 for its only one:
  // "<video>_c2_human.csv", its row "<video>_c2", as that circle's results
  // are named, so that marks meet only their own animal's results.
  HandMarks(const std::string& video, const std::string& rater, int circle = 0);

  // Reads the marks saved earlier, if any. A file that cannot be read is
  // left as it is: save() refuses to replace it until replace_unreadable().
  Error load();
  bool unreadable() const { return unreadable_; }
  void replace_unreadable() { unreadable_ = false; }

  // A mark grows from begin(t) until end(t). A mark of no length is
  // dropped; one that overlaps or touches others joins them. end() is true
  // when the marks changed.
  void begin(double t);
  bool end(double t);
  bool marking() const { return marking_; }
  double begun_at() const { return begun_at_; }

  // Done marks, by start, none overlapping.
  const std::vector<Interval>& marks() const { return marks_; }
  // The done mark that holds t, or -1.
  int mark_at(double t) const;
  void remove(int index);

  // Seconds marked within [from, to], counting the open mark up to `now`.
  double marked_within(double from, double to, double now) const;

  // Writes every done mark (and the rows of other videos the file held).
  // On failure the marks stay here and saved() is false until a save works.
  Error save();
  bool saved() const { return saved_; }
  // Whether the file holds this video's row (read or written here).
  bool stored() const { return stored_; }

  const std::string& file() const { return file_; }

 private:
  std::string file_;
  std::string key_;  // the video's row name
  std::vector<Interval> marks_;
  HumanScores others_;
  bool marking_ = false;
  double begun_at_ = 0;
  bool unreadable_ = false;
  bool saved_ = true;
  bool stored_ = false;
};
