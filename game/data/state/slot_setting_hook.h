#pragma once
// A slot setting is nine signed 32-bit values; the battle set-up's parameter
// record holds four of them. Copying one into place is a battle-data rule
// (it range-checks the id, officer and index words and reads the battle
// purpose table), and battle data sits above this library; its checked copy
// is the StateServices member `slotSettingCopy` (state_services.h), which
// the shell fills with CopyCheckedSlotSetting (game/battle/mode). Without
// it nothing can be copied: SetBattleParamGroup then reports failure
// instead of storing values that were never checked.

#include <cstdint>

inline constexpr int32_t kSlotSettingValues = 9;

// Copies the kSlotSettingValues values at `source` into `destination`,
// keeping the destination's own values where the source's are out of range;
// true once copied, false (nothing copied) when there is no battle data to
// check against.
using SlotSettingCopyHook = bool (*)(const int32_t* source, int32_t* destination);

// Runs the checked copy; false, with the destination untouched, when there
// is none or a pointer is null.
bool CopySlotSetting(const int32_t* source, int32_t* destination);
