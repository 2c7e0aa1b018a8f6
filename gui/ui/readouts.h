#pragma once
#include <string>

void show_record_time(double seconds);
void show_immobility_time(int seconds);
// Says which file the Record Time and Immobility Time readouts belong to
// (`file`, shown by its name) and, when the result is not whole, why;
// `detail` is said in full where the person points.
void show_readout_source(const std::string& file, const std::string& status = "ok", const std::string& detail = "");
// Empties both readouts and their source (a Record starting).
void clear_readouts();
// The circle's movement index as last measured; empty without a video.
void show_movement_index();
