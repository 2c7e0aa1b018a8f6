#pragma once
// The callbacks the window binds, in the toolkit's plain form; the
// window's commands and navigation define them.

class Fl_Widget;

void on_open_file(Fl_Widget*, void*);
void on_region_change(Fl_Widget*, void*);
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
void on_close(Fl_Widget*, void*);
void on_main_window_close(Fl_Widget*, void*);
