#pragma once
// The settlement of a realm battle once its scene has ended: which
// officers are captured or escape, the soldiers each brings back, the
// merit each earned, the items taken, the reward entries and the progress
// bytes, all written into the realm's battle set-up.
//
// Sections: the set-up fields this settlement writes, the passes.
//
// Fields of the set-up the settlement names (by their place in the block):
// capture mode params.byteA, not-a-retreat params.byteB, reward byte
// params.byteC, item words params.words, progress bytes extraBytes, reward
// entries params.groups, maximum captives the side header's smallByte;
// per slot: soldiers brought back secondValue, merit slotValue, army index
// positionKey, protected bit flags bit 0, fate bits condition bits 0-2
// (bit 0 captured, bit 1 escaped), result byte kind, outcome byte byte20.

#include <cstdint>

// What the settlement asks of the realm data and the shell goes through
// the scene's services (battle_scene_services.h); an absent parameter
// reads 0 and an absent call does nothing.

inline constexpr int32_t kSettleNoSlot = 20;
inline constexpr int32_t kSettleArmies = 42;
inline constexpr int32_t kSettleMeritMax = 999999;
inline constexpr uint8_t kSlotFateCaptured = 0x1;
inline constexpr uint8_t kSlotFateEscaped = 0x2;
inline constexpr uint8_t kSlotFateBits = 0x7;
inline constexpr uint8_t kSlotProtected = 0x1;
inline constexpr uint32_t kArmyFlagFixed = 0x100u;
inline constexpr int32_t kSetupStateRouted = 1;
inline constexpr int32_t kSetupStateDefeated = 2;
inline constexpr int32_t kSetupStateEscaped = 3;

// The set-up slot (0..19) of army 0..41, or 20 when the army is not on
// the field, has no realm officer or the officer has no slot. The slot's
// side is 1 for armies over 20, else 0, and only that side is searched.
int32_t GetArmySetupSlot(int32_t army);
// Decides one army's capture and writes its fate bits; true when captured.
bool DecideArmyCapture(int32_t army, int32_t captureMode, int32_t exemptSide, bool retreat);
// Orders `list` (count armies) by release priority, highest first.
void SortByReleasePriority(int32_t* list, int32_t count, int32_t bestArmy);
void SettleCapturedOfficers(int32_t endCode);
void SettleBattleMerits();
// Both passes for a battle that ended with `endCode`; nothing under
// game-mode flag 2 or without a set-up.
void SettleBattleOutcome(int32_t endCode);
// The first step of the scene's finish: the fought battle's bit.
void RecordBattleFought();
// The realm records a battle lent out, given back once the scene is gone:
// the officer master rows from their defaults, and the placeable items
// 11..82 that hold a kind (0..23) back to none.
void RestoreRealmRecordsAfterBattle();
