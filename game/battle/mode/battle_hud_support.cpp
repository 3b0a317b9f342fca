/*
 * Turns battle state into values the HUD can draw: blinking and pulsing markers, world positions
 * projected onto the map, gauges and timers, pings, and names and messages as text. Map work
 * passes through one linear projection, so markers, bases and the army acting as cursor share the
 * same map coordinates. Gauges and blinks keep their progress in records the caller owns: a setter
 * or an outside state change starts a move and a step call advances it. Message texts come from
 * the game-mode services, and the code here bounds and terminates them. Null records and
 * out-of-range indices are mostly answered with a neutral result.
 */
#include "game/battle/mode/battle_hud_support.h"

// Sections: markers, the map, gauges and timers, pings, texts.

#include <algorithm>
#include <cmath>

#include "game/battle/mode/battle_data_block.h"
#include "game/battle/mode/game_mode_services.h"
#include "game/battle/mode/game_mode_state.h"
#include "game/data/state/character_record.h"
#include "game/data/tables/text_tables.h"

namespace {

bool HudHidden() { return TestGameModeFlags(kModeHudHidden, 0); }

// Equals 128 grid cells of 1,000 units, the same span the battle grid covers.
constexpr float kHudWorldExtent = 128000.0f;
// The pulse: frames of one beat, the second box's lag, the frames it runs.
constexpr int32_t kPulseBeat = 60;
constexpr int32_t kPulseLag = 15;
// Compared with n - 1, so n runs from 1 to 239. At 239 the first box is at the end of its beat,
// where its alpha has just reached 0, so it does not vanish while visible.
constexpr int32_t kPulseLastFrame = 238;
constexpr float kPulseFadeFrom = 0.8f;
// Has to stay 1 minus kPulseFadeFrom; otherwise alpha would jump where the fade begins instead of
// falling evenly from 255.
constexpr float kPulseFadeSpan = 0.2f;
constexpr float kOpaque = 255.0f;
// Base flag of a base shown on the map, and the kinds that have an icon.
constexpr uint32_t kBaseShownOnMap = 0x2u;
constexpr int32_t kBaseIconKinds = 5;

// One box of the pulse at frame m: it grows from size / 60 to full size over a beat and fades
// during the last fifth. At l = 0.9 alpha is 0.1 x 255 / 0.2 = 127.5.
MarkerPulse PulseAt(int32_t m, float size) {
  // The second modulo keeps negative frames inside the beat, which the lagging box needs: m = 1 -
  // 15 = -14 gives 46, so l = 47 / 60.
  const float l = static_cast<float>(((m % kPulseBeat) + kPulseBeat) % kPulseBeat + 1) / kPulseBeat;
  const float alpha = l > kPulseFadeFrom ? (1.0f - l) * kOpaque / kPulseFadeSpan : kOpaque;
  return {l * size, alpha};
}

// The lower bounds are inclusive and the upper ones exclusive. Height only has to be non-negative,
// and a NaN coordinate fails its comparison, so it counts as outside.
bool InBattleWorld(const float p[3]) {
  return p[0] >= 0.0f && p[0] < kHudWorldExtent && p[2] >= 0.0f && p[2] < kHudWorldExtent && p[1] >= 0.0f;
}

// Army flag word A: placed on the field (out-of-play bits clear as well).
constexpr uint32_t kArmyPlacedOnField = 0x10u;
constexpr int32_t kLastPerson = 2269;
constexpr int32_t kLastOfficerId = 2102;
constexpr int32_t kLastMasterRow = 2359;
constexpr int32_t kCellUnits = 1000;
constexpr int32_t kCellCentre = 500;

// Cuts the text at kMapItemNameChars and always terminates it; a null text gives an empty name.
void CopyMapItemName(const char* text, char (&name)[kMapItemNameChars + 1]) {
  int32_t i = 0;
  for (; text != nullptr && i < kMapItemNameChars && text[i] != '\0'; ++i) name[i] = text[i];
  name[i] = '\0';
}

}  // namespace

