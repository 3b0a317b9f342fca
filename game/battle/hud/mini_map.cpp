/*
 * Builds and draws the battle mini map for one or two views, projecting armies, units, objectives,
 * marks and players through a view's transform into squares and arrows. DrawMiniMaps picks the
 * views; DrawMiniMap then clears the objective army bits, runs the builders and queues the layers
 * from back to front. The builders share those bits, the sprite arrays and their counts, and
 * objectives must come before groups, which read the bits. The transform is only read here, so it
 * must be current before drawing. ResetMiniMaps gives each map its marks, size and players before
 * the first frame.
 */
#include "game/battle/hud/mini_map.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <numbers>

#include "game/battle/hud/hud_services.h"
#include "game/battle/hud/radar.h"
#include "game/battle/mode/battle_data_block.h"
#include "game/battle/mode/battle_hud_support.h"
#include "game/battle/mode/game_mode_state.h"
#include "game/battle/mode/officer_master_rows.h"
#include "game/data/state/character_record.h"
#include "game/data/tables/text_tables.h"
#include "engine/core/format_text.h"
#include "game/ui/easing.h"

namespace {

constexpr float kMarkHalfSize = 7.0f;
constexpr float kPingHalfSize = 40.0f;
constexpr int32_t kPingEchoFrames = 15;
constexpr int32_t kBlinkHalf = 22;
constexpr int32_t kArrowRadiusGroup = 12;
constexpr int32_t kArrowRadiusUnit = 14;
constexpr uint32_t kModeEventCamera = kHudModeEventCamera;

void PlaceSquare(CPrimSprt& sprite, MiniMapPoint p, float half, PrimColor colour) {
  PlaceMapSquare(sprite, p.x, p.y, half, colour);
}

// Without a picture service the answer is no, and without a busy test the HUD counts as not busy.
// The spare layout gives the service somewhere to write when the caller wants only the answer.
bool PictureReady(bool twoViews, HudMiniMapLayout* layout) {
  const HudServices& services = GetHudServices();
  if (services.appBusy != nullptr && services.appBusy()) return false;
  HudMiniMapLayout unused;
  return services.miniMapPicture != nullptr && services.miniMapPicture(twoViews, layout != nullptr ? layout : &unused);
}

constexpr int32_t kLastOfficerPerson = 2102;
constexpr int32_t kLastCharacterRow = 2359;
constexpr float kObjectiveHalf = 7.0f;
// Group view half sizes by kind: officer, plain (1, 2), special, officer
// without a person.
constexpr float kGroupHalf[5] = {6.0f, 4.0f, 4.0f, 8.0f, 6.0f};
constexpr int32_t kOfficerColourOffset = 3;
constexpr int32_t kSpecialColourOffset = 6;
constexpr int32_t kBlinkColourIndex = 2;

// Army flag words: B bits 16-17 hide it and bit 8 keeps objective markers
// off it.
constexpr uint32_t kArmyHiddenA = 0x5u;
constexpr uint32_t kArmyHiddenB = 0x30000u;
constexpr uint32_t kArmyNoObjectiveMarker = 0x100u;
// Group flags: out of play, empty.
constexpr uint8_t kGroupOffMap = 0x5u;
// A character row marked shown: flag bit 1 with the marker byte after the
// flags clear.
constexpr uint32_t kCharacterShown = 0x2u;
constexpr int32_t kSpecialArmyFirst = 100;
constexpr int32_t kSpecialArmyLast = 139;
constexpr int32_t kSpecialTypeFirst = 184;
constexpr int32_t kSpecialTypeLast = 197;
constexpr int32_t kGroupSmall = 5;
// Unit view half sizes by kind: officer, plain, special, officer without a
// person.
constexpr float kUnitHalf[4] = {8.0f, 4.0f, 8.0f, 6.0f};
constexpr uint8_t kUnitOffMap = 0x1u;

const CharacterRecord* ArmyCharacter(const BattleArmyRecord& army) {
  return GetCharacterRecord(GetCharacterTable(), std::clamp(army.masterRow, 0, kLastCharacterRow));
}

// Ids 100 to 141 are left out, and the special range 100 to 139 lies inside that gap, so no army
// can count as both officer and special.
bool IsOfficerArmy(int32_t army) { return army < 100 || (army >= 142 && army <= 221); }

bool ArmyShownRow(const BattleArmyRecord& army, int32_t* person) {
  const CharacterRecord* row = ArmyCharacter(army);
  // The person is written only on success, so a caller must not use it after false.
  if (row == nullptr || (row->flags & kCharacterShown) == 0 || row->marker != 0) return false;
  *person = row->person;
  return true;
}

int32_t SideColourIndex(int32_t side) {
  const auto query = GetHudServices().sideColourIndex;
  // An installed service decides alone. Otherwise the side's record does, and a side other than 0
  // or 1 gets index 0 without a lookup.
  if (query != nullptr) return query(side);
  const BattleSideRecord* record = side == 0 || side == 1 ? GetSideRecord(side) : nullptr;
  return record != nullptr ? record->colourIndex : 0;
}

PrimColor UiColour(int32_t index) {
  PrimColor colour{255, 255, 255, 255};
  const auto query = GetHudServices().uiColour;
  // White is put back after a failed query, whatever the query left in the colour.
  if (query != nullptr && !query(index, &colour)) colour = PrimColor{255, 255, 255, 255};
  return colour;
}

// The view follows a second player only in a two-player battle.
bool HasSecondPlayer(const MiniMap& map) {
  // The range test counts as well as the mode: ResetMiniMaps stores -1 when there is no second
  // player, and callers pass this value on as a player number or table index.
  return TestGameModeFlags(kHudModeTwoPlayers, 0) && (map.secondPlayer == 0 || map.secondPlayer == 1);
}

// Bit i lives in word i / 32, so army 37 is bit 5 of word 1. The index is not checked here or in
// HasBit; callers must have tested the army's range.
void SetBit(uint32_t* bits, int32_t i) { bits[i / 32] |= 1u << (i % 32); }
bool HasBit(const uint32_t* bits, int32_t i) { return (bits[i / 32] & (1u << (i % 32))) != 0; }

void SetArrow(CPrimQuad& quad, float cx, float cy, float angle, float radius) {
  for (int32_t corner = 0; corner < CPrimQuad::kCorners; ++corner) {
    quad.positions[corner] = TurnedSquareCorner(cx, cy, radius, angle, corner);
  }
}

}  // namespace

