/*
 * Builds plots as SVG text and returns it as a string; writing it out is the caller's part. The
 * movement, totals and Bland-Altman plots go through Chart, which turns data values into pixels
 * and gathers elements until svg() wraps them in the page, ticks, labels and frame. The raster
 * lays out its own page, since its height follows its rows. movement_trace first reduces samples
 * to points and time ranges counted from the first sample, and movement_plot_svg only draws those.
 * SVG paints in document order, so what is added later covers what came before.
 */
#include "scoring/svg_plot.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <sstream>

#include "analysis/immobility_rule.h"
#include "analysis/number_format.h"
#include "analysis/protocol.h"
#include "scoring/markup.h"
#include "system/paths.h"

namespace {

constexpr double kWidth = 800, kHeight = 400;
// These margins leave a plot area of 710 x 305 pixels: x from 70 to 780, y from 40 at the top to
// 345 at the bottom.
constexpr double kLeft = 70, kRight = 20, kTop = 40, kBottom = 55;


// Two decimals are ample for pixel positions and keep the text short. snprintf cuts a number too
// long for the buffer instead of overrunning it.
std::string num(double v) {
  char buf[32];
  std::snprintf(buf, sizeof buf, "%.2f", v);
  return buf;
}

// The start of a plot: the document, a white page and its title.
void begin_svg(std::ostringstream& s, double width, double height, const std::string& title) {
  s << "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n"
    << "<svg xmlns=\"http://www.w3.org/2000/svg\" width=\"" << width << "\" height=\"" << height
    << "\" viewBox=\"0 0 " << width << " " << height << "\" font-family=\"sans-serif\">\n"
    << "  <rect width=\"100%\" height=\"100%\" fill=\"white\"/>\n"
    << "  <text x=\"" << width / 2 << "\" y=\"24\" text-anchor=\"middle\" font-size=\"16\">" << markup_text(title)
    << "</text>\n";
}

// A step of 1, 2 or 5 times a power of ten giving about `count` ticks.
double tick_step(double span, int count) {
  // Written as a negation so that a NaN span is caught along with zero and negative ones, for
  // which the logarithm below has no usable value.
  if (!(span > 0)) return 1;
  // The raw step is rounded up, never down, so there are not many more ticks than asked for: a
  // span of 360 with count 10 gives raw 36 and p 10, then 10 and 20 are too small and 50 is taken.
  // A raw step of 7 passes 5 and ends at 10.
  const double raw = span / count, p = std::pow(10.0, std::floor(std::log10(raw)));
  for (double m : {1.0, 2.0, 5.0})
    if (m * p >= raw) return m * p;
  return 10 * p;
}

// One chart: axes with ticks and labels, a title, and what is drawn in it.
class Chart {
 public:
  // An empty or reversed range is widened to one unit, as x() and y() divide by its length.
  Chart(double x0, double x1, double y0, double y1) : x0_(x0), x1_(x1 > x0 ? x1 : x0 + 1), y0_(y0), y1_(y1 > y0 ? y1 : y0 + 1) {}
  double x(double v) const { return kLeft + (v - x0_) / (x1_ - x0_) * (kWidth - kLeft - kRight); }
  // SVG's y grows downwards, so the value's share of the range is taken off the bottom edge: y0_
  // lands on 345 and y1_ on 40.
  double y(double v) const { return kHeight - kBottom - (v - y0_) / (y1_ - y0_) * (kHeight - kTop - kBottom); }
  void add(const std::string& element) { body_ << "  " << element << "\n"; }
  // Spans the whole plot at value v, with the label ending just above its right end. v is not
  // clipped, so the range given to the constructor has to contain it.
  void hline(double v, const std::string& colour, const std::string& label, bool dashed) {
    add("<line x1=\"" + num(x(x0_)) + "\" y1=\"" + num(y(v)) + "\" x2=\"" + num(x(x1_)) + "\" y2=\"" + num(y(v)) +
        "\" stroke=\"" + colour + "\" stroke-width=\"1.5\"" + (dashed ? " stroke-dasharray=\"6 4\"" : "") + "/>");
    if (!label.empty())
      add("<text x=\"" + num(x(x1_) - 4) + "\" y=\"" + num(y(v) - 4) + "\" text-anchor=\"end\" fill=\"" + colour +
          "\" font-size=\"12\">" + markup_text(label) + "</text>");
  }
  std::string svg(const std::string& title, const std::string& x_label, const std::string& y_label) const {
    std::ostringstream s;
    begin_svg(s, kWidth, kHeight, title);
    const double xs = tick_step(x1_ - x0_, 10), ys = tick_step(y1_ - y0_, 6);
    // Ticks start at the first multiple of the step inside the range, so a range from -17 with
    // step 10 starts at -10. Adding the step repeatedly gathers rounding error: the 1e-9 keeps a
    // tick that falls on the end, and the label is rounded back to a whole multiple.
    for (double t = std::ceil(x0_ / xs) * xs; t <= x1_ + 1e-9; t += xs)
      s << "  <line x1=\"" << num(x(t)) << "\" y1=\"" << num(y(y0_)) << "\" x2=\"" << num(x(t)) << "\" y2=\""
        << num(y(y0_) + 5) << "\" stroke=\"black\"/><text x=\"" << num(x(t)) << "\" y=\"" << num(y(y0_) + 18)
        << "\" text-anchor=\"middle\" font-size=\"11\">" << format_double(std::round(t / xs) * xs) << "</text>\n";
    for (double t = std::ceil(y0_ / ys) * ys; t <= y1_ + 1e-9; t += ys)
      s << "  <line x1=\"" << num(x(x0_) - 5) << "\" y1=\"" << num(y(t)) << "\" x2=\"" << num(x(x0_)) << "\" y2=\""
        << num(y(t)) << "\" stroke=\"black\"/><text x=\"" << num(x(x0_) - 8) << "\" y=\"" << num(y(t) + 4)
        << "\" text-anchor=\"end\" font-size=\"11\">" << format_double(std::round(t / ys) * ys) << "</text>\n";
    s << body_.str();
    // The frame comes after the body so that shading and lines reaching the edge do not cover it.
    s << "  <rect x=\"" << num(x(x0_)) << "\" y=\"" << num(y(y1_)) << "\" width=\"" << num(x(x1_) - x(x0_))
      << "\" height=\"" << num(y(y0_) - y(y1_)) << "\" fill=\"none\" stroke=\"black\"/>\n"
      << "  <text x=\"" << num((x(x0_) + x(x1_)) / 2) << "\" y=\"" << kHeight - 12
      << "\" text-anchor=\"middle\" font-size=\"13\">" << markup_text(x_label) << "</text>\n"
      << "  <text transform=\"translate(18 " << num((y(y0_) + y(y1_)) / 2)
      << ") rotate(-90)\" text-anchor=\"middle\" font-size=\"13\">" << markup_text(y_label) << "</text>\n"
      << "</svg>\n";
    return s.str();
  }

