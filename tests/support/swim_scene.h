#pragma once
// Generated forced swim tests: light cylinders side by side on a dark
// ground, water that ripples, a fixed reflection in each, camera noise,
// and in each cylinder a dark animal that swims in bouts and floats in
// between. Where each animal is at any time is known exactly.
#include <string>
#include <vector>

struct SwimAnimal {
  double cx = 0, cy = 0;    // the cylinder's centre
  double cylinder = 0;      // its radius
  double range = 0;         // how far the animal's centre goes from the cylinder's
  double body = 0;          // the animal's radius
  double phase[4] = {};     // of its path
  double speed[2] = {};     // of its path, radians a second of swimming
  std::vector<double> bout_end;   // alternating swimming and floating bouts
  std::vector<double> bout_time;  // swimming time at each bout's end
};

struct SwimScene {
  int width = 0, height = 0;
  std::vector<SwimAnimal> animals;
  unsigned seed = 0;
  int noise = 2;  // the camera's: each pixel off by up to this, frame by frame
  // Swimming animals paddle: their lower half (legs under the body) changes
  // frame by frame while they swim, and rests while they float.
  bool paddling = false;
  // The centre of animal k at time t.
  void where(int k, double t, double& x, double& y) const;
  // Whether animal k floats at time t.
  bool floats(int k, double t) const { return floating(k, t, t + 1e-6) > 0; }
  // Seconds animal k floats between t0 and t1.
  double floating(int k, double t0, double t1) const;
};

// `count` cylinders in a row across a width x height frame, placed and
// moving by `seed`; `body` scales the animals (their paths keep to the
// cylinders). One seed at another frame size gives much the same scene, scaled.
SwimScene make_swim_scene(int width, int height, int count, unsigned seed, double body = 1.0);

// Writes the scene's first `seconds` at `fps` with FFmpeg's MPEG-4 encoder.
// `shown` lists the animals drawn (empty: all).
bool write_swim_video(const std::string& path, const SwimScene& scene, double seconds, int fps,
                      const std::vector<int>& shown = {});

// The smallest circle (centre, radius) holding animal k's whole body from
// t0 to t1, sampled every 0.1 s.
void path_circle(const SwimScene& scene, int k, double t0, double t1, double& x, double& y, double& r);
