#pragma once
// An army going over to the other side, shared by the stratagem effects,
// the event commands and the bases changing hands: its units, its side's
// army lists, its level and the base it stands in follow it.
//
// Runs on the thread that steps the battle frame, before the AI worker is
// kicked; reads and writes the battle data block.

#include <cstdint>

// Second flag word bits that name the side list an army is kept in.
inline constexpr uint32_t kArmyOnRegularList = 0x1u;
inline constexpr uint32_t kArmyOnSpecialList = 0x2u;
// The most the army's second level word takes from its new side.
inline constexpr int32_t kMostArmySecondLevel = 20;

// Moves army `army` (0..249) to side `side` (a value above 1 counts as 1):
// the units of its groups that are in play take the new side, the army
// leaves its list of the old side and joins the same list of the new one
// (appended when there is room), its second level word becomes the new
// side's (at most 20), and an army with an officer gets as its current
// base the base of its current group's route node when the new side owns
// it, else none. Armies 120..139 off the regular list join no list
// whatever the rest of their second flag word says. A summoned army
// (242..249) moves between the special lists, and one in play once it
// has its new side has that side recorded in its summon slot and is on
// the new side's special list. Nothing for an army outside 0..249, a
// negative side or without a block.
void ChangeArmySide(int32_t army, int32_t side);