// ---------------------------------------------------------------- projection ---

MiniMapPoint ProjectToMiniMap(const MiniMapTransform& t, float x, float y) {
  // World coordinates are multiplied by scale but the origin by zoom, so the two are not in the
  // same units. With x 100, scale 0.5, offset 200, origin 30 and zoom 2 the result is 50 + 200 -
  // 60 = 190.
  return MiniMapPoint{x * t.scale + t.offsetX - t.originX * t.zoom, y * t.scale + t.offsetY - t.originY * t.zoom};
}

bool IsOnMiniMap(const MiniMap& map, MiniMapPoint p) {
  // The left and top edges belong to the map, the right and bottom ones do not: with left 10 and
  // width 100, x = 10 is on it and x = 110 is off.
  return p.x >= map.left && p.x < map.left + map.width && p.y >= map.top && p.y < map.top + map.height;
}

// -------------------------------------------------------------------- layers ---

float MiniMapBlinkPhase(int32_t counter) {
  // The phase climbs to 1 at frame 22 and falls back: frames 11 and 33 both give 0.5, and frame 43
  // gives 1/22, so the wrap to frame 0 shows no jump.
  const int32_t c = std::clamp(counter, 0, 2 * kBlinkHalf - 1);
  const int32_t mirrored = c >= kBlinkHalf ? 2 * kBlinkHalf - c : c;
  return static_cast<float>(mirrored) / static_cast<float>(kBlinkHalf);
}

PrimColor BlinkMarkerColour(PrimColor own, PrimColor towards, float phase) {
  const auto ease = [phase](uint8_t a, uint8_t b) {
    return static_cast<uint8_t>(EaseOutLerp(static_cast<float>(a), static_cast<float>(b), phase));
  };
  // The marker's own alpha is ignored. The pulse runs from 128 at phase 0 to 255 at phase 1, which
  // just fits the byte.
  return PrimColor{ease(own.r, towards.r), ease(own.g, towards.g), ease(own.b, towards.b),
                   static_cast<uint8_t>(phase * 127.0f + 128.0f)};
}

