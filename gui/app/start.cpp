#include "app/start.h"

#include "app/app_state.h"
#include "app/globals.h"
#include "media/media_source.h"
#include "system/platform.h"
#include "ui/info_text.h"
#include "ui/main_ui.h"

void start_up() {
  platform::media_init();
  ui = make_window();
  media = new MediaSource;
  app = new AppState;
  fill_info_text(*app);
}
