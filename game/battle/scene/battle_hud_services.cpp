#include "game/battle/scene/battle_hud_services.h"

#include <cstddef>

#include "game/actor/core/actor_queries.h"
#include "game/actor/core/act_module_status_base.h"
#include "game/actor/core/act_data.h"
#include "game/app/scene_common.h"
#include "game/battle/ai/battle_ai_services.h"
#include "game/battle/ai/group_ai.h"
#include "game/battle/hud/action_palette.h"
#include "game/battle/hud/battle_map_window.h"
#include "game/battle/hud/hud_object_table.h"
#include "game/battle/hud/hud_services.h"
#include "game/battle/hud/hud_update.h"
#include "game/battle/hud/notice_queue.h"
#include "game/battle/hud/radar.h"
#include "game/battle/mode/battle_data_block.h"
#include "game/battle/mode/game_mode_state.h"
#include "game/battle/scene/battle_player_block.h"
#include "game/battle/scene/battle_reduced_step.h"
#include "game/battle/scene/battle_scene_services.h"
#include "game/battle/scene/battle_step_ops.h"
#include "game/battle/scene/battle_talk.h"
#include "game/battle/scene/services_overlay.h"
#include "game/battle/sim/army_placement.h"
#include "game/battle/sim/battle_sim_block.h"
#include "game/battle/stratagem/stratagem_board.h"
#include "game/battle/stratagem/stratagem_choice.h"
#include "game/data/state/battle_setup.h"
#include "game/data/state/character_record.h"
#include "game/data/state/game_state_root.h"
#include "game/data/state/growth_rules.h"
#include "game/data/state/state_services.h"
#include "game/data/state/weapon_record.h"
#include "game/ui/map_colour_tables.h"
#include "game/ui/ui_services.h"

