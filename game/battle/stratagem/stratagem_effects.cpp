#include "game/battle/stratagem/stratagem_effects.h"

// Sections: shared helpers, fire, armies and timers, orders to enemy
// armies, conversion and objects, bases, sides, the rout, moves and
// reinforcements, allies, strength, vision sources, selection and
// notices.

#include <algorithm>
#include <cmath>
#include <cstdint>

#include "engine/core/math/math_constants.h"
#include "engine/core/math/matrix44.h"
#include "engine/core/shared_random.h"
#include "game/battle/ai/battle_ai_services.h"
#include "game/battle/ai/group_ai.h"
#include "game/battle/event/battle_event_system.h"
#include "game/battle/event/battle_notices.h"
#include "game/battle/mode/battle_data_block.h"
#include "game/battle/mode/battle_grid_queries.h"
#include "game/battle/mode/game_mode_state.h"
#include "game/battle/sim/army_act_check.h"
#include "game/battle/sim/army_ai_record.h"
#include "game/battle/sim/army_deployment.h"
#include "game/battle/sim/army_placement.h"
#include "game/battle/sim/army_side_change.h"
#include "game/battle/sim/base_choice.h"
#include "game/battle/sim/base_strength.h"
#include "game/battle/sim/battle_distances.h"
#include "game/battle/sim/battle_point_queries.h"
#include "game/battle/sim/battle_sim_block.h"
#include "game/battle/sim/battle_sim_services.h"
#include "game/battle/sim/group_ai_record.h"
#include "game/battle/sim/route_node_cells.h"
#include "game/battle/sim/route_node_steps.h"
#include "game/battle/sim/unit_runtime_record.h"
#include "game/battle/stratagem/item_slot_services.h"
#include "game/battle/stratagem/stratagem_activation.h"
#include "game/battle/stratagem/stratagem_battle_services.h"
#include "game/battle/stratagem/stratagem_board.h"
#include "game/battle/stratagem/stratagem_message_words.h"
#include "game/battle/stratagem/stratagem_services.h"
#include "game/battle/mode/officer_master_rows.h"
#include "game/ui/list_sort/list_sort.h"

namespace {

// ------------------------------------------------------------ shared helpers
constexpr int32_t kTicksPerSecond = 60;
constexpr int32_t kLastSetupArmy = 41;
constexpr uint32_t kArmyGone = 0x5u;  // flag bits 0 and 2
constexpr uint32_t kArmyLeft = 0x4u;  // flag bit 2
constexpr uint32_t kArmyFlag8 = 0x8u;
constexpr int32_t kAnyCamp = 3;
constexpr float kWorld = 128000.0f;
constexpr int32_t kArmyBuffs = 6;
constexpr int32_t kFirstSpecialArmy = 242;
constexpr int32_t kBattleObjects = 40;
constexpr int32_t kMostBaseMaximum = 1000;
constexpr int32_t kWeatherObjectKind = 6;
constexpr int32_t kNearOrder = 15;
constexpr int32_t kAgainstOrder = 13;
constexpr int32_t kNearRollParameter = 87;
constexpr int32_t kAgainstRollParameter = 86;
constexpr int32_t kRoutNoticeArmy = 49;
constexpr int32_t kRoutNoticeSide = 50;
constexpr int32_t kRoutNoticeEventId = 1000;
constexpr int32_t kTargetNoticeEventId = 3000;
constexpr int32_t kStratagemText = 6;
constexpr int32_t kTargetSuccessText = 14;
constexpr int32_t kTargetFailureText = 19;
constexpr int32_t kFireModeOne = 0;
constexpr int32_t kFireModeEvery = 5;
constexpr float kPi = 3.14159265f;

// The ground distance from a record position to a stratagem's point.
float Distance(const float a[4], const hxgl::S_VECTOR4& point) {
  const float b[4] = {point.x, point.y, point.z, point.w};
  return HorizontalDistance(a, b);
}

// What every handler reads first: the block, the record, its row, the
// entry's parameters and the caster.
struct EffectContext {
  BattleDataBlock* block = nullptr;
  ActiveStratagem* record = nullptr;
  const StratagemEffectRecord* row = nullptr;
  StratagemEffect effect{};
  BattleArmyRecord* caster = nullptr;  // null when the record names none
  uint32_t now = 0;

  int32_t Parameter(int32_t n) const { return effect.parameters[n - 1]; }
  // The end frame of a timed value: now + duration x 60.
  uint32_t EndFrame() const {
    return now + static_cast<uint32_t>(StratagemDuration(row)) * static_cast<uint32_t>(kTicksPerSecond);
  }
  // The caster's side; 2 when the caster has none.
  int32_t Side() const { return caster != nullptr && IsSide(caster->side) ? caster->side : kBattleNoSide; }
  int32_t Enemy() const { return IsSide(Side()) ? 1 - Side() : kBattleNoSide; }
};

bool Open(StratagemBoard* board, int32_t index, int32_t entry, EffectContext* out) {
  out->block = GetBattleDataBlock();
  out->record = GetActiveStratagem(board, index);
  if (out->block == nullptr || out->record == nullptr || entry < 0 || entry >= kStratagemRowEffects) return false;
  out->row = GetStratagemRow(out->record->stratagem);
  if (out->row == nullptr) return false;
  out->effect = StratagemRowEffect(out->row, entry);
  out->caster = GetArmyRecord(out->record->caster);
  out->now = GetModeFrameCounter();
  return true;
}

bool HasBoundUnit(const BattleDataBlock& block, const BattleArmyRecord& army) {
  const int32_t group = GetArmyCurrentGroup(army);
  return group >= 0 && group < kBattleGroups && block.groups[group].unit >= 0 &&
         block.groups[group].unit < kBattleNoUnit;
}

// The base that holds the caster's current base, when the caster's side
// owns it; null otherwise.
BattleBaseRecord* OwnCurrentBase(const EffectContext& c, int32_t* index) {
  if (c.caster == nullptr) return nullptr;
  const int32_t b = StratagemCasterBase(c.record->caster);
  if (b >= kBattleBases || c.block->bases[b].owner != c.caster->side || !IsSide(c.caster->side)) return nullptr;
  *index = b;
  return &c.block->bases[b];
}

// Releases the groups of an army in list order (members first), stopping
// once the army has left the field.
void ReleaseArmyGroups(BattleArmyRecord& army) {
  if ((army.flags & kArmyGone) != 0) return;
  int32_t groups[kArmyGroupListCapacity];
  const int32_t count = std::clamp(army.groupCount, 0, kArmyGroupListCapacity);
  std::copy(army.groupList, army.groupList + count, groups);
  for (int32_t g = 0; g < count; ++g) {
    ReleaseGroupMembers(groups[g]);
    if ((army.flags & kArmyLeft) != 0) break;
  }
}

float WrapHeading(float a) {
  if (!std::isfinite(a)) return 0.0f;
  a = std::fmod(a, 2.0f * kPi);
  if (a > kPi) a -= 2.0f * kPi;
  if (a <= -kPi) a += 2.0f * kPi;
  return a;
}

int32_t TuningRoll(int32_t parameter) {
  int32_t value = 0;
  GetBattleAiServices().tuningParameter(parameter, &value);
  return value / 1000;
}

// The candidates of the orders to enemy armies: the enemy's officer armies
// on the field that have a set-up entry and are no player's.
template <typename Keep>
int32_t PickEnemyArmy(const EffectContext& c, Keep keep) {
  if (!IsSide(c.Enemy())) return kBattleNoArmy;
  const BattleByteList<kSideRegularListCapacity>& list = c.block->sides[c.Enemy()].regularArmies;
  int32_t chosen = kBattleNoArmy;
  for (int32_t i = 0; i < list.Size(); ++i) {
    const int32_t a = list.entries[i];
    if (a > kLastSetupArmy) continue;
    const BattleArmyRecord& army = c.block->armies[a];
    if (!IsArmyOnField(army) || IsPlayersArmy(army) || !CanArmyAct(a, true, true)) continue;
    if (keep(HorizontalDistance(army.position, c.caster->position))) chosen = a;
  }
  return chosen;
}

int32_t DelayOf(const EffectContext& c) { return StratagemDuration(c.row) * kTicksPerSecond; }

// Kinds 61 and 66 on one base: the maximum grows (stored as 1000 past
// it), the durability grows within -1000 and the new maximum.
void BoostBase(BattleBaseRecord& base, int32_t b, int32_t maximumGain, int32_t durabilityGain) {
  const int64_t maximum = int64_t{base.strengthMax} + maximumGain;
  base.strengthMax = maximum > kMostBaseMaximum ? kMostBaseMaximum : static_cast<int32_t>(maximum);
  int64_t durability = int64_t{base.strength} + durabilityGain;
  durability = std::max<int64_t>(durability, kLeastBaseDurability);
  durability = std::min<int64_t>(durability, base.strengthMax);
  base.strength = static_cast<int32_t>(durability);
  RecomputeBaseStrength(b);
}

// The gains of kinds 61 and 66, raised by the row's bonus for the weather.
// A negative parameter gains nothing: the boost never lowers a base.
void BoostGains(const EffectContext& c, int32_t* maximumGain, int32_t* durabilityGain) {
  const int32_t weather = c.block->weather;
  const int64_t bonus = weather >= 0 && weather < kStratagemWeathers ? StratagemWeatherBonus(c.row, weather) : 0;
  const int64_t scale = std::max<int64_t>(bonus + 100, 0);
  *maximumGain = static_cast<int32_t>(std::max(c.Parameter(1), 0) * scale / 100);
  *durabilityGain = static_cast<int32_t>(std::max(c.Parameter(2), 0) * scale / 100);
}

}  // namespace

