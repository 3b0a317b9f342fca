#pragma once
// Small operations over the battle records that the battle frame step, the
// battle AI and the run-time events call: army, base and side queries,
// requests to armies, the players' orders, the mission-target pickers,
// the full build of the route tables and the stage number of the battle.
//
// Sections: queries, requests, the players' orders, mission targets,
// route tables, the stage, bases and sides, lines, reinforcements and
// relief, armies and groups, stratagem casts, announcements, game-mode
// tests.
//
// Everything runs on the thread that steps the battle, while the algorithm
// worker is idle. An index out of range gives the neutral answer of its
// operation: 250 for no army, 20 for no base, false.

#include <cstdint>

struct BattleDataBlock;
struct RouteBuildState;

// ------------------------------------------------------------------ queries

// The distance within which an army counts as near a player's army, and
// the half side of the square around a point that PositionNearSideArmy
// looks in.
inline constexpr float kNearPlayerDistance = 2000.0f;
inline constexpr float kNearPointHalfSide = 1000.0f;

// Whether one of side `side`'s set-up armies (0..41) in play stands on a
// route node (its current group's) of base `base`.
bool SideHasArmyAtBase(int32_t side, int32_t base);
// Among the armies of side `side`'s list that may be handed a task, the
// nearest to base `base` on the x/z plane; 250 when none.
int32_t NearestArmyToBase(int32_t side, int32_t base);
// Whether army `army` (not flagged 0x1 or 0x4) stands within 2,000 units
// of the first player's army.
bool ArmyNearPlayer(int32_t army);
// Whether an army of either side's list stands strictly within 1,000 units
// of `position` on both x and z.
bool PositionNearSideArmy(const float position[4]);
// Whether the control value of the route node of the army's AI record
// lies in the side's strong range (85..100 for side 0, -100..-85 for side
// 1; the other way round with `enemy`), or, without `strongOnly`, in the
// weak range (20..84, -84..-20).
bool NodeControlledBy(int32_t army, bool enemy, bool strongOnly);
// The two short forms: the army's own side holds the node strongly; the
// enemy side holds it strongly or weakly.
bool NodeHeldByOwnSide(int32_t army);
bool NodeHeldByEnemy(int32_t army);
// Whether army `army`'s side has an officer free to send: a named army of
// its list in play, not blocked (flags 0x8, 0x40000), not a player's
// (second flag 0x100), not one of the side's five key armies and not busy
// with an AI order of its own (7, 13..17, 21).
bool SideHasAvailableOfficer(int32_t army);
// The battle tuning parameters (thousandths of world units) of the
// defending armies' reach: 84 for a range side of 1, else 22.
inline constexpr int32_t kDefenceRangeParameter = 22;
inline constexpr int32_t kSpecialDefenceRangeParameter = 84;
// Among the defending armies 120..139 in play whose side is `sideKey`, the
// nearest to (x, z) within the defence range; then that army's nearest
// group that is in play (no group flags 0x1, 0x2, 0x4). 600 when there is
// none.
int32_t NearestDefenderGroup(int32_t rangeSide, float x, float z, int32_t sideKey);
// The group AI flag UnitGroupHasFlag tests.
inline constexpr uint32_t kGroupAiFlagTested = 0x200u;
// Whether unit `unit` (0..149), a member of its group, belongs to its
// army's active group and that group's AI record has flag 0x200.
bool UnitGroupHasFlag(int32_t unit);

// What a player's view follows: the nearest army in play of each side as
// far as the cursor has looked, and the side in focus (2 none yet).
struct NearestArmyTracker {
  int32_t cursor = 0;
  int32_t tracked[2] = {250, 250};
  int32_t focusSide = 2;
};
// The tracked army within which the player's own side stays in focus.
inline constexpr float kFocusKeepDistance = 8000.0f;
// One army a frame, at the tracker's cursor (0..249, then back to 0): an
// army in play (no first flags 0x1, 0x2, 0x4, 0x8, not a player's) nearer
// to the player's army than its side's tracked army (one that left play
// counts as infinitely far) becomes that side's tracked army. The player's
// side stays in focus while its tracked army is within 8,000 units, else
// the side with the nearer tracked army does. Nothing without the player's
// army; the cursor still moves on.
void TrackNearestArmies(int32_t player, NearestArmyTracker* tracker);

// ----------------------------------------------------------------- requests

