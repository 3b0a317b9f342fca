#pragma once
// A unit's defeat and its way out of the battle, on the main thread inside
// the frame step: the unit is marked defeated, a fallen leader defeats its
// group, a defeated active group takes its army off the field (the
// soldiers still in reserve are dropped), the defeating player's counters
// grow, and a unit taken out of the battle gives its group slot, actor and
// table entry back.
//
// The defeating player's kill counts its milestones (unit_drops.h) and the
// fallen unit's drop is decided; the follows of the fallen unit's army are
// released.
//
// A beaten officer's army retreats, withdraws to a base or is scheduled to
// come back while its set-up entry holds revive points; a player whose
// army may come back is sent into the respawn sequence. A player's fall
// cancels the stratagems its army cast. The defeat's flags are counted in
// the battle's defeat statistics.
//
// What has no owner yet waits and is not called: the battle settings
// record (its side entries' keep and stay bits, minimum army counts and
// retreat switch read as none) and the side's reserve word. Until the
// battle files fill the set-up entries' revive points no army or player
// comes back. Nothing writes the players' streak side and streak limit
// yet, so no kill raises a streak; no damage rule fills the kill record's
// byte 23 yet, so no kill raises the progress's special-kill counter or
// unlocks achievement 7.

#include <algorithm>
#include <cstdint>

#include "engine/core/math/vector4.h"
#include "game/battle/mode/battle_data_block.h"
#include "game/battle/scene/battle_player_block.h"
#include "game/battle/scene/unit_drops.h"

struct DamageKillRecord;
struct DefeatFlagRecord;
struct StratagemBoard;
struct ItemRecord;
struct UnitRuntimeRecord;
struct MountRecord;
struct ArmyAiRecord;
struct GameProgressCopy;

// A unit record's slot 0 is its group's leader slot.
inline constexpr int32_t kGroupLeaderSlot = 0;
// The group slots a mask can hold.
inline constexpr int32_t kGroupMaskSlots = 30;
// Army record `flags`: set when a defeat takes the army off the field (the
// bit the army task calls its special state).
inline constexpr uint32_t kArmyFlagDefeatedOut = 0x2u;
// Army record `flags`: a base's garrison army.
inline constexpr uint32_t kArmyFlagGarrison = 0x10u;
// The runtime record's second-word bit of the unit leading the mission's
// target army (kMissionTargetArmy).
inline constexpr uint32_t kUnitRuntimeMissionLeader = 0x1u;
// Reinforcement armies: their groups fallen without an officer are told.
inline constexpr int32_t kFirstNoticedReinforcementArmy = 120;
inline constexpr int32_t kLastNoticedReinforcementArmy = 139;
// Army record `flagsB`: bit 14 keeps a lost active group from defeating
// its army; bit 27 is cleared by the army's defeat.
inline constexpr uint32_t kArmyKeepsOnGroupLoss = 0x4000u;
inline constexpr uint32_t kArmyClearedOnDefeat = 0x8000000u;
// Army AI record flag: a unit taken out drops out of its group slot
// instead of going back to the group's reserve.
inline constexpr uint32_t kArmyAiDropsRemovedUnits = 0x2000000u;
// Unit runtime record flag word: the kind choice stops for a defeated unit.
inline constexpr uint32_t kUnitRuntimeDefeated = 0x20000u;
// Game-mode flag (word A) under which an army is not taken off the field
// and a unit taken out of the battle drops nothing.
inline constexpr uint32_t kModeArmyDefeatHeld = 0x4u;
// Game-mode flag (word A) bit 23: the battle shows player 0's view alone.
inline constexpr uint32_t kModeSinglePlayerView = 0x800000u;
// Game-mode flag (word A) 0x800: player 0's kills count in the game's
// progress (the special-kill counter, achievement 7, and the officers'
// beaten bit while the player's score lies in 850..2049).
inline constexpr uint32_t kModeProgressKills = 0x800u;
inline constexpr int32_t kAchievementSpecialKills = 7;
inline constexpr int32_t kProgressScoreFirst = 850;
inline constexpr int32_t kProgressScoreLast = 2049;
inline constexpr int32_t kProgressOfficerBeatenBit = 1;
inline constexpr uint8_t kProgressOfficerBeaten = 1u << kProgressOfficerBeatenBit;
// A kill's raise of the player's kill streak: an officer's, anyone else's.
inline constexpr int32_t kStreakOfficerKill = 30;
inline constexpr int32_t kStreakKill = 1;
// A garrison army's base: armies 142.. and 162.. name bases 0..19, whose
// durability a fallen guard of classes 20 and 21 lowers by 9.
inline constexpr int32_t kGuardLossDurability = 9;
inline constexpr int32_t kMostMasterRowClass = 23;
// A master row's person field names an officer below this.
inline constexpr int32_t kNoticeOfficerLimit = 2270;
// The morale a side loses when a listed army of it falls: more with an
// officer at its head.
inline constexpr int32_t kArmyLossMoraleOfficer = 25;
inline constexpr int32_t kArmyLossMorale = 10;
// The battles (by request battle number) whose player's fall only ends
// the battle.
inline constexpr int32_t kFirstPlayerEndsBattle = 40;
inline constexpr int32_t kLastPlayerEndsBattle = 119;
// The action event a defeating player's actor is offered for each kill.
inline constexpr int32_t kKillActionEvent = 15;
// Army record `flagsB` bit 6: a fallen army's AI goes back to the start
// of its route (route word 24).
inline constexpr uint32_t kArmyReturnsToRoute = 0x40u;
inline constexpr int32_t kArmyRouteStart = 24;
// The achievement player 0 earns by beating an officer whose army's
// stratagem waits to act.
inline constexpr int32_t kAchievementOfficerMidStratagem = 36;
// The counters' caps.
inline constexpr int32_t kKillCountCap = 9999;
inline constexpr int32_t kOfficerKillCap = 100;
// Master rows 0..2102 are officers.
inline constexpr int32_t kLastOfficerRow = 2102;

