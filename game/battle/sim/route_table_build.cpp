/*
 * Fills two tables of route costs between nodes with a shortest-path search per source node,
 * spread over many calls. StepRouteTableBuild runs the table A pass, then the table B pass, each
 * working through its sources with BuildRouteColumn; the step after both are through copies the
 * tables and marks the build complete. Until then readers use the copy of the last build or have
 * the column they need finished on demand. One set of settled flags, one step counter and one
 * exhausted flag serve whichever search is running, so an on-demand search must save and restore
 * them. Link edits that open or shut a passage restart the build.
 */
#include "game/battle/sim/route_table_build.h"

#include <algorithm>
#include <cmath>
#include <iterator>

#include "game/battle/mode/route_node_queries.h"
#include "game/battle/sim/battle_sim_block.h"

namespace {

// Sections: the pass helpers, the search (relax and settle), the column
// builds, the step, the full build, the readers, the link edits.

constexpr int32_t kNodes = kBattleRouteNodes;
// States 0 to 5 take part in the search; a node in any other state is neither entered nor used as
// a source.
constexpr int32_t kClosedState = 6;
constexpr int32_t kAnyLinkState = 3;
constexpr uint8_t kBarredNode = 3;
constexpr uint8_t kPlainLink = 1;
// Byte offsets within one link slot of a node record.
constexpr int32_t kLinkNode = 0;
constexpr int32_t kLinkOpen = 2;
constexpr int32_t kLinkKind = 3;
constexpr uint8_t kNoLinkEdit = 255;
// LinkCost indexes the weights by node state, so there must be exactly one weight for each state
// that IsOpen lets through.
static_assert(sizeof(RouteStateWeight) / sizeof(RouteStateWeight[0]) == kClosedState);

bool IsOpen(const BattleRouteNodeRecord& node) { return node.state >= 0 && node.state < kClosedState; }

uint16_t Entry(const BattleRouteNodeRecord& node, int32_t table, int32_t source) {
  return static_cast<uint16_t>(node.rows[table][source]);
}

void SetEntry(BattleRouteNodeRecord* node, int32_t table, int32_t source, uint32_t value) {
  node->rows[table][source] = static_cast<int16_t>(static_cast<uint16_t>(value));
}

uint8_t* DoneFlags(RouteBuildState* state, int32_t table) {
  return table == kRouteTableA ? state->rows : state->columns;
}

// Each pass has its own cursor, the source it is working on; kNodes means the pass is through.
uint8_t* Cursor(RouteBuildState* state, int32_t table) {
  return table == kRouteTableA ? &state->row : &state->column;
}

// Table A takes an open link, a plain link, or any link into a node
// through which every link may be taken; table B every existing link.
bool LinkCarries(int32_t table, const uint8_t* link, const BattleRouteNodeRecord& to) {
  // The search runs outward from the goal, while an actor walks toward it. SetRouteLinkFlags
  // mirrors the two bytes between the two ends of a link, so the kind byte tested here is the open
  // byte of the link an actor would leave by.
  if (link[kLinkKind] == 0) return false;
  if (table == kRouteTableB) return true;
  return link[kLinkOpen] != 0 || link[kLinkKind] == kPlainLink || to.state == kAnyLinkState;
}

// The link's cost: the ground distance in whole hundreds of units times
// the weight of the node entered.
uint32_t LinkCost(const BattleRouteNodeRecord& from, const BattleRouteNodeRecord& to) {
  // Height is ignored. Offsets of 3000 and 4000 give a distance of 5000, thus 50 times the weight;
  // anything under 100 units costs 0.
  const float dx = to.position[0] - from.position[0];
  const float dz = to.position[2] - from.position[2];
  const float distance = std::sqrt(dx * dx + dz * dz);
  // Positions inside the world keep the distance far below 2^32.
  const uint32_t units = distance < 4294967040.0f ? static_cast<uint32_t>(distance) : 0xFFFFFFFFu;
  return units / 100u * RouteStateWeight[to.state];
}

// Offers a cost to the unsettled neighbours of every settled node, not just of the one settled
// last. On the first step of a column no node is settled, so this does nothing and SettleRouteNode
// then picks the source itself at cost 0.
void RelaxRouteLinks(BattleDataBlock* block, RouteBuildState* state, int32_t table, int32_t source) {
  if (state->exhausted != 0) return;
  for (int32_t u = 0; u < kNodes; ++u) {
    const BattleRouteNodeRecord& from = block->routeNodes[u];
    if (!IsOpen(from) || state->markers[u] == 0) continue;
    const uint32_t base = Entry(from, table, source);
    // A settled node always has a cost; one without (a marker set by a
    // caller outside the search) offers nothing.
    if (base >= kRouteUnreachable) continue;
    for (const uint8_t* link : from.links) {
      const int32_t v = link[kLinkNode];
      // Link weights cannot lower a total, so a settled node's cost is final and needs no second
      // look. An index of 128 or more is a slot that leads nowhere.
      if (v >= kNodes || state->markers[v] != 0) continue;
      BattleRouteNodeRecord& to = block->routeNodes[v];
      // The barrier byte is tested on the node entered only: a barred node is not reached from
      // others, but as the source it still spreads to its neighbours. IsOpen must come before
      // LinkCost, which uses the state as an index.
      if (!IsOpen(to) || to.barrier == kBarredNode || !LinkCarries(table, link, to)) continue;
      uint32_t cost = LinkCost(from, to);
      // The room left under the cap is compared before adding, so the sum cannot wrap round to a
      // small cost.
      cost = cost > kRouteCostCap - base ? kRouteCostCap : cost + base;
      if (cost < Entry(to, table, source)) SetEntry(&to, table, source, cost);
    }
  }
}

// Settles the open, unsettled node nearest to the source (the lowest index
// among equals); false when no reached node is left.
bool SettleRouteNode(BattleDataBlock* block, RouteBuildState* state, int32_t table, int32_t source) {
  if (state->exhausted != 0) return false;
  int32_t chosen = -1;
  // Starting at kRouteUnreachable means a node that nothing has reached yet is never chosen.
  uint32_t best = kRouteUnreachable;
  for (int32_t n = 0; n < kNodes; ++n) {
    const BattleRouteNodeRecord& node = block->routeNodes[n];
    if (!IsOpen(node) || state->markers[n] != 0) continue;
    const uint32_t entry = Entry(node, table, source);
    if (entry < best) {
      best = entry;
      chosen = n;
    }
  }
  if (chosen < 0) {
    // Once set, further relax and settle calls for this column return at once.
    state->exhausted = 1;
    return false;
  }
  state->markers[chosen] = 1;
  return true;
}

// Runs or resumes the search for one source and returns true when the caller may move on to the
// next. That includes sources with nothing to do: out of range, already done, or closed. A closed
// source is not flagged done here and its column keeps its old entries.
bool BuildRouteColumn(BattleDataBlock* block, RouteBuildState* state, int32_t table, int32_t source) {
  if (source < 0 || source >= kNodes) {
    state->columnStart = kNodes;
    return true;
  }
  uint8_t* done = DoneFlags(state, table);
  if (done[source] != 0 || !IsOpen(block->routeNodes[source])) {
    state->columnStart = kNodes;
    return true;
  }
  // A step count of kNodes means that no search is under way. Only then are the flags and the
  // column cleared; any lower count resumes the search that an earlier call left.
  if (state->columnStart == kNodes) {
    state->columnStart = 0;
    for (uint8_t& visited : state->markers) visited = 0;
    state->exhausted = 0;
    for (BattleRouteNodeRecord& node : block->routeNodes) SetEntry(&node, table, source, kRouteUnreachable);
    SetEntry(&block->routeNodes[source], table, source, 0);
  }
  // A source gets at most 128 steps in all, however many calls it takes.
  for (int32_t taken = 0; taken < kRouteBuildStepsPerCall && state->columnStart + taken < kNodes; ++taken) {
    ++state->columnStart;
    RelaxRouteLinks(block, state, table, source);
    if (!SettleRouteNode(block, state, table, source)) {
      // Running out of reachable nodes ends the column early; setting the full count makes it pass
      // as finished below.
      state->columnStart = kNodes;
      break;
    }
  }
  if (state->columnStart < kNodes) return false;
  done[source] = 1;
  return true;
}

// Advances the pass's cursor past finished sources and works on the next;
// false when the pass was already through.
bool StepPass(BattleDataBlock* block, RouteBuildState* state, int32_t table) {
  uint8_t* cursor = Cursor(state, table);
  const uint8_t* done = DoneFlags(state, table);
  while (*cursor < kNodes && done[*cursor] != 0) ++*cursor;
  if (*cursor >= kNodes) return false;
  // A closed source returns true immediately, which uses up this call without any search.
  if (BuildRouteColumn(block, state, table, *cursor)) ++*cursor;
  return true;
}

void ClearBuild(RouteBuildState* state) {
  state->row = 0;
  state->column = 0;
  for (uint8_t& flag : state->rows) flag = 0;
  for (uint8_t& flag : state->columns) flag = 0;
  // Drops a search under way; the flags it leaves behind are cleared when the next column starts.
  // The table entries and their copy are not touched.
  state->columnStart = kNodes;
  state->recomputed = 0;
}

int32_t NodeIndex(int32_t node) { return node >= 0 && node < kNodes ? node : 0; }

// The simulation's cached route answers came from the tables that just
// changed; nothing without a simulation block.
void DropCachedRoutes() {
  if (BattleSimBlock* simulation = GetBattleSimBlock()) ResetRouteCache(&simulation->routeCache);
}

}  // namespace