void BuildObjectiveTargets(const MiniMapObjectiveLayer& layer, ObjectiveTargetList* out) {
  if (out == nullptr) return;
  *out = ObjectiveTargetList{};
  const BattleDataBlock* block = GetBattleDataBlock();
  for (int32_t i = 0; i < kObjectiveTargets; ++i) {
    const MiniMapObjectiveSource& source = layer.entries[i];
    // An army off the field keeps its place in the list (and its name in
    // the objective text) without a position, so the targets after it
    // still count; the markers skip it.
    MapItemInfo info;
    GetMapItemInfo(block, MapItem{source.type, source.id, source.personOverride, source.gridX, source.gridY}, &info);
    ObjectiveTarget& target = out->entries[i];
    target.x = info.x;
    target.y = info.y;
    target.kind = info.kind;
    target.army = info.army;
    // The copy takes the whole array, so the two name buffers must stay the same size; the build
    // stops if only one is changed.
    static_assert(sizeof(target.name) == sizeof(info.name));
    std::memcpy(target.name, info.name, sizeof(target.name));
  }
  while (out->count < kObjectiveTargets && out->entries[out->count].kind < 3) ++out->count;
  // The count stops at the first entry whose kind is 3 or more, even if usable ones follow. The
  // names are taken from the full list all the same, so the format can refer to any of its
  // positions.
  const char* names[kObjectiveTargets];
  for (int32_t i = 0; i < kObjectiveTargets; ++i) names[i] = out->entries[i].name;
  FormatTextWithTexts(out->text, sizeof(out->text), layer.format, names, kObjectiveTargets);
  out->flag = layer.flag;
}

void BuildObjectivePair(ObjectiveTargetList* first, ObjectiveTargetList* second) {
  const auto query = GetHudServices().objectiveLayer;
  ObjectiveTargetList* lists[2] = {first, second};
  for (int32_t l = 0; l < 2; ++l) {
    if (lists[l] == nullptr) continue;
    *lists[l] = ObjectiveTargetList{};
    MiniMapObjectiveLayer layer;
    // Each list was emptied just before, so one without a service or layer comes out empty and
    // does not keep targets from an earlier call.
    if (query != nullptr && query(l, &layer)) BuildObjectiveTargets(layer, lists[l]);
  }
}

void BuildObjectiveMarkers(MiniMap* map) {
  if (map == nullptr) return;
  // The count and sprites are cleared before the mode test, so switching to the unit view leaves
  // no objective squares behind.
  map->objectiveCount = 0;
  HideSprites(map->objectiveMarkers, kMiniMapObjectiveMarkers);
  if (map->mapMode != kMiniMapGroupView) return;
  ObjectiveTargetList lists[2];
  BuildObjectivePair(&lists[0], &lists[1]);
  for (const ObjectiveTargetList& list : lists) {
    for (int32_t i = 0; i < list.count; ++i) {
      const ObjectiveTarget& target = list.entries[i];
      // A -1 in either coordinate marks a target without a position; it still holds its place in
      // the list.
      if (target.x == -1 || target.y == -1) continue;
      if (target.army >= 0 && target.army < kBattleNoArmy) {
        SetBit(map->objectiveArmies, target.army);
        const BattleArmyRecord* army = GetArmyRecord(target.army);
        if (army == nullptr || (army->flags & kArmyHiddenA) != 0 ||
            (army->flagsB & (kArmyHiddenB | kArmyNoObjectiveMarker)) != 0) {
          continue;
        }
      }
      // The loop goes on when the sprites run out, because the armies of later targets still need
      // their bits set for BuildGroupMarkers.
      if (map->objectiveCount >= kMiniMapObjectiveMarkers) continue;
      const int32_t n = map->objectiveCount++;
      map->objectiveEntry[n] = target.kind >= 0 && target.kind <= 2 ? kObjectiveMarkerEntry[target.kind]
                                                                     : kObjectiveMarkerEntry[0];
      const MiniMapPoint p =
          ProjectToMiniMap(map->transform, static_cast<float>(target.x), static_cast<float>(target.y));
      PlaceSquare(map->objectiveMarkers[n], p, kObjectiveHalf, PrimColor{255, 255, 255, 255});
    }
  }
}

