#pragma once
// An allocator of whole pages from the system: zero when given, and taking
// no memory until written. A large buffer of which only a part is ever
// written costs only that part.
#include <algorithm>
#include <cstddef>
#include <new>
#include <type_traits>
#include <utility>

#include "system/platform.h"

template <class T>
struct ZeroedPages {
  static_assert(std::is_trivial_v<T>, "elements made without a value are left as the pages give them");
  using value_type = T;
  ZeroedPages() = default;
  template <class U>
  ZeroedPages(const ZeroedPages<U>&) {}

  T* allocate(std::size_t n) {
    void* p = platform::map_zeroed(bytes(n));
    if (!p) throw std::bad_alloc();
    return static_cast<T*>(p);
  }
  void deallocate(T* p, std::size_t n) { platform::unmap_zeroed(p, bytes(n)); }
  // An element made without a value keeps the page's zero: nothing is
  // written, so the page stays untouched. That holds for fresh pages only:
  // a container of these is sized once, when it is made, never grown.
  template <class U>
  void construct(U*) noexcept {}
  template <class U, class... Args>
  void construct(U* p, Args&&... args) {
    ::new (static_cast<void*>(p)) U(std::forward<Args>(args)...);
  }
  template <class U>
  bool operator==(const ZeroedPages<U>&) const { return true; }
  template <class U>
  bool operator!=(const ZeroedPages<U>&) const { return false; }

 private:
  static std::size_t bytes(std::size_t n) { return std::max<std::size_t>(1, n * sizeof(T)); }
};
