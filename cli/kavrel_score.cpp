// kavrel-score: Record, Process Data and Batch Processing without a window,
// for whole folders of videos.
#include <cstdio>
#include <string>

#include "commands.h"
#include "interrupts.h"
#include "score_options.h"
#include "system/platform.h"

int main(int argc, char** argv) {
  // From the first moment: a Ctrl-C before Record's loop has started is an
  // interrupt like any other (130), not a death by the signal.
  catch_interrupts();
  platform::binary_standard_output();
  ScoreOptions options;
  std::string error;
  if (!parse_options(argc, argv, options, error)) {
    std::fprintf(stderr, "kavrel-score: %s\n\n%s", error.c_str(), score_usage().c_str());
    return 2;
  }
  if (options.help) {
    std::fputs(score_usage().c_str(), stdout);
    return 0;
  }
  // Only Record's own processes end cleanly on an interrupt; the others
  // (and Record's workers, which their pool stops) end at once.
  if (options.command != "record" || options.worker >= 0) {
    default_interrupts();
    if (interrupted) return 130;
  }
  return find_subcommand(options.command)->run(options);  // the parse took only known ones
}
