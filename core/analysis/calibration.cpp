#include "analysis/calibration.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <limits>

#include "analysis/immobility_rule.h"
#include "analysis/protocol.h"

namespace {

// Thresholds are searched in tenths over their whole ranges.
constexpr int kMovementSteps = static_cast<int>(kMovementThreshold.high * 10);
constexpr int kLengthSteps = static_cast<int>(kLengthThreshold.high * 10);
constexpr double kNaN = std::numeric_limits<double>::quiet_NaN();

std::vector<Interval> merged(std::vector<Interval> in) {
  in.erase(std::remove_if(in.begin(), in.end(), [](const Interval& i) { return !(i.end > i.start); }), in.end());
  std::sort(in.begin(), in.end(), [](const Interval& a, const Interval& b) { return a.start < b.start; });
  std::vector<Interval> out;
  for (const Interval& i : in) {
    if (!out.empty() && i.start <= out.back().end)
      out.back().end = std::max(out.back().end, i.end);
    else
      out.push_back(i);
  }
  return out;
}

double covered(const std::vector<Interval>& merged_intervals, double start, double end) {
  double sum = 0;
  for (const Interval& i : merged_intervals) sum += std::max(0.0, std::min(end, i.end) - std::max(start, i.start));
  return sum;
}

int kavrel_total(const CalibrationVideo& v, const Protocol& protocol) {
  ImmobilityRule rule(protocol);
  for (const MovementSample& s : v.samples) rule.take(s.index, s.mi);
  return rule.total();
}

// How many of the length steps j make a bin with `still` samples immobile,
// by the rule's own test.
int immobile_steps(int still, const Protocol& protocol) {
  int n = 0;
  for (int j = 0; j <= kLengthSteps; ++j)
    if (ImmobilityRule(protocol.with(Thresholds{0, j / 10.0})).immobile(still)) n = j + 1;
  return n;
}

struct Prepared {
  std::vector<std::vector<double>> bin_mi;  // per bin, sorted; not-a-number last
  std::vector<bool> human;                  // per bin
  double human_total = 0;
};

struct Score {
  double error = std::numeric_limits<double>::infinity();
  long agreeing = -1;
  bool better_than(const Score& o) const {
    if (error < o.error - 1e-9) return true;
    return error <= o.error + 1e-9 && agreeing > o.agreeing;
  }
};

}  // namespace

std::vector<Bin> rule_bins(const CalibrationVideo& video, const Protocol& protocol) {
  const ImmobilityRule rule(protocol);
  const std::vector<Interval> marked = merged(video.human);
  std::vector<Bin> bins;
  int first = 0;
  for (std::size_t i = 1; i < video.samples.size(); ++i) {  // the first sample never closes a bin
    if (!rule.ends_bin(video.samples[i].index)) continue;
    Bin b;
    b.first = first;
    b.last = static_cast<int>(i);
    b.start = video.samples[first].video_time;
    b.end = video.samples[i].video_time + protocol.step;  // a sample stands for a step of video
    b.human_immobile = covered(marked, b.start, b.end) > (b.end - b.start) / 2;
    bins.push_back(b);
    first = static_cast<int>(i) + 1;
  }
  return bins;
}

double human_total(const CalibrationVideo& video, const Protocol& protocol) {
  if (video.samples.empty()) return 0;
  return covered(merged(video.human), video.samples.front().video_time,
                 video.samples.back().video_time + protocol.step);
}

