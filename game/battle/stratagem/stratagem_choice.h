#pragma once
// The computer's stratagem choice: the item slot tests the AI shares, the
// per-army decision of the set-up armies (0..41) and the side's own
// stratagem request.
//
// Sections: slot tests, the army's decision, the side's request.
//
// ChooseArmyStratagem runs from the army task (once a battle second per
// army) and RequestSideStratagem from the side request timers of the
// main-thread simulation phase, both on the thread that steps the battle
// frame before the AI worker is kicked; FindUsableStratagemSlot and
// SpendStratagemPoints are also reached by the AI states on the worker
// (through BattleAiServices) while that thread waits. All draw from the
// shared random generator, so the order of their draws is part of the
// outcome.

#include <cstdint>

struct SideRequestRecord;

// Bits of a stratagem row's condition mask beyond the 19 predicates.
inline constexpr uint32_t kStratagemNeedsHalfStrength = 1u << 19;
inline constexpr uint32_t kStratagemNeedsIdleAlly = 1u << 20;
inline constexpr uint32_t kStratagemSideEarly = 1u << 21;
inline constexpr uint32_t kStratagemSideLate = 1u << 22;
inline constexpr uint32_t kStratagemAgainstBase = 1u << 23;
inline constexpr uint32_t kStratagemAgainstDefenders = 1u << 24;
inline constexpr int32_t kNoUsableStratagemSlot = 6;
// The battle parameters (thousandths of seconds) of the computer's use.
inline constexpr int32_t kSideRequestCoolDownEntry = 78;
inline constexpr int32_t kSideRequestSpreadEntry = 79;
inline constexpr int32_t kSideRequestLateEntry = 80;
inline constexpr int32_t kArmyCastIntervalEntry = 88;
inline constexpr int32_t kArmyCastSpreadEntry = 89;

// ------------------------------------------------------------ slot tests

// Item slot `slot` of army `army`'s set-up entry may be used: its
// stratagem is free for the army's side, the slot is ready and the points
// pay for it, and with `withPlaceTest` the battle scene finds it a target.
bool CanUseStratagemSlot(int32_t slot, int32_t army, bool withPlaceTest);
// The battle step's cast test of slot `slot` of the set-up entry of army
// `army` (0..41): every part of CanUseStratagemSlot, the battle scene's
// target search included.
inline bool CanCastFromEntrySlot(int32_t army, int32_t slot) { return CanUseStratagemSlot(slot, army, true); }
// The first slot 0..5 of army `army`'s set-up entry whose stratagem
// (0..111) may be used against a base's defenders (`againstDefenders`,
// mask bit 24) or against the base (bit 23), is free for the side, ready
// and paid for; 6 when none is, and always for armies 42 and above.
int32_t FindUsableStratagemSlot(int32_t army, bool againstDefenders);
// The entry's points lose the cost of slot `slot`'s stratagem, kept at 0
// or more and then at the entry's maximum or less. Nothing for another
// army, slot or an empty slot.
void SpendStratagemPoints(int32_t army, int32_t slot);

// ------------------------------------------------------ the army's decision

// Army `army`'s decision, for a set-up army not under a player: in the
// battle seconds of its phase (seconds mod 10 = army mod 10) its points
// grow by one every other time (seconds mod 20 of 10 and more); then,
// unless the army has flag 8 or its side's next-cast tick lies ahead, and
// while its points exceed the cost of the stratagem its cast order runs,
// the first slot that passes its tests, its one-in-rarity draw, its
// strength and idle-ally gates and one of its trigger conditions is cast
// at the army's position: the points pay, and the side's next cast waits
// the interval of parameter 88 spread by two draws below parameter 89.
void ChooseArmyStratagem(int32_t army);

// --------------------------------------------------------- the side's request

// One call of side record `record`'s request step (every 60 ticks while
// its period counter runs). Nothing under game-mode flag 2; a cool-down
// above 0 falls by one; otherwise a new cool-down (parameter 78 spread by
// two draws below parameter 79) is set, the side's set-up armies on the
// field and not a player's are shuffled, and the first slot whose
// stratagem carries the battle-time bit (21, or 22 from parameter 80's
// seconds on), passes the slot tests and finds a target, and whose class
// the side's level allows, is requested for one army of the side.
void RequestSideStratagem(SideRequestRecord* record);
