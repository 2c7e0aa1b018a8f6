/*
 * Settles where results go before any scoring starts. Names are built on the folder's real path,
 * and a caller's key function turns each input into such a name, so a clash shows as two equal
 * keys. The folder check stands apart from this and asks the system whether the process may write
 * there.
 */
#include "output_paths.h"

#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <map>

#include "system/paths.h"
#include "system/platform.h"

std::string real_file(const std::string& folder, const std::string& name) {
  return in_folder(platform::real_path(folder), name);
}

bool outputs_collide(const std::vector<std::string>& inputs,
                     const std::function<std::string(const std::string&)>& key, const std::string& what) {
  std::map<std::string, std::string> seen;
  for (const std::string& input : inputs) {
    // A key already present is left as it was, so `at` points to the earlier input and the message
    // can name both.
    const auto [at, fresh] = seen.emplace(key(input), input);
    if (!fresh) {
      std::fprintf(stderr, "kavrel-score: %s and %s would write the same %s (%s); score them in separate folders or "
                   "with --out\n", at->second.c_str(), input.c_str(), what.c_str(), at->first.c_str());
      return true;
    }
  }
  return false;
}

bool writable_folder(const std::string& folder) {
  struct stat st;
  if (::stat(folder.c_str(), &st) == 0 && S_ISDIR(st.st_mode) && ::access(folder.c_str(), W_OK) == 0) return true;
  std::fprintf(stderr, "kavrel-score: %s: cannot write results there: %s\n", folder.c_str(),
               std::strerror(errno ? errno : ENOTDIR));
  return false;
}
