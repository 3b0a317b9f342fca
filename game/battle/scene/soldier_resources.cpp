#include "game/battle/scene/soldier_resources.h"

#include <algorithm>
#include <cstring>

#include "engine/core/memory/program_heap.h"
#include "game/app/game_system.h"
#include "game/battle/mode/battle_data_block.h"
#include "game/battle/mode/battle_world_bounds.h"
#include "game/battle/mode/game_mode_state.h"
#include "game/battle/scene/battle_phase.h"
#include "game/battle/scene/battle_player_block.h"
#include "game/battle/scene/battle_reduced_step.h"
#include "game/data/archive/back_readers.h"
#include "game/data/state/battle_setup.h"
#include "game/data/state/character_record.h"

// Sections: the walk's state, the requests, the sources in their order.

namespace {

constexpr int32_t kSideLevelWord = 4;
// The order entry's words as the soldier walk reads them: side, level,
// the player flag word, then the six (character, motion row) pairs.
constexpr int32_t kEntryPlayerWord = kOrderWordHold;
constexpr int32_t kEntryFirstPair = kOrderWordFirstGroup;
constexpr int32_t kGimmickKinds = 6;
constexpr int32_t kNoLevel = -1;
constexpr uint32_t kModeNoUnitListsB = 0x400u;
// The start's entry characters are not asked under this flag of word B.
constexpr uint32_t kModeNoEntryCharactersB = 0x2u;

int32_t ClampLevel(int32_t level) { return std::clamp(level, 0, kSoldierLevels - 1); }
int32_t ClampRow(int32_t row) { return std::clamp(row, 0, kSoldierMotionRows - 1); }

// ----------------------------------------------------------- the walk's state

struct SoldierWalk {
  SoldierWalk(const SoldierResourceOps& o, uint8_t* s) : ops(o), seen(s) {}
  const SoldierResourceOps& ops;
  uint8_t* seen;  // kCharacterCount x kSoldierLevels
  uint8_t motionUsed[kSoldierLevels][kSoldierMotionRows] = {};
  SoldierSideColours colours[kBattleDataSides];
  // The four variants: the two side levels, then the two player levels.
  int32_t sideLevel[kBattleDataSides] = {0, 0};
  int32_t playerLevel[kBattleDataSides] = {kNoLevel, kNoLevel};
  bool stopped = false;

  bool Seen(int32_t character, int32_t level) const { return seen[character * kSoldierLevels + level] != 0; }

  // One request; false (nothing asked) once the walk must stop.
  bool Request(int32_t slot, int32_t character, int32_t level, int32_t flag, int32_t colour) {
    if (stopped || (ops.mustStop != nullptr && ops.mustStop())) {
      stopped = true;
      return false;
    }
    if (ops.request != nullptr) ops.request(slot, character, level, flag, colour);
    return true;
  }

  // The shared slot's request of `character` at `level` for each variant of
  // that level, side 0's and side 1's armies first, then their players';
  // marked seen unless the walk stopped on the way.
  void RequestVariants(int32_t character, int32_t level) {
    const int32_t levels[4] = {sideLevel[0], sideLevel[1], playerLevel[0], playerLevel[1]};
    const int32_t paints[4] = {colours[0].first, colours[1].first, colours[0].second, colours[1].second};
    for (int32_t v = 0; v < 4; ++v) {
      if (levels[v] == level && !Request(kSharedSoldierSlot, character, level, 0, paints[v])) return;
    }
    seen[character * kSoldierLevels + level] = 1;
  }

  void RequestSoldierOnce(int32_t character, int32_t level) {
    if (character < 0 || character >= kCharacterCount || Seen(character, level)) return;
    RequestVariants(character, level);
  }

