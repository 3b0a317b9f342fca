/*
 * Turns a battle's set-up entries into its opening state: side records, deployed armies, base
 * owners, garrison levels and strengths, and the base each grid cell belongs to. The steps hand
 * their results on through the battle data block, so their order matters. The garrison inputs need
 * the lead army from the side set-up and that army's officer from the deployment. The garrison
 * roll reads the owners already assigned, and the strengths set along with the cells read the
 * rolled levels. Sides, armies and bases are also scheduled here for their periodic tasks.
 */
#include "game/battle/scene/opening_deployment.h"

#include <algorithm>
#include <cstdlib>
#include <utility>

#include "engine/core/shared_random.h"
#include "game/battle/mode/battle_values.h"
#include "game/battle/mode/game_mode_state.h"
#include "game/battle/mode/officer_master_rows.h"
#include "game/battle/scene/battle_phase.h"
#include "game/battle/scene/battle_step_ops.h"
#include "game/battle/scene/army_task.h"
#include "game/battle/scene/base_garrison.h"
#include "game/battle/scene/battle_player_block.h"
#include "game/battle/scene/battle_scene_services.h"
#include "game/battle/scene/battle_task_schedule.h"
#include "game/battle/scene/side_task.h"
#include "game/battle/sim/army_deployment.h"
#include "game/battle/sim/base_connection.h"
#include "game/battle/sim/base_route_work.h"
#include "game/battle/sim/battle_sim_block.h"
#include "game/battle/sim/unit_target_queries.h"
#include "game/data/state/battle_setup.h"
#include "game/data/state/officer_record.h"

namespace {

// The side rows' words.
enum SideRowWord : int32_t {
  kRowCommander = 0,
  kRowRelatesToSide0 = 1,
  kRowRelatesToSide1 = 2,
  kRowHomeArea = 3,
  kRowParamA = 4,
  kRowParamB = 5,
  kRowRating = 6,
};

constexpr int32_t kHomeBaseKind = 1;
constexpr int32_t kKind11 = 11;
constexpr int32_t kHomeScore = 20;
constexpr uint32_t kModeNoGuards = 0x2u;
constexpr uint32_t kBaseFlagPrepared = 0x2u;
constexpr int32_t kLastCommanderArmy = 48;
constexpr int32_t kLastRegularArmy = 99;
constexpr int32_t kLastSpecialArmy = 119;
constexpr uint32_t kArmyOut = 0x1u;
constexpr uint32_t kArmyRegular = 0x1u;
constexpr uint32_t kArmySpecial = 0x4002u;
constexpr uint32_t kArmyMarkedSpecial = 0x2u;
constexpr uint32_t kSideAllArmiesOut = 0x1u;
constexpr int32_t kFirstEscortArmy = 222;
constexpr int32_t kLastEscortArmy = 241;
constexpr int32_t kFirstFixedArmy = 182;
constexpr int32_t kLastFixedArmy = 221;
constexpr int32_t kMarkedArmyClass = 16;

// A commander word of -1 means the side has no row: SetupSides then leaves its record alone and
// sets no relation bit for it.
bool SideHasRow(const BattleSideOrderArea& area, int32_t side) {
  return area.sideRows[side][kRowCommander] != -1;
}

}  // namespace

