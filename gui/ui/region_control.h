#pragma once
#include <vector>

#include "analysis/region.h"

// The circle the X0, Y0 and R controls hold now.
Circle current_circle();

// Makes the circle measured on the open video's frames from the controls,
// for that video's frame size.
void build_region();
// Shows, beside the circle's controls, whether the circle lies outside the open video's frame.
void show_circle_note();
// Puts the window's circle there (the controls and what is measured).
void put_circle(const Circle& c);
// Every animal found but the circle's is recorded beside it.
void set_more_circles();
// A click at (x, y) of the frame on an animal Find Animal found puts the
// circle on that animal: false when it lies on none.
bool put_circle_on_animal(double x, double y);
// The circles Record scores: the window's and every further animal's,
// numbered by place, left to right (as kavrel-score locate numbers them),
// whichever is selected.
std::vector<Circle> circles_to_record();
