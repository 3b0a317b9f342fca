#pragma once
// The mini-map manager and the per-view mini-maps: the map transform, the
// markers of the battle maps' mark store (what the event script and the
// stratagems place, and the pings), the player arrows, the blink of
// blinking markers, the per-view draw order and the battle-start resets.
//
// The manager owns the mark store's two records (battle_map_views.h) and
// publishes them while the HUD exists; map v draws record v.
//
// Sections: records, projection, layers, draw, resets.

#include <cstdint>

#include "game/battle/hud/hud_draw_push.h"
#include "game/battle/mode/battle_map_views.h"
#include "game/ui/prim_quad.h"
#include "game/ui/prim_sprt.h"

struct BattleArmyRecord;

// ----------------------------------------------------------------- records ---

inline constexpr int32_t kMiniMapGroupView = 0;
inline constexpr int32_t kMiniMapUnitView = 1;
// Two squares per ping: the ping and its echo 15 frames behind.
inline constexpr int32_t kMiniMapPingSprites = 2 * kMapPingSlots;
inline constexpr int32_t kMiniMapObjectiveArmyWords = (250 + 31) / 32;
inline constexpr int32_t kMiniMapObjectiveMarkers = 12;
inline constexpr int32_t kMiniMapGroupMarkers = 600;
inline constexpr int32_t kMiniMapOfficerMarkers = 100;
inline constexpr int32_t kMiniMapSpecialMarkers = 80;
// One square per unit record at most.
inline constexpr int32_t kMiniMapUnitMarkers = 150;
inline constexpr int32_t kObjectiveTargets = 6;
inline constexpr int32_t kObjectiveNameChars = 12;
// The objective text's room, terminating zero included; a longer text is
// cut.
inline constexpr int32_t kObjectiveTextBytes = 256;
// HUD sheet A entries of the objective markers by target kind (0, 1, 2).
inline constexpr int32_t kObjectiveMarkerEntry[3] = {71, 72, 73};
// HUD sheet A entries of the player arrows (player index 0, 1).
inline constexpr int32_t kMiniMapArrowEntry[2] = {170, 171};

// Where a battle position lands on the map, written by the map's update:
// zoom z, scale k, offset (ox, oy), origin (cx, cy); the players' positions
// and headings; the unit view's rotation and centre.
struct MiniMapTransform {
  float zoom = 1.0f;
  float scale = 1.0f;
  float offsetX = 0.0f, offsetY = 0.0f;
  float originX = 0.0f, originY = 0.0f;
  float player1X = 0.0f, player1Y = 0.0f, heading1 = 0.0f;
  float player2X = 0.0f, player2Y = 0.0f, heading2 = 0.0f;
  float rotation = 0.0f;
  float unitCentreX = 0.0f, unitCentreY = 0.0f;
};

// One objective layer of the battle map record: six source entries
// {type (0 army, 1 base, 2 map point), id, person override, grid x, grid
// y}, the layer's flag byte and its format text.
struct MiniMapObjectiveSource {
  int32_t type = -1;
  int32_t id = -1;
  int32_t personOverride = -1;
  int32_t gridX = 0;
  int32_t gridY = 0;
};
struct MiniMapObjectiveLayer {
  MiniMapObjectiveSource entries[kObjectiveTargets];
  uint8_t flag = 0;
  const char* format = nullptr;
};

// Kinds: 0 army of a side whose colour index is 0, 2 army of another side,
// 1 base or map point, 3 empty.
struct ObjectiveTarget {
  int32_t x = -1;
  int32_t y = -1;
  int32_t kind = 3;
  int32_t army = 250;
  char name[kObjectiveNameChars + 1] = {};
};
struct ObjectiveTargetList {
  ObjectiveTarget entries[kObjectiveTargets];
  // The leading entries whose kind is below 3.
  int32_t count = 0;
  // The layer's format text with the six names in order.
  char text[kObjectiveTextBytes] = {};
  uint8_t flag = 0;
};

struct MiniMapPoint {
  float x = 0.0f;
  float y = 0.0f;
};

struct MiniMap {
  // Frame, background, front and overlay blocks.
  CPrimSprt prims[4];
  uint8_t splitView = 0;
  int32_t view = 0;
  int32_t counter = 0;