void RelaxRouteLinksA(BattleDataBlock* block, RouteBuildState* state, int32_t source) {
  if (block == nullptr || state == nullptr || source < 0 || source >= kNodes) return;
  RelaxRouteLinks(block, state, kRouteTableA, source);
}

void RelaxRouteLinksB(BattleDataBlock* block, RouteBuildState* state, int32_t source) {
  if (block == nullptr || state == nullptr || source < 0 || source >= kNodes) return;
  RelaxRouteLinks(block, state, kRouteTableB, source);
}

bool SettleRouteNodeA(BattleDataBlock* block, RouteBuildState* state, int32_t source) {
  if (block == nullptr || state == nullptr || source < 0 || source >= kNodes) return false;
  return SettleRouteNode(block, state, kRouteTableA, source);
}

bool SettleRouteNodeB(BattleDataBlock* block, RouteBuildState* state, int32_t source) {
  if (block == nullptr || state == nullptr || source < 0 || source >= kNodes) return false;
  return SettleRouteNode(block, state, kRouteTableB, source);
}

bool StepRouteColumnA(BattleDataBlock* block, RouteBuildState* state, int32_t source) {
  // Answers true so that a caller looping until the column is finished comes to an end.
  if (block == nullptr || state == nullptr) return true;
  return BuildRouteColumn(block, state, kRouteTableA, source);
}

