#pragma once
// The route-node tables: for each source node s and each node n, the cost
// of the cheapest way from s to n over the links between route nodes, in
// two tables (A over open links, B over every link) kept in the nodes'
// rows of the battle data block.
//
// Sections: the build state; the incremental build the battle AI worker
// advances once a step; the full build of the battle's preparation; the
// readers' query; the link edits that restart the build.
//
// The incremental build runs on the "ThreadUpdateAlgo" worker, and on the
// thread that spreads base control (SpreadBaseControl: the preparation
// job on background reader 0 before the first running frame, later the
// route task on the stepping thread) while that worker is idle; the
// restarts and full builds run on the thread that steps or prepares the
// battle while that worker is idle. No step of the build runs on two
// threads at once. Readers use the copies of the last complete build while
// a build runs, so they never see half a table.
//
// Every restart and every finished build also empties the simulation
// block's route cache (when there is a block): its answers came from the
// tables that changed.

#include <cstdint>

#include "game/battle/mode/battle_data_block.h"
#include "game/battle/script/battle_table_readers.h"

// ---------------------------------------------------------- build state ---

// The working state of the route tables' build, one per battle (taken from
// the program heap at the battle's set-up, returned with its work objects).
// The battle scene's set-up knows it by the accessor GetRouteTableState.
struct RouteBuildState {
  // The sources whose column of table A (rows) and table B (columns) the
  // current build has finished.
  uint8_t rows[128];
  uint8_t columns[128];
  // The build generation, raised by each restart; a recomputation that
  // takes the new tables up clears it again.
  int32_t pendingStep;
  // 1 from a finished build (incremental or the preparation's
  // recomputation) until the base control spread has run on its tables.
  uint8_t active;
  // Pass A cursor: the next source of table A; 128 once pass A is through.
  uint8_t row;
  // Pass B cursor, the same for table B.
  uint8_t column;
  // Steps taken for the source under way; 128: no source under way.
  uint8_t columnStart;
  // 1 once the current build's tables have been copied for the readers.
  uint8_t recomputed;
  // The nodes settled so far for the source under way (shared by both
  // passes).
  uint8_t markers[128];
  // 1 when the source under way has no further node to settle.
  uint8_t exhausted;
};

// The cost weight of entering a route node, by its state 0..5 (6 and above
// are closed and never entered).
inline constexpr uint32_t RouteStateWeight[6] = {10, 10, 15, 50, 40, 10};

inline constexpr int32_t kRouteTableA = 0;
inline constexpr int32_t kRouteTableB = 1;
inline constexpr uint16_t kRouteUnreachable = 0xFFFF;
inline constexpr uint16_t kRouteCostCap = 0xFFFE;
// The most relax-and-settle steps one call of the incremental build takes.
inline constexpr int32_t kRouteBuildStepsPerCall = 16;

// ----------------------------------------------------- incremental build ---

// One step of the build, once per worker step: at most one source of pass
// A, else of pass B, by at most 16 settled nodes; once both passes are
// through, the tables copied for the readers, the spread's active byte
// set and the simulation's route cache emptied (once). Nothing without a
// block or a state.
void StepRouteTableBuild(BattleDataBlock* block, RouteBuildState* state);
// Up to 16 steps of the search from source `source` into table A (B),
// resuming where the last call stopped; true when the source is finished
// (also when its node is closed, which leaves its column as it was and its
// done flag clear, and for a source outside the nodes).
bool StepRouteColumnA(BattleDataBlock* block, RouteBuildState* state, int32_t source);
bool StepRouteColumnB(BattleDataBlock* block, RouteBuildState* state, int32_t source);
// Column `source` of table A (B) built at once and marked done, for the
// AI's state handlers that need it now; nothing when it is done already,
// when its node is closed (the done flag stays clear) or for a source
// outside the nodes. A search the incremental build has under way for
// another source keeps its progress.
void BuildRouteColumnA(BattleDataBlock* block, RouteBuildState* state, int32_t source);
void BuildRouteColumnB(BattleDataBlock* block, RouteBuildState* state, int32_t source);
// One relax step of the search from `source` in table A (B): every settled
// open node offers each of its links into an unsettled, open, unbarred node
// that its table takes (A: an open or plain link, or any link into a node
// of state 3; B: every existing link); the entry of the node entered falls
// to the offered cost (capped at 0xFFFE) when that is lower. Nothing once
// the source is exhausted.
void RelaxRouteLinksA(BattleDataBlock* block, RouteBuildState* state, int32_t source);
void RelaxRouteLinksB(BattleDataBlock* block, RouteBuildState* state, int32_t source);
// One settle step: the open, unsettled node with the lowest entry below
// 0xFFFF (the lowest index among equals) is marked settled; false, and the
// source exhausted, when there is none.
bool SettleRouteNodeA(BattleDataBlock* block, RouteBuildState* state, int32_t source);
bool SettleRouteNodeB(BattleDataBlock* block, RouteBuildState* state, int32_t source);
// A link change: both cursors and done flags back to the start, no source
// under way, not complete, the generation raised, the simulation's route
// cache emptied. The running build's partial work is dropped; the copies
// keep the last complete build.
void RestartRouteTableBuild(RouteBuildState* state);
// Each node's two rows copied into their backups.
void BackupRouteNodeTables(BattleDataBlock* block);

