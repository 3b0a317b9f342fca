#pragma once
// Hooks between the parts of pf_os. Not part of the platform's interface.

#include <cstdint>

#include "pf/pf.h"

namespace pf::os::internal {

// pf::Init calls these after the folders are resolved, so each part drops
// what depended on the previous configuration.
void ResetClock(ClockMode mode);  // time.cpp: clock restarts, switches off
void ResetPaths();                // path.cpp: current directory "G:\\"

// The cross-process side of named mutexes (sync.cpp), supplied by the
// window group's single-instance support when it is linked. `claim` runs
// when a name is created that this process does not know yet; `release`
// when its last reference here is closed. Both run under the name table's
// lock.
enum class NamedMutexClaim : uint8_t {
  kLocalOnly,      // no cross-process side (not configured or not possible)
  kClaimed,        // this process now holds the name
  kHeldElsewhere,  // another process holds it: ERROR_ALREADY_EXISTS
};
struct NamedMutexHooks {
  NamedMutexClaim (*claim)(const char* name) = nullptr;
  void (*release)(const char* name) = nullptr;
};
void SetNamedMutexHooks(const NamedMutexHooks& hooks);

}  // namespace pf::os::internal