 private:
  double x0_, x1_, y0_, y1_;
  std::ostringstream body_;
};

std::string point(const Chart& c, double x, double y) {
  return "<circle cx=\"" + num(c.x(x)) + "\" cy=\"" + num(c.y(y)) + "\" r=\"4\" fill=\"#1f5fbf\"/>";
}

}  // namespace

MovementTrace movement_trace(const std::string& name, const std::vector<MovementSample>& samples,
                             const Protocol& protocol, const std::vector<Interval>* human) {
  const Thresholds& t = protocol.thresholds;
  CalibrationVideo video;
  video.samples = samples;
  if (human) video.human = *human;
  // The bins give the times and the person's marks, the rule gives the verdicts. They are matched
  // by position alone in the loop below, so both must come from the same samples and protocol,
  // with a verdict for every bin.
  const std::vector<Bin> bins = rule_bins(video, protocol);
  ImmobilityRule rule(protocol);
  std::vector<bool> immobile;
  // take() yields a verdict just for some samples, and the rule carries state between calls, so
  // every sample has to be passed in order, those without a finite index included.
  for (const MovementSample& s : samples)
    if (auto v = rule.take(s.index, s.mi)) immobile.push_back(v->immobile);

  MovementTrace trace;
  const double t0 = samples.empty() ? 0 : samples.front().video_time;
  // The last sample's step is counted in, so the axis reaches past the final point. Without
  // samples the span is 1, which keeps the chart's range usable.
  trace.span = samples.empty() ? 1 : samples.back().video_time + protocol.step - t0;
  // Starting from the threshold keeps its line in view even when all movement lies below it. An
  // infinite index is passed over, as it would flatten everything else; a tenth is then added as
  // headroom.
  double top = t.movement;
  for (const MovementSample& s : samples)
    if (std::isfinite(s.mi)) top = std::max(top, s.mi);
  trace.top = top > 0 ? top * 1.1 : 1;
  for (std::size_t b = 0; b < bins.size(); ++b) {
    if (immobile[b]) trace.immobile.emplace_back(bins[b].start - t0, bins[b].end - t0);
    if (human && bins[b].human_immobile) trace.human_immobile.emplace_back(bins[b].start - t0, bins[b].end - t0);
    // Disagreement counts in both directions: immobile for the person alone, or for the rule
    // alone.
    if (human && bins[b].human_immobile != immobile[b]) trace.disagree.emplace_back(bins[b].start - t0, bins[b].end - t0);
  }
  // Samples without a finite index leave no point, so the plotted line runs straight across such a
  // gap.
  for (const MovementSample& s : samples)
    if (std::isfinite(s.mi)) trace.points.emplace_back(s.video_time - t0, s.mi);
  trace.threshold = t.movement;
  trace.title = name + ": immobile " + std::to_string(rule.total()) + " s (thresholds " + format_double(t.movement) +
                ", " + format_double(t.length) + (human ? ")" : "; shaded: immobile bins)");
  if (human)  // the legend is the report's, beside the plot: the title must fit
    trace.title += "; hand-scored " + std::to_string(trace.human_immobile.size() * protocol.bin) + " s, " +
                   std::to_string(trace.disagree.size()) + " of " + std::to_string(bins.size()) + " bins differ";
  return trace;
}