// Side 0's share is its part of the weighted troops times the base count, then held between the
// two limits. With 30000 against 10000 troops, a weight of 100 percent and 20 bases, it is 30000 x
// 20 / 40000 = 15; a limit of 60 percent cuts that to 12.
uint32_t ComputeSideZeroBaseShare(uint32_t troops0, uint32_t troops1, uint32_t validBases,
                                  const BaseShareConstants& constants) {
  // The constants are battle data: a negative weight or limit can make a
  // value negative or far larger than the bases there are. Each is cut
  // into 0..validBases before it becomes a count (converting an
  // out-of-range float to an unsigned number is undefined).
  const auto toCount = [validBases](float value) -> uint32_t {
    if (!(value > 0.0f)) return 0u;  // negative, zero or not a number
    if (value >= static_cast<float>(validBases)) return validBases;
    return static_cast<uint32_t>(value);
  };
  const float t0 = static_cast<float>(troops0);
  const float t1 = static_cast<float>(troops1);
  const float n = static_cast<float>(validBases);
  const float weight = static_cast<float>(constants.sideOneWeight / 1000);
  const float denominator = t1 * weight * 0.01f + t0;
  // No troops on either side: no share to weigh, the limits decide.
  uint32_t k = denominator > 0.0f ? toCount(t0 * n / denominator) : 0u;
  const uint32_t kMin = toCount(static_cast<float>(constants.fewest / 1000));
  const uint32_t kMax = toCount(static_cast<float>(constants.mostPercent / 1000) * n * 0.01f);
  // The upper limit is tested first, so it wins when the limits contradict each other: a minimum
  // of 8 with a maximum of 5 gives 5.
  if (std::max(k, kMin) > kMax) {
    k = kMax;
  } else if (k < kMin) {
    k = kMin;
  }
  return k;
}

// Here the owners come straight from the set-up words, with no share, distance or connection
// involved. Troop counts play no part.
void AssignKind11BaseOwners(BattleDataBlock* block) {
  for (int32_t b = 0; b < kBattleBases; ++b) {
    BattleBaseRecord& base = block->bases[b];
    if (!IsBaseValid(base)) continue;
    const int32_t value = block->sideOrder.baseSetup[b].words[0];
    // Values 0 and 1 name the owner. Below -1 the base goes to side 0; -1 and anything above 1 go
    // to side 1.
    base.owner = value == 0 || value == 1 ? value : (value < -1 ? 0 : 1);
    // A home base with a named side keeps its kind and becomes that side's home. The rest,
    // including home bases without a named side, turn into kind 0 below.
    if (base.kind == kHomeBaseKind && (value == 0 || value == 1)) {
      block->sides[value].homeBase = b;
      continue;
    }
    base.baseFlags |= kBaseFlagPrepared;
    base.kind = 0;
  }
}

void FillSecondPlayerEntry(BattleDataBlock* block) {
  block->sideOrder.orders[1] = block->sideOrder.orders[0];
}

