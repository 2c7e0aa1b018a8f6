#include "scoring/verdict_file.h"

bool VerdictFile::open(const std::string& name) {
  if (!name.empty() && !file_.open(name)) return false;
  file_.line(format_ == VerdictFormat::recording ? "Index\tIm.I" : "Index\tImI");
  return file_.ok();
}

void VerdictFile::take(int sample_index, double movement_index) {
  if (auto v = rule_.take(sample_index, movement_index))
    file_.line(std::to_string(v->number) + (v->immobile ? "\t1" : "\t0"));
}

bool VerdictFile::finish() {
  file_.write("\r\nIm. Time\t" + std::to_string(rule_.total()) +
              (format_ == VerdictFormat::recording ? "\r\n" : ""));
  return file_.finish();
}