std::string movement_plot_svg(const std::string& name, const std::vector<MovementSample>& samples,
                              const Protocol& protocol, const std::vector<Interval>* human) {
  const MovementTrace trace = movement_trace(name, samples, protocol, human);
  Chart c(0, trace.span, 0, trace.top);
  // A rect's y is its upper edge, so each one starts at the pixel of trace.top and its height is
  // the lower pixel minus the upper. The shading is added first to lie beneath the trace.
  for (const auto& [from, to] : trace.immobile)
    c.add("<rect class=\"immobile\" x=\"" + num(c.x(from)) + "\" y=\"" + num(c.y(trace.top)) + "\" width=\"" +
          num(c.x(to) - c.x(from)) + "\" height=\"" + num(c.y(0) - c.y(trace.top)) +
          "\" fill=\"#9fd4a3\" fill-opacity=\"0.6\"/>");
  std::string line;
  for (const auto& [x, y] : trace.points) line += num(c.x(x)) + "," + num(c.y(y)) + " ";
  if (!line.empty()) c.add("<polyline fill=\"none\" stroke=\"#333333\" stroke-width=\"1\" points=\"" + line + "\"/>");
  c.hline(trace.threshold, "#c0392b", "Movement Threshold " + format_double(trace.threshold), true);
  // A twentieth of the range, about 15 of the 305 pixels. Without a person's marks both lists
  // below are empty and nothing is drawn for them.
  const double band = trace.top * 0.05;
  for (const auto& [from, to] : trace.human_immobile)
    c.add("<rect class=\"human\" x=\"" + num(c.x(from)) + "\" y=\"" + num(c.y(trace.top)) + "\" width=\"" +
          num(c.x(to) - c.x(from)) + "\" height=\"" + num(c.y(trace.top - band) - c.y(trace.top)) +
          "\" fill=\"#2f5fb3\"/>");
  for (const auto& [from, to] : trace.disagree)
    c.add("<rect class=\"disagree\" x=\"" + num(c.x(from)) + "\" y=\"" + num(c.y(trace.top)) + "\" width=\"" +
          num(c.x(to) - c.x(from)) + "\" height=\"" + num(c.y(0) - c.y(trace.top)) +
          "\" fill=\"none\" stroke=\"#d62728\" stroke-width=\"1.5\"/>");
  return c.svg(trace.title, "Record time (s)", describe(protocol.measure).axis);
}