// Returns -1 for a group that gets no square. The tests run from officer to special to size, and
// the first that fits decides. For a result of 0 or more the army pointer has been filled in,
// which BuildGroupMarkers relies on.
int32_t ClassifyMapGroup(int32_t g, const BattleArmyRecord** armyOut) {
  const BattleGroupRecord* group = GetGroupRecord(g);
  if (group == nullptr || group->army < 0 || group->army >= kBattleNoArmy || (group->flags & kGroupOffMap) != 0) return -1;
  const BattleArmyRecord* army = GetArmyRecord(group->army);
  if (army == nullptr || (army->flagsB & kArmyHiddenB) != 0) return -1;
  if (armyOut != nullptr) *armyOut = army;
  int32_t person = -1;
  // Only the group the army currently names as its own can carry the officer mark. Further groups
  // of the same army fall through to the tests below, so an officer shows once on the map.
  if (IsOfficerArmy(group->army) && (army->flags & kArmyOutOfPlay) == 0 && GetArmyCurrentGroup(*army) == g &&
      ArmyShownRow(*army, &person)) {
    return person <= kLastOfficerPerson ? kMapGroupOfficer : kMapGroupLeader;
  }
  if (group->army >= kSpecialArmyFirst && group->army <= kSpecialArmyLast) {
    const CharacterRecord* row = ArmyCharacter(*army);
    if (row != nullptr && row->typeCode >= kSpecialTypeFirst && row->typeCode <= kSpecialTypeLast) {
      return kMapGroupSpecial;
    }
  }
  // Four entries still make a small group; five make a plain one.
  return group->entryCount < kGroupSmall ? kMapGroupSmall : kMapGroupPlain;
}

int32_t MapSideColourIndex(int32_t side) { return SideColourIndex(side); }

void BuildGroupMarkers(MiniMap* map, int32_t blinkCounter) {
  if (map == nullptr) return;
  map->groupCount = 0;
  map->officerCount = 0;
  // The officer and special arrays also serve BuildUnitMarkers. DrawMiniMap runs just one of the
  // two builders in a frame, and each starts by clearing both arrays.
  map->specialCount = 0;
  HideSprites(map->groupMarkers, kMiniMapGroupMarkers);
  HideSprites(map->officerMarkers, kMiniMapOfficerMarkers);
  HideSprites(map->specialMarkers, kMiniMapSpecialMarkers);
  const HudServices& services = GetHudServices();
  const float phase = MiniMapBlinkPhase(blinkCounter);
  // The players' own groups are left out of the squares because BuildPlayerArrows draws arrows for
  // them. The initial values stand for no group.
  int32_t ownGroups[2] = {kBattleNoGroup, kBattleNoGroup};
  if (services.playerGroup != nullptr) {
    ownGroups[0] = services.playerGroup(map->player == 1 ? 1 : 0);
    if (HasSecondPlayer(*map)) ownGroups[1] = services.playerGroup(map->secondPlayer);
  }
  bool officersFull = false;
  for (int32_t g = 0; g < kBattleGroups && !officersFull; ++g) {
    if (g == ownGroups[0] || g == ownGroups[1]) continue;
    const BattleArmyRecord* army = nullptr;
    const int32_t kind = ClassifyMapGroup(g, &army);
    if (kind < 0) continue;
    const BattleGroupRecord* group = GetGroupRecord(g);
    // An army named by an objective gets no group square, which is why BuildObjectiveMarkers has
    // to have filled the bits earlier in the same frame.
    if (HasBit(map->objectiveArmies, group->army)) continue;
    CPrimSprt* sprite = nullptr;
    int32_t offset = 0;
    if (kind == kMapGroupOfficer) {
      if (map->officerCount >= kMiniMapOfficerMarkers) {
        // Running out of officer sprites ends the whole pass, so groups with higher numbers get no
        // square of any kind. A full special or plain array only skips the group at hand.
        officersFull = true;
        continue;
      }
      sprite = &map->officerMarkers[map->officerCount++];
      offset = kOfficerColourOffset;
    } else if (kind == kMapGroupSpecial) {
      if (map->specialCount >= kMiniMapSpecialMarkers) continue;
      sprite = &map->specialMarkers[map->specialCount++];
      offset = kSpecialColourOffset;
    } else {
      if (map->groupCount >= kMiniMapGroupMarkers) continue;
      sprite = &map->groupMarkers[map->groupCount++];
      offset = kind == kMapGroupLeader ? kOfficerColourOffset : 0;
    }
    // The offset picks the colour set for the kind: a side with colour index 1 reads entry 1 for
    // plain groups, 4 for officers and leaders and 7 for special ones.
    PrimColor colour = UiColour(SideColourIndex(army->side) + offset);
    colour.a = 255;
    // Officers keep a steady colour. For the others the blink replaces the full alpha set above
    // with its own 128 to 255.
    if (kind != kMapGroupOfficer && services.groupBlinking != nullptr && services.groupBlinking(g)) {
      colour = BlinkMarkerColour(colour, UiColour(kBlinkColourIndex), phase);
    }
    const MiniMapPoint p = ProjectToMiniMap(map->transform, group->position[0], group->position[2]);
    PlaceSquare(*sprite, p, kGroupHalf[kind], colour);
  }
}

