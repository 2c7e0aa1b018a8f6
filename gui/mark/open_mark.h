#pragma once
// The main window's way into hand marking, without the mark window's insides.
#include <string>

class MarkWindow;

// The window's Ctrl+M: a mark window on `video` (a path) for its animal in
// circle `circle` of several (0: its only one), or the one open on it
// already, brought to the front. Tells why when the video does not open.
MarkWindow* open_mark_window(const std::string& video, int circle = 0);
// Closes that window as its own close does (the main window's close).
void close_mark_window();