// -------------------------------------------------------------------- fire

bool ApplyBaseFireEffect(StratagemBoard* board, int32_t index, int32_t entry) {
  EffectContext c;
  if (!Open(board, index, entry, &c)) return false;
  const int32_t mode = StratagemFireMode(c.row);
  const int32_t enemy = IsSide(c.record->side) ? 1 - c.record->side : kBattleNoSide;
  if (mode == kFireModeOne) {
    c.record->fireApplied = 1;
    BaseChoiceQuery query;
    query.side = enemy;
    query.allowNotInPlay = true;
    query.point = c.record->point;
    const int32_t base = ChooseBaseNearPosition(GetBattleSimServices().routeTableState(), query, nullptr);
    c.record->base = base;
    if (base < kBattleBases) MarkBaseArea(base, enemy);
    return true;
  }
  if (mode != kFireModeEvery) return false;
  c.record->fireApplied = 1;
  const StratagemServices& services = GetStratagemServices();
  services.postFireNotice(c.record->side == 0 ? 2 : 1, 2, 1);
  for (int32_t b = 0; b < kBattleBases; ++b) {
    const BattleBaseRecord& base = c.block->bases[b];
    if (!IsBaseValid(base) || base.owner != enemy || !IsSide(enemy)) continue;
    const float point[4] = {base.position[0], base.position[1], base.position[2], 1.0f};
    board->fireIds[b] = services.placeFire(point);
    MarkBaseArea(b, enemy);
  }
  return true;
}

// ------------------------------------------------------- armies and timers

bool ClearIdleEnemyTimers(StratagemBoard* board, int32_t index, int32_t entry) {
  EffectContext c;
  if (!Open(board, index, entry, &c) || c.caster == nullptr || !IsSide(c.Enemy())) return false;
  if (HasBoundUnit(*c.block, *c.caster)) return false;
  const BattleByteList<kSideRegularListCapacity>& list = c.block->sides[c.Enemy()].regularArmies;
  for (int32_t i = 0; i < list.Size(); ++i) {
    const int32_t a = list.entries[i];
    if (a >= kBattleArmies) continue;
    BattleArmyRecord& army = c.block->armies[a];
    if (IsArmyOnField(army) && !HasBoundUnit(*c.block, army)) army.stratagemTimers[0] = 0;
  }
  return false;
}

bool ApplyArmyBuffs(StratagemBoard* board, int32_t index, int32_t entry) {
  EffectContext c;
  if (!Open(board, index, entry, &c)) return false;
  const int32_t buff = c.Parameter(1);
  const int32_t value = c.Parameter(2);
  const int32_t gauge = c.Parameter(3);
  const int32_t duration = StratagemDuration(c.row);
  const int32_t casterCamp = IsSide(c.Side()) ? c.block->sides[c.Side()].camp : 0;
  const int32_t choice = StratagemCampSelection(c.row);
  const int32_t camp = choice == 0 ? casterCamp : (choice == 1 ? 1 - casterCamp : kAnyCamp);
  const auto campFits = [&](const BattleArmyRecord& army) {
    return camp >= kAnyCamp || (IsSide(army.side) && c.block->sides[army.side].camp == camp);
  };
  const float radius = static_cast<float>(StratagemRadius(c.row));
  const int32_t selection = StratagemTargetSelection(c.row);
  const auto apply = [&](BattleArmyRecord& army) {
    if (buff >= 0 && buff < kArmyBuffs) army.timers[buff] = {static_cast<int32_t>(c.EndFrame()), value};
    if (gauge >= 0 && gauge < kArmyGauges && !IsPlayersArmy(army)) {
      BattleArmyRecord::Gauge& g = army.gauges[gauge];
      g.current = std::min(g.maximum, duration);
    }
  };
  if (selection == 0) {
    if (c.caster != nullptr) apply(*c.caster);
    return false;
  }
  for (int32_t a = 0; a < kBattleArmies; ++a) {
    BattleArmyRecord& army = c.block->armies[a];
    bool chosen = false;
    if (selection == 1) {
      chosen = IsArmyInStratagemRadius(a, camp, c.record->point, radius);
    } else if (selection == 2) {
      chosen = IsArmyOnField(army) && campFits(army);
    } else if (selection == 3) {
      chosen = IsSide(army.side) && (army.flags & kArmyFlag8) != 0 && campFits(army);
    }
    if (chosen) apply(army);
  }
  return false;
}

// ------------------------------------------------- orders to enemy armies

bool OrderNearestEnemyToPoint(StratagemBoard* board, int32_t index, int32_t entry) {
  EffectContext c;
  if (!Open(board, index, entry, &c)) return false;
  board->noticePosted = 1;
  if (c.caster == nullptr) return false;
  float best = kWorld;
  const int32_t target = PickEnemyArmy(c, [&](float d) {
    if (!(d < best)) return false;
    best = d;
    return true;
  });
  bool success = false;
  if (target != kBattleNoArmy && RandomPercent(static_cast<uint32_t>(std::max(TuningRoll(kNearRollParameter), 0)))) {
    const BattleSimBlock* work = GetBattleSimBlock();
    const float x = c.caster->position[0];
    const float z = c.caster->position[2];
    const int32_t cellX = x >= 0.0f && x < kWorld ? static_cast<int32_t>(static_cast<uint32_t>(x) / 1000u) : 0;
    const int32_t cellZ = z >= 0.0f && z < kWorld ? static_cast<int32_t>(static_cast<uint32_t>(z) / 1000u) : 0;
    const int32_t group = GetArmyCurrentGroup(*c.caster);
    const int32_t node = group >= 0 && group < kBattleGroups ? c.block->groups[group].node : kBattleNoRouteNode;
    int32_t outX = 0;
    int32_t outZ = 0;
    int32_t outNode = node;
    if (work != nullptr && (FindAreaCellSpiral(*work, &outX, &outZ, &outNode, cellX, cellZ, node, true) ||
                            FindAreaCellSpiral(*work, &outX, &outZ, &outNode, cellX, cellZ, node, false))) {
      AiRequestRecord request = StratagemArmyRequest(target, kNearOrder, kBattleNoBase, DelayOf(c));
      request.position = {static_cast<float>(outX * 1000 + 500), 0.0f, static_cast<float>(outZ * 1000 + 500), 1.0f};
      request.targetNode = outNode;
      request.heading = WrapHeading(c.block->armies[target].angle);
      GetStratagemServices().storeAiRequest(request);
      success = true;
    }
  }
  PostStratagemTargetNotice(c.record->caster, target, c.record->stratagem, success);
  return false;
}