// ------------------------------------------------------------ full build ---

// Both tables built at once from a fresh start, copied for the readers and
// marked complete.
void RebuildRouteTables(BattleDataBlock* block, RouteBuildState* state);
// Whether the tables themselves are complete (both passes through and
// copied); readers use the copies otherwise.
bool IsRouteTableBuildComplete(const RouteBuildState* state);

// --------------------------------------------------------------- readers ---

// Entry b of node a's table A: of the table itself when the build is
// complete, else of its copy. Nodes of 128 or more read as node 0; 0xFFFF
// without a block.
//
// Every AI reader takes this entry as its route distance from a to b, and
// makes b's column ready (ResetRouteNodeColumn) when it reads the table
// itself: the next-node rule searches from the goal's column the same way.
// The entry is the search from source b, so over a link open one way only
// it is the cost of the way that runs from b to a. Readers keep this one
// direction so that their answers agree with each other.
uint16_t GetRouteNodeTableEntry(const BattleDataBlock* block, const RouteBuildState* state, int32_t a,
                                int32_t b);
// The same read in table A or B (`table` kRouteTableA or kRouteTableB);
// 0xFFFF for any other table.
uint16_t GetRouteNodeTableEntryIn(const BattleDataBlock* block, const RouteBuildState* state, int32_t table,
                                  int32_t a, int32_t b);

// Column `column` of table A (B) made ready for reading the table itself
// while a build runs: a column the build has not finished is built at
// once and marked done, so the build skips it. The search under way for
// another source is kept and goes on where it stood. Nothing once the
// build is complete or for a node outside the nodes.
void ResetRouteNodeColumn(BattleDataBlock* block, RouteBuildState* state, int32_t column);
void ResetRouteNodeColumnB(BattleDataBlock* block, RouteBuildState* state, int32_t column);
// Entry `to` of `record`'s table A (First) or table B (Second): of the
// table itself when the build is complete; while it is not, of the copy,
// or with `reset` of the table itself after column `to` was made ready
// (ResetRouteNodeColumn, ResetRouteNodeColumnB). `to` of 128 or more reads
// as node 0; 0xFFFF without a record.
uint16_t ReadFirstRouteTableEntry(BattleDataBlock* block, RouteBuildState* state,
                                  const BattleRouteNodeRecord* record, int32_t to, bool reset);
uint16_t ReadSecondRouteTableEntry(BattleDataBlock* block, RouteBuildState* state, int32_t to,
                                   const BattleRouteNodeRecord* record, bool reset);
// The valid base (0..19) whose own route node is cheapest to reach `node`
// from in table A, the lower index among equals; 20 when no base reaches
// it. While a build runs the bases' columns are made ready first
// (ResetRouteNodeColumn) and the table itself is read.
int32_t FindNearestBaseByRoute(BattleDataBlock* block, RouteBuildState* state, int32_t node);

// ------------------------------------------------------------ link edits ---

// Node a's first link to b gets open byte c and kind byte d, and b's first
// link to a gets d and c. True when a byte turned to or from 0 in either
// node; false whenever b has no link to a (even when a's link changed).
// Nodes of 128 or more read as node 0.
bool SetRouteLinkFlags(BattleDataBlock* block, int32_t a, int32_t b, uint8_t c, uint8_t d);
// One edit of a switch: nodes a, b and the bytes c, d; a of 255 skips it.
struct RouteLinkEdit {
  uint8_t a;
  uint8_t b;
  uint8_t c;
  uint8_t d;
};
// SetRouteLinkFlags for each edit; when any changed a link, the build
// restarts (on `state` when there is one). True when one did.
bool ApplyRouteLinkEdits(BattleDataBlock* block, RouteBuildState* state, const RouteLinkEdit* edits,
                         int32_t count);
// What a stage object table entry switches in the battle data: its event
// bit (modulo 32) set or cleared, then its route links (ApplyRouteLinkEdits
// on `state`). True when a link changed; false without a block.
bool ApplyStageObjectSwitch(const StageObjectTableEntry& entry, BattleDataBlock* block, RouteBuildState* state);
