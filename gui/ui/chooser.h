#pragma once
#include <atomic>
#include <functional>
#include <string>

// The file chooser and the alert, reached through pointers so that a test
// can stand in for the person at the window.
using FileChooser = char* (*)(const char* message, const char* pattern, const char* fname, int relative);
using Alert = void (*)(const char* message);
// A question with Cancel and `yes` for answers: true for yes.
using Question = bool (*)(const char* message, const char* yes);
// A question with Cancel and two answers: 1 for `first`, 2 for `second`, 0 for Cancel.
using Choice = int (*)(const char* message, const char* first, const char* second);

extern FileChooser choose_file;
// The same for a file to write: a name not there yet is taken.
extern FileChooser choose_new_file;
extern Alert show_alert;
extern Question ask;
extern Choice ask_which;
// The window's own message and question, whatever stands in for them: a
// modal window beside the pointer, never under it, whose Enter and
// Escape answer Cancel (or Close).
extern Alert alert_dialog;
extern Question question_dialog;
extern Choice choice_dialog;
// The window's own file chooser: one at a time (a second call while one is
// open chooses nothing).
extern FileChooser file_chooser_dialog;
extern FileChooser new_file_chooser_dialog;

// Runs `work` on a thread of its own behind a modal window that shows
// `done` of `total` and a Cancel button (Escape too), which sets `stop`.
// The window takes every click and key meanwhile: none waits to act on the
// main window when it ends. False when cancelled (`work` has then ended
// too: it is to look at `stop`).
bool run_busy(const char* what, const std::function<void()>& work, const std::atomic<int>& done,
              const std::atomic<int>& total, std::atomic<bool>& stop);
// Whether that window is up, and stopping its work as its Cancel does.
bool busy();
void cancel_busy();
// Called once the busy window is up (for a test's clicks); nothing by default.
extern std::function<void()> while_busy;

// Tells a failure on standard error and in a message window.
void complain(const std::string& what);
