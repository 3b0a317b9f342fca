#pragma once
// The per-base step and the bases' garrisons, on the thread that steps the
// battle frame: each base inside the battle world is stepped once a second
// (a task of the battle task schedule): its armies counted by side, its
// bound stratagem checked and fired, its capture, its durability, its
// garrison (disbanded when closed, raised again, refilled), the garrison's
// detachments sent out, its under-attack flag and its items.
//
// Sections: the step's scope, the step, counting and the bound stratagem,
// durability and the garrison, dispatch, the base's flags and items.
//
// Base b's garrison is army 142 + b while side 0 holds it, 162 + b
// otherwise; of its groups the first holds the leader and the last is the
// reserve that is refilled, the others may leave as a detachment.
//
// Every operation reads the current battle data block; without one, or for
// an index out of range, nothing is done (the counts and choices answer 0,
// 20, 250 or 600).

#include <cstdint>

#include "engine/core/math/vector4.h"
#include "game/battle/event/base_area_messages.h"
#include "game/battle/mode/battle_data_block.h"
#include "game/battle/scene/base_capture.h"
#include "game/battle/scene/group_transfer.h"
#include "game/battle/scene/unit_defeat.h"

struct AiRequestRecord;
struct BattleEventSystem;

// ------------------------------------------------------------ flag bits
inline constexpr uint32_t kBaseFlagFirstItemPending = 0x100u;
// Army flag bits the garrison reads: bit 3 (the garrison is being
// replaced: nothing is dispatched), bit 2 (no group on the field: spent),
// bits 0 and 2 (gone), bits 0..2 (out of play).
inline constexpr uint32_t kArmyFlagReplaced = 0x8u;
inline constexpr uint32_t kArmyFlagNoGroups = 0x4u;
inline constexpr uint32_t kArmyFlagsGone = 0x5u;
// Group flag bits of a spent or gone group.
inline constexpr uint8_t kGroupSpent = kGroupOut | kGroupEmpty;
// Game-mode flag (word A) under which no base is stepped.
inline constexpr uint32_t kModeNoBaseStep = 0x4u;
// The battle kinds whose bases are stepped.
inline constexpr int32_t kLastSteppedBattleKind = 11;
// The battle tuning parameters the garrisons read (thousandths): the
// durability step, the dispatch delay and its step per level, the side
// level bands, the item limit.
inline constexpr int32_t kParamDurabilityStep = 1;
inline constexpr int32_t kParamDispatchDelay = 4;
inline constexpr int32_t kParamDispatchLevelDelay = 5;
inline constexpr int32_t kParamLevelHighest = 7;
inline constexpr int32_t kParamLevelLowest = 8;
inline constexpr int32_t kParamItemLimit = 92;
// The bound stratagem: the effect kind that acts on a base's area, the
// stratagem whose fire shows differently, the notice of its fire.
inline constexpr int32_t kBaseBoundEffectKind = 39;
inline constexpr int32_t kStratagemVariantTen = 57;
inline constexpr int32_t kBaseBoundFireText = 93;
inline constexpr int32_t kBaseNoticeEventId = 3000;
inline constexpr int32_t kBaseFireEffectFrames = 300;
// A detachment: its officer, its leading group's master row, its mode
// word, its most groups.
inline constexpr int32_t kDetachmentOfficer = 900;
inline constexpr int32_t kDetachmentMasterRow = 2082;
inline constexpr int32_t kDetachmentModeWord = 2;
inline constexpr int32_t kDetachmentMostGroups = 6;
// The detachment armies of side 0 and side 1 (20 each).
inline constexpr int32_t kFirstDetachmentArmies[2] = {182, 202};
inline constexpr int32_t kDetachmentArmies = 20;
// The withdraw order an army leaving a burning base is given, and its
// request's lifetime.
inline constexpr int32_t kOrderWithdrawToBase = 8;
inline constexpr int32_t kWithdrawRequestLifetime = 18000;
// Items: frames between two spawns of a base, the facing range, the item
// types by level.
inline constexpr uint32_t kBaseItemPeriod = 3600;
inline constexpr int32_t kItemModeType = 10;
inline constexpr int32_t kItemLimitType = 3;
inline constexpr int32_t kItemTypesUnderAttack[5] = {0, 0, 0, 1, 1};
inline constexpr int32_t kItemTypesQuiet[5] = {0, 0, 1, 2, 2};
inline constexpr float kBaseItemFacing = 6.2831855f;
// Set-up entries (item slots) exist for armies below this.
inline constexpr int32_t kSetupEntryArmies = kBattleSideSetupEntries;