  bool IsSoldier(int32_t character) const { return ops.isSoldier != nullptr && ops.isSoldier(character); }
};

// -------------------------------------------------------- the sources in order

void ReadSides(SoldierWalk& walk, const BattleDataBlock& block) {
  const SoldierResourceOps& ops = walk.ops;
  for (int32_t side = 0; side < kBattleDataSides; ++side) {
    SoldierSideColours& colours = walk.colours[side];
    if (ops.sideColours != nullptr && ops.sideColours(side, &colours)) {
      if (colours.colourSet >= 0 && colours.colourSet < 200 && ops.applyColourSet != nullptr) {
        ops.applyColourSet(colours.colourSet + 30);
      }
      if (colours.resetWord != nullptr) *colours.resetWord = -1;
    }
    walk.sideLevel[side] = ClampLevel(block.sideOrder.sideRows[side][kSideLevelWord]);
  }
}

// The entry's side: -1 none, above 1 read as 1.
int32_t EntrySide(const BattleOrderEntry& entry) {
  if (entry.side < 0) return -1;
  return entry.side > 1 ? 1 : entry.side;
}

bool IsPlayerEntry(const SoldierWalk& walk, const BattleOrderEntry& entry, int32_t index) {
  return *OrderEntryWordAt(&entry, kEntryPlayerWord) != 0 && walk.ops.isPlayerEntry != nullptr &&
         walk.ops.isPlayerEntry(index);
}

void ReadPlayerLevels(SoldierWalk& walk, const BattleDataBlock& block) {
  for (int32_t i = kSoldierFirstEntry; i < kBattleOrderEntries; ++i) {
    const BattleOrderEntry& entry = block.sideOrder.orders[i];
    const int32_t side = EntrySide(entry);
    if (side < 0 || !IsPlayerEntry(walk, entry, i)) continue;
    walk.playerLevel[side] = entry.level >= 0 && entry.level < kSoldierLevels ? entry.level : kNoLevel;
  }
}

void WalkOrderEntries(SoldierWalk& walk, const BattleDataBlock& block) {
  const SoldierResourceOps& ops = walk.ops;
  for (int32_t i = kSoldierFirstEntry; i < kBattleOrderEntries && !walk.stopped; ++i) {
    const BattleOrderEntry& entry = block.sideOrder.orders[i];
    const int32_t side = EntrySide(entry);
    if (side < 0) continue;
    const int32_t level = entry.level == kNoLevel ? walk.sideLevel[side] : ClampLevel(entry.level);
    const bool player = IsPlayerEntry(walk, entry, i);
    // The six pairs stand in the entry's words one after another.
    const int32_t* pairs = OrderEntryWordAt(&entry, kEntryFirstPair);
    for (int32_t p = 0; p < kSoldierPairs && !walk.stopped; ++p) {
      const int32_t character = pairs[2 * p];
      if (character == -1) break;
      if (character < 0 || character >= kCharacterCount) continue;
      if (ops.linkWord != nullptr && ops.linkWord(character) == kPairListEndLink) break;
      const int32_t row = ClampRow(pairs[2 * p + 1]);
      if (p == 0 || !walk.IsSoldier(character)) {
        const int32_t flag = ops.motionFlag != nullptr ? ops.motionFlag(row) : 0;
        const SoldierSideColours& colours = walk.colours[side];
        if (!walk.Request(i, character, level, flag, player ? colours.second : colours.first)) break;
      } else {
        walk.RequestSoldierOnce(character, level);
      }
      walk.motionUsed[level][row] = 1;
    }
  }
}

void WalkBaseGimmicks(SoldierWalk& walk, const BattleDataBlock& block) {
  const SoldierResourceOps& ops = walk.ops;
  if (ops.baseGimmicks == nullptr || ops.gimmickKind == nullptr) return;
  uint8_t met[kBattleDataSides][kGimmickKinds] = {};
  for (int32_t base = 0; base < kBattleBases && !walk.stopped; ++base) {
    const float* p = block.bases[base].position;
    if (!IsInBattleWorldBounds(hxgl::S_VECTOR4{p[0], p[1], p[2], 1.0f})) continue;
    const int32_t* kinds = nullptr;
    const int32_t count = ops.baseGimmicks(base, &kinds);
    for (int32_t side = 0; side < kBattleDataSides && !walk.stopped; ++side) {
      const int32_t level = walk.sideLevel[side];
      for (int32_t k = 0; kinds != nullptr && k < count && !walk.stopped; ++k) {
        const int32_t kind = kinds[k];
        if (kind < 0 || kind >= kGimmickKinds || met[side][kind] != 0) continue;
        met[side][kind] = 1;
        int32_t character = -1, row = -1;
        if (!ops.gimmickKind(kind, &character, &row)) continue;
        if (walk.IsSoldier(character)) walk.RequestSoldierOnce(character, level);
        if (row >= 0 && row < kSoldierMotionRows) walk.motionUsed[level][row] = 1;
      }
    }
  }
}

void WalkSideUnitLists(SoldierWalk& walk) {
  const SoldierResourceOps& ops = walk.ops;
  if (ops.sideUnitList == nullptr) return;
  for (int32_t side = 0; side < kBattleDataSides && !walk.stopped; ++side) {
    const int32_t level = walk.sideLevel[side];
    for (int32_t list = 0; list < kSoldierSideUnitLists && !walk.stopped; ++list) {
      int32_t* pairs = ops.sideUnitList(side, list);
      for (int32_t p = 0; pairs != nullptr && p < kSoldierPairs && !walk.stopped; ++p) {
        int32_t& character = pairs[2 * p];
        if (character == -1) break;
        if (character >= kUnitListAliasFirst && character <= kUnitListAliasLast) character = kUnitListAliasTarget;
        if (walk.IsSoldier(character)) {
          const int32_t name = ops.nameWord != nullptr ? ops.nameWord(character) : -1;
          const bool checked = name >= kCheckedNameFirst && name <= kCheckedNameLast;
          if (!checked || (ops.nameAllowed != nullptr && ops.nameAllowed(character))) {
            walk.RequestSoldierOnce(character, level);
          }
        }
        walk.motionUsed[level][ClampRow(pairs[2 * p + 1])] = 1;
      }
    }
  }
}

void WalkMotionRows(SoldierWalk& walk) {
  const SoldierResourceOps& ops = walk.ops;
  if (ops.motionCharacters == nullptr) return;
  for (int32_t level = 0; level < kSoldierLevels && !walk.stopped; ++level) {
    for (int32_t row = 0; row < kSoldierMotionRows && !walk.stopped; ++row) {
      if (walk.motionUsed[level][row] == 0) continue;
      const int32_t* list = nullptr;
      const int32_t count = ops.motionCharacters(row, &list);
      // The row's first character is its own; the others are its soldiers.
      for (int32_t i = 1; list != nullptr && i < count && !walk.stopped; ++i) walk.RequestSoldierOnce(list[i], level);
    }
  }
}

}  // namespace