// Every request made here lives 18,000 frames.
inline constexpr int32_t kStepRequestLifetime = 18000;
// The AI order a move request gives, and the order of RequestArmyOrder.
inline constexpr int32_t kMoveRequestOrder = 4;
inline constexpr int32_t kOrderRequestOrder = 7;
// The order word (army record orderWords[0]) a move request leaves.
inline constexpr int32_t kMoveOrderWord = 4;

// When the army's side has an influence (0..48) and the army may be handed
// a task (`target`, an army 0..249, being the one it moves against): a
// move request for the army and order word 4. False when nothing was
// queued.
bool RequestArmyMove(int32_t army, int32_t target);
// The same with the order-7 test of the act check: a request of order 7
// against army `value` (250 none), and order word 0.
bool RequestArmyOrder(int32_t army, int32_t value);
// A move request and order word 4 for every army of the side's list that
// may be handed a task; a player whose target army it was loses it (250).
// Returns the number of requests queued.
int32_t RequestAllArmies(int32_t side);

// -------------------------------------------------------- the players' orders

// The battle tuning parameters (thousandths of seconds) of an order's time
// limit.
inline constexpr int32_t kOrderLimitParameter = 73;
inline constexpr int32_t kBaseOrderLimitParameter = 74;

// Gives player `player` the order that army `army`'s AI order suggests:
// AI order 1 or 4 towards a base other than the base of the player's node
// (kind 1), 3 against an army within 2,000 units of the player's army
// (kind 0), 6 towards such a base of another side beside one of the
// player's side (kind 2, parameter 74), 36 against a battle object at
// least 2,000 units away (kind 3). The player record takes the kind, the
// army, the target army, the base (20 none), the battle object (-1 none),
// the deadline (battle clock + limit / 1000 x 60) and order flag 0x1, and
// the order is announced. False, nothing stored, for any other AI order.
bool AssignPlayerOrder(int32_t player, int32_t army);
// False while the player holds an order of kind 0..3; else whether the
// battle clock has reached the stored deadline. False for another player.
bool PlayerOrderExpired(int32_t player);

// ---------------------------------------------------------- mission targets

struct MissionTarget {
  int32_t kind = -1;
  int32_t army = 250;
  int32_t base = 20;
  int32_t timeLimit = 0;  // frames
};

// The nearest (by route distance from the player's army's node) named army
// in play of the enemy side's list that stands at least 2,000 units from
// the player's army on a node whose control value is below 85: kind 0,
// that army, a time limit of parameter 73 / 1000 x 60 frames. False, `out`
// untouched, when none qualifies.
bool MissionTargetOfficer(int32_t player, MissionTarget* out);
// The nearest (by route distance from the player's army's node to the
// base's first route node) base that owns no side, stands active in the
// world (flag 0x2 without 0x4 and 0x8), is marked (flag 0x1), has a
// neighbour base and where side 0 has no army (SideHasArmyAtBase): kind 1,
// that base, the time limit of MissionTargetOfficer. False, `out`
// untouched, when none qualifies.
bool MissionTargetBase(int32_t player, MissionTarget* out);
// The same for a base, of any owner, where side 1 has an army and side 0
// has none.
bool MissionTargetBaseOther(int32_t player, MissionTarget* out);

// The target of a unit mission: an army whose officer row is of unit kind
// 189 with a deployed strength word (strengthWords[1], its soldiers x 100)
// of 100 or more.
inline constexpr int32_t kMissionUnitStrength = 100;
// The battle tuning parameter (thousandths of world units) of how near to
// one of the player's side's armies such an army must stand, and the
// reach that replaces it around the special armies 242..249 in battles of
// kind 1.
inline constexpr int32_t kMissionUnitRangeParameter = 88;
inline constexpr float kMissionUnitSpecialRange = 336.0f;
inline constexpr int32_t kMissionUnitSpecialBattleKind = 1;
// The nearest (by route distance from the player's army's node) army in
// play of the enemy side's list that is a unit mission's target and stands
// within range (x/z) of an army of the player's side's list: kind 0, that
// army, the time limit of MissionTargetOfficer. False, `out` untouched,
// when none qualifies.
bool MissionTargetUnit(int32_t player, MissionTarget* out);

// ------------------------------------------------------------- route tables

// The nearest bases the build records per node (the node's linked bases).
inline constexpr int32_t kNodeNearestBases = 4;

