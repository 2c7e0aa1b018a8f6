// Splitting a chosen path and following it with the working directory.
#include <gtest/gtest.h>

#include <sys/stat.h>

#include "app/file_path.h"
#include "system/platform.h"
#include "support/fixtures.h"

namespace {

TEST(SetFilePath, SplitsAndMovesTheWorkingDirectory) {
  TempDir tmp;
  mkdir((tmp / "videos").c_str(), 0755);
  const std::string start = platform::current_dir();
  struct Case {
    std::string chosen, path, dir, name, cwd_after;
  };
  const std::string v = tmp / "videos";
  const std::vector<Case> cases = {
      {v + "/rat1.wmv", v + "/rat1.wmv", v, "rat1.wmv", v},
      {"rat1_MI.txt", "rat1_MI.txt", "rat1_MI.txt", "rat1_MI.txt", v},  // no separator: stays
      {v + "/", v + "/", v, "", v},                                      // trailing separator
      {"/rat.wmv", "/rat.wmv", "/", "rat.wmv", "/"},                     // in the root
      {tmp / "nowhere/rat.wmv", tmp / "nowhere/rat.wmv", tmp / "nowhere", "rat.wmv", "/"},  // missing: stays
      {v + "/a\\b.wmv", v + "/a\\b.wmv", v, "a\\b.wmv", v},  // a backslash is part of a name here
  };
  FilePath f;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.chosen);
    set_file_path(f, c.chosen.c_str());
    EXPECT_EQ(f.path, c.path);
    EXPECT_EQ(f.dir, c.dir);
    EXPECT_EQ(f.name, c.name);
    EXPECT_EQ(platform::current_dir(), c.cwd_after);
  }
  set_file_path(f, nullptr);  // null changes nothing
  EXPECT_EQ(f.name, "a\\b.wmv");
  EXPECT_EQ(platform::current_dir(), v);
  // Long paths are held whole.
  const std::string long_name(300, 'x');
  set_file_path(f, (v + "/" + long_name).c_str());
  EXPECT_EQ(f.name, long_name);
  enter_dir(start);
}

}  // namespace
