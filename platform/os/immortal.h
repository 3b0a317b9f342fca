#pragma once
// pf state that must outlive the program's own statics: game objects read
// settings, folders and debug output from their exit-time destructors,
// whatever order those run in relative to pf's. Not part of the interface.

#include <new>

namespace pf::os::internal {

// The one T of the calling part, built in static storage on first use and
// never destroyed (no heap block, so it also works while memory runs out).
template <typename T>
T& Immortal() {
  alignas(T) static unsigned char storage[sizeof(T)];
  static T* object = new (storage) T;
  return *object;
}

}  // namespace pf::os::internal