// Both node-to-node tables built at once from a cleared build record,
// the base hop and distance tables, and each node's four nearest valid
// bases by route distance from the node to the base's own node (the lower
// index first among equals; 20 past the last reachable one); the tables
// are marked as built. Nothing without a block or a state.
void BuildRouteTablesNow(BattleDataBlock* block, RouteBuildState* state);
// Copies each link slot's layout bytes (4 and 5) into its open and kind
// bytes (2 and 3) for all 128 nodes.
void CopyNodeLinkBytes(BattleDataBlock* block);
// Marks, for flood `index` (0 or 1), how few links lie between node `node`
// and the flood's start: a node with state below 6 whose mark is above
// `depth` (below 8) takes it and passes depth + 1 on through each link
// slot whose node is valid, has state below 6 and a map byte other than 3,
// and whose open and kind bytes are both set. Nothing for an index, node
// or depth out of range.
void FloodNodeDepth(int32_t index, int32_t node, int32_t depth);
// Every node's mark of flood `index` back to none (8), before a new flood.
void ClearNodeDepthMarks(int32_t index);
// ReleaseUnit over the battle's unit queue; false for an index outside
// 0..149 or without a battle.
bool ReleaseUnitIndex(int32_t unit);

// ------------------------------------------------------------------ the stage

// The stage number of stage `stageId`: stages 0..23 through their table,
// 140..149 to 113 (141 to 114), any other -1. `second`, when given, is
// always 114.
int32_t MapStageNumber(int32_t stageId, int32_t* second);
// 2 for stages 0..23 and 140..149, else 1.
int32_t GetStageBand(int32_t stageId);

// ------------------------------------------------------------ bases and sides

// The base flag a base keeps while it stands in the world (set at the
// battle's preparation); a side's entry bases carry kBaseFlagExposed.
inline constexpr uint32_t kBaseFlagInWorld = 0x2u;
// How far in front of a base (along its facing) an entry point lies.
inline constexpr float kEntryPointReach = 500.0f;

// Among the active bases of side `side` inside the battle world whose area
// entry (0..23) the side may claim (the entry's byte for the side 0 or 1),
// the one whose area node lies nearest to route node `node` by route
// distance; the side's own area (its home area entry) is taken instead
// when its node lies strictly nearer. Returns that area's node (128 none)
// and writes its base (20 none: no base qualified, or the own area has
// none) to `outBase` when given.
int32_t NearestBaseOfSide(int32_t side, int32_t node, int32_t* outBase);
// The area side `side` draws its armies to: among its active bases inside
// the battle world whose area entry (0..23) the side may claim (claim byte
// 0 or 1), the one of the highest priority gives its area entry's area
// node; side 1 ranks by the priority XOR 0xFFFF, so it takes the base of
// the lowest priority. The base records carry no priority word of their
// own: a base's priority is its index, the same rank the route build
// breaks its ties by. Without such a base, the node of the side's own
// (home) area entry. 128 when neither gives one or for another side.
int32_t PickSideArea(int32_t side);
// Clears the in-world flag of every base that stands outside the world.
void ClearOutOfWorldBases(BattleDataBlock* block);
// Each base AI record of a base inside the world takes the base's first
// route node and its owner. Nothing without both blocks.
void SyncBaseAiRecords(BattleDataBlock* block);
// For each set-up army (0..41) of side `side`'s list, for each of the six
// item slots of its set-up entry that holds a stratagem with a row: adds
// the row's 21 level values into the side's 21 stratagem levels, each sum
// held within -30,000..30,000. Nothing for another side.
void SumSideStratagemTotals(int32_t side);
// The side set-up bonuses of side `side` (current block): the first call
// since the side record's reset keeps the levels as they are and adds the
// totals (SumSideStratagemTotals); a later call first puts the kept levels
// back, so the levels never hold the bonuses twice and follow the side's
// list at the last call. Nothing for another side.
void ApplySideSetupBonuses(int32_t side);
// A point where side `side` enters: among the side's bases with the entry
// flag, the one at index `choice` (0 or 1), or with `choice` above 1 (or
// an index past them) a random one; with none, a random base the side
// owns. Of a base with two or more route nodes one is drawn: node 0, or a
// base with fewer, gives the base's own position moved 500 units along
// its facing, another the node's position. The battle's shared generator
// draws. Writes (x, y, z, 1) to `out` and returns the base; 20 and `out`
// untouched when the side owns no base.
int32_t PickSideEntryPoint(int32_t side, int32_t choice, float out[4]);
// The x/z bounds of the points (-500, 0, 0) and (500, 0, 300) in front of
// a record at `position` turned by `angle` (radians from +z towards +x):
// `outMin` and `outMax` get (x, y, z) with y the position's.
void PositionBounds(const float position[4], float angle, float outMin[3], float outMax[3]);

