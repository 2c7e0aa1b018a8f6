#include "scoring/recording.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <limits>
#include <memory>
#include <mutex>
#include <thread>

#include "analysis/number_format.h"
#include "analysis/protocol.h"
#include "scoring/sampling.h"
#include "scoring/stretches.h"
#include "system/paths.h"
#include "system/platform.h"


double sampling_end(const MediaSource& m, double step) {
  // The millisecond covers the running sum's error.
  if (!(m.frame_rate * step > 1.01)) return m.length - 0.001;
  // Past the end by less than a frame the last frame is on show, as players
  // show it (a 6:00 video at 29.97 fps ends 7 ms before its last sample),
  // and it is a sample's own while the sample a step before saw another.
  const double frame = 1 / m.frame_rate;
  return m.length + std::max(0.001, std::min(frame, step - frame) - 0.001);
}

namespace {
// What a fetch gave: how it went, and which frame (its stream time).
struct Fetched {
  Grab got = Grab::failed;
  double frame_time = -1;
};

// Counts one sample's fetch into `run`: whether it is measured (its own
// frame, and before it another frame fetched a step before);
// `previous` moves on to it.
bool tally(SampleRun& run, const Fetched& f, Fetched& previous, double position) {
  const bool measured = f.got == Grab::ok && previous.got == Grab::ok && f.frame_time != previous.frame_time;
  const auto fine = [](Grab g) { return g == Grab::ok || g == Grab::not_in_file; };
  if (f.got == Grab::past_last_frame)
    ++run.past_last_frame;
  else if (!measured && fine(f.got) && fine(previous.got))
    ++run.camera_dropped;  // no frame of its own, or none a step before: the file's timeline has none there
  else if (!measured)
    ++run.unreadable;
  if (f.got == Grab::ok) run.last_frame_time = position;
  previous = f;
  return measured;
}
}  // namespace

SampleTimes sample_times(const MediaSource& m, double first, const Protocol& protocol) {
  SampleTimes t;
  const double step = protocol.step, end = sampling_end(m, step);
  double p = first, r = 0.0;
  if (p < end)
    for (;;) {
      if (!protocol.within_span(r)) break;
      t.at.push_back(p);
      t.record_time.push_back(r);
      p = p + step;
      r = step + r;
      if (!(p < end)) break;
    }
  t.next = p;
  return t;
}

SampleRun run_samples(MediaSource& m, CircleSet& circles, double position, const Protocol& protocol,
                      const std::function<bool()>& keep_going,
                      const std::function<void(int, double, double, bool)>& on_sample) {
  SampleRun run;
  const SampleTimes times = sample_times(m, position, protocol);
  run.next_position = position;
  // The previous frame of the first sample. A window from the video's start
  // has none: its first sample (the first bin counts it, 51 samples in all)
  // compares the first frame with itself, as always.
  const double step = protocol.step;
  Fetched previous{grab_frame(m, circles, position - step, ring_read(-1)), position - step < 0 ? -2.0 : m.frame_time};
  if (times.at.empty()) return run;
  std::size_t i = 0;
  for (; i < times.at.size() && keep_going(); ++i) {
    const Grab got = grab_frame(m, circles, times.at[i], ring_read(static_cast<long>(i)));
    const bool measured = tally(run, Fetched{got, m.frame_time}, previous, times.at[i]);
    on_sample(static_cast<int>(i), times.record_time[i], times.at[i], measured);
  }
  run.samples = static_cast<int>(i);
  run.stopped = i < times.at.size();  // keep_going ended it before its last sample
  run.next_position = i < times.at.size() ? times.at[i] : times.next;  // stopped: where it stopped
  return run;
}

