/*
 * Writes and reads the text lines that pass between a worker and its parent. The order of fields
 * in result_message and in the parser's format must match, and the status comes last because it
 * may hold spaces.
 */
#include "worker_protocol.h"

#include <cstdio>

std::string progress_message(int samples) { return "p " + std::to_string(samples) + "\n"; }

std::string result_message(std::size_t circle, const ScoreLine& line) {
  std::string status = line.status;
  for (char& c : status)
    if (c == '\n' || c == '\r') c = ' ';
  std::string verdicts;
  // x: a bin without a measured sample (never immobile: nothing in it was still)
  for (std::size_t k = 0; k < line.immobile_bins.size(); ++k)
    verdicts += k < line.measured_bins.size() && !line.measured_bins[k] ? 'x' : line.immobile_bins[k] ? '1' : '0';
  char outside[32];
  // Seventeen digits bring the double back exactly. A full line reads: r 1 60 4 120 0.5 10x1 ok,
  // with this value between samples and verdicts.
  std::snprintf(outside, sizeof outside, "%.17g", line.outside);
  return "r " + std::to_string(circle) + " " + std::to_string(line.total) + " " + std::to_string(line.bins) + " " +
         std::to_string(line.samples) + " " + outside + " " + (verdicts.empty() ? "-" : verdicts) + " " + status +
         "\n";
}

WorkerMessage parse_worker_message(const std::string& text) {
  WorkerMessage m;
  int used = 0;
  // The length must match too, so "p 12x" is not taken as progress.
  if (std::sscanf(text.c_str(), "p %d%n", &m.samples, &used) == 1 && used == static_cast<int>(text.size())) {
    m.kind = WorkerMessage::progress;
  } else if (std::sscanf(text.c_str(), "r %zu %d %d %d %lf %n", &m.circle, &m.line.total, &m.line.bins,
                         &m.line.samples, &m.line.outside, &used) == 5 &&
             used > 0) {
    const std::size_t at = static_cast<std::size_t>(used), end = text.find(' ', at);
    if (end == std::string::npos) return m;
    const std::string verdicts = text.substr(at, end - at);
    if (verdicts != "-") {
      if (verdicts.find_first_not_of("01x") != std::string::npos) return m;
      for (char c : verdicts) {
        m.line.immobile_bins.push_back(c == '1');
        m.line.measured_bins.push_back(c != 'x');
      }
    }
    // Set after the verdicts have passed, so the early returns above leave the message unknown.
    m.kind = WorkerMessage::result;
    m.line.status = text.substr(end + 1);
  }
  return m;
}

bool LineBuffer::next(std::string& line) {
  // A chunk may end inside a line: "p 1" waits until "2" and a line break follow, then "p 12"
  // comes out.
  const std::size_t eol = buffer_.find('\n');
  if (eol == std::string::npos) return false;
  line = buffer_.substr(0, eol);
  buffer_.erase(0, eol + 1);
  return true;
}