bool StepRouteColumnB(BattleDataBlock* block, RouteBuildState* state, int32_t source) {
  if (block == nullptr || state == nullptr) return true;
  return BuildRouteColumn(block, state, kRouteTableB, source);
}

void StepRouteTableBuild(BattleDataBlock* block, RouteBuildState* state) {
  if (block == nullptr || state == nullptr) return;
  // A pass answers false only once its cursor is at the end, so table B is not started before
  // table A is through, and the lines below run only when both are.
  if (StepPass(block, state, kRouteTableA)) return;
  if (StepPass(block, state, kRouteTableB)) return;
  // Makes the copy happen once per build; later calls on a finished build end here.
  if (state->recomputed != 0) return;
  BackupRouteNodeTables(block);
  state->recomputed = 1;
  // Whoever's step finishes the build, the base control spread waits for
  // exactly this: its next call runs on the new tables.
  state->active = 1;
  DropCachedRoutes();
}

// Costs nothing but the reset: the columns are searched again by later StepRouteTableBuild calls,
// and until those finish the copy of the last build answers plain reads.
void RestartRouteTableBuild(RouteBuildState* state) {
  if (state == nullptr) return;
  ClearBuild(state);
  ++state->pendingStep;
  DropCachedRoutes();
}

void BackupRouteNodeTables(BattleDataBlock* block) {
  if (block == nullptr) return;
  for (BattleRouteNodeRecord& node : block->routeNodes) {
    for (int32_t t = 0; t < 2; ++t) {
      for (int32_t i = 0; i < kNodes; ++i) node.backupRows[t][i] = node.rows[t][i];
    }
  }
}

