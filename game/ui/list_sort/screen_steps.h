#pragma once
// Option values that the settings windows step with wrap-around.
//
// Threads: the thread that steps the calling screen.

#include <cstdint>

// Option steppers over a value the calling window owns. Each answers true
// when the value changed.
// Above 0 lowers by one; anything else becomes 4. Always true.
bool StepDownWrap5(int32_t& value);
// Below 4 raises by one; anything else becomes 0. Always true.
bool StepUpWrap5(int32_t& value);
// Above 0 lowers by one; at or below 0 becomes 8 with `wrap` and stays
// (answering false) without it.
bool StepDownWrap9(int32_t& value, bool wrap);
