#pragma once
// The battle AI's tick: one step of the "ThreadUpdateAlgo" worker over the
// simulation block, with its fixed order of sub-steps and their cadences,
// and the small sub-steps that belong to no driver: the base AI records'
// presence and threat scans, the route nodes' side masks, the group count
// grid, the spawn spots' census, the escort records and the ageing of the
// AI requests.
//
// Sections: the tick, cadence helpers, base scans, node side masks, the
// count grid and the spawn spots, escorts and requests.
//
// Cadences count ticks of 1/60 s. A frame covers the ticks per frame (1 at
// 60 frames a second, 2 at 30); the block's tick counter advances by them
// each step, so a test of the counter against a record's phase accepts,
// with 2 ticks a frame, the phase of the neighbouring odd value too
// (phase xor 1): no record is skipped at 30 frames a second.
//
// Threads: the tick runs on the algorithm worker between the battle
// scene's kick and wait, never beside the main thread's simulation phase.
// It writes the base AI records, the node side masks, the group count
// grid, the spawn spots' counts and requests, the escort records, the AI
// request area, the AI message queue and the tick counter, and through the
// army and group AI their records (and the battle events the dispatch
// posts, which the main thread runs before the next kick); it reads the
// positions, nodes and headings of the army, group and unit records (the
// main thread's, written before the kick), the battle data block, the
// players' records and the game-mode flags. No lock is taken: the kick and
// the wait are the only synchronisation.

#include <cstdint>

#include "game/battle/sim/battle_sim_block.h"
#include "game/battle/sim/route_node_steps.h"

struct RouteBuildState;
struct BattleDataBlock;

// The most ticks one step accounts for; more read as this.
inline constexpr int32_t kAlgoMostTicksPerFrame = 20;
// Periods of the tick's spread work, in ticks.
inline constexpr uint32_t kAlgoBaseScanPeriod = 20;
inline constexpr uint32_t kAlgoCountGridPeriod = 60;
inline constexpr uint32_t kAlgoSpawnCensusPeriod = 60;
// One escort record is examined every this many ticks.
inline constexpr uint32_t kAlgoEscortStepTicks = 6;
inline constexpr int32_t kEscortProgressStep = 16;
inline constexpr int32_t kEscortProgressFull = 100;
// Within this distance (x/z) a unit counts as near a spawn spot.
inline constexpr float kSpawnSpotNearDistance = 500.0f;
// The army order under which an army does not mark its nodes in the side
// masks.
inline constexpr int32_t kArmyOrderNotMarking = 9;

// Army first-flag bit read by the scans besides kArmyOutOfPlay: retreating.
inline constexpr uint32_t kArmyRetreating = 0x8u;
// Garrison armies are 142..181 (142 + base for side 0, 162 + base else).
inline constexpr int32_t kLastGarrisonArmy = 181;
// An officer whose character row has this kind never holds a base.
inline constexpr int16_t kCharacterKindNoBaseHold = 2050;

// Bits of BaseAiRecord::presenceMask beside the side bits 0 and 1.
inline constexpr uint8_t kBasePresencePlayer = 0x4;

// ------------------------------------------------------------------ the tick

// One tick over `block`, with `ticksPerFrame` the frame's ticks (values
// below 2 read as 1, above 20 as 20 for the base visits) and `routes` the
// route tables' build state for the node distances (null reads the
// copies of the last finished build). The steps, in this order:
//  1. unless suspended (game-mode flags 0x180000 / 0x1000): the base AI
//     records in turn (ScanBasePresence, ScanBaseThreat), the group count
//     grid every 60 ticks, the side mask of node tick mod 128 (and of its
//     xor-1 neighbour at 2 ticks a frame); the army AI (UpdateArmyAi) over
//     the 250 army AI records, then the group AI (UpdateGroupAi) over the
//     600 group AI records, in index order;
//  2. always: the groups' engagement step (StepGroupEngagement) over the
//     600 group AI records; the spawn spots' census;
//  3. unless suspended: the escort records, the requests' ageing and the
//     AI message queue's dispatch;
//  4. always: the tick counter rounded down to a multiple of the ticks per
//     frame, then advanced by them.
// Nothing without a block.
void UpdateAlgoTick(BattleSimBlock* block, RouteBuildState* routes, int32_t ticksPerFrame);
// The same with the frame timer's current ticks per frame.
void UpdateAlgoTick(BattleSimBlock* block, RouteBuildState* routes);

