#pragma once
// The callbacks the window binds, in the toolkit's plain form; the
// window's commands and navigation define them.

class Fl_Widget;

void on_open_file(Fl_Widget*, void*);
// A video opened whose results were recorded with another circle (or
// circles) than the window's: asks whether to take the recorded ones.
void offer_recorded_circles();
// A video named on the command line, opened as Open File opens one.
void open_from_command_line(const char* named);
void on_region_change(Fl_Widget*, void*);
// One frame of the video's own rate forward (1) or back (-1); false when
// there is nothing to step (no video, or Record running).
bool step_one_frame(int direction);
// Makes Left and Right step one frame wherever the focus is in the main
// window, unless a field being typed in wants them, and Ctrl+M open hand
// marking of the open video.
void install_window_keys();
// Ctrl+M: hand marking of the open video in a window of its own.
void open_marking();
// The thresholds' own: a typed value is kept within the range.
void on_number_typed(Fl_Widget*, void*);
// Skip or Span changed: what Record scores, and what the window says it will.
void on_protocol_change(Fl_Widget*, void*);
// The measure chosen: its own Movement Threshold, shown to its decimals.
void on_measure_change(Fl_Widget*, void*);
// The Movement Threshold's field shows the chosen measure's decimals.
void show_measure();
void on_draw_boundary(Fl_Widget*, void*);
void on_play(Fl_Widget*, void*);
void on_video_time(Fl_Widget*, void*);
void on_step_back(Fl_Widget*, void*);
void on_step_forward(Fl_Widget*, void*);
void on_to_start(Fl_Widget*, void*);
void on_to_end(Fl_Widget*, void*);
void on_back_5_sec(Fl_Widget*, void*);
void on_record(Fl_Widget*, void*);
void on_process_data(Fl_Widget*, void*);
void on_batch_processing(Fl_Widget*, void*);
void on_information(Fl_Widget*, void*);
void on_show_difference(Fl_Widget*, void*);
void on_find_animal(Fl_Widget*, void*);
// Fetches and shows the frame at the position again, after something else
// (finding the animal) moved the video's frames.
void show_at_position();
void on_close(Fl_Widget*, void*);
void on_main_window_close(Fl_Widget*, void*);
