#pragma once
// Hooks between the parts of pf_os. Not part of the platform's interface.

#include "pf/pf.h"

namespace pf::os::internal {

// pf::Init calls these after the folders are resolved, so each part drops
// what depended on the previous configuration.
void ResetClock(ClockMode mode);  // time.cpp: clock restarts, switches off
void ResetPaths();                // path.cpp: current directory "G:\\"

}  // namespace pf::os::internal
