#pragma once
// The three long-lived records, set once by main in this order.
struct MainUi;
struct MediaSource;
struct AppState;

extern MainUi* ui;
extern MediaSource* media;
extern AppState* app;
