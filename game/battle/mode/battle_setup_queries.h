#pragma once
// What kind of battle the current battle set-up asks for, and its officer
// slots by key: the questions the battle scene, the HUD, the info menu and
// the result screens put to the published set-up (GetBattleSetup) rather
// than to a block they hold, and the name a side shows. The block-taking forms are battle_setup.h's
// (IsBattleTypeEven, IsBattleTypeOdd, IsBattleTypePair0 .. 3,
// IsBattleType10, IsBattleType11, FindSideSlot).
//
// Types run 0..11 in pairs (0, 1), (2, 3), (4, 5), (6, 7), (8, 9) and the
// single types 10 and 11; a battle scene runs the even member of a pair or
// 10 or 11. Without a published set-up every type question is false.

#include <cstdint>

bool IsBattleSceneType();             // 0, 2, 4, 6, 8, 10, 11
bool IsSceneRequestTypeOdd();         // 1, 3, 5, 7, 9
bool IsSceneRequestTypeOddB();        // as IsSceneRequestTypeOdd
bool IsNoSetupOrNotOddType();         // no set-up, or not 1, 3, 5, 7, 9
bool IsSetupType2Or3();
bool IsSetupType4Or5();
bool IsSetupType6Or7();
bool IsSetupType8Or9();
bool IsSetupType10();
bool IsSetupType11();

// Over the 20 slots of side `side` (0 or 1) in order: the first holding an
// officer (0..2102) whose position key byte is `key`. True with its number
// in `slot`; false with 20 in `slot` when none matches, for another side
// and without a set-up. `slot` may be null.
bool FindSetupSlotByKey(int32_t* slot, int32_t key, int32_t side);

// FindSideSlot of the published set-up: over side 0's slots, the first of
// kind 1 (a = 0) or kind 2 (a = 1), and bit 1 of its flag byte. False for
// any other a, when no slot matches and without a set-up.
bool FindSideSlot(int32_t a);

// The name side `side` (0 or 1) shows in the HUD: its influence's name
// when its name id is 0..57; else, for a side officer 0..2102 that has a
// person, that officer's name; else system text row 23 (an officer of -1
// included). A side officer above 2102 names no one: the empty text. The
// empty text too for another side and without a set-up. Points into the
// text tables (or a static empty text); empty while they are not loaded.
const char* GetSideName(int32_t side);