// Does the whole build within this call, clearing the done flags first so that every open source
// is searched anew. Unlike the last step of StepRouteTableBuild, it leaves `active` as it was.
void RebuildRouteTables(BattleDataBlock* block, RouteBuildState* state) {
  if (block == nullptr || state == nullptr) return;
  ClearBuild(state);
  for (int32_t table = kRouteTableA; table <= kRouteTableB; ++table) {
    uint8_t* cursor = Cursor(state, table);
    // The loop leaves the cursor at kNodes, which IsRouteTableBuildComplete requires of both
    // passes.
    for (*cursor = 0; *cursor < kNodes; ++*cursor) {
      while (!BuildRouteColumn(block, state, table, *cursor)) {
      }
    }
  }
  BackupRouteNodeTables(block);
  state->recomputed = 1;
  DropCachedRoutes();
}

bool IsRouteTableBuildComplete(const RouteBuildState* state) {
  // The cursors alone are not enough: they reach the end one step before the tables are copied,
  // and `recomputed` marks that last step.
  return state != nullptr && state->row >= kNodes && state->column >= kNodes && state->recomputed != 0;
}

uint16_t GetRouteNodeTableEntryIn(const BattleDataBlock* block, const RouteBuildState* state, int32_t table,
                                  int32_t a, int32_t b) {
  if (block == nullptr || (table != kRouteTableA && table != kRouteTableB)) return kRouteUnreachable;
  const BattleRouteNodeRecord& node = block->routeNodes[NodeIndex(a)];
  const int32_t entry = NodeIndex(b);
  // `b` is the source whose column is read and `a` the node reached, so the value is the cost from
  // b out to a.
  const int16_t value = IsRouteTableBuildComplete(state) ? node.rows[table][entry] : node.backupRows[table][entry];
  return static_cast<uint16_t>(value);
}

uint16_t GetRouteNodeTableEntry(const BattleDataBlock* block, const RouteBuildState* state, int32_t a,
                                int32_t b) {
  return GetRouteNodeTableEntryIn(block, state, kRouteTableA, a, b);
}