bool OrderFarthestEnemyToCaster(StratagemBoard* board, int32_t index, int32_t entry) {
  EffectContext c;
  if (!Open(board, index, entry, &c)) return false;
  board->noticePosted = 1;
  if (c.caster == nullptr) return false;
  float best = -1.0f;
  const int32_t target = PickEnemyArmy(c, [&](float d) {
    if (!(d > best)) return false;
    best = d;
    return true;
  });
  bool success = false;
  if (target != kBattleNoArmy &&
      RandomPercent(static_cast<uint32_t>(std::max(TuningRoll(kAgainstRollParameter), 0)))) {
    AiRequestRecord request = StratagemArmyRequest(target, kAgainstOrder, kBattleNoBase, DelayOf(c));
    request.targetArmy = c.record->caster;
    GetStratagemServices().storeAiRequest(request);
    success = true;
  }
  PostStratagemTargetNotice(c.record->caster, target, c.record->stratagem, success);
  return false;
}

// --------------------------------------------------- conversion and objects

bool ConvertNearestEnemy(StratagemBoard* board, int32_t index, int32_t entry) {
  EffectContext c;
  if (!Open(board, index, entry, &c) || c.caster == nullptr || !IsSide(c.Enemy())) return false;
  const BattleAiServices& ai = GetBattleAiServices();
  float best = kWorld;
  int32_t object = kBattleObjects;
  for (int32_t position = 0; position < kBattleObjects; ++position) {
    const int32_t o = ai.sideBattleObject(c.Enemy(), position);
    if (o < 0 || o >= kBattleObjects) break;
    hxgl::S_VECTOR4 point{};
    if (!ai.battleObjectPoint(o, &point)) continue;
    const float d = Distance(c.caster->position, point);
    if (d < best) {
      best = d;
      object = o;
    }
  }
  int32_t special = kBattleNoArmy;
  const BattleByteList<kSideSpecialListCapacity>& list = c.block->sides[c.Enemy()].specialArmies;
  for (int32_t i = 0; i < list.Size(); ++i) {
    const int32_t a = list.entries[i];
    if (a < kFirstSpecialArmy || a >= kBattleArmies) continue;
    const float d = HorizontalDistance(c.block->armies[a].position, c.caster->position);
    if (d < best) {
      best = d;
      special = a;
    }
  }
  if (special != kBattleNoArmy) {
    ChangeArmySide(special, c.Side());
  } else if (object < kBattleObjects) {
    GetStratagemServices().changeBattleObjectSide(c.Side(), object);
  }
  return false;
}

bool WeatherEffect(StratagemBoard* board, int32_t index, int32_t entry) {
  EffectContext c;
  if (!Open(board, index, entry, &c)) return false;
  if (c.record->stratagem >= 0 && c.record->stratagem < kStratagemIds) {
    ChangeWeather(c.Parameter(1), board, index, c.Parameter(2) == 1);
  }
  return false;
}

bool PlaceStratagemObject(StratagemBoard* board, int32_t index, int32_t entry) {
  EffectContext c;
  if (!Open(board, index, entry, &c)) return false;
  const float point[4] = {c.record->point.x, c.record->point.y, c.record->point.z, c.record->point.w};
  c.record->battleObject = GetStratagemServices().createBattleObject(c.record->caster, c.Parameter(1), point,
                                                                     c.record->objectCounterChoice);
  if (c.Parameter(1) == kWeatherObjectKind) ChangeWeather(c.Parameter(2), board, index, true);
  return false;
}

// ------------------------------------------------------------------- bases

bool BindStratagemToBase(StratagemBoard* board, int32_t index, int32_t entry) {
  EffectContext c;
  if (!Open(board, index, entry, &c)) return false;
  int32_t b = kBattleNoBase;
  BattleBaseRecord* base = OwnCurrentBase(c, &b);
  const int32_t caster = c.record->caster;
  const int32_t slot = c.record->itemSlot;
  if (base == nullptr || !IsBaseValid(*base) || caster < 0 || caster > kLastSetupArmy || slot < 0 ||
      slot >= kSideSetupItemSlots) {
    return false;
  }
  SideSetupEntry::ItemSlotState& state = c.block->sideSetup[caster].itemStates[slot];
  if (state.boundBase < kBattleBases) {
    c.block->bases[state.boundBase].boundStratagem = -1;
    c.block->bases[state.boundBase].boundCaster = kBattleNoArmy;
  }
  base->boundStratagem = c.record->stratagem;
  base->boundCaster = c.record->stratagem >= kStratagemIds ? kBattleNoArmy : caster;
  state.boundBase = static_cast<uint8_t>(b);
  return false;
}

bool DrainCurrentBase(StratagemBoard* board, int32_t index, int32_t entry) {
  EffectContext c;
  if (!Open(board, index, entry, &c)) return false;
  c.record->base = kBattleNoBase;
  int32_t b = kBattleNoBase;
  BattleBaseRecord* base = OwnCurrentBase(c, &b);
  if (base == nullptr) return false;
  int64_t durability = int64_t{base->strength} - int64_t{c.Parameter(1)} * base->strengthTotal / 100;
  durability = std::max<int64_t>(durability, kLeastBaseDurability);
  durability = std::min<int64_t>(durability, base->strengthMax);
  base->strength = static_cast<int32_t>(durability);
  c.record->base = b;
  return false;
}

bool SetBaseTimedEffect(StratagemBoard* board, int32_t index, int32_t entry) {
  EffectContext c;
  if (!Open(board, index, entry, &c)) return false;
  int32_t b = kBattleNoBase;
  BattleBaseRecord* base = OwnCurrentBase(c, &b);
  if (base == nullptr) return false;
  base->reliefValue = c.Parameter(1);
  base->reliefSecondValue = c.Parameter(2);
  base->reliefUntilTick = c.EndFrame();
  return false;
}

bool BoostSideBases(StratagemBoard* board, int32_t index, int32_t entry) {
  EffectContext c;
  if (!Open(board, index, entry, &c) || !IsSide(c.Side())) return false;
  int32_t maximumGain = 0;
  int32_t durabilityGain = 0;
  BoostGains(c, &maximumGain, &durabilityGain);
  for (int32_t b = 0; b < kBattleBases; ++b) {
    if (c.block->bases[b].owner == c.Side()) BoostBase(c.block->bases[b], b, maximumGain, durabilityGain);
  }
  return false;
}

bool BoostCurrentBase(StratagemBoard* board, int32_t index, int32_t entry) {
  EffectContext c;
  if (!Open(board, index, entry, &c)) return false;
  int32_t b = kBattleNoBase;
  BattleBaseRecord* base = OwnCurrentBase(c, &b);
  if (base == nullptr) return false;
  c.record->base = b;
  int32_t maximumGain = 0;
  int32_t durabilityGain = 0;
  BoostGains(c, &maximumGain, &durabilityGain);
  BoostBase(*base, b, maximumGain, durabilityGain);
  return false;
}