namespace {

ServicesOverlay<HudServices> g_overlay(&GetHudServices, &InstallHudServices);

const BattlePlayerRecord* InUse(int32_t player) {
  BattlePlayerBlock* block = GetCurrentBattlePlayerBlock();
  if (block == nullptr || player < 0 || player >= kBattlePlayerCount) return nullptr;
  const BattlePlayerRecord& record = block->players[player];
  return record.state == 1 ? &record : nullptr;
}

// Entry `index` (below `limit`) of the battle map colour table, which
// holds colours only once the UI colours are loaded; false, `out`
// untouched, before that or for another entry.
bool LoadedBattleMapColour(int32_t index, int32_t limit, PrimColor* out) {
  if (out == nullptr || index < 0 || index >= limit || GetUiServices().textColours() == nullptr) return false;
  *out = GetBattleMapColour(index);
  return true;
}

// The route node record of the part of its grid cell that world point
// (x, y, z) lies in; null off the route network or the battle.
const BattleRouteNodeRecord* RouteNodeUnder(float x, float y, float z) {
  const float point[4] = {x, y, z, 1.0f};
  return GetRouteNodeRecord(RouteNodeAtPoint(point));
}

// The battle map window's marker of player 0 or 1: its army's place and
// facing, or its actor's with the state of the route node it stands on.
// The army's target is not told apart yet, so the map body never hides
// for it.
bool MapPlayerMarker(int32_t player, bool armyMarker, InfoMapPlayerMarker* out, bool* onStateTwoNode,
                     bool* armyHasTarget) {
  BattlePlayerBlock* block = GetCurrentBattlePlayerBlock();
  if (block == nullptr || player < 0 || player >= kBattlePlayerCount || out == nullptr) return false;
  const BattlePlayerRecord& record = block->players[player];
  if (onStateTwoNode != nullptr) *onStateTwoNode = false;
  if (armyHasTarget != nullptr) *armyHasTarget = false;
  if (armyMarker) {
    const BattleArmyRecord* army = record.army < kBattleNoArmy ? GetArmyRecord(record.army) : nullptr;
    if (army == nullptr || army->side < 0 || army->side >= kBattleNoSide) return false;
    *out = InfoMapPlayerMarker{army->position[0], army->position[2], army->angle};
    return true;
  }
  if (record.unit < 0 || record.unit >= kBattleNoUnit) return false;
  const hxgl::S_VECTOR4* position = GetBoundActorPosition(player);
  if (position == nullptr) return false;
  *out = InfoMapPlayerMarker{position->x, position->z, GetBoundActorDirection(player)};
  const BattleRouteNodeRecord* node = RouteNodeUnder(position->x, position->y, position->z);
  if (onStateTwoNode != nullptr) *onStateTwoNode = node != nullptr && node->state == 2;
  return true;
}

// The radar of player 0 or 1 centres on its actor and shows it while the
// player has a unit; the camera's yaw, the scroll and the mode stay at
// their defaults until the views and the options give them.
bool RadarViewOfPlayer(int32_t player, RadarViewValues* out) {
  const BattlePlayerRecord* record = InUse(player);
  if (record == nullptr || out == nullptr || record->unit < 0 || record->unit >= kBattleNoUnit) return false;
  const hxgl::S_VECTOR4* position = GetBoundActorPosition(player);
  if (position == nullptr) return false;
  *out = RadarViewValues{};
  out->centre[0] = out->playerPos[0] = position->x;
  out->centre[1] = out->playerPos[1] = position->z;
  out->showPlayer = 1;
  return true;
}

// The game data writes its notices straight into a banner's queue, entry
// for entry: both are four 32-bit words (kind, subject, 0, sound -1).
static_assert(sizeof(NoticeEntry) == sizeof(NoticeSlot) && sizeof(NoticeSlot) == 4 * sizeof(int32_t));
static_assert(offsetof(NoticeSlot, kind) == offsetof(NoticeEntry, kind));
static_assert(offsetof(NoticeSlot, value) == offsetof(NoticeEntry, value));
static_assert(offsetof(NoticeSlot, extra) == offsetof(NoticeEntry, arg0));
static_assert(offsetof(NoticeSlot, sound) == offsetof(NoticeEntry, arg1));
static_assert(kNoticeListEntries == kNoticeSlots && kNoticeFree == NOTICE_KIND_FREE);

CNoticeWin* NoticeBanner(int32_t view) {
  HudObjectTable* table = GetHudObjectTable();
  return table != nullptr && view >= 0 && view < kHudViews ? table->noticeBanners[view] : nullptr;
}

// A weapon id's type, -1 for no weapon or a weapon the table does not
// hold.
int32_t WeaponTypeOfId(int32_t weapon) {
  if (weapon < 0 || weapon >= kWeaponCount) return -1;
  return GetWeaponType(GetWeaponRecord(GetWeaponTable(), weapon));
}

// The status panel's weapon plate of player 0 or 1: the two weapon slots
// with their types and the officer's own weapon type. The record carries
// no current-slot byte yet (the actor's weapon switch does not write one
// back), so slot 0 is the weapon in hand and slot 1 the spare; the
// plate's switch pulse follows once the slots trade places.
bool PlayerWeaponPlate(int32_t player, HudWeaponPlate* out) {
  const BattlePlayerRecord* record = InUse(player);
  if (record == nullptr || out == nullptr) return false;
  *out = HudWeaponPlate{};
  out->current = record->weaponIds[0];
  out->spare = record->weaponIds[1];
  out->currentType = WeaponTypeOfId(out->current);
  out->spareType = WeaponTypeOfId(out->spare);
  const CharacterRecord* row = GetCharacterRecord(GetCharacterTable(), GetRootOfficerCharacter(record->officer));
  out->ownType = row != nullptr ? GetWeaponTypeOf(row) : -1;
  return true;
}

static_assert(kSideSetupItemSlots == kPaletteSlots);

// Whether each player's stratagem was in use at the last palette frame:
// the one-shot of its icon plays on the frame a use begins.
uint8_t g_stratagemWasInUse[kBattlePlayerCount] = {};

// View `view`'s palette from its player: the set-up entry's six item
// slots (a stratagem each, -1 empty), whether each may be used now, how
// far each has come back (BaseCaptureProgress, the one rule for it), the
// player's chosen slot and its death sequence's state word.
bool PaletteOfPlayer(int32_t view, ActionPaletteSource* out) {
  const BattlePlayerRecord* record = InUse(view);
  if (record == nullptr || out == nullptr || record->army < 0 || record->army >= kBattleSideSetupEntries) {
    return false;
  }
  const SideSetupEntry* entry = GetSideSetupEntry(record->army);
  if (entry == nullptr) return false;
  const GameModeState* mode = GetGameModeState();
  *out = ActionPaletteSource{};
  out->entry = record->army;
  out->downWord = mode->sideCue[view].state.load();
  out->selectedSlot = record->stratagemSlot;
  for (int32_t i = 0; i < kPaletteSlots; ++i) {
    out->rows[i] = entry->itemSlots[i] >= 0 ? entry->itemSlots[i] : kPaletteNoRow;
    out->usable[i] = CanUseStratagemSlot(i, record->army, false);
    out->values[i] = BaseCaptureProgress(record->army, i);
  }
  const uint8_t inUse = record->stratagemInUse != 0 ? 1 : 0;
  if (inUse != 0 && g_stratagemWasInUse[view] == 0) out->oneShot = 0;
  g_stratagemWasInUse[view] = inUse;
  return true;
}

// The battle parameter that the status panel's counts are shown in.
constexpr int32_t kCountParameterWord = 9;

// A unit's strength (a float in its record) as the panel's whole number;
// a value no gauge could hold reads as 0.
int32_t StrengthWord(float value) {
  if (!(value > -1.0e9f && value < 1.0e9f)) return 0;
  return static_cast<int32_t>(value);
}

// View `view`'s status panel from its player's record, in use or not (a
// record out of use shows no unit and an inactive panel): its unit's
// strength, the ranbu stock gauge as gauge A with stock A, the awakening
// gauge as gauge B with its lock byte, the stratagem stock gauge as gauge
// C with stock C, the player's level, its army's two troop values as the
// counts and its death sequence's state word.
// The view's slot value awaits its owner: it reads as 0.
bool StatusOfPlayer(int32_t view, StatusPanelSource* out) {
  const BattlePlayerBlock* block = GetCurrentBattlePlayerBlock();
  if (block == nullptr || out == nullptr || view < 0 || view >= kBattlePlayerCount) return false;
  const BattlePlayerRecord& record = block->players[view];
  *out = StatusPanelSource{};
  out->unit = record.unit;
  if (record.unit >= 0 && record.unit < kBattleNoUnit) {
    if (const BattleUnitRecord* unit = GetUnitRecord(record.unit)) {
      out->unitMaximum = StrengthWord(unit->maximumStrength);
      out->unitCurrent = StrengthWord(unit->strength);
    }
  }
  // The danger and warning flags read the player actor's life; without an
  // actor the maximum stays 0 (danger shown, no warning).
  if (CActDataBase* actor = ActorAt(GetPlayerActorIndex(view))) {
    CActModuleStatusBase* status = actor->GetStatus();
    out->statusCurrent = status->GetLife();
    out->statusMaximum = status->GetMaxLife();
  }
  const PlayerGaugeRecord& g = record.gauges;
  out->valueA = static_cast<uint32_t>(g.ranbu.pointsPerStock);
  out->valueACurrent = static_cast<uint32_t>(g.ranbu.points);
  out->stockASlots = g.ranbu.maxStocks;
  out->stockAFilled = g.ranbu.stocks;
  out->valueB = static_cast<uint32_t>(g.awakeMaximum);
  out->valueBCurrent = static_cast<uint32_t>(g.awakePoints);
  out->level = record.levels[0];
  out->flagByte = g.gaugeLock;
  out->valueC = static_cast<uint32_t>(g.stratagem.pointsPerStock);
  out->valueCCurrent = static_cast<uint32_t>(g.stratagem.points);
  out->stockCSlots = g.stratagem.maxStocks;
  out->stockCFilled = g.stratagem.stocks;
  out->state = record.state;
  // The counts are the army's two troop values in the battle parameter's
  // units (word 9, in thousandths).
  const BattleDataBlock* data = GetBattleDataBlock();
  if (data != nullptr && record.army >= 0 && record.army < kBattleSideSetupEntries) {
    const SideSetupEntry& entry = data->sideSetup[record.army];
    out->counts[0] = entry.troopValues[0];
    out->counts[1] = entry.troopValues[1];
  }
  int32_t parameter = 0;
  if (GetBattleAiServices().tuningParameter(kCountParameterWord, &parameter)) out->countParameter = parameter;
  const BattleSetup* setup = GetBattleSetup();
  out->battleKind = setup != nullptr ? setup->params.battleType : 0;
  out->deathSequence = GetGameModeState()->sideCue[view].state.load();
  return true;
}

// Player 0 or 1's place on the battle field from its bound actor while it
// has a unit, with the route node under it; false otherwise.
bool PlayerFieldPlace(int32_t player, float* x, float* z, float* heading, const BattleRouteNodeRecord** node) {
  const BattlePlayerRecord* record = InUse(player);
  if (record == nullptr || record->unit < 0 || record->unit >= kBattleNoUnit) return false;
  const hxgl::S_VECTOR4* position = GetBoundActorPosition(player);
  if (position == nullptr) return false;
  *x = position->x;
  *z = position->z;
  *heading = GetBoundActorDirection(player);
  *node = RouteNodeUnder(position->x, position->y, position->z);
  return true;
}

// The base of the route node under player 0 or 1's actor, as the number
// box tells of it: its kind and its value word, the durability that the
// battle's begin step sets and its attackers wear down. The sides keep no
// positive-control flag yet, so a turn of it never marks the box changed.
bool BaseUnderPlayer(int32_t view, HudBaseInfo* out) {
  float x = 0.0f;
  float z = 0.0f;
  float heading = 0.0f;
  const BattleRouteNodeRecord* node = nullptr;
  if (out == nullptr || !PlayerFieldPlace(view, &x, &z, &heading, &node)) return false;
  if (node == nullptr || node->base >= kBattleNoBase) return false;
  const BattleBaseRecord* base = GetBaseRecord(node->base);
  if (base == nullptr) return false;
  *out = HudBaseInfo{};
  out->base = node->base;
  out->inWorld = IsBaseValid(*base);
  out->kindValue = base->kind;
  out->value = base->strength;
  return true;
}

// The mini-map's player values the battle records hold: the player's and
// the other player's places and the zone of the player's route node. The
// pad's map button, the option, the map record's mode word, the camera's
// yaw, the event camera's place and the army's targets wait for their
// owners (no press, no held unit view, no turn, no place under the event
// camera, no target).
bool MiniMapPlayerOf(int32_t view, bool eventCamera, HudMiniMapPlayer* out) {
  if (InUse(view) == nullptr || out == nullptr) return false;
  *out = HudMiniMapPlayer{};
  const BattleRouteNodeRecord* node = nullptr;
  if (!eventCamera) out->placed = PlayerFieldPlace(view, &out->x, &out->z, &out->heading, &node);
  out->onZoneTwo = node != nullptr && node->zone == 2;
  const BattleRouteNodeRecord* otherNode = nullptr;
  out->otherPlaced = PlayerFieldPlace(1 - view, &out->otherX, &out->otherZ, &out->otherHeading, &otherNode);
  return true;
}

// The action rule's questions that the battle records answer: the army of
// a set-up entry with its place, flags and side, and the base owner and
// control of the route node under a position. The rows' rules, the army's
// action value and area tests, the node action areas, the sides'
// positive-control flag and the stage conditions wait for their owners,
// so no action shows as ready yet.
void InstallActionRuleQueries(HudUpdateOps& update) {
  // The set-up armies 0..41 are the side set-up entries of the same index.
  update.entryArmy = [](int32_t entry) {
    if (entry < 0 || entry >= kBattleSideSetupEntries || GetArmyRecord(entry) == nullptr) return kBattleNoArmy;
    return entry;
  };
  update.armyPosition = [](int32_t army, float out[3]) {
    const BattleArmyRecord* record = GetArmyRecord(army);
    if (record == nullptr || out == nullptr) return false;
    for (int32_t i = 0; i < 3; ++i) out[i] = record->position[i];
    return true;
  };
  update.armyFlags = [](int32_t army) {
    const BattleArmyRecord* record = GetArmyRecord(army);
    return record != nullptr ? record->flags : 0u;
  };
  // An army of no side (2) answers none, so no ownership rule holds for it.
  update.armySide = [](int32_t army) {
    const BattleArmyRecord* record = GetArmyRecord(army);
    return record != nullptr && record->side >= 0 && record->side < kBattleNoSide ? record->side : -1;
  };
  update.nodeBaseOwner = [](const float position[3]) {
    const BattleRouteNodeRecord* node = RouteNodeUnder(position[0], position[1], position[2]);
    const BattleBaseRecord* base = node != nullptr ? GetBaseRecord(node->base) : nullptr;
    return base != nullptr ? base->owner : -1;
  };
  // Off the route network no side is favoured.
  update.nodeControl = [](const float position[3]) {
    const BattleRouteNodeRecord* node = RouteNodeUnder(position[0], position[1], position[2]);
    return node != nullptr ? node->control : 0;
  };
}

}  // namespace