// A marked base is one that takes part in the bases' links (flag 0x1,
// kBaseFlagLinkable); an attacked one has kBaseFlagUnderAttack (0x4).
// Whether the main base of army `army`'s side (its home base; none: false)
// is under attack (flag 0x4) or has a neighbour base that is marked and
// owned by the other side.
bool SideMainBaseThreatened(int32_t army);
// Whether the main base of the first player's side has a neighbour base
// that is marked and owned by the other side; its own attack flag is not
// asked.
bool PlayerMainBaseThreatened();

// ------------------------------------------------------------------ lines

// The event id and timing of the standard lines.
inline constexpr int32_t kStandardLineEventId = 1000;
// Army `army`'s standard line: kind 0 line 29, 1 the officer pair line 4,
// 2 line 30, 3 line 32. Nothing (false) while run-time events are held
// (the event flag word's 0x10) or for another kind.
bool PostStandardLine(int32_t army, int32_t kind);

// ------------------------------------------------- reinforcements and relief

// The relief counter's full value, and what it climbs by each frame.
inline constexpr int32_t kReliefCounterFull = 60;
inline constexpr int32_t kReliefCounterStep = 3;
// A side with this value or more (twice its armies still to come, plus 1
// for the players' side) calls no reinforcement wave.
inline constexpr int32_t kReinforcementValueLimit = 20;
// The battle tuning parameter (thousandths of seconds) of the wait before
// a side's first relief, to which its level band adds a minute a band.
inline constexpr int32_t kReliefWaitParameter = 72;
// The game-mode flag a reinforcement wave sets: the event-scene flag, so
// the battle shows the wave's arrival as an event scene.
inline constexpr uint32_t kReinforcementWaveFlag = 0x80000u;

// Whether side `side`'s relief wait has passed: the battle clock in whole
// seconds has reached parameter 72 / 1000 + the side's level band x 60.
bool SideReliefWaitPassed(int32_t side);
// Calls side `side`'s next reinforcement wave: the first of its armies
// 11..20 (side 0) or 31..40 (side 1) that has a side and still waits
// (first flag 0x1) is announced (PostArmyEvent with no second army), the
// wave's game-mode flag 0x80000 is requested and the side's relief counter
// cleared. False, nothing done, when no army waits or for another side.
bool CallReinforcementWave(int32_t side);
// Per side, the armies of its list (at most 10 counted) still present or
// yet to come: set-up armies (0..41) with a side that are in play, fallen
// (flag 0x4) with no follow-up on their set-up entry, or waiting (0x1)
// outside the wave ranges 11..20 and 31..40; the side's value is twice
// the count, plus 1 for the first player's side. The side of the smaller
// value is tried first (side 1 on equal values): a full relief counter
// (above 59), a passed wait and a value below 20 call its wave. The first
// wave called ends the step; returns whether one was.
bool StepReinforcements();
// Once a frame: nothing without a battle set-up, with no battle kind
// (255) or in a kind-11 battle. Each side's relief counter below 60 climbs
// by 3. Then, unless run-time events are held (the event flag word's
// 0x10): the first player's side, then the other, whose counter is full
// and whose wait has passed, calls its waiting relief armies (9 and 10 for
// side 0, 29 and 30 for side 1; first flag 0x1 and a side); the first side
// that calls one ends the search, has both sides' counters cleared and
// posts PostArmyEvent naming the called armies (the second 250 when only
// one). When no side calls one, StepReinforcements runs instead.
void StepSideRelief();

// ------------------------------------------------------------------- sides