// ------------------------------------------------------------------- sides

bool SetEnemySideTimedEffect(StratagemBoard* board, int32_t index, int32_t entry) {
  EffectContext c;
  if (!Open(board, index, entry, &c) || !IsSide(c.record->side)) return false;
  BattleSideRecord::AttritionOrder& order = c.block->sides[1 - c.record->side].attritionOrder;
  order.amount = static_cast<float>(c.Parameter(1));
  order.officerFloorPercent = c.Parameter(2);
  order.soldierFloorPercent = c.Parameter(3);
  order.untilTick = c.EndFrame();
  return false;
}

bool SetSideTimedEffect(StratagemBoard* board, int32_t index, int32_t entry) {
  EffectContext c;
  if (!Open(board, index, entry, &c) || !IsSide(c.record->side)) return false;
  // The penalty falls on the bases of the side the stratagem works
  // against, like its sister kind 55.
  BattleSideRecord::BasePenalty& penalty = c.block->sides[1 - c.record->side].basePenalty;
  penalty.value = c.Parameter(1);
  penalty.untilTick = c.EndFrame();
  return true;
}

bool FillPlayerGauge(StratagemBoard* board, int32_t index, int32_t entry) {
  EffectContext c;
  if (!Open(board, index, entry, &c) || c.caster == nullptr || !IsPlayersArmy(*c.caster)) return false;
  const StratagemServices& services = GetStratagemServices();
  for (int32_t player = 0; player < 2; ++player) {
    if (services.playerArmy(player) != c.record->caster) continue;
    int32_t value = 0;
    int32_t maximum = 0;
    bool blocked = true;
    if (!services.playerStratagemGauge(player, &value, &maximum, &blocked) || blocked) return false;
    const float gain = static_cast<float>(maximum) / 100.0f * static_cast<float>(c.Parameter(1)) / 100.0f * 100.0f;
    const int64_t next = int64_t{value} + static_cast<int64_t>(gain);
    services.setPlayerStratagemGauge(player, static_cast<int32_t>(std::clamp<int64_t>(next, 0, std::max(maximum, 0))));
    return false;
  }
  return false;
}

// ----------------------------------------------------------------- the rout

bool RoutEnemyArmies(StratagemBoard* board, int32_t index, int32_t entry) {
  EffectContext c;
  if (!Open(board, index, entry, &c) || c.Parameter(1) != 0) return false;
  // The side is taken once: the rout below changes armies, not the caster.
  const int32_t enemy = c.Enemy();
  if (enemy != 0 && enemy != 1) return false;
  int32_t armies[kBattleArmies];
  int32_t cap = 0;
  const int32_t listed = CollectRoutableArmies(c.record->caster, armies, &cap);
  const int32_t n = std::min(cap, listed);
  if (n < 1) {
    const int32_t total = c.block->sides[enemy].poolTotal;
    AddToSidePool(enemy, -static_cast<int32_t>(0.3 * total));
  } else {
    for (int32_t i = 0; i < n; ++i) {
      BattleArmyRecord& army = c.block->armies[armies[i]];
      SideSetupEntry* setup = armies[i] <= kLastSetupArmy ? &c.block->sideSetup[armies[i]] : nullptr;
      if (setup != nullptr) setup->pool = std::min(setup->poolMax, 0);
      ReleaseArmyGroups(army);
      if (setup != nullptr) setup->routed = 1;
      army.routed = 1;
    }
  }
  PostRoutNotices(enemy, std::max(n, 0), armies);
  return false;
}

// ---------------------------------------------- moves and reinforcements

namespace {

constexpr int32_t kFirstDefendingArmy = 120;
constexpr int32_t kBaseModeOne = 2;
constexpr int32_t kBaseModeExposed = 3;
constexpr int32_t kBaseModeEvery = 5;
constexpr uint8_t kGroupLeft = 0x4u;
constexpr int32_t kSeizeAchievement = 36;
constexpr float kWarpShift = 500.0f;

int32_t CellOf(float v) { return v >= 0.0f && v < kWorld ? static_cast<int32_t>(v / 1000.0f) : -1; }

// Moves army `army` to `point`: a player's army by its warp request (off
// the base's own cell by 500 along the base's facing, so the player does
// not land inside it), another by its target position.
void MoveArmy(int32_t army, hxgl::S_VECTOR4 point, const BattleBaseRecord* base) {
  BattleArmyRecord* record = GetArmyRecord(army);
  if (record == nullptr) return;
  if (!IsPlayersArmy(*record)) {
    const float at[4] = {point.x, point.y, point.z, 1.0f};
    SetArmyTargetPosition(at, army, record->angle);
    return;
  }
  const StratagemServices& services = GetStratagemServices();
  for (int32_t player = 0; player < 2; ++player) {
    if (services.playerArmy(player) != army) continue;
    if (base != nullptr && CellOf(point.x) == CellOf(base->position[0]) &&
        CellOf(point.z) == CellOf(base->position[2])) {
      const float facing = base->direction * hxgl::kDegToRad;
      point.x += kWarpShift * std::sin(facing);
      point.z += kWarpShift * std::cos(facing);
    }
    const float at[4] = {point.x, point.y, point.z, 1.0f};
    services.warpPlayerArmy(player, at);
    return;
  }
}

void Reinforce(int32_t side, int32_t kind, const BattleBaseRecord& base) {
  SpawnReinforcement(side, kind, base.position[0], base.position[1], base.position[2], 1.0f);
}

bool SeizeBase(StratagemBoard* board, int32_t index, int32_t entry, int32_t kind) {
  EffectContext c;
  if (!Open(board, index, entry, &c) || !IsSide(c.record->side)) return false;
  const StratagemServices& services = GetStratagemServices();
  const int32_t base = services.pickStratagemBase(kind, c.record->side);
  if (base < 0 || base >= kBattleBases) return false;
  const bool cancelled = services.captureBase(base, c.record->side, kind == 59);
  if (cancelled && c.record->caster != kBattleNoArmy && c.record->caster == services.playerArmy(0)) {
    services.unlockAchievement(kSeizeAchievement);
  }
  c.record->base = base;
  // The players sent to take or hold the base learn it changed hands.
  services.settleSeizedBase(base, c.record->side, c.record->caster);
  return false;
}

}  // namespace

bool SendToFrontierBaseEffect(StratagemBoard* board, int32_t index, int32_t entry) {
  EffectContext c;
  if (!Open(board, index, entry, &c) || !IsSide(c.record->side)) return false;
  const int32_t side = c.record->side;
  const int32_t enemy = 1 - side;
  // A front base is one joined to its holder's lines (its connected byte),
  // as the capture step weighs a headquarters' links; the flag word's
  // 0x200 is another matter (the bases a reinforcement of mode 3 reaches).
  const auto isFront = [&](int32_t b, int32_t owner) {
    const BattleBaseRecord& base = c.block->bases[b];
    return base.owner == owner && IsBaseValid(base) && base.connected != 0;
  };
  // The candidates come in the order of the enemy's base list (its main
  // bases first), which the random pick below relies on; an entry the
  // list still names for a base the enemy no longer holds is passed over.
  const BattleSideBaseList& list = c.block->requestSetup.sideBases[enemy];
  int32_t candidates[kBattleBases];
  int32_t count = 0;
  for (int32_t i = 0; i < std::clamp(list.count, 0, kSideBaseListCapacity) && count < kBattleBases; ++i) {
    const int32_t b = list.entries[i];
    if (b >= kBattleBases || !isFront(b, enemy)) continue;
    for (const uint8_t n : c.block->bases[b].neighbours) {
      if (n < kBattleBases && isFront(n, side)) {
        candidates[count++] = b;
        break;
      }
    }
  }
  int32_t target = kBattleNoBase;
  if (count > 0) {
    target = candidates[RandomInt(static_cast<uint32_t>(count))];
  } else {
    target = c.block->sides[enemy].homeBase;
  }
  const BattleSimBlock* work = GetBattleSimBlock();
  if (target < 0 || target >= kBattleBases || work == nullptr) return false;
  const BattleBaseRecord& base = c.block->bases[target];
  if (base.routeNode >= kBattleRouteNodes) return false;
  hxgl::S_VECTOR4 point{};
  GetAreaCellCentre(*work, base.routeNode, c.record->caster, &point);
  MoveArmy(c.record->caster, point, &base);
  return false;
}

