#include "app/globals.h"

MainUi* ui = nullptr;
MediaSource* media = nullptr;
AppState* app = nullptr;