  MiniMapTransform transform;
  // The screen rectangle the map covers; a point outside it is clipped.
  float left = 0.0f, top = 0.0f, width = 0.0f, height = 0.0f;
  int32_t mapMode = kMiniMapGroupView;
  // Byte A hides the marker layers, byte B the whole map.
  uint8_t hideMarkers = 0;
  uint8_t hideMap = 0;
  // The players this view follows: its own (0, 1) and, with two players,
  // the other (-1 none).
  int32_t player = 0;
  int32_t secondPlayer = -1;
  uint32_t objectiveArmies[kMiniMapObjectiveArmyWords] = {};

  CPrimSprt objectiveMarkers[kMiniMapObjectiveMarkers];
  int32_t objectiveEntry[kMiniMapObjectiveMarkers] = {};
  int32_t objectiveCount = 0;
  // Plain and officer-less group dots, officers, special armies.
  CPrimSprt groupMarkers[kMiniMapGroupMarkers];
  int32_t groupCount = 0;
  CPrimSprt officerMarkers[kMiniMapOfficerMarkers];
  int32_t officerCount = 0;
  CPrimSprt specialMarkers[kMiniMapSpecialMarkers];
  int32_t specialCount = 0;
  // The unit view's plain and person-less officer squares (its officers
  // and special units take the lists above).
  CPrimSprt unitMarkers[kMiniMapUnitMarkers];
  int32_t unitCount = 0;
  CPrimSprt personlessUnitMarkers[kMiniMapUnitMarkers];
  int32_t personlessUnitCount = 0;

  // The mark store's record this view draws (the manager's).
  const BattleMapMarkState* marks = nullptr;
  CPrimSprt markMarkers[kMapMarkerSlots];
  int32_t markCount = 0;
  CPrimSprt pingMarkers[kMiniMapPingSprites];
  int32_t pingSpriteCount = 0;
  CPrimQuad arrows[2];
  int32_t arrowEntry[2] = {kMiniMapArrowEntry[0], kMiniMapArrowEntry[1]};

  // The player's frame values (UpdateMiniMapPlayer, hud_update.h): the
  // unit view's turn as sine and cosine, whether the player's cell lies on
  // a zone-2 route node, whether its army has a target, and the army's
  // order target point (world x, z) while it has one.
  float rotationSin = 0.0f;
  float rotationCos = 1.0f;
  uint8_t onZoneTwo = 0;
  uint8_t armyHasTarget = 0;
  uint8_t hasOrderTarget = 0;
  float orderTargetX = 0.0f;
  float orderTargetY = 0.0f;
};

struct MiniMapManager {
  CPrimSprt prims[2];
  uint8_t splitView = 0;
  // 0..43.
  int32_t blink = 0;
  uint8_t shown = 1;
  uint8_t suspended = 0;
  uint8_t drawing = 0;
  // The scale factors and map size of the picture's layout record (one or
  // two views).
  float scaleX = 1.0f, scaleY = 1.0f;
  float mapWidth = 0.0f, mapHeight = 0.0f;
  MiniMap* maps[2] = {};
  // The mark store: one record per map, published while the HUD exists.
  BattleMapMarkState marks[2];
  BattleMapDisplay display;
  // The battle's switch bits (the bits the switches and the event script
  // set and clear), taken each frame as the markers' target word.
  uint32_t targetWord = 0;
};

// -------------------------------------------------------------- projection ---

// (x * k + ox - cx * z, y * k + oy - cy * z) for the battle position (x, y)
// (world x and z).
MiniMapPoint ProjectToMiniMap(const MiniMapTransform& t, float x, float y);
// The point lies on the map's rectangle (left and top inside, right and
// bottom outside). A map without a size holds nothing.
bool IsOnMiniMap(const MiniMap& map, MiniMapPoint p);

// --------------------------------------------------------------- layers ---