// ------------------------------------------------------------------ markers

void StepMarkerBlink(MarkerBlink* marker, int32_t noticeState) {
  if (marker == nullptr || marker->state == 0) return;
  ++marker->frames;
  int32_t next = marker->state;
  switch (marker->state) {
    case 1:
      if (marker->frames >= kMarkerBlinkEdgeFrames) next = 2;
      break;
    case 2:
      // The lit state lasts at least its minimum and then holds for as long as the notice entry is
      // still showing.
      if (marker->frames >= kMarkerBlinkLitFrames && noticeState != kNoticeEntryShowing) next = 3;
      break;
    case 3:
      if (marker->frames >= kMarkerBlinkEdgeFrames) next = 0;
      break;
    default:
      next = 0;
      break;
  }
  if (next != marker->state) {
    marker->state = next;
    marker->frames = 0;
  }
}

// Returns how many boxes were written: 2 while the pulse runs, or 0 with `out` untouched before
// frame 1 and after the last one.
int32_t ComputeMarkerPulse(int32_t n, float size, MarkerPulse out[2]) {
  if (out == nullptr || n < 1 || n - 1 > kPulseLastFrame) return 0;
  out[0] = PulseAt(n, size);
  out[1] = PulseAt(n - kPulseLag, size);
  return 2;
}

// ------------------------------------------------------------------ the map

void WorldToMapPoint(const HudMapView& map, const float position[3], float out[2]) {
  out[0] = position[0] * map.scale[0] + map.offset[0];
  out[1] = position[2] * map.scale[1] + map.offset[1];
}

namespace {

// Reads the position and kind already stored in the slot, so both must be filled in first. When
// boxCount comes back 0 the boxes keep their old contents and must not be read.
void PlaceMarker(MapMarkerSlot& slot, const HudMapView& map, int32_t n, float pulseSize) {
  WorldToMapPoint(map, slot.position, slot.point);
  slot.boxCount = ComputeMarkerPulse(n, pulseSize, slot.boxes);
  slot.emphasis = slot.kind == kMarkerEmphasisKind ? 1 : 0;
}

}  // namespace

bool PlaceMapUnitMarkers(MapUnitMarkers* markers, int32_t k, const HudMapView& map, int32_t n) {
  if (markers == nullptr || k < 0 || k >= kMapUnitMarkers) return false;
  MapMarkerSlot& slot = markers->slots[k];
  PlaceMarker(slot, map, n, kUnitMarkerPulseSize);
  slot.sideBox = 0.0f;
  return true;
}

bool PlaceMapArmyMarkers(MapArmyMarkers* markers, int32_t k, const HudMapView& map, int32_t n) {
  if (markers == nullptr || k < 0 || k >= kMapArmyMarkers) return false;
  MapMarkerSlot& slot = markers->slots[k];
  PlaceMarker(slot, map, n, kArmyMarkerPulseSize);
  slot.sideBox = slot.side == 0 || slot.side == 1 ? kArmyMarkerSideBox : 0.0f;
  return true;
}

// Picks the shown base whose square icon area covers the point, edges included. Where icons
// overlap the nearest centre wins, and on a tie the lower base index stays.
int32_t FindMapBaseUnderCursor(const BattleDataBlock* block, const HudMapView& map, float x, float y) {
  if (block == nullptr) return kHudNoBase;
  const float half = map.iconSize * 0.5f;
  int32_t best = kHudNoBase;
  float bestDistance = 0.0f;
  for (int32_t b = 0; b < kBattleBases; ++b) {
    const BattleBaseRecord& base = block->bases[b];
    if (!InBattleWorld(base.position) || (base.baseFlags & kBaseShownOnMap) == 0) continue;
    if (base.kind < 0 || base.kind >= kBaseIconKinds) continue;
    float point[2];
    WorldToMapPoint(map, base.position, point);
    const float dx = point[0] - x;
    const float dy = point[1] - y;
    if (std::fabs(dx) > half || std::fabs(dy) > half) continue;
    // The squared distance is enough for ranking and saves the root.
    const float distance = dx * dx + dy * dy;
    if (best == kHudNoBase || distance < bestDistance) {
      best = b;
      bestDistance = distance;
    }
  }
  return best;
}

