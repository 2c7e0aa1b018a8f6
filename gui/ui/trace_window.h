#pragma once
// A window of its own that shows the movement index of the last recording
// (or of the file Process Data scored): the picture `kavrel-score plot`
// writes, drawn by the toolkit, and savable as that SVG.
#include <string>
#include <vector>

#include "analysis/sample.h"

class Fl_Double_Window;
struct MovementTrace;
struct Protocol;

// Shows (or updates) the trace window; `note` says under it where the
// trace comes from and what was written.
void show_trace(const std::string& name, const std::vector<MovementSample>& samples, const Protocol& protocol,
                const std::string& note = "");
// Several circles' traces in the one window, a choice of which to show (the first at first).
void show_traces(const std::vector<std::string>& names, const std::vector<std::vector<MovementSample>>& samples,
                 const std::vector<Protocol>& protocols, const std::string& note);
// Which of them shows (from 0), and choosing another.
std::size_t shown_trace_index();
void show_trace_of(std::size_t k);
// What the note under it says now.
std::string trace_note();
// The window, once shown; null before.
Fl_Double_Window* trace_window();
// What it shows now.
const MovementTrace& shown_trace();
// Its Save button: asks for a file name and writes the SVG there.
void save_trace();