// Entry i always deploys army i, so an entry's position decides whether its army is listed as
// regular (up to 99), special (100 to 119) or neither. Run it after SetupSides, as the closing
// loop reads each side's commander army.
void DeployArmies(BattleDataBlock* block) {
  const BattlePlayerBlock* players = GetCurrentBattlePlayerBlock();
  // With two players, an empty second entry is filled from the first before the loop, so that army
  // 1 is deployed too.
  if (players != nullptr && players->playerCount == 2 && block->sideOrder.orders[1].side == -1) {
    FillSecondPlayerEntry(block);
  }
  for (int32_t i = 0; i < kBattleOrderEntries; ++i) {
    const BattleOrderEntry& entry = block->sideOrder.orders[i];
    if (entry.side == -1) continue;
    // Only -1 marks an empty entry. Other values out of range are pulled in: 5 becomes side 1 and
    // -2 becomes side 0.
    const int32_t side = std::clamp(entry.side, 0, 1);
    BattleArmyRecord& army = block->armies[i];
    // The army at its entry's place with its groups from the free-group
    // ring and its AI record set up, then what the opening adds to it.
    DeployArmyAt(i, side, entry, 1, nullptr);
    army.side = side;
    army.flagsB |= block->map.armyFlags[i];
    // A special army in play takes its slot in the simulation block (the
    // escort record of armies 100..139; other armies have none).
    if ((army.flagsB & kArmyMarkedSpecial) != 0 && (army.flags & kArmyOut) == 0) {
      if (BattleSimBlock* simulation = GetBattleSimBlock()) SetArmySlotEntry(i, &simulation->escorts, false);
    }
    BattleSideRecord& record = block->sides[side];
    if (i <= kLastRegularArmy) {
      // The class bits are set only when the side's list took the army, so a refused army does not
      // carry them.
      if (record.regularArmies.Add(i)) army.flagsB |= kArmyRegular;
    } else if (i <= kLastSpecialArmy) {
      if (record.specialArmies.Add(i)) army.flagsB |= kArmySpecial;
    }
    army.level = std::clamp(entry.level, 0, 9);
    army.targetArmy = kBattleNoArmy;
    army.targetBase = kBattleNoBase;
    army.targetNode = kBattleNoRouteNode;
    army.orderWords[0] = army.orderWords[1] = 0;
    // A side-1 army led by a row of class 16 that is not held is the one
    // the map marks (a later one replaces an earlier).
    if (side == 1 && entry.holdFlag == 0 && GetMasterRowByte54(army.masterRow) == kMarkedArmyClass) {
      block->map.markedArmy = i;
    }
    // Any non-zero hold flag counts as set, -1 included.
    army.entryFlag = entry.holdFlag != 0 ? 1 : 0;
    ScheduleBattleTask(block, ArmyTask, static_cast<uint32_t>(i));
  }
  // The escort armies, then the further fixed ranges.
  for (int32_t i = kFirstEscortArmy; i <= kLastEscortArmy; ++i) ScheduleBattleTask(block, ArmyTask, static_cast<uint32_t>(i));
  for (int32_t i = kFirstFixedArmy; i <= kLastFixedArmy; ++i) ScheduleBattleTask(block, ArmyTask, static_cast<uint32_t>(i));
  for (BattleSideRecord& side : block->sides) {
    if (side.commanderArmy < 0 || side.commanderArmy > kLastCommanderArmy) continue;
    // A single listed army in play, that is with its out bit clear, keeps the side from being
    // marked. A side with an empty list is marked, since nothing in it contradicts the starting
    // value.
    bool allOut = true;
    for (int32_t n = 0; n < side.regularArmies.Size(); ++n) {
      // An entry beyond the armies names none; it cannot be in play.
      const int32_t army = side.regularArmies.entries[n];
      if (army < kBattleArmies && (block->armies[army].flags & kArmyOut) == 0) allOut = false;
    }
    if (allOut) side.listFlags |= kSideAllArmiesOut;
  }
}