namespace {

// Leaves the circles measuring the movement index, whatever a recording set.
struct UnscaledAfter {
  CircleSet& set;
  ~UnscaledAfter() {
    for (MeasuredCircle& c : set.circles) measure_by(c, Measure::index, 0);
  }
};

// Takes one sample of every circle: their movement indexes, or nan for all
// when the sample was not measured.
// `check`: every circle's check on this sample, or null when it was not checked.
using SampleSink = std::function<void(int counter, double record_time, double position, bool measured,
                                      const double* mi, const CircleCheckCount* check)>;
// Runs the sample loop of `p` from the first sample's position into a
// sink; `counted`: its samples are the recording's (RecordHooks::taken).
using Sampler = std::function<SampleRun(double first, const Protocol& p, bool counted, const SampleSink& sink)>;

// The animal's swimming in a circle before the window (swimming_of): in
// its measure's numbers (for the relative movement, unscaled), and in
// moved pixels, which tell whether it moved there at all (with the index,
// as the circle check counts them on its rows, once a second: at no cost).
struct Swimming {
  double number = 0, moved = 0;
};

// Takes the samples of the stretch skipped before the window, as the
// window's are, for each circle's swimming there. `measured_samples`: how
// many of them could be measured.
std::vector<Swimming> swimming_before(CircleSet& set, const Protocol& protocol, const Sampler& sample,
                                      const RecordHooks& hooks, int& measured_samples) {
  Protocol before = protocol;
  before.span = protocol.skip - protocol.step;  // the window's first sample is not the stretch's
  const bool scaled = describe(protocol.measure).scaled_by_swimming;
  // Scaled, each sample's number is its moved pixels (a scale of 1).
  for (MeasuredCircle& c : set.circles) measure_by(c, protocol.measure, 1);
  // Room for every sample first: nothing is allocated sample by sample.
  const std::size_t circles = set.circles.size();
  std::vector<std::vector<double>> numbers(circles), moved(scaled ? 0 : circles);
  for (auto& each : numbers) each.reserve(static_cast<std::size_t>(before.full_samples()));
  for (auto& each : moved) each.reserve(static_cast<std::size_t>(before.full_samples() / kCheckEvery + 1));
  sample(protocol.start, before, false,
         [&](int, double, double position, bool measured, const double* mi, const CircleCheckCount* check) {
           if (hooks.before_window) hooks.before_window(position);
           if (!measured) return;
           for (std::size_t k = 0; k < circles; ++k) numbers[k].push_back(mi[k]);
           for (std::size_t k = 0; check && k < moved.size(); ++k)
             moved[k].push_back(static_cast<double>(check[k].inside * kCheckRows));
         });
  measured_samples = circles == 0 ? 0 : static_cast<int>(numbers[0].size());
  std::vector<Swimming> swimming(circles);
  for (std::size_t k = 0; k < circles; ++k) {
    swimming[k].number = swimming_of(numbers[k]);
    swimming[k].moved = scaled ? swimming[k].number : swimming_of(moved[k]);
  }
  return swimming;
}

// What Record does around its sample loop, whichever loop it is: the
// checks, both files of every circle, and their end.
std::vector<RecordResult> record_with(MediaSource& m, CircleSet& set, const Protocol& protocol,
                                      const std::string& video_name, const std::string& out_dir,
                                      const std::vector<Thresholds>& thresholds, const RecordHooks& hooks,
                                      const Sampler& sample) {
  const std::size_t circles = std::max<std::size_t>(1, set.circles.size());
  const double step = protocol.step;
  std::vector<RecordResult> results(circles);
  for (RecordResult& r : results) {
    r.full_samples = protocol.full_samples();
    r.skip = protocol.skip;
    r.cut_at = m.detector && m.cut ? m.length : -1;
    r.run.next_position = protocol.start;
  }
  const auto all = [&](RecordOutcome outcome, const Error& write = Error()) {
    for (RecordResult& r : results) {
      r.outcome = outcome;
      r.write = write;
    }
    return results;
  };
  if (!m.detector || !(protocol.start + protocol.skip < m.length)) return results;
  // Below one frame a step, every other sample would compare a frame with itself.
  if (m.frame_rate > 0 && m.frame_rate * step < 0.99) {
    for (RecordResult& r : results) r.frame_rate = m.frame_rate, r.step = step;
    return all(RecordOutcome::too_few_frames);
  }
  for (std::size_t k = 0; k < circles; ++k)
    if (k >= set.circles.size() || set.circles[k].count <= 0) {
      for (RecordResult& r : results) {
        r.outcome = RecordOutcome::empty_region;
        r.empty_circle = circles > 1 ? static_cast<int>(k + 1) : 0;
      }
      return results;
    }
  const UnscaledAfter unscaled_after{set};
  // The animal's swimming before the window: a measure scaled by it takes
  // it first. One checked against the Movement Threshold with it takes it
  // only where the window's own swimming does not clear the threshold.
  const MeasureDescription& measure = describe(protocol.measure);
  const bool scaled = measure.scaled_by_swimming;
  const bool checked_by_swimming = measure.dilution_checked && protocol.skip >= kLeastScaleSeconds;
  int unscaled = scaled ? -1 : 0;  // for no_scale: the circle with none, -1 too little to tell
  if (protocol.skip >= kLeastScaleSeconds && scaled) {
    int measured = 0;
    const std::vector<Swimming> swimming = swimming_before(set, protocol, sample, hooks, measured);
    const bool stopped = !hooks.keep_going();  // the window's loop stops at once: its files say so
    const bool enough = measured >= kLeastScaleSeconds / step / 2;
    unscaled = stopped || enough ? 0 : -1;
    for (std::size_t k = 0; k < circles; ++k) {
      RecordResult& r = results[k];
      r.scale_samples = measured;
      measure_by(set.circles[k], protocol.measure, swimming[k].number);
      r.scale = swimming[k].number;
      if (unscaled == 0 && !stopped && swimming[k].moved < kLeastScalePixels) unscaled = static_cast<int>(k + 1);
    }
  }
  // Stopped before the window's first sample: nothing to write, and nothing replaced.
  if (!hooks.keep_going()) {
    for (RecordResult& r : results) r.outcome = RecordOutcome::stopped;
    return results;
  }
  if (unscaled != 0) {
    for (RecordResult& r : results) {
      r.outcome = RecordOutcome::no_scale;
      r.unscaled_circle = unscaled < 0 || circles > 1 ? unscaled : 0;
    }
    return results;
  }
  std::vector<std::unique_ptr<RecordingFiles>> files;
  for (std::size_t k = 0; k < circles; ++k) {
    const Thresholds t = thresholds_of(protocol, thresholds, k);
    files.emplace_back(new RecordingFiles(protocol.with(t)));
    if (!files.back()->open(result_base(out_dir, video_name, k, circles), static_cast<bool>(hooks.run_record)))
      return all(RecordOutcome::cannot_write, files.back()->error());  // the others are discarded with them
  }
  std::vector<CircleCheckCount> checked(circles);
  // The window's own numbers, for its swimming.
  std::vector<std::vector<double>> numbers(checked_by_swimming ? circles : 0);
  for (auto& each : numbers) each.reserve(static_cast<std::size_t>(protocol.full_samples()));
  const SampleSink write = [&](int counter, double record_time, double pos, bool measured, const double* mi,
                               const CircleCheckCount* check) {
    for (std::size_t k = 0; k < circles; ++k) {
      files[k]->sample(counter, record_time, pos, measured ? mi[k] : kNotMeasured);
      if (measured && check) checked[k] += check[k];
      if (measured && k < numbers.size()) numbers[k].push_back(mi[k]);
    }
    if (hooks.after_sample) hooks.after_sample(pos, record_time, files[0]->total());
  };
  const SampleRun run = sample(protocol.start + protocol.skip, protocol, true, write);
  if (run.stopped && run.samples == 0) {
    for (auto& f : files) f->discard();
    for (RecordResult& r : results) r.outcome = RecordOutcome::stopped;
    return results;
  }
  if (checked_by_swimming && !run.stopped) {
    // Where the window's swimming clears the threshold, the threshold tells
    // it: nothing is diluted, and the skip need not be decoded.
    bool cleared = true;
    for (std::size_t k = 0; k < circles; ++k) {
      RecordResult& r = results[k];
      r.movement_threshold = thresholds_of(protocol, thresholds, k).movement;
      r.window_swimming = swimming_of(numbers[k]);
      cleared = cleared && window_settles_dilution(r.window_swimming, r.movement_threshold);
    }
    if (!cleared) {
      int measured = 0;
      const std::vector<Swimming> swimming = swimming_before(set, protocol, sample, hooks, measured);
      const bool stopped = !hooks.keep_going();  // the window is whole, its check is not
      for (std::size_t k = 0; k < circles; ++k) {
        RecordResult& r = results[k];
        r.swimming_stopped = stopped;
        r.skip_taken = !stopped;
        if (stopped) continue;
        r.scale_samples = measured;
        // Where nothing swam, there is nothing to dilute.
        if (measured >= kLeastScaleSeconds / step / 2 && swimming[k].moved >= kLeastScalePixels)
          r.swimming = swimming[k].number;
      }
    }
  }
  for (std::size_t k = 0; k < circles; ++k) {
    RecordResult& r = results[k];
    r.outcome = RecordOutcome::recorded;
    r.run = run;
    r.total = files[k]->total();
    r.bins = files[k]->verdicts();
    r.immobile_bins = files[k]->immobile_bins();
    r.measured_bins = files[k]->measured_bins();
    r.outside = outside_share(checked[k]);
  }
  // No earlier file of the video's is replaced unless every circle's files
  // are written; the renames are all done, or (a failure first) none.
  bool written = true;
  for (std::size_t k = 0; k < circles; ++k)
    written = files[k]->finish(hooks.run_record ? hooks.run_record(k, results[k]) : std::string()) && written;
  const bool kept_earlier = written && hooks.keep_results && !hooks.keep_results(results);
  {
    const platform::SignalsHeld whole_set;
    for (std::size_t k = 0; k < circles && written && !kept_earlier; ++k) written = files[k]->commit();
  }
  for (std::size_t k = 0; k < circles; ++k) {
    RecordResult& r = results[k];
    r.kept_earlier = kept_earlier;
    if (!written) r.write = files[k]->error().ok() ? Error::failed("another circle's files") : files[k]->error();
  }
  if (!written || kept_earlier)
    for (auto& f : files) f->discard();
  return results;
}

// The sample loop of run_samples, its stretches taken at once by sources of
// their own, then handed to the sink in order as run_samples hands them.
SampleRun sample_in_segments(MediaSource& m, CircleSet& circles, double first,
                             const Protocol& protocol, int segments, const std::function<void(int)>& taken,
                             const SampleSink& sink) {
  // The times the one-pass loop visits.
  const SampleTimes times = sample_times(m, first, protocol);
  const std::vector<double>& at = times.at;
  const double step = protocol.step;
  const std::size_t n = at.size(), c = circles.circles.size();
  std::vector<Fetched> grabs(n);
  std::vector<double> mi(n * c, kNotMeasured);
  std::vector<CircleCheckCount> checks(n * c);
  Fetched priming;
  const std::size_t parts = std::max<std::size_t>(1, std::min<std::size_t>(segments, n));
  const std::vector<std::size_t> cut = n == 0 ? std::vector<std::size_t>{0, 0}
                                              : stretch_starts(at, first - step, parts, media_keyframe_times(m));
  // The circles of the other stretches: copies made before any stretch
  // measures, without a difference image.
  std::vector<CircleSet> copies(parts);
  for (std::size_t s = 1; s < parts; ++s) {
    copies[s] = circles;
    copies[s].difference.clear();
  }
  std::mutex taking;
  int taken_so_far = 0;
  std::vector<std::thread> threads;
  for (std::size_t s = 0; s < parts; ++s) {
    const std::size_t a = cut[s], b = cut[s + 1];
    threads.emplace_back([&, s, a, b] {
      // The first stretch is taken by the caller's own source, open already;
      // the others open theirs as it was opened (settings no grab changes).
      MediaSource own;
      MediaSource& source = a == 0 ? m : own;
      CircleSet& measured = a == 0 ? circles : copies[s];
      if (a > 0) {
        own.decode_ahead = m.decode_ahead;
        own.whole_frame = m.whole_frame;
        media_open(own, m.file.c_str());
        limit_to_circles(own, measured);
      }
      // The frame before its first sample, as the loop had it: the previous frame of that sample.
      const Grab before = grab_frame(source, measured, a == 0 ? first - step : at[a - 1],
                                     ring_read(static_cast<long>(a) - 1));
      if (a == 0) priming = Fetched{before, first - step < 0 ? -2.0 : source.frame_time};
      for (std::size_t i = a; i < b; ++i) {
        grabs[i].got = grab_frame(source, measured, at[i], ring_read(static_cast<long>(i)));
        grabs[i].frame_time = source.frame_time;
        for (std::size_t k = 0; k < c; ++k) mi[i * c + k] = measured.circles[k].movement_index;
        if (i % kCheckEvery == 0)
          check_circles(measured, source.current.data(), source.previous.data(), &checks[i * c]);
        if (taken) {
          const std::lock_guard<std::mutex> one_at_a_time(taking);
          taken(++taken_so_far);
        }
      }
    });
  }
  for (std::thread& th : threads) th.join();

  SampleRun run;
  Fetched previous = priming;
  for (std::size_t i = 0; i < n; ++i) {
    const bool measured = tally(run, grabs[i], previous, at[i]);
    sink(static_cast<int>(i), times.record_time[i], at[i], measured, &mi[i * c],
         i % kCheckEvery == 0 ? &checks[i * c] : nullptr);
  }
  run.samples = static_cast<int>(n);
  run.next_position = times.next;
  return run;
}

}  // namespace