// The blink phase 0..1 of the manager's counter (0..43, mirrored from 22).
float MiniMapBlinkPhase(int32_t counter);
// A blinking marker's colour: each channel eased from `own` towards
// `towards` by the phase, alpha p * 127 + 128.
PrimColor BlinkMarkerColour(PrimColor own, PrimColor towards, float phase);
// The six targets of an objective layer, in order; armies and bases from
// the battle data block. The layer's format text, which comes with the
// battle's data, is filled with the six names as texts only: its other
// conversions read 0.
void BuildObjectiveTargets(const MiniMapObjectiveLayer& layer, ObjectiveTargetList* out);
// The targets of both objective layers of the map record (the HUD's
// objective layer query), layer 0 into `first` and layer 1 into `second`;
// a layer the query does not give, or every layer without a query, leaves
// its list empty. A null list is skipped.
void BuildObjectivePair(ObjectiveTargetList* first, ObjectiveTargetList* second);
// Group view: the objective markers of both layers (at most 12), each
// objective army noted so it is not drawn again as a group dot.
void BuildObjectiveMarkers(MiniMap* map);
// How a map shows group `g` (the mini-map's group view and the battle map
// window share the rule): -1 not at all (no army, the group removed or
// empty, its army hidden); an officer (an officer army led by this group,
// on the field, whose character row is shown, with a person of an officer);
// a leader (the same with a person past the officers); a special unit (an
// army 100..139 whose row's unit kind is 184..197); otherwise a plain group,
// small below five entries. `army` receives the group's army when shown.
inline constexpr int32_t kMapGroupOfficer = 0;
inline constexpr int32_t kMapGroupPlain = 1;
inline constexpr int32_t kMapGroupSmall = 2;
inline constexpr int32_t kMapGroupSpecial = 3;
inline constexpr int32_t kMapGroupLeader = 4;
int32_t ClassifyMapGroup(int32_t g, const BattleArmyRecord** army);
// The colour index of side `side` (the installed query, else the side
// record's own; 0 for no side).
int32_t MapSideColourIndex(int32_t side);
// Group view: a dot per group of the battle that is on the field, except
// the players' own and the objective armies: officers (at most 100),
// special armies (at most 80), the rest plain; the blink phase from the
// manager's counter.
void BuildGroupMarkers(MiniMap* map, int32_t blinkCounter);
// How the unit view shows unit `u` (0..149): -1 not at all (no group, no
// side, defeated); an officer (its row shown, with a person of an
// officer), a leader (shown, a person past the officers), a special unit
// (row type 184..197) or a plain unit.
inline constexpr int32_t kMapUnitOfficer = 0;
inline constexpr int32_t kMapUnitPlain = 1;
inline constexpr int32_t kMapUnitSpecial = 2;
inline constexpr int32_t kMapUnitLeader = 3;
int32_t ClassifyMapUnit(int32_t u);
// Unit view: a square per unit that is on the field, passes its hidden
// test (HudServices::unitMapPoint) and lies on the map, except the
// players' own units: officers (at most 100), special units (at most 80),
// leaders and plain units in lists of their own.
void BuildUnitMarkers(MiniMap* map);
// One marker per placed slot of the view's marks (at its point, or at its
// army's position), clipped to the map, and two squares per live ping.
void BuildMarkMarkers(MiniMap* map);
// The arrow quads of the view's player and, with a second player, the
// other's.
void BuildPlayerArrows(MiniMap* map);

// ------------------------------------------------------------------ draw ---

// One view's map: nothing in a demo battle, while busy or without the map
// picture, nor while byte B hides it. The group view's layers (objectives,
// groups, marks) show unless byte A hides them; the unit view's squares
// show whatever byte A says. The event camera's flag leaves the base and
// no arrows.
void DrawMiniMap(MiniMap* map, int32_t blinkCounter = 0);
// Nothing in a demo battle, without the map picture, when not shown or
// suspended, in the battle's map mode 1 or while the bases are placed;
// the manager's block, then each map whose camera slot does
// not circle (two maps with a split view).
void DrawMiniMaps(MiniMapManager* manager);

// A square sprite of half size `half` around (x, y), shown in `colour` (the
// maps' marks: the mini-map, the map window and the radar).
void PlaceMapSquare(CPrimSprt& sprite, float x, float y, float half, PrimColor colour);

// ----------------------------------------------------------------- resets ---

// The manager's blink, the mark store and every view back to the start;
// the picture's layout taken when it exists.
void ResetMiniMaps(MiniMapManager* manager);
// A view's mode, counters and objective armies cleared; the arrow
// entries by player, the second arrow hidden without a second player.
void ResetMiniMapView(MiniMap* map);
// Publishes the manager's mark store (null takes it back).
void PublishMiniMapMarks(MiniMapManager* manager);