// The side steps for both sides (StepBattleSides), then for each of side
// 0's counts of held bases of states 3, 4 and 5 above 4, side event 3, 4
// or 5 (BattleSceneServices::raiseSideEvent). Nothing without a block.
void StepSides(BattleDataBlock* block);
// The battle data's group step (BattleSceneServices::stepGroup) of the
// group of each unit record in use that stands on side 0 or 1, is not
// defeated (unit flag 0x1) and counts as a member of its group (mode word
// 0): a group is stepped once for each such unit it holds, in unit order.
// Nothing without a block or while the group step is absent.
void StepUnitGroups(BattleDataBlock* block);
// Whether an army of army `army`'s side list, fallen (first flag 0x4) but
// not kept back (0x10000 clear), is a set-up army (0..41) whose set-up
// entry has no follow-up (its follow-up word 0).
bool SideHasWaitingEntryArmy(int32_t army);
// The list bits of WalkSideArmyLists, walked in this order: the regular
// list (0x1) and the special list (0x2) are the side record's; the side's
// second list answers 0x8. The other bits (0x4, 0x10, 0x80, 0x100, 0x200)
// name lists the side record does not hold yet and select nothing.
inline constexpr uint32_t kWalkRegularList = 0x1u;
inline constexpr uint32_t kWalkSpecialList = 0x2u;
inline constexpr uint32_t kWalkSecondList = 0x8u;
// Calls `visit` (army, position, value) for each army of side `side`'s
// regular list, in its order, entries naming no army passed over.
void WalkSideArmies(int32_t side, const float position[4], int32_t value,
                    void (*visit)(int32_t army, const float position[4], int32_t value));
// Calls `visit` (army, user value) for each army of side `side`'s lists
// that `mask` selects, each list in its order, passing over entries that
// name no army and armies with any of the first flags 0x1, 0x2, 0x4.
void WalkSideArmyLists(int32_t side, void (*visit)(int32_t army, int32_t value), int32_t value, uint32_t mask);

// ---------------------------------------------------------- armies and groups

// The army flag with which SkipBlockedGroup moves on, and the group flag
// SetArmyHold sets.
inline constexpr uint32_t kArmySkipsBlockedGroups = 0x10u;
inline constexpr uint8_t kGroupHeld = 0x8u;
// Unless army `army` is out of play (first flags 0x1, 0x2, 0x4): sets (or
// with `on` false clears) the held flag 0x8 of its current group and, while
// the group's leader slot is occupied and bound (bit 0 of both slot
// masks), the held flag 0x2 of its leader unit. False when nothing was
// changed.
bool SetArmyHold(int32_t army, bool on);
// For an army with flag 0x10 whose current group is empty (group flag
// 0x4): its list position moves to the first group of its list that is
// not, and the army takes that group's position. False when nothing moved.
bool SkipBlockedGroup(int32_t army);
// The runtime state (UnitRuntimeRecord::controller: 1 the leader's
// behaviour, 2 the troop behaviour; 3 kept but stepped by neither) of unit
// `unit` (0..149): a unit counted as a member of its group (mode word 0)
// whose group is live (on an army, neither out of play nor empty) always
// takes state 1; otherwise `state`. A state 1..3 that differs from the
// record's is stored and the record's wait timer cleared, so the unit
// chooses its next kind under the new state at once. False when nothing
// changed (the same state, a state outside 1..3, a unit out of range or
// without a simulation block).
bool SetUnitRuntimeState(int32_t state, int32_t unit);
// The group's strength per mille (`leaderFactor`, the value the army AI
// reads for a group's strength) from its leader unit (0..149):
// current / maximum x 1,000, at most 1,000, 0 for a maximum of 0; kept as
// it is while the leader is a player's unit (flag 0x8) at strength 0.
// Returns the stored value (0 for a group outside 0..599 or without a
// leader, which stores nothing).
int32_t UpdateGroupStrengthPermille(int32_t group);
// Where the maps show group `group` (x, y, z, 1 into `out`): nowhere,
// (0, 0, 0, 1), for a group of no army or out of play (group flags 0x1,
// 0x4); for a leaderless group (0x2) with members, while its first mode
// word is 0 or its second is not, where the actor of its first listed
// member stands that is a unit (0..149) counted with its group (mode word
// below 2); else the group's own position. (0, 0, 0, 1) for a group
// outside 0..599 or without a battle.
void GroupDisplayPosition(int32_t group, float out[4]);

