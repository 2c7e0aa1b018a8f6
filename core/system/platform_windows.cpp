/*
 * Answers the platform calls with Windows ones, with paths passing through UTF-16. SignalsHeld
 * locks a process-wide mutex that the console handler also takes, so the handler waits until the
 * last hold ends.
 */
#include "system/platform.h"

#include <fcntl.h>
#include <io.h>
#include <windows.h>

#include <mutex>
#include <vector>

#include "system/text_windows.h"

namespace platform {

std::string current_dir() {
  std::vector<wchar_t> buf(32768);
  const DWORD n = GetCurrentDirectoryW(static_cast<DWORD>(buf.size()), buf.data());
  return n == 0 || n >= buf.size() ? std::string() : utf8_of(std::wstring(buf.data(), n));
}

bool utc_time(std::time_t t, std::tm& out) { return ::gmtime_s(&out, &t) == 0; }

std::string real_path(const std::string& folder) {
  // A folder can be opened only with FILE_FLAG_BACKUP_SEMANTICS; no access rights are needed to
  // ask its name.
  const HANDLE h = CreateFileW(wide_of(folder).c_str(), 0, FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE,
                               nullptr, OPEN_EXISTING, FILE_FLAG_BACKUP_SEMANTICS, nullptr);
  if (h == INVALID_HANDLE_VALUE) return folder;
  std::vector<wchar_t> buf(32768);
  const DWORD n = GetFinalPathNameByHandleW(h, buf.data(), static_cast<DWORD>(buf.size()), FILE_NAME_NORMALIZED);
  CloseHandle(h);
  if (n == 0 || n >= buf.size()) return folder;
  std::wstring path(buf.data(), n);
  // The longer prefix is tested first, as it also begins with the shorter. "\\?\UNC\host\share"
  // becomes "\\host\share", and "\\?\C:\data" becomes "C:\data".
  if (path.rfind(L"\\\\?\\UNC\\", 0) == 0)
    path = L"\\\\" + path.substr(8);
  else if (path.rfind(L"\\\\?\\", 0) == 0)
    path = path.substr(4);
  return utf8_of(path);
}

void* map_zeroed(std::size_t bytes) {
  return VirtualAlloc(nullptr, bytes, MEM_RESERVE | MEM_COMMIT, PAGE_READWRITE);
}

// MEM_RELEASE requires a size of 0 and frees the whole block.
void unmap_zeroed(void* p, std::size_t) { VirtualFree(p, 0, MEM_RELEASE); }

int processors() {
  SYSTEM_INFO info;
  GetSystemInfo(&info);
  return info.dwNumberOfProcessors > 0 ? static_cast<int>(info.dwNumberOfProcessors) : 1;
}

void binary_standard_output() { ::_setmode(1, _O_BINARY); }

namespace {
// Held by every SignalsHeld; a Ctrl-C that would end the process waits for it.
std::recursive_mutex& renames() {
  // Recursive, so that one thread can nest its holds.
  static std::recursive_mutex held;
  return held;
}
// Windows calls this on a thread of its own, so the lock blocks here while another thread holds
// it.
BOOL WINAPI wait_for_renames(DWORD) {
  const std::lock_guard<std::recursive_mutex> done(renames());
  return FALSE;  // on to the next handler: the program's own, or the end of the process
}
}  // namespace

SignalsHeld::SignalsHeld() {
  static std::once_flag once;
  // Registered once, since each further call would add the handler again.
  std::call_once(once, [] { SetConsoleCtrlHandler(wait_for_renames, TRUE); });
  renames().lock();
}

SignalsHeld::~SignalsHeld() { renames().unlock(); }

}  // namespace platform