// ------------------------------------------------------------ the step's scope

// What the per-base step reaches outside the battle records and its own
// libraries. A null member is skipped as its comment says.
struct BaseStepOps {
  // Calls `visit` for each army of side `side`'s army lists, in list order
  // (the side services' army walk). Null: no army is visited, so no base
  // counts an army and no army arrives at or supports a base.
  void (*forEachSideArmy)(int32_t side, void (*visit)(BattleArmyRecord* army, void* data), void* data) = nullptr;
  // The side services' message poster. Null: nothing is told.
  PostSideMessageCall postSideMessage = nullptr;
  // Moves side `side`'s pool by `amount` (the side services). Null: the
  // pools stay.
  void (*addToSidePool)(int32_t side, int32_t amount) = nullptr;
  // Stores an AI request for its army (the army services' reserve entry).
  // Null: no request is given.
  void (*storeReserveEntry)(const AiRequestRecord& request) = nullptr;
  // The army's AI record filled from its battle record (the army
  // services). Null: the record keeps what it had.
  void (*syncArmyAiFromRecord)(int32_t army) = nullptr;
  // The frame (mode frame counter) from which army `army` (below 42)
  // disarms a bound stratagem it stands on; -1 none. Null: no army
  // disarms, an enemy on the base fires it.
  int32_t (*disarmFrame)(int32_t army) = nullptr;
  // Tells that army `army` disarmed the stratagem `caster` bound to `base`.
  // Null: nothing is told.
  void (*postDisarmNotice)(int32_t base, int32_t caster, int32_t army) = nullptr;
  // The stage's item spawn point of base `base`; false when the stage has
  // none. Null: no base spawns items.
  bool (*baseItemSpawnPoint)(int32_t base, hxgl::S_VECTOR4* out) = nullptr;
  // The battle scene's item-mode byte: every base spawns item type 10.
  // Null: not set.
  bool (*itemMode)() = nullptr;
  // What the capture resolution reaches (its own null members).
  BaseCaptureOps capture;
};

struct BaseStepScope {
  BattleEventSystem* system = nullptr;
  UnitDefeatScope defeat;
  GroupTransferOps transfer;
  BaseStepOps ops;
};

// The scope of the running battle: its event system, the defeat scope,
// the side services' army walk (officer and second lists), message poster
// and pools, the army services' reserve entry and AI record sync, and of
// the capture's operations the held-base count notice, the side recount
// (CountSideBaseKinds) and the scene record's side byte (the scene
// services' member). The disarm frame and notice, the stage's item spawn
// point, the item-mode byte and the capture's other operations have no
// owner yet and stay null.
BaseStepScope CurrentBaseStepScope();

// ------------------------------------------------------------ the step

// The task schedule's entry for base `base`: the decision chain
// (RunBaseDecisionChain) in the running battle's scope; the cells'
// assignment to the bases registers it for each base inside the battle
// world.
void BaseTask(uint32_t base);

// ------------------------------------------------ counting and the bound stratagem

// counts[s] = the armies of side s (0, 1) whose current group stands in
// the base's area, for a side whose value is 0..48 (0 otherwise); each
// army's current base word follows (NoteArmyBaseArea).
void CountArmiesInBaseArea(const BaseStepScope& scope, int32_t base, int32_t counts[2]);
// For a base with a pending stratagem placement (0..127): the set-up
// armies (below 42) of the side other than the holder that stand on the
// base's route nodes, each of side 0 or 1 whatever its out-of-play bits
// and of another side only while in play; the first whose disarm frame has
// passed cancels the placement (false); otherwise, when any stands there,
// the placement is cleared by its stratagem firing (true).
bool CheckBasePlacement(const BaseStepScope& scope, int32_t base);
// The base's bound stratagem fires when its row has an effect of kind 39
// with a parameter 1 (p) that is not 0: the enemy units on the base's
// route nodes lose p / 10 percent of their maximum (never their last
// point), the enemy groups there lose members, their armies are sent back
// to their bases, the fire shows, the owner's side is told, and the
// stratagem is released from the base.
void FireBaseBoundStratagem(const BaseStepScope& scope, int32_t base);