// The army's mood. The mood shown runs 0..4; the fourth modifier runs at
// most 180 frames from one restart.
inline constexpr int32_t kArmyMoodModifiers = 5;
inline constexpr int32_t kArmyMoodHighest = 4;
inline constexpr int32_t kArmyMoodLongestLength = 180;
inline constexpr int32_t kArmyMoodSteps[kArmyMoodModifiers] = {2, 1, -1, -1, -2};
// One frame of army `army`'s mood (BattleArmyRecord::mood), for an army in
// play (on side 0 or 1, none of the first flags 0x1, 0x2, 0x4, 0x8):
// - standing on neutral ground (its current group's route node has control
//   0) or on ground its own side holds (control above 0 for the side whose
//   first word is 0, below 0 for the other), its counter pair steps
//   (StepArmyCounterPair); a pair whose two words read equal restarts the
//   fourth modifier with the army's length, at most 180 frames;
// - the pair's count is cleared while the first or second modifier runs,
//   or while the army is not engaged (AI flag 0x2 clear) and its group sum
//   (SumOverArmyGroups) is the one it stored;
// - the mood starts from the stored mood; each modifier that runs adds
//   +2, +1, -1, -1 or -2 and counts down by one; the sum is held in 0..4.
//   A mood that leaves the stored one reads 3 instead of 4 unless the
//   first modifier ran, and 1 instead of 0 unless the last ran: only the
//   strongest push reaches an end.
// The mood shown is stored and returned. An army out of play or without a
// side is not stepped and answers the mood it shows; -1 for an army out of
// range or without a battle.
int32_t StepArmyMood(int32_t army);

// An entry of the table ResolveEntryUnits works on: its done word (0 while
// it waits) and four member slots, each naming a group (600 none), the
// unit found for it and the member's slot in that group.
inline constexpr int32_t kResolvedEntries = 40;
inline constexpr int32_t kEntryMemberSlots = 4;
struct EntryMemberSlot {
  int32_t group = 600;  // none
  int32_t unit = 150;   // none
  int32_t memberSlot = 0;
};
struct EntryUnitsRecord {
  int32_t done = 0;
  EntryMemberSlot members[kEntryMemberSlots];
};
// For each of the 40 entries whose done word is 0, each member slot naming
// a group (0..599) takes the unit of that group's member listed at the
// slot's member slot (FindGroupMemberUnit); 150 when the group lists none
// there or has no members. Slots naming no group, and done entries, are
// left as they are. Nothing for a null table or without a battle.
void ResolveEntryUnits(EntryUnitsRecord entries[kResolvedEntries]);

// The battle tuning parameter (thousandths) the random strength value is
// drawn against.
inline constexpr int32_t kStrengthValueParameter = 16;
// A strength value for army `army` from S = parameter 16 / 1000 and its
// side's troops t: low = min(S, t / 100), high = S - 500; high when high
// is below low, low when high - low is below 2, else low + a draw of the
// shared generator modulo (high - low). 0 for an army without a side.
int32_t RandomStrengthValue(int32_t army);
// The battle tuning parameter (thousandths) of a player's retry cost.
inline constexpr int32_t kRetryCostParameter = 9;
// The player record flag a retry sets.
inline constexpr uint16_t kPlayerRetried = 0x4000u;
// Player `player`'s unit back at its maximum strength; its army's set-up
// entry (armies 0..41) pays the retry cost (parameter 9 / 1000) from its
// pool, held within 0..its maximum; the entry's and the army's follow-up
// words become -1 and the player record's flag 0x4000 is set. False,
// nothing done, without the player's unit.
bool RestorePlayerUnit(int32_t player);
// The second form: the same, answering 4 (a retry) once done, else 0.
inline constexpr int32_t kRetryAnswer = 4;
int32_t RestorePlayerUnitForRetry(int32_t player);

// ---------------------------------------------------------- stratagem casts

// How far (percent) item slot `slot` (0..5) of set-up entry `entry`
// (0..41) has come back since its last use: 100 when its last-use frame
// is 0 or equals its ready frame; else (now - use) x 100 / (ready - use)
// with now the battle clock, 100 when that falls outside 0..100 (a slot
// that can no longer be used reads 100). 100 for an entry or slot out of
// range.
int32_t BaseCaptureProgress(int32_t entry, int32_t slot);

// Starts stratagem `stratagem` on the battle's board cast by player
// `player`'s unit (CreateStratagemInstanceForUnit): aimed at `point`, or
// with `point` null at the player's actor's position ((0, 0, 0, 1) when
// the player has no actor). -1 when nothing was started, for a player that
// takes no part or has no unit.
int32_t CreatePlayerStratagemInstance(int32_t player, int32_t stratagem, const float point[4]);

// ------------------------------------------------------------ announcements

