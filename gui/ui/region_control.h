#pragma once
#include "analysis/region.h"

struct MediaSource;

// The circle the X0, Y0 and R controls hold now.
Circle current_circle();

// Rebuilds the region of `m` from the controls.
void build_region(MediaSource& m);
// Shows, beside the circle's controls, whether its circle lies outside the frame of `m`.
void show_circle_note(const MediaSource& m);