// The armies whose officers may retreat or come back (one set-up entry
// each); armies 9, 10, 29 and 30 are not counted among a side's fighting
// armies.
inline constexpr int32_t kArmiesWithReturn = kBattleSideSetupEntries;
// Army record `flagsB` bit 29: the army never withdraws to a base.
inline constexpr uint32_t kArmyNeverWithdraws = 0x20000000u;
// The armies a side's five key armies name from below this are never sent
// to a base.
inline constexpr int32_t kLastKeyArmyKept = 99;
// The battle parameter words (thousandths) of the officers' return.
inline constexpr int32_t kParamReviveCost = 9;
inline constexpr int32_t kParamRespawnDelay = 10;
inline constexpr int32_t kParamRespawnSpread = 11;
inline constexpr int32_t kParamRetreatChance = 62;
inline constexpr int32_t kParamRetreatChanceScaled = 95;
// An enemy army this close to a beaten officer's group (ground plane) may
// rout it, when it passes the engage test of this kind.
inline constexpr float kRoutDistance = 2000.0f;
inline constexpr int32_t kRoutAssistKind = 25;
// The retreat modes a beaten officer's army takes.
inline constexpr int32_t kRetreatToBase = 0;
inline constexpr int32_t kRetreatAway = 1;
inline constexpr int32_t kRetreatRouted = 2;
inline constexpr int32_t kRetreatFlee = 3;
// The objective states of a beaten officer's army: taken by a player's
// army (its flagsB bit 8) or by any other.
inline constexpr int32_t kObjectiveBeatenByPlayer = 1;
inline constexpr int32_t kObjectiveBeaten = 2;
// A player's respawn sequence: its cue's first step and countdown.
inline constexpr int32_t kRespawnCueKind = 1;
inline constexpr int32_t kRespawnCueTicks = 600;
// The defeat flag byte that marks a beaten officer of a counted kind (a
// low officer or a playable one).
inline constexpr int32_t kDefeatOfficerKindByte = 27;