// The common text of announcement kind k is 64 + k.
inline constexpr int32_t kAnnouncementFirstText = 64;
// The scene kind's announcement (kind 3): its text for the odd battle
// kinds 1..9, and for a two-player battle fought from one side (the scene
// record's side byte 0 or 1); any other battle has the common text 67.
inline constexpr int32_t kSceneKindOddText = 96;
inline constexpr int32_t kSceneKindTwoPlayerText = 128;
int32_t SceneKindAnnouncementText();
// Announcement `kind` (0..9) through PostBattleAnnouncement, without a
// side's colour but for kind 7: kinds 0 and 1 with tag kind 8 and the
// battle mode (game-mode word 22) as tag value; kinds 2, 8 and 9 with tag
// kind 10; kind 3 the scene kind's text with tag kind 10, pinged at the
// main base of the first player's side; kind 4 pinged at the battle's key
// base; kind 6 pinged at the main base of the first player's side; kind 7
// in the colour of the first player's army's side, pinged where the army
// stands. False when nothing was posted: kind 5 (its own step) waits for
// its owner, other kinds do nothing, and a kind 3, 4, 6 or 7 without its
// base or army posts nothing.
bool PostBattleAnnouncement(int32_t kind);

// ---------------------------------------------------------- game-mode tests

// The game-mode state's flag word 21 is set.
bool IsModeOutcomeFlagSet();
// The battle clock (game-mode word 17) is still in its first second.
bool IsBattleClockStarting();
// In the battle modes (word 22) 1, 2, 4, 5, 12, 18 and 20: some base
// stands in the battle world with a start side the layout gave it (not
// -1). False in other modes and without a battle.
bool BattleModeHasPlacedBase();

// ------------------------------------------------------------ maximum words

// `value` plus the battle clock (game-mode word 17, the mode frame
// counter); side `side`'s (army `army`'s) maximum word is raised to that
// sum when it is below it. Answers the sum (held at the largest 32-bit
// value), also for a side or army out of range, which stores nothing.
int32_t SideMaxValue(int32_t side, int32_t value);
int32_t ArmyMaxValue(int32_t army, int32_t value);

// ------------------------------------------------------------ field objects

struct FieldObjectSettings;

// A field object's type that names no object, and the divisor of the
// field-object rates (a rate is per 6,000 of a frame's worth).
inline constexpr int32_t kFieldObjectNoType = -1;
inline constexpr int32_t kFieldObjectRateDivisor = 6000;
// The values a field object works on: the value, its base, the third
// (count) value.
inline constexpr int32_t kFieldObjectValues = 3;

// A field object of type `type` (owned by `objectSide`) wearing down a
// unit of side `side`: types 4 and 5 take r x 60 / 6,000 from values[1]
// (whole units) and one more with the chance (r x 60 mod 6,000) / 6,000,
// drawn from the shared generator (one draw for every such object, also
// when the chance is 0), r being the first rate of the type's
// settings entry (a negative rate takes nothing); an object of the unit's
// own side, and every other type, leaves the values alone. False for no
// object (-1) and without settings or values; true otherwise.
bool ApplyFieldObjectRate(const FieldObjectSettings* settings, int32_t type, int32_t objectSide, int32_t side,
                          int32_t values[kFieldObjectValues]);
// A field object of type `type` (owned by `objectSide`) acting on the
// values of side `side`: types 0 and 1 raise values[0] by
// rate x values[1] / 6,000 for the object's own side; types 2 and 3 lower
// it by as much for another side unless `exempt`; type 6 raises values[2]
// by the type's rate (whole units). The rate is the first of the type's
// settings entry. False for no object (-1) and without settings or
// values; true otherwise.
bool ApplyFieldObjectEffect(const FieldObjectSettings* settings, int32_t type, int32_t objectSide,
                            int32_t values[kFieldObjectValues], int32_t side, bool exempt);

// ------------------------------------------------------------ target marks

// The character row flag of an officer whose army's target mark a cleared
// record takes away, and the army's second flag that is the mark.
inline constexpr uint32_t kRowFlagClearsTargetMark = 0x80u;
inline constexpr uint32_t kArmyTargetMark = 0x400u;
// A record's army word (`*army`) let go: when it names an army (0..249)
// whose officer row (0..2359) has row flag 0x80, that army's target mark
// (second flag 0x400) is cleared; the word becomes 250 either way. False
// when no mark was cleared; nothing for a null word.
bool ClearArmyTargetMark(int32_t* army);
