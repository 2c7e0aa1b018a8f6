#pragma once
#include "analysis/region.h"

struct MediaSource;

// The circle the X0, Y0 and R controls hold now.
Circle current_circle();

// Rebuilds the region of `m` from the controls.
void build_region(MediaSource& m);
