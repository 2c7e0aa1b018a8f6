#include "system/paths.h"

#include <algorithm>

namespace {
#ifdef _WIN32
// Windows takes either slash, and a drive letter starts an absolute path.
constexpr const char* kSeparators = "/\\";
bool absolute(const std::string& p) {
  return p[0] == '/' || p[0] == '\\' || (p.size() > 1 && p[1] == ':');
}
// How much of `p` is its root folder, separator included: "/", "E:\\", or none.
std::size_t root_length(const std::string& p) {
  if (p.size() > 2 && p[1] == ':' && (p[2] == '/' || p[2] == '\\')) return 3;
  return !p.empty() && (p[0] == '/' || p[0] == '\\') ? 1 : 0;
}
#else
constexpr const char* kSeparators = "/";
bool absolute(const std::string& p) { return p[0] == '/'; }
std::size_t root_length(const std::string& p) { return !p.empty() && p[0] == '/' ? 1 : 0; }
#endif
}  // namespace

std::string folder_of(const std::string& path) {
  const std::size_t cut = path.find_last_of(kSeparators);
  if (cut == std::string::npos) return ".";
  // A file at a root keeps the root's separator: "/", or Windows' "E:\"
  // ("E:" alone is the drive's current folder, wherever that is).
  return path.substr(0, std::max(cut, root_length(path)));
}

std::string file_name_of(const std::string& path) {
  const std::size_t cut = path.find_last_of(kSeparators);
  return cut == std::string::npos ? path : path.substr(cut + 1);
}

std::string in_folder(const std::string& folder, const std::string& name) {
  if (!folder.empty() && std::string(kSeparators).find(folder.back()) != std::string::npos) return folder + name;
  return folder + "/" + name;
}

std::string resolve_from(const std::string& folder, const std::string& path) {
  if (path.empty() || absolute(path) || folder.empty() || folder == ".") return path;
  return in_folder(folder, path);
}

bool strip_suffix(std::string& name, const std::string& suffix) {
  if (name.size() <= suffix.size() || name.compare(name.size() - suffix.size(), suffix.size(), suffix) != 0)
    return false;
  name.erase(name.size() - suffix.size());
  return true;
}

namespace {
// The length of the valid UTF-8 sequence at `at`, or 0.
std::size_t sequence_at(const std::string& s, std::size_t at) {
  const auto byte = [&](std::size_t i) { return static_cast<unsigned char>(s[i]); };
  const unsigned char c = byte(at);
  if (c < 0x80) return 1;
  std::size_t n = c >= 0xC2 && c <= 0xDF ? 2 : c >= 0xE0 && c <= 0xEF ? 3 : c >= 0xF0 && c <= 0xF4 ? 4 : 0;
  if (n == 0 || at + n > s.size()) return 0;
  for (std::size_t i = 1; i < n; ++i)
    if ((byte(at + i) & 0xC0) != 0x80) return 0;
  // No overlong forms, surrogates or code points past U+10FFFF.
  const unsigned char d = byte(at + 1);
  if ((c == 0xE0 && d < 0xA0) || (c == 0xED && d > 0x9F) || (c == 0xF0 && d < 0x90) || (c == 0xF4 && d > 0x8F)) return 0;
  return n;
}
}  // namespace

std::string as_utf8(const std::string& name) {
  std::string out;
  out.reserve(name.size());
  for (std::size_t i = 0; i < name.size();) {
    const std::size_t n = sequence_at(name, i);
    if (n > 0) {
      out.append(name, i, n);
      i += n;
    } else {
      const unsigned char c = static_cast<unsigned char>(name[i++]);
      out += static_cast<char>(0xC0 | (c >> 6));
      out += static_cast<char>(0x80 | (c & 0x3F));
    }
  }
  return out;
}

std::string utf8_tail(const std::string& text, std::size_t chars) {
  std::size_t at = text.size();
  for (std::size_t kept = 0; at > 0 && kept < chars; ++kept) {
    --at;
    while (at > 0 && (static_cast<unsigned char>(text[at]) & 0xC0) == 0x80) --at;
  }
  return text.substr(at);
}
