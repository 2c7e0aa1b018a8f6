#pragma once
// The pool tests' jobs, by number (Windows runs them in the tests' own main).
constexpr int kTalkingJob = 0;   // writes "p 1" … "p 200" and ends
constexpr int kCrashingJob = 1;  // writes "p 1" and is killed
constexpr int kHungJob = 2;      // never ends
