#pragma once

void show_record_time(double seconds);
void show_immobility_time(int seconds);
// The circle's movement index as last measured; empty without a video.
void show_movement_index();