// The draws come from the shared random sequence in base order, so adding, dropping or moving one
// shifts the results of the bases after it. Owners must be settled first, as they select the
// troops, disposition and threshold used.
void RollBaseGarrisons(BattleDataBlock* block, const GarrisonRollInputs& inputs) {
  constexpr int32_t kThresholds[2] = {75, 50};
  constexpr int32_t kNeverRolledKind = 3;
  constexpr int32_t kOrdinaryState = 2;
  constexpr int32_t kHighestLevel = 3;
  // The level value widens the roll against the thresholds. At 10 the range is 130, so rolls run
  // from 0 to 129 and side 1, with threshold 50, passes on 51 to 129.
  const int32_t range = 3 * inputs.levelValue + 100;
  // One level draw: two steps, the second's value read.
  const auto drawLevel = [](uint32_t troops) {
    NextRandom();
    const int32_t value = static_cast<int32_t>(NextRandom());
    // For 50000 troops and a remainder of 120 the level is (120 + 100 + 50) / 100 = 2, the
    // fraction being dropped.
    return (value % 200 + static_cast<int32_t>(troops / 500) + 50) / 100;
  };
  for (BattleBaseRecord& base : block->bases) {
    if (!IsBaseValid(base)) continue;
    const bool rollable = base.kind != kHomeBaseKind && base.kind != kNeverRolledKind;
    if (rollable) base.state = kOrdinaryState;
    base.level = 0;
    const BaseKindRow* row =
        inputs.kinds != nullptr && base.kind >= 0 && base.kind < kBaseKinds ? &inputs.kinds[base.kind] : nullptr;
    // Fixed strengths use no random numbers and leave the level at 0, so AssignCellsToBases later
    // arrives at the same strength.
    if (inputs.fixedStrengths) {
      if (row != nullptr) base.strength = base.strengthMax = row->strengthBase;
      continue;
    }
    const int32_t d = base.owner;
    if (d == 0 || d == 1) {
      const int32_t disposition = inputs.disposition[d];
      // A disposition outside 0..3 skips the state roll and its draws, which is how
      // InitBaseGarrisons switches it off with -1.
      if (rollable && disposition >= 0 && disposition <= 3) {
        const int32_t f = range < 2 ? 0 : static_cast<int32_t>(NextRandom()) % range;
        if (f > kThresholds[d]) {
          const int32_t h = static_cast<int32_t>(NextRandom()) % 100;
          const int32_t* percents = kDispositionPercents[disposition];
          // The first two percentages are stacked and state 5 takes the rest. With 20 and 30,
          // draws 0..19 give state 3, 20..49 give 4 and 50..99 give 5.
          base.state = h < percents[0] ? 3 : (h < percents[0] + percents[1] ? 4 : 5);
        }
      }
      // A side without troops draws nothing here and its bases stay at level 0, which the set-up
      // flag below can still raise to 1.
      if (inputs.troops[d] != 0) {
        int32_t level = drawLevel(inputs.troops[d]);
        if (level > kHighestLevel) {
          level = kHighestLevel;
        } else {
          level = drawLevel(inputs.troops[d]);
        }
        base.level = level;
      }
      if (inputs.setupFlag[d] != 0) base.level = std::min(base.level + 1, kHighestLevel);
    }
    if (row != nullptr) {
      // With a base strength of 1000, a multiplier of 200 and level 2, both strength words become
      // 1400.
      base.strength = base.strengthMax = row->strengthBase + kBaseKindMultipliers[base.kind] * base.level;
    }
  }
}

// Row words are clamped before they are stored because later code uses them as indices: the
// commander army, for one, selects an entry in the army table. A side without a row keeps its
// record as it was and gets no task.
void SetupSides(BattleDataBlock* block) {
  const BattleSideOrderArea& area = block->sideOrder;
  for (int32_t s = 0; s < kBattleDataSides; ++s) {
    if (!SideHasRow(area, s)) continue;
    const int32_t* row = area.sideRows[s];
    BattleSideRecord& side = block->sides[s];
    side.commanderArmy = std::clamp(row[kRowCommander], 0, kLastCommanderArmy);
    side.homeArea = std::clamp(row[kRowHomeArea], 0, kBattleAreas - 1);
    side.sideParamA = std::clamp(row[kRowParamA], 0, 12);
    side.sideParamB = std::clamp(row[kRowParamB], 0, 20);
    side.rating = std::clamp(row[kRowRating], 0, 999);
    // The lead army is the side's first order entry, found by the
    // preparation in the seed window (FindSideFirstEntries; 250 when the
    // side has none). The next two are none.
    const int32_t lead = block->requestSetup.firstEntries[s];
    // InitBaseGarrisons reads this lead army to find the officer whose disposition steers the
    // side's garrisons.
    side.keyArmies[0] = lead >= 0 && lead < kBattleArmies ? lead : kBattleNoArmy;
    side.keyArmies[1] = kBattleNoArmy;
    side.keyArmies[2] = kBattleNoArmy;
    uint32_t mask = 0;
    // A relation bit needs both a row for the side it names and a non-zero word in this side's own
    // row. When both hold for both sides the mask is 3.
    if (SideHasRow(area, 0) && row[kRowRelatesToSide0] != 0) mask |= 0x1u;
    if (SideHasRow(area, 1) && row[kRowRelatesToSide1] != 0) mask |= 0x2u;
    side.relationMask = mask;
    ScheduleBattleTask(block, SideTask, static_cast<uint32_t>(s));
  }
  // Kinds 12 and above run without the battle rules' periodic task.
  constexpr int32_t kFirstKindWithoutRules = 12;
  const int32_t kind = GetBattleSetupKind();
  const auto rulesTask = GetBattleSceneServices().battleRulesTask;
  if (rulesTask != nullptr && kind >= 0 && kind < kFirstKindWithoutRules) ScheduleBattleTask(block, rulesTask, 0);
}