int32_t ClassifyMapUnit(int32_t u) {
  const BattleUnitRecord* unit = GetUnitRecord(u);
  // A side other than 0 or 1 is refused here, so the marker pass can use the side for its colour
  // without testing it again.
  if (unit == nullptr || unit->group < 0 || unit->group >= kBattleNoGroup || unit->side < 0 || unit->side >= 2 ||
      (unit->flags & kUnitOffMap) != 0) {
    return -1;
  }
  // A master row outside the table gives no character, and the unit then ends up as plain.
  const CharacterRecord* row =
      unit->masterRow >= 0 && unit->masterRow <= kLastCharacterRow
          ? GetCharacterRecord(GetCharacterTable(), unit->masterRow)
          : nullptr;
  if (row != nullptr && (row->flags & kCharacterShown) != 0 && row->marker == 0) {
    return row->person <= kLastOfficerPerson ? kMapUnitOfficer : kMapUnitLeader;
  }
  if (row != nullptr && IsRowTypeCode184To197(unit->masterRow)) return kMapUnitSpecial;
  return kMapUnitPlain;
}

void BuildUnitMarkers(MiniMap* map) {
  if (map == nullptr) return;
  map->unitCount = 0;
  map->personlessUnitCount = 0;
  map->officerCount = 0;
  map->specialCount = 0;
  HideSprites(map->unitMarkers, kMiniMapUnitMarkers);
  HideSprites(map->personlessUnitMarkers, kMiniMapUnitMarkers);
  HideSprites(map->officerMarkers, kMiniMapOfficerMarkers);
  HideSprites(map->specialMarkers, kMiniMapSpecialMarkers);
  const HudServices& services = GetHudServices();
  // The clearing comes before this test, so without the service the map shows no unit squares
  // instead of those from an earlier frame.
  if (services.unitMapPoint == nullptr) return;
  int32_t ownUnits[2] = {kBattleNoUnit, kBattleNoUnit};
  if (services.talk.playerUnit != nullptr) {
    ownUnits[0] = services.talk.playerUnit(map->player == 1 ? 1 : 0);
    if (HasSecondPlayer(*map)) ownUnits[1] = services.talk.playerUnit(map->secondPlayer);
  }
  for (int32_t u = 0; u < kBattleNoUnit; ++u) {
    if (u == ownUnits[0] || u == ownUnits[1]) continue;
    const int32_t kind = ClassifyMapUnit(u);
    float x = 0.0f;
    float z = 0.0f;
    if (kind < 0 || !services.unitMapPoint(u, &x, &z)) continue;
    const MiniMapPoint p = ProjectToMiniMap(map->transform, x, z);
    // Units off the map are dropped before a sprite is claimed, so they do not use up the limited
    // officer and special arrays.
    if (!IsOnMiniMap(*map, p)) continue;
    CPrimSprt* sprite = nullptr;
    int32_t offset = 0;
    switch (kind) {
      case kMapUnitOfficer:
        if (map->officerCount >= kMiniMapOfficerMarkers) continue;
        sprite = &map->officerMarkers[map->officerCount++];
        offset = kOfficerColourOffset;
        break;
      case kMapUnitLeader:
        sprite = &map->personlessUnitMarkers[map->personlessUnitCount++];
        offset = kOfficerColourOffset;
        break;
      case kMapUnitSpecial:
        if (map->specialCount >= kMiniMapSpecialMarkers) continue;
        sprite = &map->specialMarkers[map->specialCount++];
        offset = kSpecialColourOffset;
        break;
      default:
        sprite = &map->unitMarkers[map->unitCount++];
        break;
    }
    // The record can be read without a null test because ClassifyMapUnit returned a kind, which it
    // does only for a record that exists.
    PrimColor colour = UiColour(SideColourIndex(GetUnitRecord(u)->side) + offset);
    colour.a = 255;
    PlaceSquare(*sprite, p, kUnitHalf[kind], colour);
  }
}