// ------------------------------------------------ durability and the garrison

// Burning bases lose the durability step a second; a base in play and not
// under attack regains it. At its maximum, the garrison's dispatch timer
// starts (a delay by its side's rolled level); below, it is unset.
void UpdateBaseDurability(int32_t base);
// A spent garrison (flag bit 2) is disbanded when closed and raised again
// (its side paying for its groups but the reserve); otherwise a closing
// garrison is disbanded and the reserve refilled, the recruits taken from
// the base's durability.
void UpdateBaseGarrisonArmy(const BaseStepScope& scope, int32_t base);
// A closed base's garrison is released once its closing countdown reached
// 0 (a positive countdown goes down by one a step).
void DisbandClosedGarrison(int32_t base);
// The garrison raised again (for the base's holder, at its retreat node)
// when it is out of play.
void RaiseBaseGarrison(int32_t base);
// DisbandClosedGarrison, then RaiseBaseGarrison.
void RefreshAndRaiseGarrison(int32_t base);
// The garrison's spent reserve refilled: from an arriving detachment's
// group (0 members counted), else with the members its most depleted group
// lacks. Returns the members created.
int32_t ReinforceGarrison(const BaseStepScope& scope, int32_t garrison, int32_t base);
// The last group not spent of the first army of the holder's side that
// stands on the base with the base as its policy target; 600 none (also
// while the base is under attack).
int32_t FindArrivingDetachmentGroup(const BaseStepScope& scope, int32_t base);

// ------------------------------------------------------------- dispatch

// Sends full garrison groups out: into a support army's spent group at the
// base, else as a detachment to a linked base under attack, a random
// enemy linked base or a linked base toward the enemy.
void DispatchFromBase(const BaseStepScope& scope, int32_t base);
// The garrison's list positions (1 .. count - 2) of its full groups, once
// the base's dispatch time has come; 0 before, for a base out of play or
// under attack, or a garrison of fewer than three groups or without its
// leader group.
int32_t CollectFullGarrisonGroups(int32_t base, int32_t slots[kArmyGroupListCapacity]);
// The base's neighbours held by its holder (`sameSide`) or by the other
// side, less those two or more detachments already head for.
int32_t ListLinkedBases(int32_t base, int32_t list[kBaseNeighbours], bool sameSide);
// The choosers of a detachment's target (20 none; also while the holder
// may not dispatch or `full` is below the base's minimum garrison - 1).
int32_t ChooseAttackedLinkedBase(int32_t base, int32_t full);
int32_t ChooseRandomEnemyLinkedBase(int32_t base, int32_t full);
int32_t ChooseLinkedBaseTowardEnemy(int32_t base, int32_t full);
// A free detachment army of the base's holder; 250 none.
int32_t AllocateDetachmentArmy(int32_t base);
// The first army of the holder's side on the base's main node that is in
// play, not a player's, and whose last group is spent; 250 none.
int32_t FindSupportArmyAtBase(const BaseStepScope& scope, int32_t base);
// Army `army` made a detachment of `count` (1..6) groups taking over the
// contents of `groups`, headed for base `target`. False, nothing done,
// when the free-group ring lacks `count` groups or an index is bad.
bool CreateDetachment(const BaseStepScope& scope, int32_t army, const int32_t groups[kDetachmentMostGroups],
                      int32_t count, int32_t target);

// --------------------------------------------------- the base's flags and items

// Under attack (flag bit 2) while an army of the other side is in its area
// or its guard army (in play) is engaged.
void UpdateBaseUnderAttack(int32_t base, const int32_t counts[2]);
// The base's item every 3600 frames (the first at once), at the stage's
// spawn point for it.
void SpawnBaseItem(const BaseStepScope& scope, int32_t base);

// ------------------------------------------------------------- notices

inline constexpr int32_t kAttackNoticeText = 33;
// Tells the side of army `target` that army `attacker` attacks it at
// `point`: text 33 naming the target's and the attacker's officers, in the
// two sides' colours, pinging the point's grid cell. Nothing without the
// message poster or for an army out of range.
void PostAttackNotice(PostSideMessageCall post, int32_t attacker, const hxgl::S_VECTOR4& point, int32_t target);