namespace {

// The neighbour links between home base `home` and base `base` over the
// bases' neighbour lists; a base the search does not reach (and every base
// without a home base) counts as farther than any path.
int32_t HomeHops(const BattleDataBlock& block, BaseRouteWork* work, int32_t home, int32_t base) {
  if (home == kBattleNoBase) return kBattleBases;
  const int32_t hops = FindBaseHops(work, block, home, base);
  return hops < 0 ? kBattleBases : hops;
}

}  // namespace

// Bases are ranked from side 0's home towards side 1's, and the first ones, up to the share, go to
// side 0. Bases cut off from their owner's home then change sides. The sides' troop counts must be
// in place before this runs.
void AssignInitialBaseOwners(BattleDataBlock* block, int32_t battleKind) {
  if (battleKind == kKind11) {
    AssignKind11BaseOwners(block);
    return;
  }
  int32_t home[kBattleDataSides] = {kBattleNoBase, kBattleNoBase};
  uint32_t valid = 0;
  for (int32_t b = 0; b < kBattleBases; ++b) {
    BattleBaseRecord& base = block->bases[b];
    if (!IsBaseValid(base)) continue;
    ++valid;
    base.baseFlags |= kBaseFlagPrepared;
    if (base.kind == kHomeBaseKind) {
      // Home bases are recognised by the owner in their loaded record, so that is read here before
      // owners are dealt out. If a side has several, the last one counts.
      if (base.owner == 0 || base.owner == 1) home[base.owner] = b;
    } else {
      // This is a provisional owner; the deal by rank below overwrites it for each valid base.
      base.owner = 0;
    }
  }
  const BaseShareConstants constants{block->baseShareConstants[0], block->baseShareConstants[1],
                                     block->baseShareConstants[2]};
  const uint32_t share = ComputeSideZeroBaseShare(block->sides[0].troops, block->sides[1].troops, valid, constants);

  BaseRouteWork work;
  int32_t order[kBattleBases];
  int32_t scores[kBattleBases];
  int32_t listed = 0;
  for (int32_t b = 0; b < kBattleBases; ++b) {
    const BattleBaseRecord& base = block->bases[b];
    if (!IsBaseValid(base)) continue;
    int32_t score;
    if (b == home[0]) {
      score = kHomeScore;
    } else if (b == home[1]) {
      score = -kHomeScore;
    } else {
      // A base one link from side 0's home and four from side 1's scores 4 - 1 = 3 and ranks near
      // the front. Without any home base all scores are 0 and the room decides.
      score = HomeHops(*block, &work, home[1], b) - HomeHops(*block, &work, home[0], b);
    }
    // Before the first listed base with a lower score, or the same score
    // and a larger room.
    int32_t at = listed;
    // This keeps the list sorted while it grows: highest score first and, among equal scores, the
    // smaller room first. Bases equal in both stay in base order.
    for (int32_t i = 0; i < listed; ++i) {
      const BattleBaseRecord& other = block->bases[order[i]];
      if (scores[i] < score || (scores[i] == score && other.room > base.room)) {
        at = i;
        break;
      }
    }
    for (int32_t i = listed; i > at; --i) {
      order[i] = order[i - 1];
      scores[i] = scores[i - 1];
    }
    order[at] = b;
    scores[at] = score;
    ++listed;
  }
  for (int32_t i = 0; i < listed; ++i) {
    BattleBaseRecord& base = block->bases[order[i]];
    // With a share of 2, the bases at ranks 0 and 1 go to side 0 and the rest to side 1. All
    // owners must be dealt before the connection walk, which depends on them.
    base.owner = static_cast<uint32_t>(i) < share ? 0 : 1;
    // Whatever the loaded records held, only the walk below connects.
    base.connected = 0;
  }
  for (int32_t s = 0; s < kBattleDataSides; ++s) block->sides[s].homeBase = home[s];
  for (int32_t i = 0; i < listed; ++i) {
    const int32_t owner = block->bases[order[i]].owner;
    const int32_t ownHome = home[owner];
    // A home can be dealt to the other side, as side 0's is when the share is 0. It then cannot
    // anchor its old side's bases, so no walk is made for them.
    if (ownHome != kBattleNoBase && block->bases[ownHome].owner == owner) UpdateBaseConnection(block, order[i]);
  }
  for (int32_t i = 0; i < listed; ++i) {
    BattleBaseRecord& base = block->bases[order[i]];
    // The changes wait until the walks are done, so connections are judged on the dealt owners
    // alone. A changed base keeps its cleared connection mark; RefreshBaseConnections works the
    // marks out anew.
    if (base.connected == 0) base.owner = 1 - base.owner;
  }
}