void UpdateMapCursorBase(const BattleDataBlock* block, const HudMapView& map, InfoMenuMapView* menu) {
  if (menu == nullptr) return;
  // The view step runs before the checks below, so it happens even when no base search follows.
  if (menu->owner != nullptr && menu->stepMapView != nullptr) menu->stepMapView(menu->owner);
  if (block == nullptr || !menu->showsBattleMap || menu->army < 0 || menu->army >= kBattleArmies) return;
  const BattleArmyRecord& army = block->armies[menu->army];
  // From here back, each early return leaves cursorBase at its previous value.
  if ((army.flags & kArmyOutOfPlay) != 0 || (army.flags & kArmyPlacedOnField) == 0) return;
  float point[2];
  WorldToMapPoint(map, army.position, point);
  // The cursor is the army's own projected position, not a separate pointer.
  menu->cursorBase = FindMapBaseUnderCursor(block, map, point[0], point[1]);
  if (menu->cursorBase >= kHudNoBase && menu->owner != nullptr && menu->onNoBase != nullptr) menu->onNoBase(menu->owner);
}

bool GetMapItemInfo(const BattleDataBlock* block, const MapItem& item, MapItemInfo* out) {
  if (out == nullptr) return false;
  *out = MapItemInfo{};
  // A cell item needs no battle data, so it is answered before the block test. Grid x 3 gives 3 x
  // 1000 + 500 = 3500, the cell's centre.
  if (item.type == kMapItemCell) {
    out->x = item.gridX * kCellUnits + kCellCentre;
    out->y = item.gridY * kCellUnits + kCellCentre;
    out->kind = kMapItemPlaceKind;
    return true;
  }
  if (block == nullptr) return false;
  if (item.type == kMapItemArmy && item.id >= 0 && item.id < kBattleArmies) {
    const BattleArmyRecord& army = block->armies[item.id];
    // An army off the field still gets its name and kind; only its coordinates keep their reset
    // values.
    if ((army.flags & kArmyOutOfPlay) == 0 && (army.flags & kArmyPlacedOnField) != 0) {
      out->x = static_cast<int32_t>(army.position[0]);
      out->y = static_cast<int32_t>(army.position[2]);
    }
    out->army = item.id;
    int32_t person = -1;
    // A valid override takes precedence over the person in the army's master row. That row is
    // clamped, so a negative one reads row 0.
    if (item.personOverride >= 0 && item.personOverride <= kLastPerson) {
      person = item.personOverride;
    } else if (const CharacterRecord* row =
                   GetCharacterRecord(GetCharacterTable(), std::clamp(army.masterRow, 0, kLastMasterRow))) {
      person = row->person <= kLastPerson ? row->person : -1;
    }
    CopyMapItemName(GetPersonName(person), out->name);
    const int32_t side = army.side;
    const bool otherColour = side >= 0 && side < kBattleDataSides && block->sides[side].colourIndex != 0;
    out->kind = otherColour ? 2 : 0;
    return true;
  }
  if (item.type == kMapItemBase && item.id >= 0 && item.id < kBattleBases) {
    const BattleBaseRecord& base = block->bases[item.id];
    out->x = static_cast<int32_t>(base.position[0]);
    out->y = static_cast<int32_t>(base.position[2]);
    CopyMapItemName(GetBaseNameText(base.kind), out->name);
    out->kind = kMapItemPlaceKind;
    return true;
  }
  return false;
}

// ------------------------------------------------------- gauges and timers