std::string totals_plot_svg(const Agreement& a) {
  // Both axes share this one limit, so identity is the diagonal from corner to corner. Beginning
  // at 5 keeps a usable scale when there are no videos or all totals are near zero.
  double top = 5;
  for (const VideoAgreement& v : a.videos) top = std::max({top, v.human_total, double(v.kavrel_total)});
  Chart c(0, top * 1.05, 0, top * 1.05);
  c.add("<line x1=\"" + num(c.x(0)) + "\" y1=\"" + num(c.y(0)) + "\" x2=\"" + num(c.x(top * 1.05)) + "\" y2=\"" +
        num(c.y(top * 1.05)) + "\" stroke=\"#888888\" stroke-dasharray=\"6 4\"/>");
  for (const VideoAgreement& v : a.videos)
    c.add(point(c, v.human_total, v.kavrel_total) + "<title>" + markup_text(v.name) + "</title>");
  return c.svg("Immobility per video: Kavrel against the human score (dashed: identity), r = " + num(a.pearson_r),
               "Human immobility (s)", "Kavrel immobility (s)");
}

std::string bland_altman_svg(const Agreement& a) {
  // The vertical range takes in zero, both limits and every difference, so no line or point falls
  // outside the plot.
  double x_top = 5, y_low = std::min(a.lower, 0.0), y_high = std::max(a.upper, 0.0);
  for (const VideoAgreement& v : a.videos) {
    x_top = std::max(x_top, (v.human_total + v.kavrel_total) / 2);
    y_low = std::min(y_low, v.kavrel_total - v.human_total);
    y_high = std::max(y_high, v.kavrel_total - v.human_total);
  }
  // At least 5 s of room on each side: for a range of -12 to 18 a tenth is 3, so 5 is used and the
  // axis runs from -17 to 23.
  const double pad = std::max(5.0, (y_high - y_low) * 0.1);
  Chart c(0, x_top * 1.05, y_low - pad, y_high + pad);
  c.hline(a.bias, "#1f5fbf", "bias " + num(a.bias) + " s", false);
  c.hline(a.lower, "#c0392b", "-1.96 SD " + num(a.lower) + " s", true);
  c.hline(a.upper, "#c0392b", "+1.96 SD " + num(a.upper) + " s", true);
  for (const VideoAgreement& v : a.videos)
    c.add(point(c, (v.human_total + v.kavrel_total) / 2, v.kavrel_total - v.human_total) + "<title>" +
          markup_text(v.name) + "</title>");
  return c.svg("Bland-Altman: Kavrel minus human, against their mean", "Mean of Kavrel and human immobility (s)",
               "Kavrel minus human (s)");
}