// Recomputes the connection marks from the current owners, so it belongs after any step that
// changes owners.
void RefreshBaseConnections(BattleDataBlock* block) {
  for (int32_t b = 0; b < kBattleBases; ++b) {
    BattleBaseRecord& base = block->bases[b];
    if (!IsBaseValid(base)) continue;
    base.connected = 0;
    // The upper bound lets bases that belong to no side through as well; other owner values just
    // leave the mark cleared.
    if (base.owner >= 0 && base.owner <= kBattleNoSide) UpdateBaseConnection(block, b);
  }
  for (BattleSideRecord& side : block->sides) side.turnFlag = 0;
  if (const auto refresh = GetBattleSceneServices().refreshBaseMapObject) {
    // The map objects are refreshed after the whole walk, when the marks are final. The calls
    // cover all base numbers, including bases that are not valid.
    for (int32_t b = 0; b < kBattleBases; ++b) refresh(b);
  }
}

// Bases are grouped by their first route node, and each cell of a node is then given to the
// nearest base of its group. Levels must be rolled before this, because the strengths are worked
// out from them again.
void AssignCellsToBases(BattleDataBlock* block, const BaseKindRow* kinds) {
  struct Listed {
    int32_t base;
    int32_t node;
    int32_t x;
    int32_t z;
  };
  Listed listed[kBattleBases];
  int32_t count = 0;
  for (int32_t b = 0; b < kBattleBases; ++b) {
    BattleBaseRecord& base = block->bases[b];
    if (!IsBaseValid(base)) continue;
    if (kinds != nullptr && base.kind >= 0 && base.kind < kBaseKinds) {
      base.strength = base.strengthMax = kinds[base.kind].strengthBase + kBaseKindMultipliers[base.kind] * base.level;
    }
    // The per-base step: registered here, in base order, so that the bases
    // are stepped on different ticks of each second.
    ScheduleBattleTask(block, BaseTask, static_cast<uint32_t>(b));
    // A base without route nodes sorts under the no-node value; its group is passed over below and
    // claims no cells.
    const int32_t node = base.routeNodeCount > 0 ? base.routeNodes[0] : kBattleNoRouteNode;
    // One grid cell spans 1000 position units, so a coordinate of 12500 lies in cell 12. Only x
    // and z count.
    listed[count++] = {b, node, static_cast<int32_t>(base.position[0] / 1000.0f),
                       static_cast<int32_t>(base.position[2] / 1000.0f)};
  }
  // Exchange sort by route node (not stable: equal nodes may change places,
  // as the rule's own sort does).
  for (int32_t i = 0; i < count; ++i) {
    for (int32_t j = i + 1; j < count; ++j) {
      if (listed[j].node < listed[i].node) std::swap(listed[i], listed[j]);
    }
  }
  // After the sort, bases sharing a node lie side by side, so each pass handles one run from first
  // up to, but not including, end.
  for (int32_t first = 0; first < count;) {
    int32_t end = first + 1;
    while (end < count && listed[end].node == listed[first].node) ++end;
    const int32_t n = listed[first].node;
    if (n < kBattleRouteNodes) {
      BattleRouteNodeRecord& node = block->routeNodes[n];
      if (node.ownerFlag != 0) {
        int32_t owner = block->bases[listed[first].base].owner;
        for (int32_t i = first + 1; i < end; ++i) {
          // A node shared by bases of different owners belongs to no side. Once set, that value
          // differs from both side numbers, so a later base cannot undo it.
          if (block->bases[listed[i].base].owner != owner) owner = kBattleNoSide;
        }
        node.owner = static_cast<uint8_t>(owner);
      }
      // The stored count is held to the list's capacity, so a damaged count cannot read past the
      // cells.
      const int32_t cells = node.cells != nullptr ? std::clamp(node.cellCount, 0, node.cellCapacity) : 0;
      for (int32_t c = 0; c < cells; ++c) {
        const int32_t number = node.cells[c];
        if (number >= kBattleGridCells) continue;
        const int32_t cx = number % kBattleGridSide;
        const int32_t cz = number / kBattleGridSide;
        int32_t nearest = listed[first].base;
        int32_t best = -1;
        // Distance is counted in steps along x and z: from cell (7, 6) to a base at (10, 4) it is
        // 3 + 2 = 5. On a tie the base earlier in the run wins, and a lone base needs no
        // comparison.
        for (int32_t i = first; i < end && end - first > 1; ++i) {
          const int32_t d = std::abs(listed[i].x - cx) + std::abs(listed[i].z - cz);
          if (best < 0 || d < best) {
            best = d;
            nearest = listed[i].base;
          }
        }
        const uint8_t value = static_cast<uint8_t>(std::min(nearest, kBattleNoBase));
        BattleGridCell& cell = block->grid[number];
        // A cell can lie on two route nodes and holds one base for each. Slot 1 is for the node in
        // the cell's second place, slot 0 otherwise, so the nodes do not overwrite each other's
        // base.
        cell.pair[cell.routeNodes[1] != n ? 0 : 1] = value;
      }
    }
    first = end;
  }
}