// What the battle settings give a side's army when its officer falls: keep
// (it is not routed by an enemy at hand), stay (it only retreats) and the
// side's minimum army count, below which it may still return.
struct RetreatSettings {
  bool keep = false;
  bool stay = false;
  int32_t minimumArmies = 0;
};

// What the defeat reaches outside the battle records. A null member is
// skipped.
struct UnitDefeatOps {
  // The unit's runtime record in the simulation block; null none.
  UnitRuntimeRecord* (*runtimeRecord)(int32_t unit) = nullptr;
  // Whether the army's AI record drops removed units (kArmyAiDropsRemovedUnits).
  bool (*armyDropsRemovedUnits)(int32_t army) = nullptr;
  // Lets go of the runtime record's targets and links.
  void (*releaseRuntimeTargets)(UnitRuntimeRecord* record) = nullptr;
  // The runtime record back to a unit without an actor.
  void (*resetRuntimeRecord)(UnitRuntimeRecord* record, int32_t unit) = nullptr;
  // Takes the unit's actor (the unit's index) out of play.
  void (*despawnActor)(int32_t actor) = nullptr;
  // The group AI's bookkeeping after a group lost members.
  void (*stepGroupAfterLoss)(int32_t group) = nullptr;
  // The removal effect of kind `kind` (0..kMostRemovalEffectKind) played
  // at the unit's actor, no side, scale 1.0 (RemoveDefeatedUnit).
  void (*playRemovalEffect)(int32_t kind, int32_t unit) = nullptr;
  // Whether the game-mode flags of word A in `mask` are set.
  bool (*modeFlags)(uint32_t mask) = nullptr;
  // Posts action event `event` to the actor of unit `unit`: true when the
  // actor takes it (PostActorActionEvent); null, no actor takes it.
  bool (*postActorActionEvent)(int32_t unit, int32_t event) = nullptr;
  // Answers the mount army `army` rides (0..149) and forgets it (the
  // army's mount index becomes 150); 150 when it rides none. The army
  // records keep no mount index yet: production leaves this null, so a
  // falling army lets go of no mount.
  int32_t (*takeArmyMount)(int32_t army) = nullptr;
  // The mount record of mount `mount` (0..149) in the simulation block;
  // null none.
  MountRecord* (*mountRecord)(int32_t mount) = nullptr;
  // Marks army `army`'s route reset (record flag 0x8) and stores `value`
  // in its AI record's route word (ResetArmyRouteState).
  void (*resetArmyRouteState)(BattleArmyRecord* record, int32_t army, int32_t value) = nullptr;
  // The actor that actor `actor` is linked to (0..149): true with *out
  // set when there is one.
  bool (*actorLinkedIndex)(int32_t actor, int32_t* out) = nullptr;
  // Whether army `army` cast a stratagem still waiting to act
  // (HasStratagemOnArmy on the battle's board).
  bool (*stratagemOnArmy)(int32_t army) = nullptr;
  // Unlocks achievement flag `achievement`.
  void (*unlockAchievement)(int32_t achievement) = nullptr;
  // The live copy of the game progress data (its special-kill counter and
  // the officers' flag bytes); null none.
  GameProgressCopy* (*liveProgress)() = nullptr;
  // The battle request's battle number (-1 none).
  int32_t (*battleNumber)() = nullptr;
  // The position of unit `unit`'s actor; null without one.
  const hxgl::S_VECTOR4* (*actorPosition)(int32_t unit) = nullptr;
  // The item table's row of item `item` (0..82); null without the table.
  const ItemRecord* (*itemRow)(int32_t item) = nullptr;
  // Spawns item `item` lying at `position`, turned by `angle` (radians),
  // for player `owner` (-1 any): the actor factory's item drop.
  void (*spawnDroppedItem)(int32_t item, const hxgl::S_VECTOR4& position, float angle, int32_t owner) = nullptr;
  // The class byte of master row `row` (values above 23 read as -1); -1
  // without the row.
  int32_t (*masterRowClass)(int32_t row) = nullptr;
  // Tells that player 0 or 1 reached `kills` (a hundred).
  void (*postKillMilestone)(int32_t player, int32_t kills) = nullptr;
  // Posts the defeat of player 0 or 1, which ends the battle.
  void (*postPlayerDefeated)(int32_t player) = nullptr;
  // The running stratagems cast by army `army` fail.
  void (*cancelArmyStratagems)(int32_t army) = nullptr;
  // The notice of group `group` beaten by `defeaterGroup` (600 none), and
  // that of a reinforcement army's group fallen without an officer.
  void (*postGroupDefeatNotice)(int32_t group, int32_t defeaterGroup) = nullptr;
  void (*postReinforcementDefeat)(int32_t group) = nullptr;
  // The mission's end, once its target army's leading unit falls; the
  // battle's type decides whether it ends anything.
  void (*postMissionEnd)() = nullptr;
  // Battle parameter word `word` in thousandths; null reads 0.
  int32_t (*battleParameter)(int32_t word) = nullptr;
  // The game-mode tick counter; null reads 0.
  uint32_t (*tickCounter)() = nullptr;
  // Settles army `army`'s defeat objective in state `state`.
  void (*settleArmyObjective)(int32_t army, int32_t state) = nullptr;
  // Whether army `army` passes the engage test of kind `kind`.
  bool (*canArmyAssist)(int32_t army, int32_t kind) = nullptr;
  // The base nearest by route to route node `node`; 20 none.
  int32_t (*nearestBaseByRoute)(int32_t node) = nullptr;
  // The base army `army`'s AI is bound for when its order leads it to one;
  // 20 when it has none.
  int32_t (*aiWithdrawBase)(int32_t army) = nullptr;
  // The battle settings' entry of army `army`; null: none (no bit set, no
  // minimum).
  RetreatSettings (*retreatSettings)(int32_t army) = nullptr;
  // The battle settings' retreat switch; null: off.
  bool (*retreatSwitch)() = nullptr;
  // Whether side `side` holds a reserve; null: none.
  bool (*sideHasReserve)(int32_t side) = nullptr;
  // Sends player `player` into its respawn sequence at `position`.
  void (*requestPlayerRespawn)(int32_t player, const hxgl::S_VECTOR4& position) = nullptr;
  // Asks the camera to show the beaten officer's unit `unit` (the first
  // camera slot's RequestDefeatView).
  void (*requestDefeatCamera)(int32_t unit) = nullptr;
  // Counts the defeat of army `army` in the battle's defeat statistics.
  void (*recordDefeatStatistics)(int32_t army, const DefeatFlagRecord* flags) = nullptr;
  // The rest of a kill's count for the defeating player (the great-kill
  // events, the kill skills, the player's calls and follows) and the drop
  // sources; their members wait for their owners.
  KillCountOps kills;
  DropOps drops;
};

