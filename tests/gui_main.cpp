// The GUI tests share one window, made as main makes it; only when tests
// run, so that listing them needs no display.
#include <gtest/gtest.h>

#include "app/app_state.h"
#include "app/globals.h"
#include "app/platform.h"
#include "media/media_source.h"
#include "ui/main_ui.h"

namespace {
class Window : public ::testing::Environment {
 public:
  void SetUp() override {
    platform::media_init();
    ui = make_window();
    media = new MediaSource;
    app = new AppState;
  }
};
}  // namespace

int main(int argc, char** argv) {
  ::testing::InitGoogleTest(&argc, argv);
  ::testing::AddGlobalTestEnvironment(new Window);
  return RUN_ALL_TESTS();
}
