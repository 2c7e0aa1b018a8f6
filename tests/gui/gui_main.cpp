// The GUI tests share one window, made as main makes it; only when tests
// run, so that listing them needs no display.
#include <gtest/gtest.h>

#include "app/start.h"
#include "support/fixtures.h"

#include <cstdlib>

namespace {
class Window : public ::testing::Environment {
 public:
  void SetUp() override {
    // The window's settings go to a home of the tests' own, empty at first.
    static TempDir home;
    setenv("HOME", home.path().c_str(), 1);
    start_up();
  }
};
}  // namespace

int main(int argc, char** argv) {
  ::testing::InitGoogleTest(&argc, argv);
  ::testing::AddGlobalTestEnvironment(new Window);
  return RUN_ALL_TESTS();
}