// The records one defeat works on; `players` may be null (no player).
struct UnitDefeatScope {
  BattleDataBlock* block = nullptr;
  BattlePlayerBlock* players = nullptr;
  UnitDefeatOps ops;
};

// The defeat of unit `unit` by defeater unit `defeater` (150 none), with
// the kill record of a player master's kill or null. False, nothing done,
// for a unit outside 0..149, one without a group or one already defeated,
// or a player's unit whose fall was already counted (a unit is counted
// once). A player's own unit beats its officer (HandleOfficerDefeat); in
// battles 40..119 it posts the player's defeat; elsewhere it counts the
// players' defeat, cancels its army's stratagems and sends the player into
// its respawn sequence at its side's home base while its army may come
// back, else posts the player's defeat; its records are left to the
// player's death sequence.
bool HandleUnitDefeat(const UnitDefeatScope& scope, int32_t unit, int32_t defeater, const DamageKillRecord* info,
                      bool quiet);
// Whether army `army` (0..41) may come back: its set-up entry's revive
// points reach the revive cost (parameter word 9, whole units) and are
// not 0.
bool CanArmyRespawn(const UnitDefeatScope& scope, int32_t army);
// The officer of group `group` beaten by defeater group `defeaterGroup`
// (600 none) decides what its army does: withdraw to a base (mode 0)
// while its entry holds revive points, be routed by an enemy army at hand
// (mode 2), or retreat (1) or flee (3). Its claimed bases are given back.
// An army without a set-up entry (42 on) gets mode 0 and nothing more.
void HandleOfficerDefeat(const UnitDefeatScope& scope, int32_t group, int32_t defeaterGroup);
// The beaten officer's army `army` (group `group`, defeater group
// `defeaterGroup`): HandleOfficerDefeat, then, when the army may come
// back, its entry pays the revive cost and its respawn tick is set (the
// respawn delay plus two draws of the spread, in seconds). True when
// scheduled; false for an army from 42 on or one without the points.
bool ScheduleArmyRespawn(const UnitDefeatScope& scope, int32_t army, int32_t group, int32_t defeaterGroup);
// The defeat's flag bytes as the statistics read them: each byte of the
// kill record at its place, byte 27 set for a beaten officer of a counted
// kind.
DefeatFlagRecord DefeatFlagsOf(const DamageKillRecord& info, bool officerKind);

