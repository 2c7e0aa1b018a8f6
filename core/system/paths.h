#pragma once
#include <string>

// The folder of a path ("." when it names none) and its last part.
std::string folder_of(const std::string& path);
std::string file_name_of(const std::string& path);
// Takes `suffix` off the end of `name` when it ends so, with something
// before it; false, and `name` as it was, otherwise.
bool strip_suffix(std::string& name, const std::string& suffix);
// The file `name` in `folder`, with one separator between them: a root
// folder ("/", Windows' "E:\") ends in its own ("//name" is a network
// path on Windows).
std::string in_folder(const std::string& folder, const std::string& name);
// `path` as seen from `folder`: itself when absolute.
std::string resolve_from(const std::string& folder, const std::string& path);

// A name as valid UTF-8, for JSON and XML that must be: every byte that does
// not begin a valid sequence is taken as Latin-1, the other encoding file
// names come in (0xE9 becomes "é").
std::string as_utf8(const std::string& name);
// The last `chars` characters (code points) of UTF-8 text, never a part of one.
std::string utf8_tail(const std::string& text, std::size_t chars);