bool RequestSoldierResources(const SoldierResourceOps& ops) {
  if (TestAppBusyState()) return true;
  int32_t level = 0, bonus = 0;
  if (ops.stats.difficulty != nullptr && ops.stats.difficulty(&level, &bonus)) {
    ApplyBattleCharacterStats(level, bonus, TestGameModeFlags(kModeDemoBattle, 0), ops.stats);
  }
  // Without a loader to ask, the walk would change nothing but what the
  // sides' colours and unit lists write; with none of them there is
  // nothing to walk for, and nothing a stop could cut short.
  if (ops.request == nullptr && ops.sideColours == nullptr && ops.sideUnitList == nullptr) return true;
  const BattleDataBlock* block = GetBattleDataBlock();
  if (block == nullptr) return true;
  constexpr uint32_t kSeenBytes = uint32_t{kCharacterCount} * kSoldierLevels;
  auto* seen = static_cast<uint8_t*>(GetProgramHeap().heap.AllocObject(kSeenBytes));
  if (seen == nullptr) return true;
  std::memset(seen, 0, kSeenBytes);
  SoldierWalk walk(ops, seen);
  ReadSides(walk, *block);
  ReadPlayerLevels(walk, *block);
  WalkOrderEntries(walk, *block);
  WalkBaseGimmicks(walk, *block);
  if (!TestGameModeFlags(0, kModeNoUnitListsB)) WalkSideUnitLists(walk);
  WalkMotionRows(walk);
  GetProgramHeap().heap.Free(seen);
  return !walk.stopped;
}

