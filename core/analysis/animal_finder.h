#pragma once
// Finding the animals of a video from where its frames change: each pixel
// that changes clearly more than the frame's own flicker counts, over
// many pairs of frames; the cells that change often form one region per
// animal, and each region gets the smallest circle holding nearly all of
// its change.
#include <cstdint>
#include <string>
#include <vector>

#include "analysis/region.h"

// The most animals looked for in one video.
constexpr int kMaxAnimals = 16;

struct ChangeMap {
  int width = 0, height = 0;  // of the frames
  int cell = 1;               // a cell is cell x cell pixels
  int columns = 0, rows = 0;
  std::vector<std::uint32_t> changed;  // per cell: its pixels that changed, summed over the pairs
  int pairs = 0;
  std::vector<std::uint32_t> histogram;  // of one pair's pixel changes: working space
  std::vector<std::uint16_t> looked;     // one pair's looked-at pixels' changes: working space
};

// Makes an empty map for frames of width x height.
void start_change_map(ChangeMap& map, int width, int height);
// Adds the change between two top-down RGB frames of the map's size.
void add_change(ChangeMap& map, const std::uint8_t* current, const std::uint8_t* previous);
// Adds what another map of the same frames holds.
void merge_change(ChangeMap& into, const ChangeMap& from);

struct FoundAnimal {
  Circle circle;
  double share = 0;  // of the whole frame's change above the background, its region's
};

struct FoundAnimals {
  std::vector<FoundAnimal> animals;  // left to right; empty unless every animal was found
  int regions = 0;                   // separate moving regions seen
  double rival = 0;                  // the strongest region left over, against the weakest animal's
  std::string status = "ok";         // or why no circle is given
};

// The `count` animals the map shows, or why they cannot be told apart.
FoundAnimals find_animals(const ChangeMap& map, int count);