bool ReturnToBaseEffect(StratagemBoard* board, int32_t index, int32_t entry) {
  EffectContext c;
  if (!Open(board, index, entry, &c) || !IsSide(c.Side())) return false;
  const int32_t home = c.block->sides[c.Side()].homeBase;
  const BattleSimBlock* work = GetBattleSimBlock();
  if (home < 0 || home >= kBattleBases || work == nullptr) return false;
  const BattleBaseRecord& base = c.block->bases[home];
  if (base.routeNode >= kBattleRouteNodes) return false;
  hxgl::S_VECTOR4 point{};
  // The spiral starts at the caster's own offset, so that armies sent to
  // the same base spread over its cells.
  GetAreaCellCentre(*work, base.routeNode, c.record->caster, &point);
  MoveArmy(c.record->caster, point, &base);
  return false;
}

bool ReinforceBasesEffect(StratagemBoard* board, int32_t index, int32_t entry) {
  EffectContext c;
  if (!Open(board, index, entry, &c) || !IsSide(c.record->side)) return false;
  const int32_t side = c.record->side;
  const int32_t kind = c.Parameter(1);
  const int32_t mode = StratagemFireMode(c.row);
  if (mode == kBaseModeOne) {
    const int32_t b = GetStratagemServices().pickStratagemBase(29, side);
    if (b >= 0 && b < kBattleBases) Reinforce(side, kind, c.block->bases[b]);
    return false;
  }
  if (mode != kBaseModeExposed && mode != kBaseModeEvery) return false;
  for (const BattleBaseRecord& base : c.block->bases) {
    if (base.owner != side || !IsBaseValid(base)) continue;
    if (mode == kBaseModeExposed && (base.baseFlags & kBaseFlagExposed) == 0) continue;
    Reinforce(side, kind, base);
  }
  return false;
}

bool ReviveBaseGarrisonEffect(StratagemBoard* board, int32_t index, int32_t entry) {
  EffectContext c;
  if (!Open(board, index, entry, &c) || !IsSide(c.record->side)) return false;
  const int32_t b = StratagemCasterBase(c.record->caster);
  if (b >= kBattleBases || c.block->bases[b].owner != c.record->side) return false;
  const int32_t defender = kFirstDefendingArmy + b;
  BattleArmyRecord& army = c.block->armies[defender];
  if (!IsSide(army.side)) return false;
  if ((army.flags & kArmyLeft) != 0) {
    RedeployBaseGarrison(defender, b);
    return false;
  }
  const int32_t count = std::clamp(army.groupCount, 0, kArmyGroupListCapacity);
  if (count == 0) return false;
  const int32_t start = static_cast<int32_t>(RandomInt(static_cast<uint32_t>(count)));
  for (int32_t i = 0; i < count; ++i) {
    const int32_t group = army.groupList[(start + i) % count];
    if (group < 0 || group >= kBattleGroups || (c.block->groups[group].flags & kGroupLeft) == 0) continue;
    RefillGroup(group);
    break;
  }
  return false;
}

bool SeizeBaseEffect(StratagemBoard* board, int32_t index, int32_t entry) {
  return SeizeBase(board, index, entry, 59);
}

bool SeizeBaseTurnEffect(StratagemBoard* board, int32_t index, int32_t entry) {
  return SeizeBase(board, index, entry, 60);
}

namespace {

constexpr int32_t kSummonLifetimeEntry = 21;

}  // namespace

bool SummonArmyEffect(StratagemBoard* board, int32_t index, int32_t entry) {
  EffectContext c;
  if (!Open(board, index, entry, &c) || !IsSide(c.record->side)) return false;
  const StratagemServices& services = GetStratagemServices();
  const int32_t value = c.Parameter(1);
  // The template is checked before a slot of the pool is taken, so that a
  // summon that cannot be deployed takes none: a template that names no
  // group, or more groups than the battle has free, would leave an army
  // on the field without soldiers.
  BattleOrderEntry summoned{};
  if (!services.summonTemplate(value, &summoned)) return false;
  const int32_t needed = CountTemplateGroups(summoned);
  if (needed == 0 || c.block->freeGroups.count < needed) return false;
  const int32_t slot = services.allocSummonSlot();
  if (slot < 0 || slot >= kSummonSlots) return false;
  const int32_t army = kFirstSummonedArmy + slot;
  BattleArmyRecord* record = GetArmyRecord(army);
  if (record == nullptr) return false;

  // What is left of the slot's last summon gives its units back first.
  int32_t groups[kArmyGroupListCapacity];
  const int32_t groupCount = std::clamp(record->groupCount, 0, kArmyGroupListCapacity);
  std::copy(record->groupList, record->groupList + groupCount, groups);
  for (int32_t g = 0; g < groupCount; ++g) ReleaseGroupMembers(groups[g]);

  // It faces the way the caster faces (the template's heading is in
  // degrees) and stands at the stratagem's point.
  const float heading = c.caster != nullptr ? c.caster->angle : 0.0f;
  *OrderEntryWordAt(&summoned, kOrderWordDirection) = static_cast<int32_t>(heading * hxgl::kRadToDeg);
  const hxgl::S_VECTOR4& p = c.record->point;
  const int32_t place[2] = {static_cast<int32_t>(p.x), static_cast<int32_t>(p.z)};
  if (!DeployArmyAt(army, c.record->side, summoned, 0, place)) return false;
  // The summon's flag is the special list's bit of the second flag word
  // (bit 1 of the first word would take the army out of play at once), so
  // a later change of side moves it between the special lists.
  record->flagsB |= kArmyOnSpecialList;

  int32_t lifetime = 0;
  if (!GetBattleAiServices().tuningParameter(kSummonLifetimeEntry, &lifetime)) lifetime = 0;
  StratagemSummonRecord summon{};
  summon.side = c.record->side;
  summon.value = value;
  summon.slot = slot;
  summon.army = army;
  summon.lifetimeTicks = lifetime / 1000 * kTicksPerSecond;
  summon.point = p;
  services.storeSummonRecord(summon);

  // The summoned army joins its side's special armies once. A slot taken
  // over while its last summon still fights (its lifetime over) may have
  // been the other side's: the army leaves that side's list, or both sides
  // would count it as their own.
  for (int32_t s = 0; s < kBattleDataSides; ++s) {
    if (s != c.record->side) c.block->sides[s].specialArmies.Remove(army);
  }
  BattleByteList<kSideSpecialListCapacity>& list = c.block->sides[c.record->side].specialArmies;
  if (!list.Contains(army)) list.Add(army);
  c.record->battleObject = kFirstSummonedArmy + index;
  return false;
}

// ------------------------------------------------------------------- allies

