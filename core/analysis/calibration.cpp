#include "analysis/calibration.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <limits>

#include "analysis/immobility_rule.h"

namespace {

constexpr double kSampleSpan = 0.1;  // seconds of video each sample stands for
constexpr int kMovementSteps = 2560;  // 0 to 256 by 0.1
constexpr int kLengthSteps = 50;      // 0 to 5 by 0.1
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

int kavrel_total(const CalibrationVideo& v, Thresholds t) {
  ImmobilityRule rule(t.movement, t.length);
  for (const MovementSample& s : v.samples) rule.take(s.index, s.mi);
  return rule.total();
}

// How many of the length steps j make a bin with `still` samples immobile,
// compared exactly as the rule compares (still > length * 10).
int immobile_steps(int still) {
  int n = 0;
  for (int j = 0; j <= kLengthSteps; ++j)
    if (static_cast<double>(still) > (j / 10.0) * 10.0) n = j + 1;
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

std::vector<Bin> rule_bins(const CalibrationVideo& video) {
  const std::vector<Interval> marked = merged(video.human);
  std::vector<Bin> bins;
  int first = 0;
  for (std::size_t i = 1; i < video.samples.size(); ++i) {  // the first sample never closes a bin
    if (video.samples[i].index % 50 != 0) continue;
    Bin b;
    b.first = first;
    b.last = static_cast<int>(i);
    b.start = video.samples[first].video_time;
    b.end = video.samples[i].video_time + kSampleSpan;
    b.human_immobile = covered(marked, b.start, b.end) > (b.end - b.start) / 2;
    bins.push_back(b);
    first = static_cast<int>(i) + 1;
  }
  return bins;
}

double human_total(const CalibrationVideo& video) {
  if (video.samples.empty()) return 0;
  return covered(merged(video.human), video.samples.front().video_time,
                 video.samples.back().video_time + kSampleSpan);
}

Agreement agreement(const std::vector<CalibrationVideo>& videos, Thresholds t) {
  Agreement a;
  long bins = 0, agreeing = 0, kavrel_immobile = 0, human_immobile = 0;
  double sum_abs = 0;
  for (const CalibrationVideo& v : videos) {
    VideoAgreement va;
    va.name = v.name;
    va.human_total = human_total(v);
    const std::vector<Bin> vb = rule_bins(v);
    ImmobilityRule rule(t.movement, t.length);
    std::size_t b = 0;
    for (const MovementSample& s : v.samples) {
      if (auto verdict = rule.take(s.index, s.mi)) {
        const bool human = vb.at(b++).human_immobile;
        va.bins_agreeing += verdict->immobile == human;
        kavrel_immobile += verdict->immobile;
        human_immobile += human;
      }
    }
    va.kavrel_total = rule.total();
    va.bins = static_cast<int>(vb.size());
    bins += va.bins;
    agreeing += va.bins_agreeing;
    sum_abs += std::fabs(va.kavrel_total - va.human_total);
    a.videos.push_back(va);
  }
  const double n = static_cast<double>(videos.size());
  a.mean_abs_error = videos.empty() ? kNaN : sum_abs / n;
  a.bin_accuracy = bins ? static_cast<double>(agreeing) / bins : kNaN;
  if (bins) {
    const double po = a.bin_accuracy;
    const double pk = static_cast<double>(kavrel_immobile) / bins, ph = static_cast<double>(human_immobile) / bins;
    const double pe = pk * ph + (1 - pk) * (1 - ph);
    a.kappa = pe < 1 ? (po - pe) / (1 - pe) : (po == 1 ? 1.0 : kNaN);
  } else {
    a.kappa = kNaN;
  }
  double mk = 0, mh = 0, md = 0;
  for (const VideoAgreement& v : a.videos) {
    mk += v.kavrel_total / n;
    mh += v.human_total / n;
    md += (v.kavrel_total - v.human_total) / n;
  }
  double skk = 0, shh = 0, skh = 0, sdd = 0;
  for (const VideoAgreement& v : a.videos) {
    const double dk = v.kavrel_total - mk, dh = v.human_total - mh, dd = v.kavrel_total - v.human_total - md;
    skk += dk * dk;
    shh += dh * dh;
    skh += dk * dh;
    sdd += dd * dd;
  }
  a.pearson_r = skk > 0 && shh > 0 ? skh / std::sqrt(skk * shh) : kNaN;
  const double sd = videos.size() > 1 ? std::sqrt(sdd / (n - 1)) : 0.0;
  a.bias = videos.empty() ? kNaN : md;
  a.lower = a.bias - 1.96 * sd;
  a.upper = a.bias + 1.96 * sd;
  return a;
}

Calibration calibrate(const std::vector<CalibrationVideo>& videos) {
  const std::size_t n = videos.size();
  std::vector<Prepared> prep(n);
  std::size_t largest_bin = 0;
  for (std::size_t v = 0; v < n; ++v) {
    for (const Bin& b : rule_bins(videos[v])) {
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
    prep[v].human_total = human_total(videos[v]);
  }
  std::vector<int> steps_for(largest_bin + 1);
  for (std::size_t c = 0; c <= largest_bin; ++c) steps_for[c] = immobile_steps(static_cast<int>(c));

  // For each movement threshold, the still count of every bin is found once
  // (it only grows with the threshold); every length threshold is then read
  // off per video from two histograms of those counts.
  std::vector<std::vector<std::size_t>> still(n);
  for (std::size_t v = 0; v < n; ++v) still[v].assign(prep[v].bin_mi.size(), 0);
  constexpr int L = kLengthSteps + 1;
  std::vector<std::array<double, L>> error(n);
  std::vector<std::array<long, L>> agree(n);
  Score best;
  Thresholds best_t;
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
        error[v][j] = std::fabs(5.0 * immobile_above - prep[v].human_total);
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
      if (all.better_than(best)) best = all, best_t = t;
      for (std::size_t v = 0; v < n && n > 1; ++v) {
        const Score others{all.error - error[v][j], all.agreeing - agree[v][j]};
        if (others.better_than(held_best[v])) held_best[v] = others, held_t[v] = t;
      }
    }
  }

  Calibration c;
  c.best = best_t;
  c.at_best = agreement(videos, best_t);
  double sum = 0;
  for (std::size_t v = 0; v < n && n > 1; ++v) {
    c.held_out_best.push_back(held_t[v]);
    c.held_out_error.push_back(std::fabs(kavrel_total(videos[v], held_t[v]) - prep[v].human_total));
    sum += c.held_out_error.back();
  }
  c.cross_validated_error = n > 1 ? sum / n : kNaN;
  return c;
}