int32_t SetSmoothGauge(SmoothGauge* gauge, float fraction, int32_t value) {
  if (gauge == nullptr) return -1;
  if (HudHidden()) return gauge->shown;
  // NaN is handled separately because std::clamp would pass it through, and converting it to an
  // integer is undefined.
  const float held = std::isnan(fraction) ? 0.0f : std::clamp(fraction, 0.0f, 1.0f);
  const auto target = static_cast<int32_t>(held * kGaugeScale);
  gauge->value = value;
  gauge->target = target;
  // The first value is shown at once: with step already at kGaugeSteps, StepSmoothGauge has
  // nothing to move.
  if (gauge->started == 0) {
    gauge->started = 1;
    gauge->shown = target;
    gauge->from = target;
    gauge->step = kGaugeSteps;
    return gauge->shown;
  }
  // Starts from what is on screen, so a new target in mid-move causes no jump. Each call restarts
  // the move, even with an unchanged target.
  gauge->from = gauge->shown;
  gauge->step = 0;
  return gauge->shown;
}

int32_t StepSmoothGauge(SmoothGauge* gauge) {
  if (gauge == nullptr) return -1;
  if (gauge->step < kGaugeSteps) {
    ++gauge->step;
    // Multiplying before dividing keeps the integer precision, and on the last step the quotient
    // is the whole difference, so the gauge lands exactly on its target.
    gauge->shown = gauge->from + (gauge->target - gauge->from) * gauge->step / kGaugeSteps;
  }
  return gauge->shown;
}

// Hands the value back in every case; while the HUD is hidden the record stays as it was.
int32_t StartTimerDisplay(TimerDisplay* timer, int32_t value) {
  if (timer == nullptr || HudHidden()) return value;
  timer->shown = 1;
  timer->step = kGaugeSteps;
  timer->value = value;
  return value;
}

bool CanDrawHud(bool appBusy) { return !HudHidden() && !appBusy; }

bool CanDrawHudTextured(bool appBusy, bool hasTextureContext, bool secondViewReady) {
  return CanDrawHud(appBusy) && hasTextureContext && secondViewReady;
}

// -------------------------------------------------------------------- pings

bool AddMapPing(MapPingRing* map, float x, float z, bool canDraw) {
  if (map == nullptr || HudHidden() || !canDraw) return false;
  for (MapPing& ping : map->pings) {
    // Slots in state 0 or 1 are in use. Only a higher state can be taken over, and when there is
    // none the ping is dropped.
    if (ping.state <= 1) continue;
    ping = MapPing{0, x, z, kHudPingFrames};
    map->count = std::min(map->count + 1, kHudPingSlots);
    return true;
  }
  return false;
}

// -------------------------------------------------------------------- texts

int32_t HistorySlot(int32_t ringIndex, int32_t age) {
  // Age 0 is the entry just before ringIndex. The 64-bit subtraction cannot overflow, and since %
  // keeps the sign of a negative value, the ring length is added back: index 0 with age 0 gives
  // the last slot.
  const int64_t slot = (static_cast<int64_t>(ringIndex) - age - 1) % kHistoryEntries;
  return static_cast<int32_t>(slot < 0 ? slot + kHistoryEntries : slot);
}

bool BuildHistoryMessage(const BattleMessageLogEntry* entry, char* out, int32_t size) {
  if (out == nullptr || size <= 0) return false;
  out[0] = '\0';
  if (entry == nullptr || entry->row < 0 || entry->row >= kHistoryMessageRows) return false;
  // The expansion gets the smaller of the caller's buffer and the message limit, terminator
  // included.
  const int32_t room = std::min(size, kHistoryMessageChars + 1);
  if (!GetGameModeServices().expandLoggedMessage(*entry, out, room)) {
    // A failed expansion may have left partial text, so the buffer is emptied again.
    out[0] = '\0';
    return false;
  }
  // Whatever the expansion wrote, the text ends inside its room.
  out[room - 1] = '\0';
  return true;
}