namespace {

constexpr uint8_t kAmbushCountdown = 60;
constexpr int32_t kAssaultOrder = 4;
constexpr int32_t kAssaultOneTicks = 3600;
constexpr int32_t kAssaultsPerBase = 3;
constexpr float kAmbushReach = 2000.0f;

// One random index below `count`: no draw for a single candidate.
int32_t PickIndex(int32_t count) { return count < 2 ? 0 : static_cast<int32_t>(RandomInt(uint32_t(count))); }

// The allies a stratagem may hand a task: the casting side's armies on
// the field with an officer, not the caster, free to act (its leaders
// and the players' armies are not).
int32_t CollectEligibleAllies(const EffectContext& c, int32_t* out) {
  if (!IsSide(c.record->side)) return 0;
  const BattleByteList<kSideRegularListCapacity>& list = c.block->sides[c.record->side].regularArmies;
  int32_t count = 0;
  for (int32_t i = 0; i < list.Size(); ++i) {
    const int32_t a = list.entries[i];
    if (a >= kBattleArmies || a == c.record->caster) continue;
    const BattleArmyRecord& army = c.block->armies[a];
    if (!IsArmyOnField(army) || !ArmyHasOfficer(army) || !CanArmyAct(a, true, false)) continue;
    out[count++] = a;
  }
  return count;
}

// Where the caster calls its allies: a free cell near its current group's
// route node, the spiral starting at the ally's own offset so that allies
// called together spread out; the caster's own position when its group
// stands on no node.
hxgl::S_VECTOR4 RallyPoint(const EffectContext& c, int32_t ally) {
  hxgl::S_VECTOR4 point{0.0f, 0.0f, 0.0f, 1.0f};
  if (c.caster == nullptr) return point;
  point = {c.caster->position[0], c.caster->position[1], c.caster->position[2], 1.0f};
  const int32_t group = GetArmyCurrentGroup(*c.caster);
  const BattleSimBlock* work = GetBattleSimBlock();
  if (work == nullptr || group < 0 || group >= kBattleGroups) return point;
  const int32_t node = c.block->groups[group].node;
  if (node < 0 || node >= kBattleRouteNodes) return point;
  GetAreaCellCentre(*work, node, ally, &point);
  return point;
}

// The army's AI drops its task: with the reset due at `at`, the army AI
// stops the army and clears its order at its next step from then.
void ResetArmyAiAt(int32_t army, uint32_t at) {
  if (ArmyAiRecord* ai = GetArmyAiRecord(army)) {
    ai->flags |= kArmyAiTimedResetPending;
    ai->resetTime = at;
  }
}

// A left set-up army of the side that a recall may bring back: off the
// field (flag 4), not withdrawn by a gathering and its set-up entry idle.
bool IsRecallable(const BattleDataBlock& block, int32_t a, int32_t side) {
  const BattleArmyRecord& army = block.armies[a];
  return army.side == side && (army.flags & kArmyLeft) != 0 && (army.flags & kArmyWithdrawnByGathering) == 0 &&
         block.sideSetup[a].busy == 0;
}

void Recall(const EffectContext& c, int32_t a) {
  BattleArmyRecord& army = c.block->armies[a];
  // A player's army comes back through its player, never redeployed here.
  if (IsPlayersArmy(army)) return;
  const hxgl::S_VECTOR4 point = RallyPoint(c, a);
  SideSetupEntry& entry = c.block->sideSetup[a];
  entry.target = static_cast<uint8_t>(kBattleNoBase);
  const float at[4] = {point.x, point.y, point.z, 1.0f};
  if (!RedeployArmyAt(a, at)) return;
  entry.alert = 0;
  entry.gathering = 0;
  ResetArmyAiAt(a, 0);
}

// Sends ally `ally` to a free cell near a random route node of base
// `base` with the capture order, which the army AI drops `ticks` after
// taking it. The nodes are the base's own route list: a node's base byte
// also names the base for the nodes its nodes link to.
void SendToAssault(const EffectContext& c, int32_t ally, int32_t base, int32_t ticks) {
  const BattleBaseRecord& target = c.block->bases[base];
  int32_t nodes[kBaseRouteNodes];
  int32_t count = 0;
  for (int32_t i = 0; i < std::clamp(target.routeNodeCount, 0, kBaseRouteNodes); ++i) {
    if (target.routeNodes[i] < kBattleRouteNodes) nodes[count++] = target.routeNodes[i];
  }
  const BattleSimBlock* work = GetBattleSimBlock();
  if (count == 0 || work == nullptr) return;
  const int32_t node = nodes[PickIndex(count)];
  hxgl::S_VECTOR4 point{};
  GetAreaCellCentre(*work, node, ally, &point);
  MoveArmy(ally, point, &c.block->bases[base]);
  GetStratagemServices().storeAiRequest(StratagemArmyRequest(ally, kAssaultOrder, base, ticks));
}

// The bases an assault of the casting side may aim at (valid indices
// only); their count.
int32_t CollectAssaultBases(const EffectContext& c, int32_t* out) {
  int32_t raw[kBattleBases];
  const int32_t got = GetStratagemServices().collectTargetBases(c.record->side, raw, kBattleBases);
  int32_t count = 0;
  for (int32_t i = 0; i < std::clamp(got, 0, kBattleBases); ++i) {
    if (raw[i] >= 0 && raw[i] < kBattleBases) out[count++] = raw[i];
  }
  return count;
}

}  // namespace

bool CallAllyEffect(StratagemBoard* board, int32_t index, int32_t entry) {
  EffectContext c;
  if (!Open(board, index, entry, &c)) return false;
  int32_t allies[kBattleArmies];
  const int32_t count = CollectEligibleAllies(c, allies);
  if (count == 0) {
    // Nobody answers: the stratagem's general notice is not posted.
    board->noticePosted = 1;
    return false;
  }
  // A record naming no caster (a damaged save) has no rally point.
  if (c.caster == nullptr) return false;
  const int32_t ally = allies[PickIndex(count)];
  const hxgl::S_VECTOR4 point = RallyPoint(c, ally);
  BattleArmyRecord& army = c.block->armies[ally];
  if (IsPlayersArmy(army)) return false;
  const float at[4] = {point.x, point.y, point.z, 1.0f};
  SetArmyTargetPosition(at, ally, army.angle);
  ResetArmyAiAt(ally, 0);
  c.record->targetArmy = ally;
  return false;
}

bool RecallAlliesEffect(StratagemBoard* board, int32_t index, int32_t entry) {
  EffectContext c;
  if (!Open(board, index, entry, &c) || !IsSide(c.record->side) || c.caster == nullptr) return false;
  for (int32_t a = 0; a <= kLastSetupArmy; ++a) {
    if (IsRecallable(*c.block, a, c.record->side)) Recall(c, a);
  }
  return false;
}

bool RecallOneAllyEffect(StratagemBoard* board, int32_t index, int32_t entry) {
  EffectContext c;
  if (!Open(board, index, entry, &c) || !IsSide(c.record->side) || c.caster == nullptr) return false;
  int32_t armies[kBattleSideSetupEntries];
  int32_t count = 0;
  for (int32_t a = 0; a <= kLastSetupArmy; ++a) {
    if (IsRecallable(*c.block, a, c.record->side)) armies[count++] = a;
  }
  if (count > 0) Recall(c, armies[PickIndex(count)]);
  return false;
}

bool AssaultOneBaseEffect(StratagemBoard* board, int32_t index, int32_t entry) {
  EffectContext c;
  if (!Open(board, index, entry, &c) || !IsSide(c.record->side)) return false;
  int32_t allies[kBattleArmies];
  const int32_t allyCount = CollectEligibleAllies(c, allies);
  int32_t bases[kBattleBases];
  const int32_t baseCount = CollectAssaultBases(c, bases);
  if (allyCount == 0 || baseCount == 0) return false;
  const int32_t ally = allies[PickIndex(allyCount)];
  const int32_t base = bases[PickIndex(baseCount)];
  SendToAssault(c, ally, base, kAssaultOneTicks);
  return false;
}

