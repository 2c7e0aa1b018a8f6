/*
 * Gives the file services on Windows through wide-character calls, turning UTF-8 names into UTF-16
 * on the way in and back on the way out. A LockedFile rests on one handle: open takes it without
 * sharing it for writing or deleting, write and sync go through it, and rename_to and remove act
 * on it before close lets it go. Reasons come from errno after C library calls and through
 * reason_of after system calls.
 */
#include "system/files.h"

#include <io.h>
#include <windows.h>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <vector>

#include "system/text_windows.h"

namespace platform {

FileKind kind_of(const std::string& name) {
  const DWORD a = GetFileAttributesW(wide_of(name).c_str());
  if (a == INVALID_FILE_ATTRIBUTES) return FileKind::none;
  // The link test comes first: a junction or a link to a directory carries the directory attribute
  // too.
  return (a & FILE_ATTRIBUTE_REPARSE_POINT) ? FileKind::link
         : (a & FILE_ATTRIBUTE_DIRECTORY)   ? FileKind::directory
                                            : FileKind::regular;
}

bool names_in(const std::string& folder, std::vector<std::string>& names) {
  names.clear();
  WIN32_FIND_DATAW found;
  const HANDLE h = FindFirstFileW(wide_of(folder + "\\*").c_str(), &found);
  if (h == INVALID_HANDLE_VALUE) return false;
  do {
    const std::string n = utf8_of(found.cFileName);
    if (n != "." && n != "..") names.push_back(n);
  } while (FindNextFileW(h, &found));
  FindClose(h);
  std::sort(names.begin(), names.end());
  return true;
}

std::FILE* open_for_reading(const std::string& path, std::string& why) {
  // Asked beforehand, since _wfopen on a directory fails with a misleading permission error.
  if (kind_of(path) == FileKind::directory) {
    why = "cannot open: Is a directory";
    return nullptr;
  }
  std::FILE* in = ::_wfopen(wide_of(path).c_str(), L"rb");
  if (!in) {
    why = std::string("cannot open: ") + std::strerror(errno);
    return nullptr;
  }
  // A device name such as NUL opens like a file, so it is the opened handle that is tested.
  if (GetFileType(reinterpret_cast<HANDLE>(::_get_osfhandle(::_fileno(in)))) != FILE_TYPE_DISK) {
    std::fclose(in);
    why = "not a regular file";
    return nullptr;
  }
  return in;
}

bool LockedFile::open(const std::string& path, std::string& why) {
  close();
  // Shared for reading only: a second run that wants it is refused while
  // this one holds it, and nobody can rename it from under us. A link is
  // opened as itself, and then refused.
  const HANDLE h = CreateFileW(wide_of(path).c_str(), GENERIC_WRITE | DELETE, FILE_SHARE_READ, nullptr, OPEN_ALWAYS,
                               FILE_ATTRIBUTE_NORMAL | FILE_FLAG_OPEN_REPARSE_POINT, nullptr);
  if (h == INVALID_HANDLE_VALUE) {
    const DWORD e = GetLastError();
    why = e == ERROR_SHARING_VIOLATION || e == ERROR_LOCK_VIOLATION ? "in use by another run" : reason_of(e);
    return false;
  }
  BY_HANDLE_FILE_INFORMATION info;
  if (GetFileType(h) != FILE_TYPE_DISK || !GetFileInformationByHandle(h, &info) ||
      (info.dwFileAttributes & (FILE_ATTRIBUTE_DIRECTORY | FILE_ATTRIBUTE_REPARSE_POINT))) {
    CloseHandle(h);
    why = "not a regular file";
    return false;
  }
  LARGE_INTEGER start{};
  // OPEN_ALWAYS keeps an existing file's contents; they are cut only here, once the handle is
  // known to be a plain file's.
  if (!SetFilePointerEx(h, start, nullptr, FILE_BEGIN) || !SetEndOfFile(h)) {
    why = reason_of(GetLastError());
    CloseHandle(h);
    return false;
  }
  handle_ = h;
  path_ = path;
  return true;
}

bool LockedFile::is_open() const { return handle_ != nullptr; }

bool LockedFile::write(const std::string& text, std::string& why) {
  for (std::size_t done = 0; done < text.size();) {
    DWORD n = 0;
    // WriteFile counts in 32 bits, so long text goes in pieces of at most 1 GiB: 2.5 GiB takes 1,
    // 1 and 0.5 when each is written whole.
    const DWORD chunk = static_cast<DWORD>(std::min<std::size_t>(text.size() - done, 1u << 30));
    if (!WriteFile(static_cast<HANDLE>(handle_), text.data() + done, chunk, &n, nullptr) || n == 0) {
      why = reason_of(GetLastError());
      return false;
    }
    done += n;
  }
  return true;
}

bool LockedFile::sync(std::string& why) {
  if (FlushFileBuffers(static_cast<HANDLE>(handle_))) return true;
  why = reason_of(GetLastError());
  return false;
}

bool LockedFile::rename_to(const std::string& name, std::string& why) {
  // Renamed through the handle it is held by: closed first, another run
  // could take the temporary name between the close and the rename.
  const std::wstring to = wide_of(name);
  std::vector<wchar_t> full(32768);
  const DWORD n = GetFullPathNameW(to.c_str(), static_cast<DWORD>(full.size()), full.data(), nullptr);
  // On success n leaves out the terminator; for a buffer too small it is the size needed,
  // terminator included, hence the >=.
  if (n == 0 || n >= full.size()) {
    why = reason_of(GetLastError());
    return false;
  }
  const std::size_t bytes = n * sizeof(wchar_t);
  // The struct already has room for one wchar_t of the name, so the zeroed buffer keeps it
  // terminated: 10 characters add 20 bytes.
  std::vector<unsigned char> buf(sizeof(FILE_RENAME_INFO) + bytes);
  auto* info = reinterpret_cast<FILE_RENAME_INFO*>(buf.data());
  info->ReplaceIfExists = TRUE;
  info->RootDirectory = nullptr;
  info->FileNameLength = static_cast<DWORD>(bytes);
  std::memcpy(info->FileName, full.data(), bytes);
  if (!SetFileInformationByHandle(static_cast<HANDLE>(handle_), FileRenameInfo, info,
                                  static_cast<DWORD>(buf.size()))) {
    // The handle stays open here, so the temporary file is still held and remove can follow.
    why = reason_of(GetLastError());
    return false;
  }
  close();
  return true;
}

void LockedFile::remove() {
  if (!handle_) return;
  FILE_DISPOSITION_INFO gone{};
  // This only marks the file, which the DELETE access asked for in open permits; it goes once the
  // handle closes.
  gone.DeleteFile = TRUE;
  SetFileInformationByHandle(static_cast<HANDLE>(handle_), FileDispositionInfo, &gone, sizeof gone);
  close();
}

void LockedFile::close() {
  if (handle_) CloseHandle(static_cast<HANDLE>(handle_));  // written and synced already: nothing left to fail
  handle_ = nullptr;
}

// A stopped worker is ended outright here: nothing runs to remove them.
void remove_open_files_when_terminated() {}

}  // namespace platform
