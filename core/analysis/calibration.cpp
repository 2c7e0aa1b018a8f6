#include "analysis/calibration.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <limits>

#include "analysis/immobility_rule.h"
#include "analysis/number_format.h"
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

// A candidate's agreement: kappa first (a rule that never varies where the
// person does has none: the worst), then the totals' error, then bins,
// then nearness to the thresholds given: among rules that judge alike, the
// one a lab already uses, not the edge of the range.
struct Score {
  double kappa = -std::numeric_limits<double>::infinity();
  double error = std::numeric_limits<double>::infinity();
  long agreeing = -1;
  double distance = std::numeric_limits<double>::infinity();
  bool better_than(const Score& o) const {
    if (kappa > o.kappa + 1e-12) return true;
    if (kappa < o.kappa - 1e-12) return false;
    if (error < o.error - 1e-9) return true;
    if (error > o.error + 1e-9) return false;
    if (agreeing != o.agreeing) return agreeing > o.agreeing;
    return distance < o.distance - 1e-12;
  }
};

// How far thresholds lie from the given ones, each in its range's terms.
double distance(const Thresholds& t, const Thresholds& given) {
  return std::fabs(t.movement - given.movement) / kMovementThreshold.high +
         std::fabs(t.length - given.length) / kLengthThreshold.high;
}

// The overlap of two sets of merged intervals within [from, to).
double overlap(const std::vector<Interval>& a, const std::vector<Interval>& b, double from, double to) {
  double sum = 0;
  for (const Interval& i : a)
    for (const Interval& j : b)
      sum += std::max(0.0, std::min({to, i.end, j.end}) - std::max({from, i.start, j.start}));
  return sum;
}

}  // namespace

std::vector<Bin> rule_bins(const CalibrationVideo& video, const Protocol& protocol) {
  const ImmobilityRule rule(protocol);
  const std::vector<Interval> marked = merged(video.human), judged = merged(video.rated);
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
    b.rated = video.rated.empty() || covered(judged, b.start, b.end) > (b.end - b.start) / 2;
    bins.push_back(b);
    first = static_cast<int>(i) + 1;
  }
  return bins;
}

double human_total(const CalibrationVideo& video, const Protocol& protocol) {
  if (video.samples.empty()) return 0;
  const double from = video.samples.front().video_time, to = video.samples.back().video_time + protocol.step;
  if (!video.rated.empty()) return overlap(merged(video.human), merged(video.rated), from, to);
  return covered(merged(video.human), from, to);
}

namespace {

// Bins judged by Kavrel and by the person, pooled over videos.
struct BinTally {
  long bins = 0, agreeing = 0, kavrel_immobile = 0, human_immobile = 0;
};

double cohen_kappa(const BinTally& t);

// One video's totals and judged bins under `protocol`, its bins added to `tally`.
VideoAgreement agree_on(const CalibrationVideo& v, const Protocol& protocol, BinTally& tally) {
  VideoAgreement va;
  va.name = v.name;
  va.human_total = human_total(v, protocol);
  const std::vector<Bin> bins = rule_bins(v, protocol);
  ImmobilityRule rule(protocol);
  BinTally own;
  std::size_t b = 0;
  for (const MovementSample& s : v.samples) {
    if (auto verdict = rule.take(s.index, s.mi)) {
      const Bin& bin = bins.at(b++);
      if (!bin.rated) continue;
      ++own.bins;
      own.agreeing += verdict->immobile == bin.human_immobile;
      own.kavrel_immobile += verdict->immobile;
      own.human_immobile += bin.human_immobile;
    }
  }
  va.kavrel_total = static_cast<int>(own.kavrel_immobile) * protocol.bin;
  va.bins = static_cast<int>(own.bins);
  va.bins_agreeing = static_cast<int>(own.agreeing);
  va.kappa = cohen_kappa(own);
  tally.bins += own.bins;
  tally.agreeing += own.agreeing;
  tally.kavrel_immobile += own.kavrel_immobile;
  tally.human_immobile += own.human_immobile;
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
      if (!one[b].rated || !other[b].rated) continue;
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
      if (!b.rated) continue;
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
  std::vector<std::array<long, L>> agree(n), immobile(n);
  // Each video's judged bins, and those the person calls immobile.
  std::vector<long> bins(n, 0), human(n, 0);
  BinTally everything;
  for (std::size_t v = 0; v < n; ++v) {
    bins[v] = static_cast<long>(prep[v].human.size());
    human[v] = static_cast<long>(std::count(prep[v].human.begin(), prep[v].human.end(), true));
    everything.bins += bins[v];
    everything.human_immobile += human[v];
  }
  Score best;
  Sweep result;
  std::vector<Score> held_best(n);
  std::vector<Thresholds> held_t(n);
  for (int k = 0; k <= kMovementSteps; ++k) {
    const double mt = k * movement_step(protocol.measure);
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
        immobile[v][j] = immobile_above;
      }
    }
    for (int j = 0; j < L; ++j) {
      const Thresholds t{mt, j / 10.0};
      Score all{0, 0, 0, distance(t, protocol.thresholds)};
      BinTally tally = everything;
      for (std::size_t v = 0; v < n; ++v) {
        all.error += error[v][j];
        all.agreeing += agree[v][j];
        tally.kavrel_immobile += immobile[v][j];
      }
      tally.agreeing = all.agreeing;
      const auto kappa_of = [](const BinTally& t) {
        const double k = cohen_kappa(t);
        return std::isnan(k) ? -std::numeric_limits<double>::infinity() : k;
      };
      all.kappa = kappa_of(tally);
      if (all.better_than(best)) best = all, result.best = t;
      for (std::size_t v = 0; v < n && n > 1; ++v) {
        const BinTally others_tally{tally.bins - bins[v], tally.agreeing - agree[v][j],
                                    tally.kavrel_immobile - immobile[v][j], tally.human_immobile - human[v]};
        const Score others{kappa_of(others_tally), all.error - error[v][j], all.agreeing - agree[v][j], all.distance};
        if (others.better_than(held_best[v])) held_best[v] = others, held_t[v] = t;
      }
    }
  }
  if (n > 1) result.held_out_best = held_t;
  return result;
}

}  // namespace

