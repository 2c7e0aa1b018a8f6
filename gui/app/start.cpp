#include "app/start.h"

#include <cstdio>

#include "app/app_state.h"
#include "app/globals.h"
#include "app/settings.h"
#include "analysis/circle_set.h"
#include "media/media_source.h"
#include "system/platform.h"
#include "system/failure_hook.h"
#include "ui/callbacks.h"
#include "ui/info_text.h"
#include "ui/main_ui.h"

void start_up() {
  platform::media_init();
  // A failing video call prints its status number, as the window always has,
  // and its reason on standard error.
  set_failure_hook([](const std::string& file, const Error& s) {
    std::printf("%d", s.code());
    std::fflush(stdout);
    std::fprintf(stderr, "kavrel: %s: %s\n", file.c_str(), s.message().c_str());
  });
  ui = make_window();
  media = new MediaSource;
  circle_set = new CircleSet;
  app = new AppState;
  fill_info_text(*app);
  load_settings();
  install_window_keys();
}