void BuildMarkMarkers(MiniMap* map) {
  if (map == nullptr) return;
  map->markCount = 0;
  map->pingSpriteCount = 0;
  HideSprites(map->markMarkers, kMapMarkerSlots);
  HideSprites(map->pingMarkers, kMiniMapPingSprites);
  const BattleMapMarkState* marks = map->marks;
  if (marks == nullptr) return;
  for (const BattleMapMarker& marker : marks->markers) {
    float x = 0.0f;
    float z = 0.0f;
    if (!MapMarkPoint(marker, &x, &z)) continue;
    const MiniMapPoint p = ProjectToMiniMap(map->transform, x, z);
    if (!IsOnMiniMap(*map, p)) continue;
    PlaceSquare(map->markMarkers[map->markCount++], p, kMarkHalfSize, PrimColor{255, 255, 255, 255});
  }
  // Both values are held in range first, so the ring index below cannot be negative and no ping is
  // read twice in a pass.
  const int32_t start = std::clamp(marks->pingStart, 0, kMapPingSlots - 1);
  const int32_t count = std::clamp(marks->pingCount, 0, kMapPingSlots);
  for (int32_t i = 0; i < count; ++i) {
    // The pings form a ring. In a ring of 8, say, a start of 6 and a count of 3 read slots 6, 7
    // and 0.
    const BattleMapPing& ping = marks->pings[(start + i) % kMapPingSlots];
    const MiniMapPoint p = ProjectToMiniMap(map->transform, ping.x, ping.z);
    if (!IsOnMiniMap(*map, p)) continue;
    // A ping is drawn as a pulse and the same pulse 15 frames behind: at frame 20 the ages are 20
    // and 5. The sprite array therefore needs room for two squares per ping slot.
    for (const int32_t age : {ping.frames, ping.frames - kPingEchoFrames}) {
      float half = 0.0f;
      uint8_t alpha = 0;
      if (!RadarPulseSquare(age, kPingHalfSize, &half, &alpha)) continue;
      PlaceSquare(map->pingMarkers[map->pingSpriteCount++], p, half, PrimColor{224, 224, 224, alpha});
    }
  }
}

void BuildPlayerArrows(MiniMap* map) {
  if (map == nullptr) return;
  const MiniMapTransform& t = map->transform;
  constexpr float kPi = std::numbers::pi_v<float>;
  const bool second = HasSecondPlayer(*map);
  if (map->mapMode == kMiniMapGroupView) {
    // In the group view the players' positions are world coordinates and go through the same
    // projection as the groups.
    const MiniMapPoint p1 = ProjectToMiniMap(t, t.player1X, t.player1Y);
    SetArrow(map->arrows[0], p1.x, p1.y, t.heading1 + kPi / 4.0f, kArrowRadiusGroup);
    if (second) {
      const MiniMapPoint p2 = ProjectToMiniMap(t, t.player2X, t.player2Y);
      SetArrow(map->arrows[1], p2.x, p2.y, t.heading2 + kPi / 4.0f, kArrowRadiusGroup);
    }
    return;
  }
  // The unit view turns with the camera around the player: player 1 sits
  // at the view's centre, player 2 where the update stored it.
  SetArrow(map->arrows[0], t.unitCentreX, t.unitCentreY, t.heading1 - 3.0f * kPi / 4.0f - t.rotation,
           kArrowRadiusUnit);
  // Player 2's stored position is used here as a point on the map, while the group view projects
  // it from the world, so the transform must be filled to match the map mode. Subtracting the
  // rotation makes the heading relative to the turned map: a player facing along with the camera
  // gets the same arrow angle at any rotation.
  if (second) {
    SetArrow(map->arrows[1], t.player2X, t.player2Y, t.heading2 - 3.0f * kPi / 4.0f - t.rotation, kArrowRadiusUnit);
  }
}