bool GetMissionText(int32_t mission, char* out, int32_t size) {
  if (out == nullptr || size <= 0) return false;
  out[0] = '\0';
  constexpr int32_t kLastMissionKey = 31;
  const BattleDataBlock* block = GetBattleDataBlock();
  if (block == nullptr || mission < 0 || mission >= kBattleMissions) return false;
  const int32_t key = block->map.missions[mission].kind;
  // The mission's kind decides whether it has a text; the service itself is asked by mission
  // index.
  if (key < 0 || key > kLastMissionKey) return false;
  if (!GetGameModeServices().composeMissionText(mission, out, size)) {
    out[0] = '\0';
    return false;
  }
  out[size - 1] = '\0';
  return true;
}

bool GetHistoryMessage(char* out, int32_t size, const BattleMessageLog* history, int32_t age) {
  if (out != nullptr && size > 0) out[0] = '\0';
  if (history == nullptr) return false;
  // HistorySlot wraps by kHistoryEntries while the log is sized by the other constant; if they
  // differed, the slot could miss entries or run past the array.
  static_assert(kHistoryEntries == kBattleMessageLogEntries);
  return BuildHistoryMessage(&history->entries[HistorySlot(history->next, age)], out, size);
}

void ClearHistoryDisplayRecord(HistoryDisplayRecord* record) {
  if (record == nullptr) return;
  *record = HistoryDisplayRecord{};
  // Slot 0 is a real log entry, so an empty record is marked with -1.
  record->slot = -1;
  for (HistoryMarker& marker : record->markers) marker.kind = kHistoryMarkerEnd;
}

bool BuildHistoryDisplayRecord(const BattleMessageLog* history, int32_t slot, HistoryDisplayRecord* record) {
  if (record == nullptr) return false;
  ClearHistoryDisplayRecord(record);
  if (history == nullptr || slot < 0 || slot >= kBattleMessageLogEntries) return false;
  const BattleMessageLogEntry& entry = history->entries[slot];
  // A negative row marks an unused entry, and the record stays cleared.
  if (entry.row < 0) return false;
  record->slot = slot;
  record->time = entry.time;
  BuildHistoryMessage(&entry, record->text, static_cast<int32_t>(sizeof(record->text)));
  return true;
}

// Walks back from the newest entry and stops at the first unused one, so entries behind a gap are
// not counted.
int32_t CountHistoryEntries(const BattleMessageLog* history) {
  if (history == nullptr) return 0;
  int32_t count = 0;
  while (count < kBattleMessageLogEntries && history->entries[HistorySlot(history->next, count)].row >= 0) ++count;
  return count;
}

// The kind names are rows of the main text table, which every screen that
// names a base kind reads; the battle's message table has no such rows.
const char* GetBaseNameText(int32_t baseKind) { return GetMainTextRow22734(baseKind); }

const char* GetArmyOfficerNameText(const BattleDataBlock* block, int32_t army) {
  // An invalid army goes through the same lookup with -1, so the caller gets whatever name that
  // lookup gives for no officer.
  if (block == nullptr || army < 0 || army >= kBattleArmies) return GetOfficerNameAlt(-1);
  return GetOfficerNameAlt(block->armies[army].officer);
}

void CopyFocusOfficer(const BattleDataBlock* block, int32_t* slots) {
  if (block == nullptr || slots == nullptr || block->faceArmy < 0 || block->faceArmy >= kBattleArmies) return;
  const CharacterRecord* row = GetCharacterRecord(GetCharacterTable(), block->armies[block->faceArmy].masterRow);
  // A missing row or an officer id out of range writes -1 to all the slots, whereas an invalid
  // focus army returns above and leaves them unchanged.
  const int32_t officer = row != nullptr && row->officer >= 0 && row->officer <= kLastOfficerId ? row->officer : -1;
  for (int32_t i = 0; i < kHudFaceOfficerSlots; ++i) slots[i] = officer;
}