namespace {

// Bins judged by Kavrel and by the person, pooled over videos.
struct BinTally {
  long bins = 0, agreeing = 0, kavrel_immobile = 0, human_immobile = 0;
};

// One video's totals and bins under `t`, its bins added to `tally`.
VideoAgreement agree_on(const CalibrationVideo& v, const Protocol& protocol, BinTally& tally) {
  VideoAgreement va;
  va.name = v.name;
  va.human_total = human_total(v, protocol);
  const std::vector<Bin> bins = rule_bins(v, protocol);
  ImmobilityRule rule(protocol);
  std::size_t b = 0;
  for (const MovementSample& s : v.samples) {
    if (auto verdict = rule.take(s.index, s.mi)) {
      const bool human = bins.at(b++).human_immobile;
      va.bins_agreeing += verdict->immobile == human;
      tally.kavrel_immobile += verdict->immobile;
      tally.human_immobile += human;
    }
  }
  va.kavrel_total = rule.total();
  va.bins = static_cast<int>(bins.size());
  tally.bins += va.bins;
  tally.agreeing += va.bins_agreeing;
  return va;
}

// Cohen's kappa of two raters' yes/no verdicts on the same bins.
double cohen_kappa(const BinTally& t) {
  if (t.bins == 0) return kNaN;
  const double observed = static_cast<double>(t.agreeing) / t.bins;
  const double kavrel_yes = static_cast<double>(t.kavrel_immobile) / t.bins;
  const double human_yes = static_cast<double>(t.human_immobile) / t.bins;
  const double by_chance = kavrel_yes * human_yes + (1 - kavrel_yes) * (1 - human_yes);
  if (by_chance < 1) return (observed - by_chance) / (1 - by_chance);
  return observed == 1 ? 1.0 : kNaN;
}

double mean(const std::vector<double>& x) {
  double sum = 0;
  for (double v : x) sum += v;
  return x.empty() ? kNaN : sum / static_cast<double>(x.size());
}

// Pearson's correlation; not a number when either side does not vary.
double pearson_r(const std::vector<double>& x, const std::vector<double>& y) {
  const double mx = mean(x), my = mean(y);
  double xx = 0, yy = 0, xy = 0;
  for (std::size_t i = 0; i < x.size(); ++i) {
    xx += (x[i] - mx) * (x[i] - mx);
    yy += (y[i] - my) * (y[i] - my);
    xy += (x[i] - mx) * (y[i] - my);
  }
  return xx > 0 && yy > 0 ? xy / std::sqrt(xx * yy) : kNaN;
}

// Bland–Altman: the mean difference and its limits of agreement.
void bland_altman(const std::vector<double>& differences, Agreement& a) {
  const double bias = mean(differences);
  double squares = 0;
  for (double d : differences) squares += (d - bias) * (d - bias);
  const std::size_t n = differences.size();
  const double sd = n > 1 ? std::sqrt(squares / static_cast<double>(n - 1)) : 0.0;
  a.bias = bias;
  a.lower = bias - 1.96 * sd;
  a.upper = bias + 1.96 * sd;
}

}  // namespace

namespace {

// The figures of two raters' per-video totals (bias: second minus first)
// and of their verdicts on the bins pooled in `tally`.
void summarise(const std::vector<double>& first, const std::vector<double>& second, const BinTally& tally,
               Agreement& a) {
  std::vector<double> differences, errors;
  for (std::size_t i = 0; i < first.size(); ++i) {
    differences.push_back(second[i] - first[i]);
    errors.push_back(std::fabs(differences.back()));
  }
  a.mean_abs_error = mean(errors);
  a.bin_accuracy = tally.bins ? static_cast<double>(tally.agreeing) / tally.bins : kNaN;
  a.kappa = cohen_kappa(tally);
  a.pearson_r = pearson_r(second, first);
  bland_altman(differences, a);
}

}  // namespace

Agreement agreement(const std::vector<CalibrationVideo>& videos, const Protocol& protocol) {
  Agreement a;
  BinTally tally;
  std::vector<double> kavrel, human;
  for (const CalibrationVideo& v : videos) {
    a.videos.push_back(agree_on(v, protocol, tally));
    kavrel.push_back(a.videos.back().kavrel_total);
    human.push_back(a.videos.back().human_total);
  }
  summarise(human, kavrel, tally, a);
  return a;
}

Agreement between_raters(const std::vector<CalibrationVideo>& first, const std::vector<CalibrationVideo>& second,
                         const Protocol& protocol) {
  Agreement a;
  BinTally tally;  // the first person in Kavrel's place
  std::vector<double> x, y;
  for (std::size_t v = 0; v < first.size() && v < second.size(); ++v) {
    const std::vector<Bin> one = rule_bins(first[v], protocol), other = rule_bins(second[v], protocol);
    for (std::size_t b = 0; b < one.size() && b < other.size(); ++b) {
      ++tally.bins;
      tally.agreeing += one[b].human_immobile == other[b].human_immobile;
      tally.kavrel_immobile += one[b].human_immobile;
      tally.human_immobile += other[b].human_immobile;
    }
    x.push_back(human_total(first[v], protocol));
    y.push_back(human_total(second[v], protocol));
  }
  summarise(x, y, tally, a);
  return a;
}

