#pragma once
// The long-lived records, set once by main in this order.
struct MainUi;
struct MediaSource;
struct CircleSet;
struct AppState;

extern MainUi* ui;
extern MediaSource* media;
extern CircleSet* circle_set;  // the circle measured on the open video's frames
extern AppState* app;