bool AssaultBasesEffect(StratagemBoard* board, int32_t index, int32_t entry) {
  EffectContext c;
  if (!Open(board, index, entry, &c) || !IsSide(c.record->side)) return false;
  int32_t allies[kBattleArmies];
  int32_t allyCount = CollectEligibleAllies(c, allies);
  int32_t bases[kBattleBases];
  const int32_t baseCount = CollectAssaultBases(c, bases);
  if (allyCount == 0 || baseCount == 0) return false;
  // At most three allies a base: with more allies than that, a random
  // choice of them goes.
  const int32_t most = baseCount * kAssaultsPerBase;
  if (allyCount > most) {
    ShuffleIds(allyCount, allies);
    allyCount = most;
  }
  int32_t assigned[kBattleBases] = {};
  for (int32_t i = 0; i < allyCount; ++i) {
    int32_t open[kBattleBases];
    int32_t openCount = 0;
    for (int32_t b = 0; b < baseCount; ++b) {
      if (assigned[b] < kAssaultsPerBase) open[openCount++] = b;
    }
    if (openCount == 0) break;
    const int32_t b = open[PickIndex(openCount)];
    ++assigned[b];
    SendToAssault(c, allies[i], bases[b], DelayOf(c));
  }
  return false;
}

bool AmbushReinforceEffect(StratagemBoard* board, int32_t index, int32_t entry) {
  EffectContext c;
  if (!Open(board, index, entry, &c) || !IsSide(c.record->side)) return false;
  const hxgl::S_VECTOR4& p = c.record->point;
  SpawnReinforcement(c.record->side, c.Parameter(1), p.x, p.y, p.z, 1.0f);

  const int32_t enemy = 1 - c.record->side;
  const float reach = static_cast<float>(StratagemRadius(c.row)) + kAmbushReach;
  const int32_t node = GetGridCellInfluence(p);
  const BattleByteList<kSideRegularListCapacity>& list = c.block->sides[enemy].regularArmies;
  int32_t caught[kSideRegularListCapacity];
  int32_t count = 0;
  int32_t alert = kBattleNoArmy;
  for (int32_t i = 0; i < list.Size(); ++i) {
    const int32_t a = list.entries[i];
    if (a >= kBattleArmies) continue;
    const BattleArmyRecord& army = c.block->armies[a];
    if (!IsArmyOnField(army) || !(Distance(army.position, p) < reach)) continue;
    const int32_t group = GetArmyCurrentGroup(army);
    const int32_t at = group >= 0 && group < kBattleGroups ? c.block->groups[group].node : kBattleNoRouteNode;
    if (!AreAreasLinked(at, node)) continue;
    caught[count++] = a;
    if (GetStratagemServices().isArmyAlert(a)) alert = a;
  }
  if (alert != kBattleNoArmy) {
    // An alert army saw through it: the ambush is reported instead of the
    // stratagem's general notice, and nobody is held.
    board->noticePosted = 1;
    GetStratagemServices().reportAmbushNoticed(c.record->caster, p, alert);
    return false;
  }
  const int32_t seconds = StratagemDuration(c.row);
  const uint8_t heldSeconds = static_cast<uint8_t>(std::clamp(seconds, 0, 255));
  const int32_t loss = c.Parameter(2);
  const StratagemServices& services = GetStratagemServices();
  for (int32_t i = 0; i < count; ++i) {
    const int32_t a = caught[i];
    BattleArmyRecord& army = c.block->armies[a];
    if (IsPlayersArmy(army)) {
      services.holdPlayerArmy(a, c.now + static_cast<uint32_t>(std::max(seconds, 0)) * kTicksPerSecond);
    } else {
      for (int32_t g = 0; g < std::clamp(army.groupCount, 0, kArmyGroupListCapacity); ++g) {
        const int32_t group = army.groupList[g];
        if (group < 0 || group >= kBattleGroups || (c.block->groups[group].flags & kGroupLeft) != 0) continue;
        // The groups stand still while their lock counter, counted down at
        // each of their 60-tick phases under the lock flag, lasts: a
        // longer lock already running is kept.
        if (GroupAiRecord* ai = GetGroupAiRecord(group)) {
          ai->flags |= kGroupAiCombatLock;
          ai->combatLockCounter = std::max(ai->combatLockCounter, heldSeconds);
        }
      }
      if (ArmyAiRecord* ai = GetArmyAiRecord(a)) {
        ai->flags |= kArmyAiHoldFlag;
        ai->minuteCountdown = kAmbushCountdown;
      }
    }
    if ((army.flags & 0x2u) != 0) continue;
    // The officer unit is hurt, never below 1 strength.
    const int32_t group = GetArmyCurrentGroup(army);
    const int32_t unit = group >= 0 && group < kBattleGroups ? c.block->groups[group].unit : kBattleNoUnit;
    if (loss <= 0) continue;
    if (unit >= 0 && unit < kBattleNoUnit) {
      const float strength = c.block->units[unit].strength;
      const float hurt = std::min(static_cast<float>(loss), strength - 1.0f);
      if (hurt > 0.0f) services.addUnitStrength(unit, -hurt);
    } else if (group >= 0 && group < kBattleGroups) {
      // A group without its officer unit loses morale instead.
      BattleGroupRecord& shaken = c.block->groups[group];
      const int32_t hurt = std::min(loss, shaken.leaderFactor - 1);
      if (hurt > 0) shaken.leaderFactor -= hurt;
    }
  }
  c.record->targetArmy = count > 0 ? caught[0] : kBattleNoArmy;
  return false;
}

// ---------------------------------------------------------------- strength

namespace {

constexpr int32_t kRestoreGameEffect = 83;
constexpr uint8_t kGroupSkippedByRestore = 0x7u;

// Group `group`'s morale (the leader factor, 0..1000) moved by `amount`.
void AddGroupMorale(BattleGroupRecord& group, int64_t amount) {
  group.leaderFactor = static_cast<int32_t>(std::clamp<int64_t>(int64_t{group.leaderFactor} + amount, 0,
                                                                kGroupMostLeaderFactor));
}

// The current group of army `army` when it has no officer unit; null
// otherwise.
BattleGroupRecord* UnitlessCurrentGroup(BattleDataBlock& block, const BattleArmyRecord& army) {
  const int32_t group = GetArmyCurrentGroup(army);
  if (group < 0 || group >= kBattleGroups || HasBoundUnit(block, army)) return nullptr;
  return &block.groups[group];
}

}  // namespace