namespace {

// Column `column` of `table` searched to its end in one go. The search
// under way shares the settled flags and the step counter; they are put
// back so it resumes untouched. The column under way itself is finished
// here, and the build then finds it done. The incremental build works on
// table A until its pass is through, then on table B.
void BuildColumnNow(BattleDataBlock* block, RouteBuildState* state, int32_t table, int32_t column) {
  uint8_t markers[kNodes];
  std::copy(std::begin(state->markers), std::end(state->markers), markers);
  const int32_t steps = state->columnStart;
  const uint8_t exhausted = state->exhausted;
  const int32_t busyTable = state->row < kNodes ? kRouteTableA : kRouteTableB;
  // True when the column asked for is the very one the incremental build has begun.
  const bool underWay = steps < kNodes && busyTable == table && *Cursor(state, table) == column;
  // Forces a fresh start; with the old count, BuildRouteColumn would carry on with the settled
  // flags of another column.
  state->columnStart = kNodes;
  while (!BuildRouteColumn(block, state, table, column)) {
  }
  if (underWay) {
    // The next step skips this finished column and must begin the following one afresh. Putting
    // the old count back would make that one resume with flags that belong to this column.
    state->columnStart = kNodes;
    return;
  }
  std::copy(std::begin(markers), std::end(markers), state->markers);
  state->columnStart = static_cast<uint8_t>(steps);
  state->exhausted = exhausted;
}

// Makes a column ready for reading rather than clearing it: it is searched to its end unless it is
// done or the whole build is complete.
void ResetColumn(BattleDataBlock* block, RouteBuildState* state, int32_t table, int32_t column) {
  if (block == nullptr || state == nullptr || column < 0 || column >= kNodes) return;
  if (IsRouteTableBuildComplete(state) || DoneFlags(state, table)[column] != 0) return;
  BuildColumnNow(block, state, table, column);
  // A closed node's column is never built; it is done all the same so the
  // table is read as it stands.
  DoneFlags(state, table)[column] = 1;
}

void BuildColumnAtOnce(BattleDataBlock* block, RouteBuildState* state, int32_t table, int32_t column) {
  if (block == nullptr || state == nullptr || column < 0 || column >= kNodes) return;
  // Does not ask whether the build is complete: a node that was closed when its pass went by and
  // has opened since may still lack its flag, and its column is then searched now. A closed node
  // is left unflagged, unlike in ResetColumn.
  if (DoneFlags(state, table)[column] != 0 || !IsOpen(block->routeNodes[column])) return;
  BuildColumnNow(block, state, table, column);
}

}  // namespace

void BuildRouteColumnA(BattleDataBlock* block, RouteBuildState* state, int32_t source) {
  BuildColumnAtOnce(block, state, kRouteTableA, source);
}

void BuildRouteColumnB(BattleDataBlock* block, RouteBuildState* state, int32_t source) {
  BuildColumnAtOnce(block, state, kRouteTableB, source);
}

void ResetRouteNodeColumn(BattleDataBlock* block, RouteBuildState* state, int32_t column) {
  ResetColumn(block, state, kRouteTableA, column);
}

void ResetRouteNodeColumnB(BattleDataBlock* block, RouteBuildState* state, int32_t column) {
  ResetColumn(block, state, kRouteTableB, column);
}

namespace {

uint16_t ReadRouteTableEntry(BattleDataBlock* block, RouteBuildState* state, const BattleRouteNodeRecord* record,
                             int32_t table, int32_t to, bool reset) {
  if (record == nullptr) return kRouteUnreachable;
  const int32_t entry = NodeIndex(to);
  if (IsRouteTableBuildComplete(state)) return Entry(*record, table, entry);
  // Without `reset` the call stays cheap and may give a cost from before the latest link edits;
  // with it, the column is finished first and read live.
  if (!reset) return static_cast<uint16_t>(record->backupRows[table][entry]);
  ResetColumn(block, state, table, entry);
  return Entry(*record, table, entry);
}

}  // namespace

uint16_t ReadFirstRouteTableEntry(BattleDataBlock* block, RouteBuildState* state,
                                  const BattleRouteNodeRecord* record, int32_t to, bool reset) {
  return ReadRouteTableEntry(block, state, record, kRouteTableA, to, reset);
}

// Takes `to` before `record`, the reverse of ReadFirstRouteTableEntry.
uint16_t ReadSecondRouteTableEntry(BattleDataBlock* block, RouteBuildState* state, int32_t to,
                                   const BattleRouteNodeRecord* record, bool reset) {
  return ReadRouteTableEntry(block, state, record, kRouteTableB, to, reset);
}