namespace {

// Each video's bins as the search needs them: their movement indexes sorted.
std::vector<Prepared> prepare(const std::vector<CalibrationVideo>& videos, const Protocol& protocol,
                              std::size_t& largest_bin) {
  std::vector<Prepared> prep(videos.size());
  largest_bin = 0;
  for (std::size_t v = 0; v < videos.size(); ++v) {
    for (const Bin& b : rule_bins(videos[v], protocol)) {
      std::vector<double> mi;
      for (int i = b.first; i <= b.last; ++i) {
        const double x = videos[v].samples[i].mi;
        mi.push_back(std::isnan(x) ? std::numeric_limits<double>::infinity() : x);  // never still
      }
      std::sort(mi.begin(), mi.end());
      largest_bin = std::max(largest_bin, mi.size());
      prep[v].bin_mi.push_back(std::move(mi));
      prep[v].human.push_back(b.human_immobile);
    }
    prep[v].human_total = human_total(videos[v], protocol);
  }
  return prep;
}

struct Sweep {
  Thresholds best;
  std::vector<Thresholds> held_out_best;  // per video, chosen on the others; empty with one video
};

// Every pair of thresholds, scored on all videos and on all but each one.
// For each movement threshold the still count of every bin is found once
// (it only grows with the threshold); every length threshold is then read
// off per video from two histograms of those counts.
Sweep sweep(const std::vector<Prepared>& prep, std::size_t largest_bin, const Protocol& protocol) {
  const std::size_t n = prep.size();
  std::vector<int> steps_for(largest_bin + 1);
  for (std::size_t c = 0; c <= largest_bin; ++c) steps_for[c] = immobile_steps(static_cast<int>(c), protocol);
  std::vector<std::vector<std::size_t>> still(n);
  for (std::size_t v = 0; v < n; ++v) still[v].assign(prep[v].bin_mi.size(), 0);
  constexpr int L = kLengthSteps + 1;
  std::vector<std::array<double, L>> error(n);
  std::vector<std::array<long, L>> agree(n);
  Score best;
  Sweep result;
  std::vector<Score> held_best(n);
  std::vector<Thresholds> held_t(n);
  for (int k = 0; k <= kMovementSteps; ++k) {
    const double mt = k / 10.0;
    for (std::size_t v = 0; v < n; ++v) {
      std::array<long, L + 1> hi{}, lo{};  // bins by how many length steps find them immobile
      for (std::size_t b = 0; b < prep[v].bin_mi.size(); ++b) {
        const std::vector<double>& mi = prep[v].bin_mi[b];
        std::size_t& c = still[v][b];
        while (c < mi.size() && mi[c] < mt) ++c;
        (prep[v].human[b] ? hi : lo)[steps_for[c]]++;
      }
      // j runs down: a bin is immobile at j when more than j steps find it so.
      long immobile_above = 0, hi_above = 0, lo_at_or_below = 0;
      for (int S = 0; S <= L; ++S) lo_at_or_below += lo[S];
      for (int j = L - 1; j >= 0; --j) {
        immobile_above += hi[j + 1] + lo[j + 1];
        hi_above += hi[j + 1];
        lo_at_or_below -= lo[j + 1];
        error[v][j] = std::fabs(double(protocol.bin) * immobile_above - prep[v].human_total);
        agree[v][j] = hi_above + lo_at_or_below;
      }
    }
    for (int j = 0; j < L; ++j) {
      Score all{0, 0};
      for (std::size_t v = 0; v < n; ++v) {
        all.error += error[v][j];
        all.agreeing += agree[v][j];
      }
      const Thresholds t{mt, j / 10.0};
      if (all.better_than(best)) best = all, result.best = t;
      for (std::size_t v = 0; v < n && n > 1; ++v) {
        const Score others{all.error - error[v][j], all.agreeing - agree[v][j]};
        if (others.better_than(held_best[v])) held_best[v] = others, held_t[v] = t;
      }
    }
  }
  if (n > 1) result.held_out_best = held_t;
  return result;
}

}  // namespace

Calibration calibrate(const std::vector<CalibrationVideo>& videos, const Protocol& protocol) {
  std::size_t largest_bin = 0;
  const std::vector<Prepared> prep = prepare(videos, protocol, largest_bin);
  const Sweep found = sweep(prep, largest_bin, protocol);
  Calibration c;
  c.best = found.best;
  c.at_best = agreement(videos, protocol.with(found.best));
  // Leave one video out: its error under the thresholds the others chose.
  c.held_out_best = found.held_out_best;
  double sum = 0;
  for (std::size_t v = 0; v < c.held_out_best.size(); ++v) {
    const int total = kavrel_total(videos[v], protocol.with(c.held_out_best[v]));
    c.held_out_error.push_back(std::fabs(total - prep[v].human_total));
    sum += c.held_out_error.back();
  }
  c.cross_validated_error = videos.size() > 1 ? sum / static_cast<double>(videos.size()) : kNaN;
  return c;
}
