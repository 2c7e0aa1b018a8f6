#pragma once
// Videos as cameras, uploads and colleagues really produce them: cut,
// damaged, mislabelled or odd. Made by the tests in a folder of their own.
#include <string>
#include <vector>

#include "support/fixtures.h"

struct BrokenVideo {
  enum Expect { fails, opens, either };  // either: what is left may still be recognised
  std::string name;  // file name in the folder
  Expect expect;
};

// Coded frames n < 20 shown at 0.1 n s, later ones at 2 + 0.5 (n - 20) s.
const Codec kVariableRate = {"vfr_mkv", "mkv",
                             "-vf \"setpts='(if(lt(N,20),N*0.1,2+(N-20)*0.5))/TB'\" -fps_mode vfr -c:v mpeg4 -q:v 2"};

// Writes the corpus into `dir`; a good video "good.avi" (60 s, coded frames) too.
std::vector<BrokenVideo> make_broken_videos(const TempDir& dir);