std::string raster_svg(const std::string& title, const std::vector<RasterRow>& rows, const Protocol& protocol) {
  // The shared axis is never shorter than the protocol's span; a longer row stretches it for all
  // rows.
  double span_s = protocol.span;
  for (const RasterRow& r : rows) span_s = std::max(span_s, r.span_s);
  constexpr double kRow = 12, kGap = 2, kLabels = 240, kPlotWidth = 720, kHead = 40, kFoot = 50;
  constexpr std::size_t kLabelChars = 38;
  const double width = kLabels + kPlotWidth + kRight;
  // Each row takes 14 pixels with its gap, so 100 rows give 40 + 1400 + 50 = 1490.
  const double height = kHead + static_cast<double>(rows.size()) * (kRow + kGap) + kFoot;
  const double span = span_s > 0 ? span_s : 1;
  const auto x = [&](double seconds) { return kLabels + seconds / span * kPlotWidth; };
  std::ostringstream s;
  begin_svg(s, width, height, title);
  for (std::size_t i = 0; i < rows.size(); ++i) {
    const double top = kHead + static_cast<double>(i) * (kRow + kGap);
    std::string label = as_utf8(rows[i].label);
    // Long labels keep their end, where the file names differ; never part of a character.
    if (utf8_tail(label, kLabelChars).size() < label.size()) label = "…" + utf8_tail(label, kLabelChars - 1);
    s << "  <text x=\"" << kLabels - 6 << "\" y=\"" << num(top + kRow - 2)
      << "\" text-anchor=\"end\" font-size=\"10\">" << markup_text(label) << "</text>\n"
      << "  <rect x=\"" << kLabels << "\" y=\"" << num(top) << "\" width=\"" << kPlotWidth << "\" height=\"" << kRow
      << "\" fill=\"#f2f2f2\"/>\n";
    // Runs of immobile bins as one rectangle each.
    const std::vector<bool>& b = rows[i].immobile_bins;
    // Bins 1, 1, 0, 1 of 5 s become two rectangles, 0 to 10 s and 15 to 20 s. One rectangle per
    // run avoids hairlines between neighbours and keeps the text small.
    for (std::size_t k = 0; k < b.size();) {
      if (!b[k]) {
        ++k;
        continue;
      }
      std::size_t end = k;
      while (end < b.size() && b[end]) ++end;
      const double row_span = rows[i].span_s > 0 ? rows[i].span_s : protocol.span;
      const double bin = rows[i].bin_s > 0 ? rows[i].bin_s : protocol.bin;
      // Clamped to the row's own span, so a last bin that reaches beyond it is cut there.
      const double from = std::min(row_span, static_cast<double>(k) * bin);
      const double to = std::min(row_span, static_cast<double>(end) * bin);
      s << "  <rect x=\"" << num(x(from)) << "\" y=\"" << num(top) << "\" width=\"" << num(x(to) - x(from))
        << "\" height=\"" << kRow << "\" fill=\"black\"/>\n";
      // end is at least k + 1 here, as b[k] was true, so the loop always moves on.
      k = end;
    }
  }
  const double axis = kHead + static_cast<double>(rows.size()) * (kRow + kGap) + 4;
  const double step = tick_step(span, 8);
  s << "  <line x1=\"" << kLabels << "\" y1=\"" << num(axis) << "\" x2=\"" << num(x(span)) << "\" y2=\"" << num(axis)
    << "\" stroke=\"black\"/>\n";
  for (double t = 0; t <= span + 1e-9; t += step)
    s << "  <line x1=\"" << num(x(t)) << "\" y1=\"" << num(axis) << "\" x2=\"" << num(x(t)) << "\" y2=\""
      << num(axis + 5) << "\" stroke=\"black\"/><text x=\"" << num(x(t)) << "\" y=\"" << num(axis + 18)
      << "\" text-anchor=\"middle\" font-size=\"11\">" << format_double(std::round(t / step) * step) << "</text>\n";
  s << "  <text x=\"" << num(x(span / 2)) << "\" y=\"" << num(axis + 38)
    << "\" text-anchor=\"middle\" font-size=\"13\">record time (s); black: immobile " << protocol.bin
    << " s bins</text>\n"
    << "</svg>\n";
  return s.str();
}