std::vector<RecordResult> record_circles(MediaSource& m, CircleSet& circles, const Protocol& protocol,
                                         const std::vector<Thresholds>& thresholds, const std::string& video_name,
                                         const std::string& out_dir, const RecordHooks& hooks, int segments) {
  if (segments > 1 && media_seeks_exactly(m))
    return record_with(m, circles, protocol, video_name, out_dir, thresholds, hooks,
                       [&](double first, const Protocol& p, bool counted, const SampleSink& sink) {
                         return sample_in_segments(m, circles, first, p, segments,
                                                   counted ? hooks.taken : std::function<void(int)>(), sink);
                       });
  return record_with(m, circles, protocol, video_name, out_dir, thresholds, hooks,
                     [&](double first, const Protocol& p, bool counted, const SampleSink& sink) {
                       std::vector<double> mi(circles.circles.size());
                       std::vector<CircleCheckCount> check(circles.circles.size());
                       return run_samples(m, circles, first, p, hooks.keep_going,
                                          [&](int counter, double record_time, double at, bool measured) {
                                            for (std::size_t k = 0; k < mi.size(); ++k)
                                              mi[k] = circles.circles[k].movement_index;
                                            const bool checking = counter % kCheckEvery == 0;
                                            if (checking && measured)
                                              check_circles(circles, m.current.data(), m.previous.data(),
                                                            check.data());
                                            sink(counter, record_time, at, measured, mi.data(),
                                                 checking ? check.data() : nullptr);
                                            if (counted && hooks.taken) hooks.taken(counter + 1);
                                          });
                     });
}

Thresholds thresholds_of(const Protocol& protocol, const std::vector<Thresholds>& thresholds, std::size_t k) {
  return thresholds.empty() ? protocol.thresholds : thresholds[std::min(k, thresholds.size() - 1)];
}
