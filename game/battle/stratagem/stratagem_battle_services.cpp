/*
 * Writes a base's fire into the battle grid, takes it out again, and switches the weather.
 * MarkBaseArea and UnmarkBaseArea walk the same cells through ForEachBaseCell, and the base's
 * fireEffect id links the two calls: it is set by the first and tested by the second.
 * ChangeWeather settles the resulting weather first, then posts notices, stores it and informs the
 * stage.
 */
#include "game/battle/stratagem/stratagem_battle_services.h"

#include "game/battle/event/battle_event_system.h"
#include "game/battle/event/battle_notices.h"
#include "game/battle/mode/battle_data_block.h"
#include "game/battle/stratagem/stratagem_board.h"
#include "game/battle/stratagem/stratagem_services.h"

namespace {

constexpr uint16_t kFirstOutsideCellCode = 0x4000;
constexpr int32_t kFireRingEntries = 40;

BattleBaseRecord* ValidBase(BattleDataBlock* block, int32_t base) {
  if (block == nullptr || base < 0 || base >= kBattleBases) return nullptr;
  BattleBaseRecord& record = block->bases[base];
  return IsBaseValid(record) ? &record : nullptr;
}

// Calls `mark` with each cell of each of the base's route nodes (node 0
// and nodes of 128 or more skipped) and the node.
template <typename Mark>
void ForEachBaseCell(BattleDataBlock& block, const BattleBaseRecord& base, Mark mark) {
  // The stored count is clamped to the array size, so a negative count visits nothing and a large
  // one stops at kBaseRouteNodes.
  const int32_t nodes = base.routeNodeCount < 0 ? 0 : (base.routeNodeCount > kBaseRouteNodes ? kBaseRouteNodes : base.routeNodeCount);
  for (int32_t n = 0; n < nodes; ++n) {
    const int32_t node = base.routeNodes[n];
    if (node == 0 || node >= kBattleRouteNodes) continue;
    const BattleRouteNodeRecord& record = block.routeNodes[node];
    if (record.cells == nullptr) continue;
    const int32_t count = record.cellCount < 0 ? 0 : (record.cellCount > record.cellCapacity ? record.cellCapacity : record.cellCount);
    for (int32_t c = 0; c < count; ++c) {
      const uint16_t code = record.cells[c];
      // A code holds x in its low 7 bits and z above them: 387 is 3 * 128 + 3, so x 3, z 3. Codes
      // from 0x4000 up are mapped to cell 0, and mark is still called for it.
      const int32_t x = code >= kFirstOutsideCellCode ? 0 : code & 0x7F;
      const int32_t z = code >= kFirstOutsideCellCode ? 0 : code >> 7;
      mark(block.grid[z * kBattleGridSide + x], node);
    }
  }
}

void PostWeatherNotice(int32_t text, int32_t a, int32_t b, int32_t c) {
  SideMessage message;
  message.text = text;
  message.eventId = kWeatherNoticeEventId;
  message.kinds[0] = message.kinds[1] = message.kinds[2] = kNoticeTagNumber;
  message.values[0] = a;
  message.values[1] = b;
  message.values[2] = c;
  PostSideMessage(GetBattleEventSystem(), message);
}

}  // namespace

void MarkBaseArea(int32_t base, int32_t side) {
  BattleDataBlock* block = GetBattleDataBlock();
  BattleBaseRecord* record = ValidBase(block, base);
  if (record == nullptr || (side != 0 && side != 1)) return;
  // An existing fire is kept, so marking again starts no second one, while the cells are written
  // either way.
  if (record->fireEffect == -1) {
    const float point[4] = {record->position[0], record->position[1], record->position[2], 1.0f};
    record->fireEffect = GetStratagemServices().placeFire(point);
  }
  ForEachBaseCell(*block, *record, [&](BattleGridCell& cell, int32_t node) {
    // Bytes 0 and 1 of spread belong to routeNodes[0], bytes 2 and 3 to routeNodes[1]. For side 1
    // the base goes into spread[3] or spread[1]; a cell naming the node in both gets only
    // spread[3].
    if (cell.routeNodes[1] == node) {
      cell.spread[2 + side] = static_cast<uint8_t>(base);
    } else if (cell.routeNodes[0] == node) {
      cell.spread[side] = static_cast<uint8_t>(base);
    }
  });
}

void UnmarkBaseArea(int32_t side, int32_t base) {
  BattleDataBlock* block = GetBattleDataBlock();
  if (block == nullptr || base < 0 || base >= kBattleBases) return;
  BattleBaseRecord& record = block->bases[base];
  if (record.fireEffect == -1) return;
  if (side == 0 || side == 1) {
    ForEachBaseCell(*block, record, [&](BattleGridCell& cell, int32_t) {
      // Comparing the value keeps the mark of another base that has since claimed the cell.
      if (cell.spread[side] == base) cell.spread[side] = kBattleNoBase;
      if (cell.spread[2 + side] == base) cell.spread[2 + side] = kBattleNoBase;
    });
  }
  // An id outside the fire ring is not passed to stopFire, but it is still reset below.
  if (record.fireEffect >= 0 && record.fireEffect < kFireRingEntries) GetStratagemServices().stopFire(record.fireEffect);
  record.fireEffect = -1;
}

bool ChangeWeather(int32_t weather, StratagemBoard* board, int32_t record, bool throughTable) {
  BattleDataBlock* block = GetBattleDataBlock();
  if (block == nullptr) return false;
  const StratagemServices& services = GetStratagemServices();
  const int32_t current = block->weather;
  // With weather 2 and 5 asked for, a table result of 2 posts the kept notice and changes nothing;
  // a result of 3 posts the changed notice with 3, 5, 2 and stores 3.
  const int32_t result = throughTable ? services.weatherTransition(current, weather) : weather;
  if (result < 0 || result > kMostWeather) return false;
  if (result == current) {
    if (weather == current) {
      PostWeatherNotice(kWeatherSameNotice, current, 0, 0);
    } else {
      PostWeatherNotice(kWeatherKeptNotice, current, weather, 0);
    }
    return false;
  }
  if (result != weather) PostWeatherNotice(kWeatherChangedNotice, result, weather, current);
  block->weather = result;
  services.setStageWeather(result);
  const ActiveStratagem* active = GetActiveStratagem(board, record);
  // A null record, or one without a caster, still changes the weather; only the achievement is
  // passed over.
  if (active != nullptr && active->caster != kBattleNoArmy && active->caster == services.playerArmy(0)) {
    services.unlockAchievement(kWeatherAchievement);
  }
  return true;
}