// ---------------------------------------------------------- cadence helpers

// Whether a record of phase `phase` (mod `period`) acts on this step: the
// tick's own value mod `period` equals it, or, with 2 ticks a frame, the
// xor-1 neighbour's does.
bool IsPhaseDue(uint32_t tick, uint32_t phase, uint32_t period, int32_t ticksPerFrame);

// ---------------------------------------------------------------- base scans

// The presence mask rebuilt: for side 0 and then side 1, the side's army
// lists 0, 1 and 4 are searched in turn with FindArmyAtBase until one
// finds an army.
void ScanBasePresence(BaseAiRecord* record);
// Army `army`'s AI record, battle record and node checked against the
// record's base (see the source for the five tests); on the first army of
// `armies` that qualifies, its side's bit (and the player bit for a
// player's army) is set in the presence mask and true is returned.
bool FindArmyAtBase(BaseAiRecord* record, const uint8_t* armies, int32_t count);
// For a base whose battle record has an owner side and whose entrance word
// is below 64: the threat word cleared.
void ScanBaseThreat(BaseAiRecord* record);
// The armies of list `list` of side `side`: list 0 the side's regular
// list (armies 0..99), 1 its special list (100..119), 4 the summoned armies
// 242..249 standing on the side (in index order). The lists 2 (auxiliary
// armies) and 5 (detachments) are not held by the side record yet: none.
// Writes at most `capacity` indices and returns how many.
int32_t CollectSideArmyList(int32_t side, int32_t list, uint8_t* out, int32_t capacity);

// ------------------------------------------------------------ node side masks

// Route node `node`'s side mask rebuilt from the active groups and units
// standing in a node near it (IsNodeNear), skipping those whose army is in
// order 9; nothing for a closed node (state 6 or more) or without a block.
void UpdateNodeSideMask(BattleSimBlock* block, const RouteBuildState* routes, int32_t node);
// The node-near test itself (IsNodeNear) is the battle AI's shared one,
// route_node_steps.h.

// ------------------------------------------- the count grid and spawn spots

// The group count grid rebuilt from the goal points of the active groups
// that are not a player's, each cell's count saturating at 255; a goal
// outside the battlefield is not counted.
void RefillGroupCountGrid(BattleSimBlock* block);
// Each spot in use whose phase (stage object index mod 60) falls in this
// step's ticks is counted (CountUnitsNearSpot) and its two requests
// renewed: the second (1, 60) when none of kinds 16, 19, 22 is near, the
// first (5, 50) when fewer than 5 of kinds 15, 18, 21 are.
void CensusSpawnSpots(BattleSimBlock* block, int32_t ticksPerFrame);
// The spot's three near counts rebuilt from the active units within 500.
void CountUnitsNearSpot(const BattleSimBlock& block, SpawnSpot* spot);

// ---------------------------------------------------- escorts and requests

// Below 6 ticks gathered nothing but the gathering; else the record at the
// cursor is examined (reset when its army is out of play, started records
// running) and every running record gains 16 progress (100 at most); the
// counter keeps its remainder plus this frame's ticks and the cursor moves
// on by one.
void StepEscortRecords(EscortTable* table, int32_t ticksPerFrame);
// Every non-empty request (the 20, then the first 100 of each secondary
// table) ages by one step while below its lifetime; one that has reached
// its lifetime is emptied.
void ExpireAiRequests(AiRequestArea* area);
