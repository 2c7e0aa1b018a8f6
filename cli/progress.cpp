/*
 * Turns per-video sample counts into progress on standard error. The caller reports started,
 * advanced and finished by the video's index; each updates one slot, from which the overall
 * fraction and the time left are worked out. On a terminal a block of bars is redrawn in place,
 * which works only while nothing else writes lines there in between; otherwise starts and finishes
 * are plain lines.
 */
#include "progress.h"

#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <string>

#include "system/platform.h"

namespace {

// `f` must lie within 0 and 1: above that the count of dots goes negative and turns into a huge
// string length. A quarter of 30 is 7.5, rounded to 8 marks and 22 dots.
std::string bar(double f, int width) {
  const int full = static_cast<int>(f * width + 0.5);
  return "[" + std::string(full, '#') + std::string(width - full, '.') + "]";
}

// Minutes do not roll over into hours: 3725 s shows as 62:05.
std::string clock_text(double seconds) {
  char buf[32];
  const int s = static_cast<int>(seconds + 0.5);
  std::snprintf(buf, sizeof buf, "%d:%02d", s / 60, s % 60);
  return buf;
}
}  // namespace

Progress::Progress(std::size_t videos, int full_samples)
    : samples_(videos, -1), full_samples_(full_samples), start_ms_(platform::monotonic_ms()), terminal_(isatty(2)) {}

double Progress::fraction() const {
  double sum = 0;
  // A finished video counts as whole even if it gave fewer samples than expected. One finished,
  // one halfway and one not started make 1.5 of 3, or 0.5.
  for (int s : samples_) sum += s == -2 ? 1.0 : s < 0 ? 0.0 : std::min(1.0, s / double(full_samples_));
  return samples_.empty() ? 1.0 : sum / samples_.size();
}

void Progress::started(std::size_t video) {
  samples_[video] = 0;
  if (!terminal_) std::fprintf(stderr, "kavrel-score: video %zu of %zu started\n", video + 1, samples_.size());
  draw();
}

void Progress::advanced(std::size_t video, int samples) {
  samples_[video] = samples;
  const std::int64_t now = platform::monotonic_ms();
  // At most one redraw in 200 ms from here; starts and finishes draw at once.
  if (terminal_ && now - last_draw_ms_ >= 200) draw();
}

void Progress::finished(std::size_t video) {
  samples_[video] = -2;
  ++finished_;
  if (!terminal_) {
    const double f = fraction();
    const double elapsed = (platform::monotonic_ms() - start_ms_) / 1000.0;
    // Assumes the rest goes at the pace so far: 60 s spent at a fraction of 0.25 leaves 60 x 0.75
    // / 0.25 = 180 s.
    std::fprintf(stderr, "kavrel-score: video %zu done; %zu of %zu finished, %s left\n", video + 1, finished_,
                 samples_.size(), clock_text(f > 0 ? elapsed * (1 - f) / f : 0).c_str());
  }
  draw();
}

void Progress::draw() {
  if (!terminal_) return;
  last_draw_ms_ = platform::monotonic_ms();
  std::string out;
  // One step up and one erase per line drawn last time, so `lines_drawn_` must match what was
  // really printed.
  for (int i = 0; i < lines_drawn_; ++i) out += "\033[A\033[2K";  // back over the last drawing
  int lines = 0;
  for (std::size_t v = 0; v < samples_.size(); ++v) {
    // Finished videos are negative too, so their bars drop out and the block shrinks.
    if (samples_[v] < 0) continue;
    const double f = std::min(1.0, samples_[v] / double(full_samples_));
    out += "  video " + std::to_string(v + 1) + " " + bar(f, 30) + " " + std::to_string(int(f * 100)) + "%\n";
    ++lines;
  }
  const double f = fraction();
  const double elapsed = (last_draw_ms_ - start_ms_) / 1000.0;
  // Below one percent the estimate would swing wildly, so none is shown.
  out += "  all " + bar(f, 40) + " " + std::to_string(finished_) + "/" + std::to_string(samples_.size()) +
         (f > 0.01 ? ", " + clock_text(elapsed * (1 - f) / f) + " left" : std::string()) + "\n";
  ++lines;
  lines_drawn_ = lines;
  std::fputs(out.c_str(), stderr);
  std::fflush(stderr);
}

void Progress::done() {
  if (!terminal_)
    std::fprintf(stderr, "kavrel-score: all %zu done in %s\n", samples_.size(),
                 clock_text((platform::monotonic_ms() - start_ms_) / 1000.0).c_str());
}