bool RestoreStrengthEffect(StratagemBoard* board, int32_t index, int32_t entry) {
  EffectContext c;
  if (!Open(board, index, entry, &c) || !IsSide(c.record->side)) return false;
  const int32_t scope = StratagemTargetSelection(c.row);
  if (scope < 0 || scope > 2) return false;
  const int64_t gain = int64_t{c.Parameter(1)} * 10;
  if (scope == 0 && c.caster != nullptr) {
    if (BattleGroupRecord* group = UnitlessCurrentGroup(*c.block, *c.caster)) AddGroupMorale(*group, gain);
  }
  const bool everywhere = scope == 2;
  const float radius = static_cast<float>(StratagemRadius(c.row));
  const int32_t side = c.record->side;
  const StratagemServices& services = GetStratagemServices();

  // The side's officer units near the point take the stratagem on their
  // actors; the caster's own officer unit is left out.
  int32_t casterUnit = kBattleNoUnit;
  if (c.caster != nullptr) {
    const int32_t group = GetArmyCurrentGroup(*c.caster);
    if (group >= 0 && group < kBattleGroups) casterUnit = c.block->groups[group].unit;
  }
  for (int32_t u = 0; u < kBattleUnits; ++u) {
    const BattleUnitRecord& unit = c.block->units[u];
    if (u == casterUnit || unit.side != side || unit.group < 0 || unit.group >= kBattleGroups) continue;
    if ((unit.flags & kUnitFlagFixed) != 0 || !IsOfficerRow(unit.masterRow)) continue;
    const UnitRuntimeRecord* runtime = GetUnitRuntimeRecord(u);
    if (runtime == nullptr) continue;
    const float at[4] = {runtime->position.x, runtime->position.y, runtime->position.z, 1.0f};
    if (!everywhere && !(Distance(at, c.record->point) < radius)) continue;
    services.applyStratagemToUnit(u, c.record->stratagem);
    const hxgl::S_VECTOR4 place{at[0], at[1], at[2], 1.0f};
    hxgl::S_MATRIX44 transform{};
    hxgl::MatrixTranslation(&transform, &place);
    (void)services.playGameEffect(kRestoreGameEffect, transform);
  }

  // The side's armies near the point whose current group has no officer
  // unit: that group's morale rises.
  const BattleByteList<kSideRegularListCapacity>& list = c.block->sides[side].regularArmies;
  for (int32_t i = 0; i < list.Size(); ++i) {
    const int32_t a = list.entries[i];
    if (a >= kBattleArmies) continue;
    const BattleArmyRecord& army = c.block->armies[a];
    if (!IsArmyOnField(army) || (!everywhere && !(Distance(army.position, c.record->point) < radius))) continue;
    BattleGroupRecord* group = UnitlessCurrentGroup(*c.block, army);
    if (group == nullptr || group->army >= kBattleArmies || (group->flags & kGroupSkippedByRestore) != 0) continue;
    AddGroupMorale(*group, gain);
  }
  return false;
}

// ----------------------------------------------------------- vision sources

bool RemoveVisionSourcesEffect(StratagemBoard* board, int32_t index, int32_t entry) {
  EffectContext c;
  if (!Open(board, index, entry, &c) || !IsSide(c.record->side)) return false;
  const int32_t enemy = 1 - c.record->side;
  const int32_t row = GetGameModeState()->situation.load(std::memory_order_relaxed);
  const int64_t bonus = StratagemWeatherBonus(c.row, row);
  const int64_t picks = int64_t{c.Parameter(1)} * (100 + bonus) / 100;
  const StratagemServices& services = GetStratagemServices();
  int32_t sources = std::max(services.visionSourceCount(enemy), 0);
  // The picks past the vision sources draw from a copy of the enemy's
  // second list, each army taken once.
  const BattleByteList<kSideSpecialListCapacity>& second = c.block->sides[enemy].specialArmies;
  int32_t armies[kSideSpecialListCapacity];
  int32_t armyCount = 0;
  for (int32_t i = 0; i < second.Size(); ++i) armies[armyCount++] = second.entries[i];
  int32_t kept[kSideSpecialListCapacity];
  int32_t keptCount = 0;
  for (int64_t n = 0; n < picks && sources + armyCount > 0; ++n) {
    const int32_t r = PickIndex(sources + armyCount);
    if (r < sources) {
      services.freeVisionSource(enemy, r);
      --sources;
      continue;
    }
    const int32_t at = r - sources;
    kept[keptCount++] = armies[at];
    std::copy(armies + at + 1, armies + armyCount, armies + at);
    --armyCount;
  }
  for (int32_t i = 0; i < keptCount; ++i) services.pruneArmyGroup(kept[i]);
  return false;
}

// --------------------------------------------------- selection and notices

int32_t StratagemCasterBase(int32_t caster) {
  BattleDataBlock* block = GetBattleDataBlock();
  const BattleArmyRecord* army = GetArmyRecord(caster);
  if (block == nullptr || army == nullptr) return kBattleNoBase;
  const int32_t group = GetArmyCurrentGroup(*army);
  if (group < 0 || group >= kBattleGroups) return kBattleNoBase;
  const int32_t node = block->groups[group].node;
  const int32_t base = block->routeNodes[node >= 0 && node < kBattleRouteNodes ? node : 0].base;
  return base < kBattleBases ? base : kBattleNoBase;
}

int32_t CollectRoutableArmies(int32_t caster, int32_t* out, int32_t* cap) {
  *cap = 0;
  BattleDataBlock* block = GetBattleDataBlock();
  const BattleArmyRecord* casterArmy = GetArmyRecord(caster);
  if (block == nullptr || casterArmy == nullptr || !IsSide(casterArmy->side)) return 0;
  const BattleSideRecord& enemy = block->sides[1 - casterArmy->side];
  int32_t counted = 0;
  int32_t count = 0;
  for (int32_t i = 0; i < enemy.regularArmies.Size(); ++i) {
    const int32_t a = enemy.regularArmies.entries[i];
    if (a >= kBattleArmies) continue;
    const BattleArmyRecord& army = block->armies[a];
    // Armies both off the field and withdrawn by a gathering do not count.
    if (!((army.flags & kArmyOutOfPlay) != 0 && (army.flags & kArmyWithdrawnByGathering) != 0)) ++counted;
    // The act test: living, neither flag 8 nor blocked, no player's, none
    // of its side's leaders, and not busy with a task (order 7 included).
    if (CanArmyAct(a, true, true)) out[count++] = a;
  }
  int32_t most = static_cast<int32_t>(0.3 * counted);
  const int32_t weather = block->weather;
  if (weather == 5 || weather == 18 || weather == 20) most = std::min(most + 1, counted);
  *cap = most;
  return count;
}

void PostRoutNotices(int32_t side, int32_t count, const int32_t* armies) {
  BattleDataBlock* block = GetBattleDataBlock();
  if (block == nullptr || !IsSide(side)) return;
  if (count == 0) {
    SideMessage message;
    message.side1 = side;
    message.eventId = kRoutNoticeEventId;
    message.text = kRoutNoticeSide;
    message.kinds[0] = kNoticeTagSide;
    message.values[0] = block->sides[side].commanderArmy;
    PostSideMessage(GetBattleEventSystem(), message);
    return;
  }
  for (int32_t i = 0; i < count; ++i) {
    const BattleArmyRecord* army = GetArmyRecord(armies[i]);
    if (army == nullptr) continue;
    SideMessage message;
    message.side1 = side;
    message.eventId = kRoutNoticeEventId;
    message.text = kRoutNoticeArmy;
    message.kinds[0] = kNoticeTagOfficer;
    message.values[0] = army->officer;
    message.cellX = CellOf(army->position[0]);
    message.cellZ = CellOf(army->position[2]);
    PostSideMessage(GetBattleEventSystem(), message);
  }
}

bool IsArmyInStratagemRadius(int32_t army, int32_t camp, const hxgl::S_VECTOR4& point, float radius) {
  BattleDataBlock* block = GetBattleDataBlock();
  const BattleArmyRecord* record = GetArmyRecord(army);
  if (block == nullptr || record == nullptr || !IsArmyOnField(*record)) return false;
  if (camp < kAnyCamp && block->sides[record->side].camp != camp) return false;
  return !(Distance(record->position, point) > radius);
}

void PostStratagemTargetNotice(int32_t caster, int32_t target, int32_t stratagem, bool success) {
  const BattleArmyRecord* casterArmy = GetArmyRecord(caster);
  if (casterArmy == nullptr) return;
  StratagemMessageWords words;
  words.NameTag(caster);
  words.Text(kStratagemText, kNoticeTagNumber, stratagem, kNoticeTagOfficer, casterArmy->officer, casterArmy->side,
             casterArmy->side);
  if (const BattleArmyRecord* targetArmy = GetArmyRecord(target); targetArmy != nullptr) {
    words.NameTag(target);
    words.Text(success ? kTargetSuccessText : kTargetFailureText, kNoticeTagOfficer, targetArmy->officer,
               kNoticeTagNone, 0, targetArmy->side, targetArmy->side);
  }
  words.Post(kTargetNoticeEventId);
}