// Group `group` defeated by defeater group `defeaterGroup` (600 none):
// leaderless, and its army taken off the field when it was the army's
// active group. Nothing for a group already out, leaderless or empty, or
// in an army kept out of defeat handling.
void HandleGroupDefeat(const UnitDefeatScope& scope, int32_t group, int32_t defeaterGroup, bool quiet);
// Army `army` off the field, defeated by `defeaterArmy` (250 none): the
// mount it rides (takeArmyMount) loses the army as its owner (owner army
// 250, owner unit 150) when the army still owns it; a
// listed army not yet tested (army flag 0x8) costs its side 25 morale with
// an officer row, else 10; the soldiers still in reserve in its groups are
// dropped; an army with flagsB bit 6 that is neither out (0x1) nor
// withdrawn (0x4) has its route reset to 24.
void HandleArmyDefeat(const UnitDefeatScope& scope, int32_t army, int32_t defeaterArmy);
// A withdrawn army back under its AI: the tested mark (army flag 0x8)
// cleared and, while its AI guards a base (state 9,
// kArmyAiStateGuardBase), the AI back to idle (state 0) with its order and
// state goals at its own position and route node, no order or state target
// (army 250, base 20) and its step countdown, phase counter and step timer
// at 0. Either record may be null: what is there is reset. Nothing calls
// it yet.
void ResetWithdrawnArmyAi(BattleArmyRecord* army, ArmyAiRecord* ai);
// The same on the current battle's records of army `army`.
void ResetWithdrawnArmyAi(int32_t army);