// Gathers each side's troops, set-up flag and officer disposition for the roll. It relies on
// SetupSides for the lead army and on DeployArmies for that army's officer.
void InitBaseGarrisons(BattleDataBlock* block, const GarrisonSources& sources) {
  constexpr uint32_t kModeFixedBaseStrengths = 0x200u;
  constexpr int32_t kKindOwnPath = 12;
  constexpr int32_t kNoValueDisposition = 1;
  const BattleSetup* setup = GetBattleSetup();
  GarrisonRollInputs inputs;
  inputs.levelValue = sources.levelValue;
  inputs.kinds = sources.kinds;
  inputs.fixedStrengths = TestGameModeFlags(kModeFixedBaseStrengths, 0) || GetBattleSetupKind() == kKindOwnPath;
  for (int32_t s = 0; s < kBattleDataSides; ++s) {
    const BattleSideRecord& side = block->sides[s];
    inputs.troops[s] = side.troops;
    inputs.setupFlag[s] = setup != nullptr ? setup->sides[s].header.flag : 0;
    int32_t officer = -1;
    const int32_t lead = side.keyArmies[0];
    if (lead >= 0 && lead < kBattleArmies) officer = block->armies[lead].officer;
    // When the lead army gives no officer, the first slot of the side's set-up stands in.
    if (!IsOfficer(officer) && setup != nullptr) officer = setup->sides[s].slots[0].officer;
    int32_t disposition = kNoValueDisposition;
    if (IsOfficer(officer) && sources.dispositionFlags != nullptr) {
      const int32_t flags = sources.dispositionFlags(officer);
      // The lowest set bit of the four wins: flags of 12 have bits 2 and 3 set and give
      // disposition 2. Negative flags, or none of these bits, leave it at 1.
      for (int32_t bit = 0; flags >= 0 && bit < 4; ++bit) {
        if ((flags & (1 << bit)) != 0) {
          disposition = bit;
          break;
        }
      }
    }
    inputs.disposition[s] = disposition;
  }
  // If either side's slot is found, side 0 gets neither a state roll nor a level draw. Both fields
  // are cleared because each switches off only one of the two.
  if (FindSideSlot(0, setup) || FindSideSlot(1, setup)) {
    inputs.disposition[0] = -1;
    inputs.troops[0] = 0;
  }
  RollBaseGarrisons(block, inputs);
  // The side set-up bonuses: the stratagem rows of the sides' set-up
  // entries into the sides' stratagem levels (of the current block).
  ApplySideSetupBonuses(0);
  ApplySideSetupBonuses(1);
}