namespace {

// A video's judged bins in two halves, as two videos: with one video, the
// fit on one half is judged on the other. None when it has under two bins.
std::vector<CalibrationVideo> halves(const CalibrationVideo& video, const Protocol& protocol) {
  std::vector<Bin> judged;
  for (const Bin& b : rule_bins(video, protocol))
    if (b.rated) judged.push_back(b);
  if (judged.size() < 2) return {};
  std::vector<CalibrationVideo> two(2, video);
  two[0].name += " (first half)";
  two[1].name += " (second half)";
  two[0].rated.clear();
  two[1].rated.clear();
  if (video.rated.empty()) {
    for (std::size_t i = 0; i < judged.size(); ++i)
      two[i < judged.size() / 2 ? 0 : 1].rated.push_back(Interval{judged[i].start, judged[i].end});
    return two;
  }
  // The person's own bins go to the half of the bin they mostly cover:
  // Kavrel's bins lie a sample off them, and their spans would give each
  // half's total a tenth of a second of the neighbouring bin.
  const double second = judged[judged.size() / 2].start;
  for (const Interval& r : video.rated) two[(r.start + r.end) / 2 < second ? 0 : 1].rated.push_back(r);
  return two;
}

// A fit that only a trick of the rule makes: it will not carry to other videos.
std::vector<std::string> degenerate_fit(const std::vector<CalibrationVideo>& videos, const Protocol& p) {
  std::vector<std::string> why;
  const double length = p.thresholds.length, movement = p.thresholds.movement;
  const int per_bin = p.samples_per_bin();
  const auto samples_text = [&](double needed) {
    return std::to_string(static_cast<int>(std::floor(needed)) + 1) + " of its " + std::to_string(per_bin) + " samples";
  };
  if (length < 0.5)
    why.push_back("Length Threshold " + format_fixed(length, 1) + " s: a bin is immobile once " +
                  samples_text(p.still_samples_needed()) + " are still");
  if (length > p.bin - 0.5)
    why.push_back("Length Threshold " + format_fixed(length, 1) + " s: a bin is immobile only when " +
                  samples_text(p.still_samples_needed()) + " are still");
  long measured = 0, below = 0;
  for (const CalibrationVideo& v : videos)
    for (const MovementSample& s : v.samples)
      if (std::isfinite(s.mi)) ++measured, below += s.mi < movement;
  if (measured > 0 && below * 100 < measured)
    why.push_back("Movement Threshold " + format_fixed(movement, 1) + ": at the index's floor, " +
                  format_fixed(100.0 * below / measured, 1) + " % of the samples are below it");
  return why;
}

}  // namespace

Calibration calibrate(const std::vector<CalibrationVideo>& videos, const Protocol& protocol) {
  std::size_t largest_bin = 0;
  const std::vector<Prepared> prep = prepare(videos, protocol, largest_bin);
  const Sweep found = sweep(prep, largest_bin, protocol);
  Calibration c;
  c.best = found.best;
  c.at_best = agreement(videos, protocol.with(found.best));
  // Leave one out: each video (one video: each half of it) judged by the
  // thresholds the others chose.
  const std::vector<CalibrationVideo> folds = videos.size() == 1 ? halves(videos[0], protocol) : videos;
  c.held_out_best = videos.size() > 1 ? found.held_out_best : std::vector<Thresholds>();
  if (videos.size() == 1 && folds.size() == 2) {
    std::size_t largest = 0;
    const std::vector<Prepared> halves_prep = prepare(folds, protocol, largest);
    c.held_out_best = sweep(halves_prep, largest, protocol).held_out_best;
  }
  c.cross_validated_error = kNaN;
  if (!c.held_out_best.empty()) {
    BinTally tally;
    std::vector<double> kavrel, human;
    double sum = 0;
    for (std::size_t v = 0; v < folds.size(); ++v) {
      c.held_out.videos.push_back(agree_on(folds[v], protocol.with(c.held_out_best[v]), tally));
      kavrel.push_back(c.held_out.videos.back().kavrel_total);
      human.push_back(c.held_out.videos.back().human_total);
      c.held_out_error.push_back(std::fabs(kavrel.back() - human.back()));
      sum += c.held_out_error.back();
    }
    c.cross_validated_error = sum / static_cast<double>(folds.size());
    summarise(human, kavrel, tally, c.held_out);
  }
  c.degenerate = degenerate_fit(videos, protocol.with(c.best));
  return c;
}
