#pragma once
// Where results go, checked before any work starts.
#include <functional>
#include <string>
#include <vector>

// A file by its folder's real path, so that two names of one folder are seen as one.
std::string real_file(const std::string& folder, const std::string& name);

// True, with a message on standard error, when two inputs would write the
// same `what` (their key): the second would spoil the first.
bool outputs_collide(const std::vector<std::string>& inputs,
                     const std::function<std::string(const std::string&)>& key, const std::string& what);

// True when `folder` is a folder this process may write into; otherwise
// says why on standard error.
bool writable_folder(const std::string& folder);