void FillBattleNoticeLists(StateServices& services) {
  services.noticeList.getList = [](int32_t side) -> NoticeEntry* {
    CNoticeWin* banner = NoticeBanner(side);
    return banner != nullptr ? reinterpret_cast<NoticeEntry*>(banner->slots) : nullptr;
  };
  services.noticeList.showList = [](int32_t side) { ShowHead(NoticeBanner(side)); };
}

void InstallBattleHudServices() {
  g_overlay.Install([](HudServices& services) {
    InstallBattleTalkServices(services);
    // The late step's first part: the frame's actor lists start empty.
    services.sharedEffectStep = &ReleaseModeSharedResources;
    services.infoMenuOpen = [] { return GetBattleSceneServices().infoMenuActive(); };
    // The set-up armies 0..41 are the side set-up entries of the same
    // index.
    services.playerSetupEntry = [](int32_t player) {
      const BattlePlayerRecord* record = InUse(player);
      if (record == nullptr || record->army < 0 || record->army >= kBattleSideSetupEntries) return -1;
      return record->army;
    };
    services.playerScore = [](int32_t player) {
      const BattlePlayerRecord* record = InUse(player);
      return record != nullptr ? record->largeCounters[0] : 0;
    };
    services.infoMap.playerMarker = &MapPlayerMarker;
    // The mini-map leaves the players' own groups to their arrows.
    services.playerGroup = [](int32_t player) {
      const BattlePlayerRecord* record = InUse(player);
      return record != nullptr ? record->group : kBattleNoGroup;
    };
    services.radarView = &RadarViewOfPlayer;
    services.playerWeaponPlate = &PlayerWeaponPlate;
    // A unit's actor shares its index; a unit without one is not on the
    // field to be shown.
    services.unitMapPoint = [](int32_t unit, float* x, float* z) {
      if (unit < 0 || unit >= kBattleNoUnit || ActorAt(unit) == nullptr) return false;
      const hxgl::S_VECTOR4* position = GetActorPosition(unit);
      if (position == nullptr) return false;
      *x = position->x;
      *z = position->z;
      return true;
    };
    // The board keeps two of the three count-down words, the sides'
    // gathering seconds; the third stays hidden.
    services.stratagemCountDowns = [](int32_t out[3]) {
      const StratagemBoard* board = GetStratagemBoard();
      if (board == nullptr) return false;
      out[0] = board->remainingSeconds[0];
      out[1] = board->remainingSeconds[1];
      out[2] = -1;
      return true;
    };
    g_stratagemWasInUse[0] = g_stratagemWasInUse[1] = 0;
    services.update.actionPaletteSource = &PaletteOfPlayer;
    services.update.statusPanelSource = &StatusOfPlayer;
    services.update.baseUnderPlayer = &BaseUnderPlayer;
    services.update.miniMapPlayerSource = &MiniMapPlayerOf;
    InstallActionRuleQueries(services.update);
    // The focus sprite follows the view's player actor; the event camera's
    // point waits for the event camera, so under it the sprite is not shown.
    services.focusPoint = [](int32_t view, bool eventCamera, float out[3]) {
      const int32_t actor = GetPlayerActorIndex(view);
      if (eventCamera || out == nullptr || ActorAt(actor) == nullptr) return false;
      const hxgl::S_VECTOR4* position = GetActorPosition(actor);
      out[0] = position->x;
      out[1] = position->y;
      out[2] = position->z;
      return true;
    };
    // The maps' busy test is the scene's: the quit request.
    services.appBusy = &TestAppBusyState;
    // A group in a fight blinks on the mini-map.
    services.groupBlinking = [](int32_t group) {
      const GroupAiRecord* record = GetGroupAiRecord(group);
      return record != nullptr && (record->flags & kGroupAiEngaged) != 0;
    };
    services.playerDefeatCount = [](int32_t player) {
      const BattlePlayerRecord* record = InUse(player);
      return record != nullptr ? record->killCount : 0;
    };
    services.playerComboCount = [](int32_t player) {
      const BattlePlayerRecord* record = InUse(player);
      return record != nullptr ? record->gauges.comboCount : 0;
    };
    // The side colours are the battle map table's three groups (3 x group
    // + the side's colour index). The players' and the route nodes' colours
    // are not answered: their markers keep their own defaults.
    services.battleColour = [](int32_t set, int32_t index, PrimColor* out) {
      return set == kBattleSideColours && LoadedBattleMapColour(index, kBattleMapSideColourEntries, out);
    };
    // The mini-map's marker colours are the same table's entries: the side
    // colour groups (3 x group + the side's colour index) and the blink
    // colour.
    services.uiColour = [](int32_t index, PrimColor* out) {
      return LoadedBattleMapColour(index, kBattleMapColourCount, out);
    };
  });
}

void RestoreBattleHudServices() { g_overlay.Restore(); }
