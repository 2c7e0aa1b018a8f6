#include "analysis/animal_finder.h"

#include "analysis/movement_index.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>

namespace {

// Cells across the frame's shorter side: fine enough for a mouse among
// four cylinders, coarse enough that one animal's path is one region.
constexpr int kCellsAcross = 120;
// A cell belongs to a region when its change stands this far above the
// background, as a share of the strongest cell's.
constexpr double kRegionLevel = 0.06;
// Fewer cells than this are a glint or a coding artefact, not a path:
// about a disc of 2 % of the frame's shorter side.
constexpr int kLeastCells = 20;
// Regions with less change than this share of the strongest are specks.
constexpr double kSpeck = 0.02;
// A region left over with this share of the weakest animal's change makes
// the count doubtful: no circle is guessed.
constexpr double kRival = 0.25;
// Steps of the search for a region's smallest circle, and the margin
// around it for the places the animal goes that it did not go in the frames looked at.
constexpr int kCentreSteps = 400;
constexpr double kMargin = 1.25;

int pixel_stride(const ChangeMap& m) { return std::max(1, m.cell / 2); }

double median(std::vector<double> v) {
  if (v.empty()) return 0;
  const auto mid = v.begin() + static_cast<std::ptrdiff_t>(v.size() / 2);
  std::nth_element(v.begin(), mid, v.end());
  return *mid;
}

}  // namespace

void start_change_map(ChangeMap& map, int width, int height) {
  map = ChangeMap();
  map.width = std::max(0, width);
  map.height = std::max(0, height);
  map.cell = std::max(1, std::min(map.width, map.height) / kCellsAcross);
  map.columns = (map.width + map.cell - 1) / map.cell;
  map.rows = (map.height + map.cell - 1) / map.cell;
  map.changed.assign(static_cast<std::size_t>(map.columns) * map.rows, 0);
  map.histogram.assign(kPixelChanges, 0);
}

void add_change(ChangeMap& map, const std::uint8_t* current, const std::uint8_t* previous) {
  if (map.changed.empty()) return;
  // Copies: the counts written below could otherwise be the map's own fields.
  const int stride = pixel_stride(map), width = map.width, height = map.height, cell = map.cell;
  // Each looked-at pixel's change is worked out once, for the level and the count.
  const std::size_t across = static_cast<std::size_t>((width + stride - 1) / stride);
  const std::size_t down = static_cast<std::size_t>((height + stride - 1) / stride);
  map.looked.resize(across * down);
  std::fill(map.histogram.begin(), map.histogram.end(), 0u);
  std::uint32_t* histogram = map.histogram.data();
  std::uint16_t* out = map.looked.data();
  for (int y = 0; y < height; y += stride) {
    const std::size_t row = static_cast<std::size_t>(y) * width * 3;
    const std::uint8_t* c = current + row;
    const std::uint8_t* p = previous + row;
    for (int x = 0; x < width; x += stride, c += stride * 3, p += stride * 3) {
      const int d = pixel_change(c, p);
      *out++ = static_cast<std::uint16_t>(d);
      ++histogram[d];
    }
  }
  const int level = moved_level(histogram, map.looked.size());
  const std::uint16_t* in = map.looked.data();
  for (int y = 0; y < height; y += stride) {
    std::uint32_t* row = &map.changed[static_cast<std::size_t>(y / cell) * map.columns];
    for (int x = 0; x < width; x += stride)
      if (*in++ > level) ++row[x / cell];
  }
  ++map.pairs;
}

void merge_change(ChangeMap& into, const ChangeMap& from) {
  if (from.changed.size() != into.changed.size()) return;
  for (std::size_t i = 0; i < into.changed.size(); ++i) into.changed[i] += from.changed[i];
  into.pairs += from.pairs;
}