int32_t FindNearestBaseByRoute(BattleDataBlock* block, RouteBuildState* state, int32_t node) {
  if (block == nullptr) return kBattleNoBase;
  const BattleRouteNodeRecord& target = block->routeNodes[NodeIndex(node)];
  int32_t nearest = kBattleNoBase;
  uint32_t best = kRouteUnreachable;
  for (int32_t b = 0; b < kBattleBases; ++b) {
    const BattleBaseRecord& base = block->bases[b];
    if (!IsBaseValid(base) || base.routeNodeCount <= 0) continue;
    // The base's first route node stands for the whole base, whichever of its nodes lies closest.
    const int32_t own = NodeIndex(base.routeNodes[0]);
    // During a build this may search a full column for each base, so the call can be far dearer
    // than on finished tables.
    ResetRouteNodeColumn(block, state, own);
    const uint32_t entry = Entry(target, kRouteTableA, own);
    // On equal costs the lower base index stays; with no base reachable the answer is
    // kBattleNoBase.
    if (entry < best) {
      best = entry;
      nearest = b;
    }
  }
  return nearest;
}

namespace {

uint8_t* FirstLinkTo(BattleRouteNodeRecord* node, int32_t to) {
  const int32_t slot = FindSlotByKindByte(node, to);
  return slot < kRouteNoLinkSlot ? node->links[slot] : nullptr;
}

// A byte counts as a change when it turns to or from 0.
bool SetLinkByte(uint8_t* byte, uint8_t value) {
  // Going from 0 to 2 counts as a change, going from 2 to 1 does not.
  const bool changed = (*byte == 0) != (value == 0);
  *byte = value;
  return changed;
}

}  // namespace

// Writes the link from both ends with the two bytes swapped: c is the open byte at a and the kind
// byte at b, d the other way round. With c = 1 and d = 0, a's slot gets open 1 and kind 0, and b's
// slot gets open 0 and kind 1.
bool SetRouteLinkFlags(BattleDataBlock* block, int32_t a, int32_t b, uint8_t c, uint8_t d) {
  if (block == nullptr) return false;
  a = NodeIndex(a);
  b = NodeIndex(b);
  uint8_t* forward = FirstLinkTo(&block->routeNodes[a], b);
  if (forward == nullptr) return false;
  bool changed = SetLinkByte(&forward[kLinkOpen], c);
  // The call stands before `|| changed` on purpose: the other way round, an earlier change would
  // skip the write.
  changed = SetLinkByte(&forward[kLinkKind], d) || changed;
  uint8_t* back = FirstLinkTo(&block->routeNodes[b], a);
  if (back == nullptr) return false;
  changed = SetLinkByte(&back[kLinkOpen], d) || changed;
  changed = SetLinkByte(&back[kLinkKind], c) || changed;
  return changed;
}

bool ApplyRouteLinkEdits(BattleDataBlock* block, RouteBuildState* state, const RouteLinkEdit* edits,
                         int32_t count) {
  if (block == nullptr || edits == nullptr) return false;
  bool changed = false;
  for (int32_t i = 0; i < count; ++i) {
    const RouteLinkEdit& edit = edits[i];
    // An edit whose first node is 255 is an empty entry.
    if (edit.a == kNoLinkEdit) continue;
    if (SetRouteLinkFlags(block, edit.a, edit.b, edit.c, edit.d)) changed = true;
  }
  // One restart after all edits, and only if a byte turned to or from 0, so repeating a switch
  // does not throw away a finished build.
  if (changed) RestartRouteTableBuild(state);
  return changed;
}

bool ApplyStageObjectSwitch(const StageObjectTableEntry& entry, BattleDataBlock* block, RouteBuildState* state) {
  if (block == nullptr) return false;
  if (entry.eventBit != kNoEventBit) {
    // The remainder keeps the shift within the event bits whatever number the entry carries.
    const uint32_t bit = 1u << (entry.eventBit % kBattleEventBits);
    block->eventBits = entry.on != 0 ? block->eventBits | bit : block->eventBits & ~bit;
  }
  RouteLinkEdit edits[kStageObjectLinks];
  for (int32_t i = 0; i < kStageObjectLinks; ++i) {
    const StageObjectLink& link = entry.links[i];
    edits[i] = RouteLinkEdit{link.nodeA, link.nodeB, link.states[0], link.states[1]};
  }
  // The answer tells about the links alone; the event bit may have changed even when this is
  // false.
  return ApplyRouteLinkEdits(block, state, edits, kStageObjectLinks);
}