// Needs final base owners and kinds, since these pick the guard count. A resumed battle, a missing
// set-up or a battle type of 12 and above deploys nothing.
void DeployBaseGarrisons(BattleDataBlock* block, const GarrisonDeployment& deployment) {
  constexpr uint32_t kBaseHasGarrisons = 0x1u;
  constexpr int32_t kBaseSetupGuardWord = 2;
  constexpr int32_t kMostSetupGuards = 6;
  const BattleSetup* setup = GetBattleSetup();
  if (TestGameModeFlags(kModeResume, 0) || setup == nullptr || setup->params.battleType >= 12) return;
  if (deployment.sideLevel == nullptr || deployment.deployGarrisonArmy == nullptr) return;
  const int32_t kind = setup->params.battleType;
  // The levels index the guard size table, so they are held to 0..4 before use.
  const int32_t levels[kBattleDataSides] = {std::clamp(deployment.sideLevel(0), 0, 4),
                                            std::clamp(deployment.sideLevel(1), 0, 4)};
  for (int32_t b = 0; b < kBattleBases; ++b) {
    const BattleBaseRecord& base = block->bases[b];
    if (!IsBaseValid(base) || (base.baseFlags & kBaseHasGarrisons) == 0) continue;
    // Both sides get a garrison army at each such base, whoever owns it. The army number is the
    // side's first garrison army plus the base number, so the scheduled task must use the same
    // sum.
    for (int32_t side = 0; side < kBattleDataSides; ++side) {
      deployment.deployGarrisonArmy(kBattleNoRouteNode, b, side);
      ScheduleBattleTask(block, ArmyTask, static_cast<uint32_t>(kFirstGarrisonArmies[side] + b));
    }
    if (TestGameModeFlags(kModeNoGuards, 0) || deployment.deployGuardUnits == nullptr) continue;
    if (base.owner != 0 && base.owner != 1) continue;
    int32_t count = 0;
    if (deployment.kinds != nullptr && base.kind >= 0 && base.kind < kBaseKinds) {
      count = deployment.kinds[base.kind].guardSize[levels[base.owner]];
    }
    // The base's room caps the guards: a size of 5 with room for 3 places 3.
    count = std::min(count, base.room);
    if (kind == kKind11) {
      const int32_t guards = block->sideOrder.baseSetup[b].words[kBaseSetupGuardWord];
      // For this kind a set-up word of 0..6 replaces the count from the table, and 0 means no
      // guards. Other values keep the table's count.
      if (guards >= 0 && guards <= kMostSetupGuards) count = std::min(guards, base.room);
    }
    if (count > 0) deployment.deployGuardUnits(kGuardArmyBase + b, b, kGuardSoldierKind, 0.0f, count);
  }
}
