// The GUI tests share one window, made as main makes it; only when tests
// run, so that listing them needs no display.
#include <gtest/gtest.h>

#include "app/start.h"

namespace {
class Window : public ::testing::Environment {
 public:
  void SetUp() override { start_up(); }
};
}  // namespace

int main(int argc, char** argv) {
  ::testing::InitGoogleTest(&argc, argv);
  ::testing::AddGlobalTestEnvironment(new Window);
  return RUN_ALL_TESTS();
}