FoundAnimals find_animals(const ChangeMap& map, int count) {
  FoundAnimals out;
  const int cols = map.columns, rows = map.rows;
  const std::size_t cells = map.changed.size();
  if (count < 1 || cells == 0 || map.pairs == 0) {
    out.status = "no frames to compare";
    return out;
  }
  // Each cell's change smoothed over its neighbours: an animal's path is
  // a patch, noise a speck.
  std::vector<double> smooth(cells, 0.0);
  for (int r = 0; r < rows; ++r)
    for (int c = 0; c < cols; ++c) {
      double sum = 0;
      int n = 0;
      for (int dr = -1; dr <= 1; ++dr)
        for (int dc = -1; dc <= 1; ++dc) {
          const int rr = r + dr, cc = c + dc;
          if (rr < 0 || cc < 0 || rr >= rows || cc >= cols) continue;
          sum += map.changed[static_cast<std::size_t>(rr) * cols + cc];
          ++n;
        }
      smooth[static_cast<std::size_t>(r) * cols + c] = sum / n;
    }
  const double background = median(smooth);
  std::vector<double> spread(cells);
  for (std::size_t i = 0; i < cells; ++i) spread[i] = std::abs(smooth[i] - background);
  const double mad = median(spread);
  const double peak = *std::max_element(smooth.begin(), smooth.end());
  // Less than a pixel a cell changing in a tenth of the pairs is no animal.
  const double least = 0.1 * map.pairs;
  if (peak - background < least) {
    out.status = "no moving animal found";
    return out;
  }
  const double level = background + std::max({kRegionLevel * (peak - background), 6 * mad, least / 2});

  // Regions: 8-connected cells above the level, their edges grown by one
  // cell so that a path's parts stay together.
  std::vector<char> above(cells, 0), grown(cells, 0);
  for (std::size_t i = 0; i < cells; ++i) above[i] = smooth[i] > level;
  for (int r = 0; r < rows; ++r)
    for (int c = 0; c < cols; ++c) {
      if (!above[static_cast<std::size_t>(r) * cols + c]) continue;
      for (int dr = -1; dr <= 1; ++dr)
        for (int dc = -1; dc <= 1; ++dc) {
          const int rr = r + dr, cc = c + dc;
          if (rr >= 0 && cc >= 0 && rr < rows && cc < cols) grown[static_cast<std::size_t>(rr) * cols + cc] = 1;
        }
    }
  struct Region {
    std::vector<int> cells;
    double weight = 0;
  };
  std::vector<Region> regions;
  std::vector<int> label(cells, -1), stack;
  const auto weight_of = [&](std::size_t i) { return std::max(0.0, map.changed[i] - background); };
  for (std::size_t start = 0; start < cells; ++start) {
    if (!grown[start] || label[start] >= 0) continue;
    Region region;
    int standing = 0;  // cells above the level, not only grown into
    label[start] = static_cast<int>(regions.size());
    stack.assign(1, static_cast<int>(start));
    while (!stack.empty()) {
      const int i = stack.back();
      stack.pop_back();
      region.cells.push_back(i);
      standing += above[static_cast<std::size_t>(i)];
      region.weight += weight_of(static_cast<std::size_t>(i));
      const int r = i / cols, c = i % cols;
      for (int dr = -1; dr <= 1; ++dr)
        for (int dc = -1; dc <= 1; ++dc) {
          const int rr = r + dr, cc = c + dc;
          if (rr < 0 || cc < 0 || rr >= rows || cc >= cols) continue;
          const int j = rr * cols + cc;
          if (grown[static_cast<std::size_t>(j)] && label[static_cast<std::size_t>(j)] < 0) {
            label[static_cast<std::size_t>(j)] = label[start];
            stack.push_back(j);
          }
        }
    }
    if (standing >= kLeastCells) regions.push_back(std::move(region));
  }
  std::sort(regions.begin(), regions.end(), [](const Region& a, const Region& b) { return a.weight > b.weight; });
  const double strongest = regions.empty() ? 0 : regions.front().weight;
  while (!regions.empty() && regions.back().weight < kSpeck * strongest) regions.pop_back();
  out.regions = static_cast<int>(regions.size());
  char why[120];
  if (out.regions == 0) {
    out.status = "no moving animal found";
    return out;
  }
  if (out.regions < count ||
      (out.regions > count && regions[count].weight >= kRival * regions[count - 1].weight)) {
    std::snprintf(why, sizeof why, "found %d moving region%s, not %d", out.regions, out.regions == 1 ? "" : "s",
                  count);
    out.status = why;
    return out;
  }

  double total = 0;
  for (std::size_t i = 0; i < cells; ++i) total += weight_of(i);
  if (out.regions > count) out.rival = regions[count].weight / regions[count - 1].weight;
  const double cell = map.cell;
  std::vector<double> xs, ys, reaches;
  for (int k = 0; k < count; ++k) {
    const Region& region = regions[static_cast<std::size_t>(k)];
    // The smallest circle holding the region's cells that stand above the
    // level (Badoiu and Clarkson's iteration): a path's rarely visited
    // edges count as much as its middle.
    std::vector<std::pair<double, double>> at;
    for (int i : region.cells)
      if (above[static_cast<std::size_t>(i)]) at.emplace_back(((i % cols) + 0.5) * cell, ((i / cols) + 0.5) * cell);
    double cx = at[0].first, cy = at[0].second;
    for (int step = 1; step <= kCentreSteps; ++step) {
      std::size_t far = 0;
      double best = -1;
      for (std::size_t j = 0; j < at.size(); ++j) {
        const double d = std::hypot(at[j].first - cx, at[j].second - cy);
        if (d > best) best = d, far = j;
      }
      cx += (at[far].first - cx) / (step + 1);
      cy += (at[far].second - cy) / (step + 1);
    }
    double reach = 0;
    for (const auto& [x, y] : at) reach = std::max(reach, std::hypot(x - cx, y - cy));
    reach += cell * 0.71;  // to the cell's far corner
    xs.push_back(cx);
    ys.push_back(cy);
    reaches.push_back(reach);
  }
  // Neighbours apart: a circle's margin stops short of a neighbour's
  // region (its swimming would count for this animal) and of the
  // neighbour's circle, the room between two regions shared as their
  // sizes are. Two pixels spare: a circle's corner is a whole pixel.
  std::vector<double> radius(static_cast<std::size_t>(count));
  for (int k = 0; k < count; ++k) radius[k] = std::ceil(reaches[k] * kMargin);
  for (int k = 0; k < count; ++k)
    for (int j = 0; j < count; ++j) {
      if (j == k) continue;
      const double d = std::hypot(xs[k] - xs[j], ys[k] - ys[j]) - 2;
      const double room = d - reaches[k] - reaches[j];
      if (room < 2) {
        out.status = "two animals move too close together to keep their circles apart";
        out.animals.clear();
        return out;
      }
      radius[k] = std::min(radius[k], std::floor(reaches[k] + room * reaches[k] / (reaches[k] + reaches[j])));
    }
  for (int k = 0; k < count; ++k) {
    const Region& region = regions[static_cast<std::size_t>(k)];
    FoundAnimal a;
    const double r = radius[k];
    // The circle's square starts inside the frame, as the controls allow.
    a.circle.r = r;
    a.circle.x0 = std::max(0.0, std::floor(xs[k] - r));
    a.circle.y0 = std::max(0.0, std::floor(ys[k] - r));
    a.share = total > 0 ? region.weight / total : 0;
    out.animals.push_back(a);
  }
  std::sort(out.animals.begin(), out.animals.end(), [](const FoundAnimal& a, const FoundAnimal& b) {
    return a.circle.x0 + a.circle.r < b.circle.x0 + b.circle.r;
  });
  return out;
}
