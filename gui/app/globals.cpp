/*
 * Defines the program's shared pointers, null until start_up sets them.
 */
#include "app/globals.h"

MainUi* ui = nullptr;
MediaSource* media = nullptr;
CircleSet* circle_set = nullptr;
AppState* app = nullptr;
