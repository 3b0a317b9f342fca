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

// The officer files' link command. A slot's link word names the
// character the officer is drawn from; the marks above keep two slots off
// one character.
//
// Links used slot `slot` (0..849) to the character of list entry `entry`
// (0..814) and rebuilds the marks. Refused (false, nothing changed) for an
// unused slot, an entry without an officer or character, and an entry
// whose character a slot has taken already (this slot's own included).
bool LinkEditOfficerCharacter(int32_t slot, int32_t entry);
// Clears the link of used slot `slot` (the link word -1) and rebuilds the
// marks; false when the slot is unused or holds no link.
bool ClearEditOfficerLink(int32_t slot);
// Whether used slot `slot` holds a link (a character row 0..2359).
bool HasEditOfficerLink(int32_t slot);
