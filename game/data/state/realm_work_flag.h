#pragma once
// The realm rules' global work flag: one byte, 0 at start-up, that one
// step raises and others read.

#include <cstdint>

void SetRealmWorkFlag();  // stores 1
bool IsRealmWorkFlagSet();
// Back to the start-up value 0, for a fresh game session.
void ClearRealmWorkFlag();
