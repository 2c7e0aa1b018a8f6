#pragma once
#include <FL/Fl_Box.H>

#include <cstdint>
#include <vector>

// Shows the current frame (or the difference image) at its top-left
// corner, with the region's circle over it, scaled to fit the view.
class VideoBox : public Fl_Box {
 public:
  VideoBox(int x, int y, int w, int h, const char* label = nullptr) : Fl_Box(x, y, w, h, label) {}
  void draw() override;
  // A click centres the circle there (not while Record runs).
  int handle(int event) override;
  // View pixels per frame pixel: the frame fits the view, whatever its size.
  double scale() const;

 private:
  std::vector<std::uint8_t> scaled_;  // kept: no allocation per drawn frame
};

// View pixels per frame pixel for a frame of fw x fh shown whole in w x h,
// as large as it fits.
double fit_scale(int fw, int fh, int w, int h);
// Draws a top-down RGB frame image at (x, y), scaled by fit_scale;
// `scaled` is kept by the caller so that no frame allocates.
// Nothing without an image (null).
void draw_frame(const std::uint8_t* image, int fw, int fh, int x, int y, int w, int h,
                std::vector<std::uint8_t>& scaled);

// The circle: blue while the movement threshold is above the movement
// index (a still sample), red otherwise.
void draw_boundary();
