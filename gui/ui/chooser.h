#pragma once
#include <string>

// The file chooser and the alert, reached through pointers so that a test
// can stand in for the person at the window.
using FileChooser = char* (*)(const char* message, const char* pattern, const char* fname, int relative);
using Alert = void (*)(const char* message);
// A question with Cancel and `yes` for answers: true for yes.
using Question = bool (*)(const char* message, const char* yes);

extern FileChooser choose_file;
extern Alert show_alert;
extern Question ask;
// The window's own message and question, whatever stands in for them: a
// modal window beside the pointer, never under it, whose Enter and
// Escape answer Cancel (or Close).
extern Alert alert_dialog;
extern Question question_dialog;
// The window's own file chooser: one at a time (a second call while one is
// open chooses nothing).
extern FileChooser file_chooser_dialog;

// Tells a failure on standard error and in a message window.
void complain(const std::string& what);
