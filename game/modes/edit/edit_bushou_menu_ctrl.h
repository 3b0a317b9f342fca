#pragma once
// The officer editor's own steps on the edited officer (the selected edit
// officer n, its record and master row 850 + n): the random look and the
// stock look template it ends with.
//
// Threads: the thread that steps the edit screens.

#include <cstdint>

// Applies face template `t` (0..255) to the record: body shape (byte 15)
// from entry byte 2, the 14 part numbers and 14 part bytes, record bytes
// 60..69 from the entry's half-words at 60..78, the 27 face sliders and the
// 6 body sliders, each limited to its cap. For an officer 0..849 the look
// is then stored and the officer shown again on the model viewer (reload
// and reset). Nothing for another t or without the record.
void ApplyLookTemplate(int32_t t);
// A random basic look of the officer's gender: ten steps of the shared
// generator give, in order, the voice band and the voice (banks 149.. or
// 169.. of a male officer, 159.. or 179.. of a female one), the voice pitch
// (-10..10), an Ex type 0..120 with its weapon type and that type's weapon,
// the first (0..101), second (194..290), aerial (102..193) and awakening
// (291..387) special moves, the ability type (0..12) and one of the
// gender's 60 basic face templates (100..159 male, 160..219 female). The
// name and the gender stay. Master-row fields are written only inside
// their ranges; the Ex type's weapon type only when it is 0..124 or -1.
// Nothing, and no step, without the record.
void RandomizeEditOfficer();
