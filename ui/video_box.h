#pragma once
#include <FL/Fl_Box.H>

// Shows the current frame (or the difference image) unscaled at its
// top-left corner, with the region's circle over it.
class VideoBox : public Fl_Box {
 public:
  VideoBox(int x, int y, int w, int h, const char* label = nullptr) : Fl_Box(x, y, w, h, label) {}
  void draw() override;
};

// The circle: blue while the movement threshold is above the movement
// index (a still sample), red otherwise.
void draw_boundary();