bool RequestBattleCharacters(const SoldierResourceOps& ops) {
  const BattleDataBlock* block = GetBattleDataBlock();
  if (block == nullptr) return true;
  // Each request asks first whether the application has turned busy.
  const auto ask = [&ops](int32_t slot, int32_t character, int32_t level, int32_t flag, int32_t colour) {
    if (TestAppBusyState()) return false;
    if (ops.request != nullptr) ops.request(slot, character, level, flag, colour);
    return true;
  };
  const BattlePlayerBlock* players = GetCurrentBattlePlayerBlock();
  const int32_t playerCount = players != nullptr ? PlayerCountOf(*players) : 1;
  for (int32_t p = 0; p < kBattleDataSides; ++p) {
    if (p > 0 && playerCount <= 1) break;
    if (!ask(p, kPlayerBodyCharacters[p], kNoLevel, 1, -1)) return false;
  }
  const int32_t sideZeroLevel = ClampLevel(block->sideOrder.sideRows[0][kSideLevelWord]);
  for (int32_t army : kStartCharacterArmies) {
    const BattleArmyRecord& record = block->armies[army];
    if (record.side != 0 && record.side != 1) continue;
    if (!ask(army, record.masterRow, sideZeroLevel, 0, -1)) return false;
  }
  if (TestGameModeFlags(0, kModeNoEntryCharactersB)) return true;
  const bool stageColour = ops.sideZeroStageColour != nullptr && ops.sideZeroStageColour();
  for (int32_t i = kSoldierFirstEntry; i < kBattleOrderEntries; ++i) {
    const BattleOrderEntry& entry = block->sideOrder.orders[i];
    const int32_t side = EntrySide(entry);
    if (side < 0) continue;
    const int32_t level =
        entry.level == kNoLevel ? ClampLevel(block->sideOrder.sideRows[side][kSideLevelWord]) : ClampLevel(entry.level);
    const int32_t* pairs = OrderEntryWordAt(&entry, kEntryFirstPair);
    for (int32_t p = 0; p < kSoldierPairs; ++p) {
      const int32_t character = pairs[2 * p];
      if (character == -1) break;
      // A character outside the table has no link word to end the entry.
      if (character < 0 || character >= kCharacterCount) continue;
      if (ops.linkWord != nullptr && ops.linkWord(character) == kPairListEndLink) break;
      if (character != kEntryBodyCharacter) continue;
      const int32_t flag = ops.motionFlag != nullptr ? ops.motionFlag(ClampRow(pairs[2 * p + 1])) : 0;
      if (!ask(i, character, level, flag, side == 0 && stageColour ? 0 : -1)) return false;
      break;
    }
  }
  return true;
}

const SoldierResourceOps& GetSoldierResourceOps() {
  // The game-mode state's difficulty and bonus words, the loader's
  // request, the character rows' class and link words, the sides'
  // colours and the soldier tables join with their owners; until then the
  // rows keep their stats and the walks ask for nothing.
  static const SoldierResourceOps kOps = [] {
    SoldierResourceOps ops;
    ops.mustStop = &MustStopSoldierRequests;
    ops.isPlayerEntry = &IsSetupPlayerEntry;
    return ops;
  }();
  return kOps;
}

bool IsSetupPlayerEntry(int32_t entry) {
  bool kind3 = false;
  return FindSetupOfficer(entry, GetBattleSetup(), &kind3) && kind3;
}

bool MustStopSoldierRequests() {
  if (IsBackReadStopPending()) return true;
  const GameSystem* system = GetGameSystem();
  return system != nullptr && system->IsQuitting();
}