// ---------------------------------------------------------------------- draw ---

void DrawMiniMap(MiniMap* map, int32_t blinkCounter) {
  if (map == nullptr || IsHudDemoBattle() || !PictureReady(map->splitView != 0, nullptr)) return;
  // The bits are only ever added to while building, so without this an army would stay without its
  // group square after its objective had gone.
  std::fill(std::begin(map->objectiveArmies), std::end(map->objectiveArmies), 0u);
  const bool eventCamera = TestGameModeFlags(kModeEventCamera, 0);
  const bool groupView = map->mapMode == kMiniMapGroupView;
  // Under the event camera the builders do not run, so counts may be left from an earlier frame.
  // The queueing below tests the same flag and does not use them.
  if (!eventCamera) {
    if (groupView) {
      // Objectives first: their armies get no second dot.
      BuildObjectiveMarkers(map);
      BuildGroupMarkers(map, blinkCounter);
    } else {
      map->objectiveCount = 0;
      map->groupCount = 0;
      BuildUnitMarkers(map);
    }
    BuildMarkMarkers(map);
  }
  BuildPlayerArrows(map);
  // Markers and arrows have been built by now even for a hidden map; only the queueing is skipped.
  if (map->hideMap != 0) return;
  // Frame and background first, the front block over the layers.
  PushHudPrims(&map->prims[0], &map->prims[2]);
  // The marks and pings pushed in this block belong to both views, so the byte holds them back in
  // the unit view as well.
  if (!eventCamera && map->hideMarkers == 0) {
    const auto push = [](CPrimSprt* first, int32_t count) {
      if (count > 0) PushHudPrims(first, first + count);
    };
    if (groupView) {
      // Objectives are queued last of the four so that they lie over group squares at the same
      // spot.
      push(map->groupMarkers, map->groupCount);
      push(map->specialMarkers, map->specialCount);
      push(map->officerMarkers, map->officerCount);
      push(map->objectiveMarkers, map->objectiveCount);
    }
    push(map->markMarkers, map->markCount);
    push(map->pingMarkers, map->pingSpriteCount);
  }
  // The unit view's squares show whatever byte A says: it hides the group
  // view's layers only.
  if (!eventCamera && !groupView) {
    const auto push = [](CPrimSprt* first, int32_t count) {
      if (count > 0) PushHudPrims(first, first + count);
    };
    push(map->unitMarkers, map->unitCount);
    push(map->personlessUnitMarkers, map->personlessUnitCount);
    push(map->officerMarkers, map->officerCount);
    push(map->specialMarkers, map->specialCount);
  }
  // The arrows go between the last two blocks, which puts them over the markers and still under
  // the final block.
  PushHudPrims(&map->prims[2], &map->prims[3]);
  if (!eventCamera) PushHudPrims(map->arrows);
  PushHudPrims(&map->prims[3], &map->prims[4]);
}

void DrawMiniMaps(MiniMapManager* manager) {
  if (manager == nullptr || IsHudDemoBattle()) return;
  if (manager->shown == 0 || manager->suspended != 0) return;
  if (!PictureReady(manager->splitView != 0, nullptr)) return;
  const HudServices& services = GetHudServices();
  // From here to the next test a missing service counts as a no, so the maps are drawn.
  if (services.battleMapModeOne != nullptr && services.battleMapModeOne()) return;
  if (services.placingBases != nullptr && services.placingBases()) return;
  PushHudPrims(manager->prims);
  // The blink counter (0..43) advances with the HUD's per-frame update, not
  // here, so it moves once a frame.
  const int32_t maps = manager->splitView != 0 && !TestGameModeFlags(kModeEventCamera, 0) ? 2 : 1;
  // During the event camera a split screen gets the first map only. Both maps receive the same
  // counter, so their markers blink together.
  if (!services.circlingView(0)) DrawMiniMap(manager->maps[0], manager->blink);
  if (maps == 2 && !services.circlingView(1) && !services.cameraSlotHidden()) {
    DrawMiniMap(manager->maps[1], manager->blink);
  }
}

