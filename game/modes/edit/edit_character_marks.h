#pragma once
// The already-used marks of the edit menu's character list: an entry is
// marked when one of the 850 saved edit officers has taken the character of
// the entry's officer, so that two edit officers do not share a character.
// The edit officer editor rebuilds them after an edit officer's character
// changes and when its file-select control is set up.
//
// Threads: the thread that steps the screens.

#include <cstdint>

// Edit officers 0..849 are those the marks look at.
inline constexpr int32_t kEditMarkedOfficers = 850;

// Clears the marks of the edit menu work record (edit_menu_work.h), then
// marks each entry whose officer (0..2102) maps to a character (0..2359)
// that some edit officer holds. An edit officer without a character (or
// with one outside 0..2359) marks nothing. Nothing without the record; no
// edit table leaves every mark clear.
void MarkUsedEditCharacters();
