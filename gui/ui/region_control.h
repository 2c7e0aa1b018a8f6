#pragma once
#include "analysis/region.h"

// The circle the X0, Y0 and R controls hold now.
Circle current_circle();

// Makes the circle measured on the open video's frames from the controls,
// for that video's frame size.
void build_region();
// Shows, beside the circle's controls, whether the circle lies outside the open video's frame.
void show_circle_note();
