/*
 * Feeds each entry of a list to a callback and writes down what it returned, one line per entry.
 */
#include "commands/batch.h"

#include <cstdio>
#include <memory>

#include "commands/result_file.h"
#include "commands/tokens.h"

bool batch_process_list(const std::string& list, const std::function<int(const std::string&)>& process,
                        std::string& error) {
  std::unique_ptr<std::FILE, int (*)(std::FILE*)> in(std::fopen(list.c_str(), "rb"), &std::fclose);
  // Opened before any entry moves the working directory.
  ResultFile out;
  out.open(kBatchOutput);
  if (in) {
    TokenReader entries(in.get());
    // An empty token marks the end of the list.
    for (std::string entry = entries.next(); !entry.empty(); entry = entries.next()) {
      const int result = process(entry);
      out.line(entry + '\t' + std::to_string(result));
    }
  }
  in.reset();
  out.close();
  // Asked after close, so that a failure while closing can be told too.
  error = out.error();
  return error.empty();
}