// The group's soldiers that hold a slot without being a unit are dropped;
// a leader among them defeats the group. True when one was dropped.
bool DropAbsentGroupMembers(const UnitDefeatScope& scope, int32_t group);
// Unit `unit`'s entry leaves the group's member list and goes back to the
// pool's free list; nothing when the group lists no such unit.
void RemoveGroupMember(BattleGroupRecord* group, int32_t unit);
// The slots a group's masks may use: its member maximum cut into 0..30.
inline int32_t GroupSlotCount(const BattleGroupRecord& group) { return std::clamp(group.size, 0, kGroupMaskSlots); }
// The group defeated quietly and, unless empty-kept, cleared of members
// and of its reserve.
void DisbandGroup(const UnitDefeatScope& scope, int32_t group);
// Takes unit `unit` out of the battle: a defeated unit (or one of an army
// that drops its units) leaves its group slot, another goes back to its
// group's reserve with its share of strength; then the group's member
// entry, the actor, the runtime record and the unit record go. False for a
// unit outside 0..149 or not in the battle.
bool RemoveUnitFromBattle(const UnitDefeatScope& scope, int32_t unit);
// A defeated unit's removal when the battle begins again (a restored
// battle) or its battle step finds it spent: unit `unit` in a group, of
// side 0 or 1, not fixed and with no strength left is taken out with
// RemoveDefeatedUnit. True when it was.
bool RemoveUnitIfDefeated(const UnitDefeatScope& scope, int32_t unit);
// The unit's removal effect (its first drop item 0..82 names the kind),
// then DetachUnit. Nothing for a unit outside 0..149.
void RemoveDefeatedUnit(const UnitDefeatScope& scope, int32_t unit);
// Takes unit `unit` out of its group and the battle: its slot leaves both
// masks (slot 0 leaves the group leaderless), the group's count drops by
// one (kept within 0..its size), the group's member step and entry, the
// actor, the runtime record, any player's unit word and the unit record
// (back to the unit queue). Nothing for a unit outside 0..149 or one
// without a group.
void DetachUnit(const UnitDefeatScope& scope, int32_t unit);
inline constexpr int32_t kMostRemovalEffectKind = 82;

// Removal without a defeater: false, nothing done, for a fixed unit; an
// undefeated unit is defeated quietly first, its links are let go and its
// item slots emptied, then DropUnitItems takes it out (dropping nothing).
bool ReleaseUnitAssignment(const UnitDefeatScope& scope, int32_t unit);

// The items a unit carries: 0..82 (-1 or above 82 empty). Items from 53
// on are the table's own and drop only with a defined row.
inline constexpr int32_t kMostDropItem = 82;
inline constexpr int32_t kFirstTableDropItem = 53;
inline constexpr int32_t kMostDropItemEffectKind = 23;
// One item drop at `position` for player `owner` (0, 1; -1 any), turned
// by `turn` of a full turn (kept in 0..1). False, nothing spawned, for an
// item outside 0..82 or a table item (53..82) whose row is not defined
// (its index above 82 or its effect kind above 23).
bool SpawnItemDrop(const UnitDefeatScope& scope, int32_t item, const hxgl::S_VECTOR4& position, int32_t owner,
                   float turn);
// The unit's two items drop at its actor (unless game-mode flag 4 is set):
// the first for the player its flag bits reserve it for (bit 6 player 0,
// else bit 7 player 1, else any), the second for any player; two items lie
// half a turn apart, one alone takes a full turn. Then RemoveUnitFromBattle;
// its result is returned.
bool DropUnitItems(const UnitDefeatScope& scope, int32_t unit);
// Whether the board holds a stratagem (0..127) cast by army `army` that is
// waiting to act (state 1). False without a board or for an army outside
// 0..249.
bool HasStratagemOnArmy(const StratagemBoard* board, int32_t army);
// One kill for the player record, kept in 0..9999; the new count when it
// crossed a hundred (100, 200, ...), else 0.
int32_t CountPlayerKill(BattlePlayerRecord* player);
inline constexpr int32_t kKillMilestoneStep = 100;

// The entries on the current battle data block and player block with the
// product's runtime records, actors and mode flags.
UnitDefeatScope CurrentUnitDefeatScope();
bool DefeatBattleUnit(int32_t unit, int32_t defeater, const DamageKillRecord* info);
bool RemoveBattleUnit(int32_t unit);
bool ReleaseBattleUnit(int32_t unit);
// An item drop for any player at `point` with a full turn (the event
// script's item command).
bool SpawnBattleItemDrop(int32_t item, const float point[4]);
// The actors' unit report: an undefeated unit is defeated without a
// defeater (its actor's strength ran out); a defeated one has left play
// and is taken out of the battle. False when neither was done.
bool ReportUnitOutOfPlay(const UnitDefeatScope& scope, int32_t unit);
bool ReportBattleUnit(int32_t unit);
bool RemoveUnitIfDefeated(int32_t unit);
void RemoveDefeatedUnit(int32_t unit);
void DetachUnit(int32_t unit);