// -------------------------------------------------------------------- resets ---

void ResetMiniMapView(MiniMap* map) {
  if (map == nullptr) return;
  map->mapMode = kMiniMapGroupView;
  map->counter = 0;
  map->markCount = 0;
  map->pingSpriteCount = 0;
  map->objectiveCount = 0;
  map->groupCount = 0;
  map->officerCount = 0;
  map->specialCount = 0;
  map->unitCount = 0;
  map->personlessUnitCount = 0;
  std::fill(std::begin(map->objectiveArmies), std::end(map->objectiveArmies), 0u);
  const bool second = HasSecondPlayer(*map);
  map->arrowEntry[0] = kMiniMapArrowEntry[map->player == 1 ? 1 : 0];
  // The second player's number may be -1 and must not index the table then; entry 0 merely fills
  // the place, as the second arrow is hidden below.
  map->arrowEntry[1] = second ? kMiniMapArrowEntry[map->secondPlayer] : kMiniMapArrowEntry[0];
  map->arrows[0].SetHidden(false);
  map->arrows[1].SetHidden(!second);
}

void ResetMiniMaps(MiniMapManager* manager) {
  if (manager == nullptr) return;
  manager->blink = 0;
  for (BattleMapMarkState& marks : manager->marks) ResetMapMarks(&marks);
  for (int32_t view = 0; view < 2; ++view) {
    // The map only borrows its manager's marks, so the manager has to outlive the drawing of its
    // maps.
    if (MiniMap* map = manager->maps[view]) map->marks = &manager->marks[view];
  }
  manager->suspended = 0;
  manager->drawing = 0;
  HudMiniMapLayout layout;
  const bool ready = !IsHudDemoBattle() && PictureReady(manager->splitView != 0, &layout);
  if (ready) {
    // A scale of 0 is replaced by 1, so the stored scales are never zero.
    manager->scaleX = layout.scaleX != 0.0f ? layout.scaleX : 1.0f;
    manager->scaleY = layout.scaleY != 0.0f ? layout.scaleY : 1.0f;
    manager->mapWidth = layout.width;
    manager->mapHeight = layout.height;
  }
  for (MiniMap* map : manager->maps) {
    if (map == nullptr) continue;
    map->counter = 0;
    // Without a picture a map keeps its size, players, mode and marker counts; only the frame
    // counter and the marks above start afresh.
    if (!ready) continue;
    map->width = manager->mapWidth;
    map->height = manager->mapHeight;
    // In a two-player battle view 0 follows player 0 with 1 as the other, and view 1 the reverse.
    map->player = map->view;
    // With two players each view's map also follows the other one.
    map->secondPlayer = TestGameModeFlags(kHudModeTwoPlayers, 0) ? 1 - map->player : -1;
    // This has to come after the players are set, because it chooses the arrow entries and hides
    // the second arrow by them.
    ResetMiniMapView(map);
  }
}

void PublishMiniMapMarks(MiniMapManager* manager) {
  if (manager == nullptr) {
    // Passing no manager withdraws the published pointers, so whoever gives up the manager can
    // keep them from outliving it.
    SetBattleMapViews(nullptr, nullptr, nullptr);
    return;
  }
  for (int32_t view = 0; view < 2; ++view) {
    if (MiniMap* map = manager->maps[view]) map->marks = &manager->marks[view];
  }
  // The busy test is asked at each use, so one installed after the HUD
  // was made still counts.
  SetBattleMapViews(manager->marks, &manager->display, [] {
    const auto busy = GetHudServices().appBusy;
    return busy != nullptr && busy();
  });
}

// The size is given as half a side: centre 100 with half 7 spans 93 to 107. The builders hide
// whole arrays first, so showing the sprite here marks it as used.
void PlaceMapSquare(CPrimSprt& sprite, float x, float y, float half, PrimColor colour) {
  sprite.x0 = x - half;
  sprite.y0 = y - half;
  sprite.x1 = x + half;
  sprite.y1 = y + half;
  sprite.colour = colour;
  sprite.SetHidden(false);
}
