#pragma once
// The battle's start preparation: what runs between the battle data's
// preparation and the first running frame, on background reader 0 inside
// the preparation job (CBattleMain's slot 44, PrepareBattleStart), and the
// route nodes' and bases' set-up that the battle records' set-up runs.
//
// Base control spreads from the bases over the route nodes: each base's
// own node takes the base's side and a control value in -100..100
// (positive towards side 1's bases, negative towards side 0's), and every
// walkable node linked to bases takes the average of their nodes' values.
// The spread runs once after each finished route-table recomputation
// (the state's active byte); while a recomputation is under way each call
// steps it instead. That step is the algorithm worker's build: the spread
// runs only while that worker is idle (the preparation job comes before
// the first running frame's kick; the route task, which the route
// preparation schedules, runs on the stepping thread outside the
// kick-to-wait window).
//
// Not built, for their owners, so they do not run: the players' horses,
// the start message's own display (its event scene, notice part and actor
// marks wait in the scene services), the battle
// characters' loader (RequestBattleCharacters asks through the soldier
// resource operations, whose request waits for it), the players'
// armies moved near their start base (the battle's start base and the
// simulation's occupancy test), the lost-ground report's own effect (the
// battle report call, BattleSceneServices::battleReport) and the grid's
// second step.

#include <cstdint>

#include "game/battle/mode/battle_data_block.h"
#include "game/battle/sim/route_table_build.h"

// Control values a route node holds.
inline constexpr int32_t kRouteControlMax = 100;
// The spread calls the start runs: two rounds of 16.
inline constexpr int32_t kStartSpreadCalls = 32;
// The battle kind whose start stops after the opening run and the
// characters' requests.
inline constexpr int32_t kBattleKindOwnPath = 12;

// Each route node's side attrition reset (game-mode flag 0x4000 for a
// special node), the network's cells' spread bytes reset, the pending
// switches applied; each base inside the world has its pending placement
// cleared and its garrison army (when it has one) the out-of-play flag and
// its periodic task, then the base its own; then the bases linked to their
// nodes and the route tables reset. Nothing without a block.
void SetupRouteNodesAndBases(BattleDataBlock* block, RouteBuildState* state);

// One spread of base control (see above) on `block`. While the route
// tables' build is under way one step of it runs and the call ends unless
// that step finished it; the spread itself runs only while the state's
// active byte is set, and clears it. After the battle's first minute
// (the mode frame counter's seconds), when two or more armies of side 0's
// regular list (on a side, none of flags 0x1, 0x2, 0x4, index below 42)
// stand on their lead group's node whose control fell from above -20 to
// -20 or below in this spread, one of them without flagsB bit 0x100 (a
// draw among several) is given to the battle report (2, 1000, army, 1, 0)
// and the game-mode state's report bit 0x8 is set. Nothing without a
// block or a state.
void SpreadBaseControl(BattleDataBlock* block, RouteBuildState* state);

// In battles of kinds 0..11: each base inside the battle world gets its
// marker (through the scene services) at its x and z on the ground (the
// higher of terrain and collision, 0..30,000, 0 off the stage), or at the
// stage's deploy height where that is not negative, with the base's kind
// and owning side. Nothing without a block.
void PlaceBaseMarkers(const BattleDataBlock* block);

// The battle's start message `message` (also the event script's scene
// start): unless `preparing`, with `closeNotice` the HUD's message window
// closed at once (no longer busy) and its notice hidden, and every active
// unit's actor marked with 196,758; the battle request's
// first player officer into the event scene's officer word; the event
// scene shows the message unless game-mode flags A hold any of 0x40000,
// 0x20000 and 0x80000000; in every case the map record's marked army
// cleared (250).
void ShowBattleStartMessage(int32_t message, bool closeNotice, bool preparing);
// The message the start of a kind-4 battle shows.
inline constexpr int32_t kBattleStartMessage = 23;

// Slot 44's work: the opening events' start run, the start message of a
// kind-4 battle (not in a demo, a demo battle, a resumed battle, nor with
// the info menu up), the battle characters' requests and, outside kind-12
// battles, the base control spread 32 times and the base markers.
void PrepareBattleStart();
