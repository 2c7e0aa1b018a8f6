// Any bytes as a batch list: every entry handed over whole, one result line each.
#include <sys/stat.h>
#include <unistd.h>

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>

#include "scoring/batch.h"

namespace {
// Works in a scratch folder of its own, as the batch writes beside the list.
const std::string& scratch() {
  static const std::string dir = [] {
    char tmpl[] = "/tmp/kavrel-fuzz-XXXXXX";
    const char* made = mkdtemp(tmpl);
    if (!made || chdir(made) != 0) std::abort();
    return std::string(made);
  }();
  return dir;
}
}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  scratch();
  std::FILE* f = std::fopen("list.txt", "wb");
  if (!f) return 0;
  std::fwrite(data, 1, size, f);
  std::fclose(f);
  std::size_t entries = 0, bytes = 0;
  batch_process_list("list.txt", kBatchOutput, [&](const std::string& entry, const std::string& path) {
    // Words have no white space; a whole line may, when it names a file.
    struct stat st;
    const bool names_a_file = ::stat(path.c_str(), &st) == 0 && S_ISREG(st.st_mode);
    if (entry.empty() || (entry.find_first_of(" \t\r\n") != std::string::npos && !names_a_file)) __builtin_trap();
    ++entries;
    bytes += entry.size();
    return -1;
  });
  if (bytes > size) __builtin_trap();
  (void)entries;
  return 0;
}
