#pragma once
// CInfoMap: the battle's large map window. The whole stage map built from
// tiles, the markers of the objective targets, groups and players, a header
// with the two sides' strength box and the remaining time, and a cursor the
// player moves from base to base with the pad.
//
// Sections: the view geometry (layouts, world-to-map, the 12-frame move
// between layouts), the base cursor's choice, the window class, its set-up,
// step, draw and pad input. The pings and marks the map shows are the
// battle maps' one mark store (battle_map_views.h), drawn by the marker
// layers.
//
// The marker layers themselves (fill and push) and the tile table belong
// to the battle maps' owner and are reached through HudServices::infoMap;
// the map picture, the objective layers and the busy and placement tests
// are the members the mini-maps use too. Everything runs on the thread
// that steps and draws the battle scene.

#include <cstdint>

#include "game/battle/hud/battle_timer_window.h"
#include "game/battle/hud/info_map_history_marks.h"
#include "game/battle/hud/mini_map.h"
#include "game/ui/prim_line.h"
#include "game/ui/prim_quad.h"
#include "game/ui/prim_scene.h"
#include "game/ui/prim_sprt.h"
#include "game/ui/prim_stretch9.h"
#include "game/ui/window.h"

struct HudObjectTable;

// ------------------------------------------------------------ view geometry ---

// The battlefield spans 0..128,000 world units on x and z; the map picture
// takes 0.002 map pixels per world unit before the picture's own scales.
inline constexpr float kWorldSpan = 128000.0f;
inline constexpr float kMapPixelsPerWorldUnit = 0.002f;
inline constexpr int32_t kInfoMapLayouts = 6;
// The move between two layouts, and the layout-change counter's settled value.
inline constexpr int32_t kInfoMapSettledFrames = 12;

struct MapPoint {
  float x = 0.0f;
  float y = 0.0f;
};

// What the map record gives of its picture.
struct InfoMapPictureSize {
  int32_t width = 0;   // pixels
  int32_t height = 0;  // pixels
  int32_t scrollX = 0;
  int32_t scrollY = 0;
  float scaleA = 1.0f;
  float scaleB = 1.0f;
};

// One layout's picture: its top-left, the origin the world maps from (the
// top-left less the scroll) and its scale.
struct InfoMapLayoutFrame {
  MapPoint topLeft;
  MapPoint origin;
  float zoom = 1.0f;
};

// The layout `mode` of a picture; any mode outside 0..5 lays out as 3.
InfoMapLayoutFrame InfoMapLayout(int32_t mode, const InfoMapPictureSize& picture);

// The view state the layout move and the world-to-map transform work on.
struct InfoMapView {
  int32_t mode = 0;
  int32_t transitionFrame = kInfoMapSettledFrames;
  float startRect[4] = {};  // left, top, width, height
  float endRect[4] = {};
  float rect[4] = {};
  int32_t scissor[4] = {};  // the rectangle truncated
  float startLabelOffset = 0.0f;
  float endLabelOffset = 0.0f;
  float labelOffset = 0.0f;
  float worldToMap = kMapPixelsPerWorldUnit;
  float zoom = 1.0f;
  InfoMapLayoutFrame layouts[kInfoMapLayouts];
  InfoMapPictureSize picture;
};

// Lays out all six layouts for `picture` and sets worldToMap (0.002 x a x b).
void SetViewGeometry(InfoMapView* view, const InfoMapPictureSize& picture);
// Starts the move to layout `mode`: from the rectangle shown now to the
// new layout's, at frame 0.
void BeginViewTransition(InfoMapView* view, int32_t mode);
// Once a frame: while the move runs (frame 11 or less) it advances by
// `ticks` up to 12 and the rectangle and label offset are interpolated;
// from frame 12 the rectangle, zoom and label offset are the layout's.
void StepViewTransition(InfoMapView* view, int32_t ticks);
// A world position (x, z) on the map of the current layout.
MapPoint WorldToMap(const InfoMapView& view, float worldX, float worldZ);

// ------------------------------------------------------------ the base cursor ---

inline constexpr int32_t kInfoMapBases = 20;
inline constexpr int32_t kInfoMapNoBase = 20;
// Directions of the cursor's move: left, right, up, down.
inline constexpr int32_t kMapDirLeft = 0;
inline constexpr int32_t kMapDirRight = 1;
inline constexpr int32_t kMapDirUp = 2;
inline constexpr int32_t kMapDirDown = 3;

// The bases as the cursor sees them: their map positions and whether each
// may be chosen (standing in the battle world, shown, state below 5).
struct InfoMapBaseSet {
  MapPoint positions[kInfoMapBases];
  bool selectable[kInfoMapBases] = {};
  // The picture's right and bottom edge; a base beyond them is never chosen.
  MapPoint limit{1280.0f, 720.0f};
};

// Fills the set from the battle data's bases through the view; none
// selectable without a battle data block.
void CollectInfoMapBases(const InfoMapView& view, InfoMapBaseSet* set);
// The selectable base nearest `point` (lower index on ties); 20 for none.
int32_t FindNearestBase(const InfoMapBaseSet& set, MapPoint point);
// The base next to `current` in `direction`: one straight along the
// direction wins, nearest first; else the nearest along the direction, the
// cross coordinate breaking ties. `current` when nothing lies that way (or
// it or the direction is out of range).
int32_t FindBaseInDirection(const InfoMapBaseSet& set, int32_t current, int32_t direction);

// ------------------------------------------------------------ the window ---

inline constexpr int32_t kInfoMapTiles = 50;
inline constexpr int32_t kInfoMapNoArmy = 250;
inline constexpr int32_t kInfoMapFrameBlocks = 3;
// Layouts that show markers; any other shows the fixed legend.
bool IsInfoMapMarkerLayout(int32_t layout);

// One tile of the stage's tile table: where it lies and its sheet entry.
struct InfoMapTile {
  uint16_t x = 0;
  uint16_t y = 0;
  SpriteSheetRecord entry{};
};
struct InfoMapTileTable {
  float scaleA = 0.0f;  // 0 reads as 1
  float scaleB = 0.0f;
  int32_t width = 0;
  int32_t height = 0;
  int32_t tileCount = 0;  // at most 50 are used
  SpriteSheetRecord baseEntry{};
  InfoMapTile tiles[kInfoMapTiles];
};

struct InfoMapPlayerMarker {
  float x = 0.0f;
  float z = 0.0f;
  float heading = 0.0f;
};

// The header block, drawn as one range: the strength box, then the time box.
struct InfoMapHeaderPrims {
  SideStrengthBoxPrims strength;
  TimeBoxPrims time;
};
inline constexpr Point2D kStrengthBoxPosition{397.0f, 96.0f};
inline constexpr Point2D kTimeBoxPosition{905.0f, 96.0f};

// Sprite draw (shader) modes of the tiles: the base picture, a tile, and tiles that
// share a position with another.
inline constexpr uint32_t kTileModeBase = 5;
inline constexpr uint32_t kTileModeSingle = 10;
inline constexpr uint32_t kTileModeShared = 0;

// The view's icon pools: groups, generic leaders (an army's leading group
// whose person is past the officers), officers, special units, the ping
// squares (two per ping) and the alert squares (two per placed mark).
inline constexpr int32_t kInfoMapGroupIcons = 600;
inline constexpr int32_t kInfoMapLeaderIcons = 100;
inline constexpr int32_t kInfoMapOfficerIcons = 100;
inline constexpr int32_t kInfoMapSpecialIcons = 80;
inline constexpr int32_t kInfoMapPingSprites = 16;
inline constexpr int32_t kInfoMapAlertSprites = 20;
// The bases on the view and the links between them (one line per link, a
// link seen from both of its bases).
inline constexpr int32_t kInfoMapBaseIcons = 20;
inline constexpr int32_t kInfoMapBaseLinks = 160;
// A bit per army 0..249.
inline constexpr int32_t kInfoMapArmyWords = (kInfoMapNoArmy + 31) / 32;

// The map texture pass: the picture with its region overlays, two layers
// of marker sprites and the rotated object icons, drawn into the map
// texture between a begin- and an end-scene marker.
inline constexpr int32_t kInfoMapRegions = 50;
inline constexpr int32_t kInfoMapMarkers = 64;
inline constexpr int32_t kInfoMapObjectIcons = 30;
// What the pass takes of the map record (InfoMapOps::mapTexture).
struct InfoMapTexturePass {
  int32_t regionCount = 0;  // at most 50 are drawn
  int32_t objectCount = 0;  // at most 30
  hxgl::CDX9Surface* target = nullptr;
};

// The primitives of a map texture pass, shared by the battle map window and
// the radars' renderer.
struct MapTextureLayers {
  CPrimSprt mapPicture;
  CPrimSprt regionSprites[kInfoMapRegions];
  int32_t markerCount = 0;
  CPrimSprt markerSprites[2][kInfoMapMarkers];  // icons, then overlays
  CPrimQuad objectIcons[kInfoMapObjectIcons];
  // Each icon's size (the sprite's width and height) as set up.
  float objectIconSize[kInfoMapObjectIcons][2] = {};
  CPrimBeginScene textureBegin;
  CPrimEndScene textureEnd;
  // The picture origin and scale the object icons are placed with.
  float origin[2] = {0.0f, 0.0f};
  float pictureScale = 1.0f;
  uint32_t regionMask = 0;

  MapTextureLayers();
};
// Steps 1 to 3 of a pass: the overlays by the region mask, the object
// icons (when the record has rotated objects) and the markers' visibility;
// false (nothing done) without the map record's pass values, which land in
// `pass`.
bool PrepareMapTexture(MapTextureLayers* layers, InfoMapTexturePass* pass);
// The begin-scene marker armed and queued, then the picture, the overlays,
// both marker layers, the object icons, the range [extra, extraEnd) when
// not empty, and the end-scene marker.
void PushMapTexture(MapTextureLayers* layers, const InfoMapTexturePass& pass, const CPrim* extra = nullptr,
                    const void* extraEnd = nullptr);

// The sprite sheet of the battle's map record that the marker and object
// icon sprites take their records from: ids 1..49 their own record, 50..63
// the default record (the map picture's own entry); 0 and ids above 63 name
// no sprite.
inline constexpr int32_t kMapSheetRecords = 50;
inline constexpr int32_t kMapSheetLastId = 63;
struct MapSpriteSheet {
  const hxgl::CDX9TexContext* context = nullptr;
  const SpriteSheetRecord* records = nullptr;  // kMapSheetRecords entries
  SpriteSheetRecord defaultRecord{};
};
// The record of sprite id `id`; null for no sprite or no records.
const SpriteSheetRecord* MapSheetRecord(const MapSpriteSheet& sheet, int32_t id);

// Marker i's two sprites: the icon's and the overlay's sprite ids and the
// size they are drawn at.
struct MapMarkerSprite {
  int32_t iconSprite = 0;
  int32_t overlaySprite = 0;
  float width = 0.0f;
  float height = 0.0f;
};
// Once the map record is there: each active marker's icon and overlay take
// their sheet records at the table's size (an id outside 1..63 leaves that
// sprite as it was); every marker sprite starts hidden and all 64 markers
// are drawn from then on (UpdateMarkerVisibility shows them).
void SetMarkerSprites(MapTextureLayers* layers, const MapSpriteSheet& sheet,
                      const MapMarkerSprite (&table)[kInfoMapMarkers]);
// Once the map record is there: object icon i takes the record of sprite
// id ids[i] (its texture, texture corners and size), hidden until
// UpdateObjectIcons places it; an id outside 1..63 leaves the icon
// without a sprite (size 0).
void SetObjectIconSprites(MapTextureLayers* layers, const MapSpriteSheet& sheet,
                          const int32_t (&ids)[kInfoMapObjectIcons]);

class CInfoMap : public CPartWindow {
 public:
  CInfoMap();
  // Slot 1: while active, the objective lists rebuilt and the part-window
  // update while open; a closed window steps (slot 15) unless game-mode
  // flag 0x80000000 holds it.
  void Update() override;
  // Slot 2: the body, the part-window draw, then the base cursor while it
  // is active and the layout has finished moving. The window draws on each
  // view's layer, so the draw itself advances no clock: StepLayers does,
  // once a frame.
  void Draw() override;
  // The layer preparation's clocks, under the draw's conditions: the
  // layout-change counter and the layout's move advance by the frame's
  // ticks, and the base cursor's pulse while the cursor is active. Run once
  // a frame by the HUD update, whatever the number of views.
  void StepLayers();
  // Slot 6: the pad. The map reports nothing taken: no controller routes
  // its input onwards.
  bool Input() override {
    HandlePad();
    return false;
  }
  void OnClose() override {}
  // Slot 15.
  void AfterUpdate() override { Step(); }

  // Demo battle or the application busy.
  bool IsBlocked() const;
  // Decide, cancel, the third button (0x8) or a move of the cursor, while
  // the cursor is active.
  void HandlePad();
  // The layout word copied, the layers refreshed and the players placed.
  void Step();
  // Stores a layout; the layout-change counter restarts at 0 when it
  // changed, else is 12.
  void SetLayout(int32_t layout);
  bool IsOpen() const { return IsPartWindowShown(this); }

  int32_t layout = 0;
  int32_t layoutCounter = kInfoMapSettledFrames;  // 0..12
  uint8_t nodeState = 0;   // a player stands on a node of state 2: no marker layers
  uint8_t targetFlag = 0;  // a player's army has a target: no map body
  uint8_t headerHidden = 0;
  InfoMapPlayerMarker players[2];
  int32_t playerCount = 0;
  float rotationDegrees = 0.0f;
  InfoMapView view;
  // The map picture: its extents and scales as taken at reset.
  const InfoMapTileTable* tileTable = nullptr;
  float tileScale[2] = {1.0f, 1.0f};
  int32_t extents[2] = {};
  int32_t suspended = 0;
  // The cursor.
  uint8_t cursorActive = 0;
  int32_t cursorTarget = 0;  // 0..19; 20 none
  uint8_t thirdButton = 0;
  int32_t padIndex = 0;
  int32_t furtherTarget = kInfoMapNoArmy;
  // The battle's two objective layers as targets, rebuilt every open update.
  ObjectiveTargetList objectives[2];
  // A bit per army (0..249) that the objective layer marks this frame; the
  // group layer leaves those armies out. Cleared by every body draw.
  uint32_t objectiveArmies[kMiniMapObjectiveArmyWords] = {};

  // The map texture pass.
  MapTextureLayers texture;

  // The view's icon layers, rebuilt by each body draw of a marker layout
  // once the layout has settled. A set bit of `armyHidden` (army 0..249)
  // keeps that army's icons off the map.
  uint32_t armyHidden[kInfoMapArmyWords] = {};
  CPrimSprt groupIcons[kInfoMapGroupIcons];
  int32_t groupIconCount = 0;
  CPrimSprt leaderIcons[kInfoMapLeaderIcons];
  int32_t leaderIconCount = 0;
  CPrimSprt officerIcons[kInfoMapOfficerIcons];
  int32_t officerIconCount = 0;
  CPrimSprt specialIcons[kInfoMapSpecialIcons];
  int32_t specialIconCount = 0;
  CPrimSprt pingSprites[kInfoMapPingSprites];
  int32_t pingSpriteCount = 0;
  CPrimSprt alertSprites[kInfoMapAlertSprites];
  int32_t alertSpriteCount = 0;
  // The owner (0, 1, 2) of each base icon and the colour code of each link
  // (3 both owners 0, 10 both 1, 1 otherwise) pick the battle colour
  // table's entries, as on the radar.
  CPrimSprt baseIcons[kInfoMapBaseIcons];
  int32_t baseOwner[kInfoMapBaseIcons] = {};
  int32_t baseIconCount = 0;
  CPrimLine baseLinks[kInfoMapBaseLinks];
  int32_t baseLinkCode[kInfoMapBaseLinks] = {};
  int32_t baseLinkCount = 0;

  // The base cursor's two frames and their pulse phase.
  CPrimStretch9 cursorFrames[2];
  int32_t cursorPhase = 0;  // 0..59
  // The primitive blocks, each pushed as one range.
  CPrimStretch9 frames[kInfoMapFrameBlocks];
  CPrimSprt baseSprite;
  CPrimSprt tileSprites[kInfoMapTiles];
  CPrimVSTrans2D pictureTransform;
  CPrimSprt picture;
  CPrimVSTrans2D pictureTransformEnd;
  InfoMapHeaderPrims header;
  // The map picture's rotation and mode word as the last draw set them.
  float pictureRotation = 0.0f;
  int32_t pictureMode = 0;
  // The info menu's history page: the selected entry's markers and route
  // points (info_map_history_marks.h).
  InfoMapHistoryMarks history;
};

// The info menu's layouts of the scene's battle map: 0 the battle's own, 1
// the situation and base edit pages, 2 the history page, 5 the purpose and
// power-up pages. The map moves to the layout over 12 ticks (SetLayout).
// Nothing without the scene's table or its map window.
inline constexpr int32_t kInfoMapLayoutBattle = 0;
inline constexpr int32_t kInfoMapLayoutSituation = 1;
inline constexpr int32_t kInfoMapLayoutHistory = 2;
inline constexpr int32_t kInfoMapLayoutPurpose = 5;
void UpdateArmyTargetRange(HudObjectTable* scene, int32_t mode);

// The battle map's entry and leave over the info menu and its pages. Show
// starts the 12-tick entry in layout motion 3 from closed or idle only;
// Hide starts the 8-tick leave unless the map is closed, leaving already or
// idle. With `immediate` the transition starts at its end (the next step
// finishes it). Nothing for a null map.
inline constexpr int32_t kBattleMapShowMotion = 3;
void ShowBattleMap(CInfoMap* map, bool immediate);
void HideBattleMap(CInfoMap* map, bool immediate);

// The window back to its battle-start state (closed with `full`), the tile
// table taken and the tiles built. Nothing while blocked or without the
// map picture.
void ResetInfoMap(CInfoMap* window, bool full);
// The base sprite and the tile sprites from a tile table: tiles sharing a
// position get mode 0.
void BuildInfoMapTiles(CInfoMap* window, const InfoMapTileTable& table);
void DrawInfoMapBody(CInfoMap* window);

// Once a frame before the view draws: region overlay i (below the map
// record's count) shown by bit i of `regionMask`, the object icons and the
// markers' visibility refreshed, then the begin-scene marker (the map
// texture, clear flags 15, colour 0), the picture, the overlays, both
// marker layers (while `markerCount` is not 0), the object icons and the
// end-scene marker queued. Nothing without the map record's pass values.
void RenderMapTexture(CInfoMap* window);
// Every marker's icon hidden; its overlay shown only while the marker is
// active and its bound object is shown this frame.
void UpdateMarkerVisibility(MapTextureLayers* layers);
// Icons 0..count-1 of the scene's rotated objects: a rectangle of the
// icon's size centred on (0.002 x (x, z) - origin) x pictureScale, turned
// so that its top points along the object's heading, opaque and shown;
// absent objects and icons past the count hidden with alpha 0.
void UpdateObjectIcons(MapTextureLayers* layers, int32_t count);
// The view's pools hidden and counted empty, the ping squares in their
// grey (224, 224, 224), the alert squares in the first player's colour of
// the battle colour table (opaque black without it). Run by the
// constructor.
void SetupViewSprites(CInfoMap* window);
// One icon per group of the battle that the map shows (ClassifyMapGroup),
// except the players' own groups and armies marked in `armyHidden`: an
// officer icon (half size 8, colour k + 3), a generic-leader icon (6,
// k + 3), a special-unit icon (6, k + 6) or a group icon (6, k), k the
// side's colour index into the battle colour table (opaque black without
// it). A full pool skips further icons of its kind.
void UpdateGroupIcons(CInfoMap* window);
// Two squares per ping of the info map's marks (ages f and f - 15, half
// size 40 x s) at the ping's map position, walked from the ring's start.
void UpdatePings(CInfoMap* window);
// An icon per base standing in the battle world (half size 15.0 for a home
// base, 12.0 otherwise; kinds above 4 skipped) at its map position, and a
// line to each linked base that stands in the world too.
void UpdateMapBases(CInfoMap* window);
// Two squares per placed mark of the info map's marks (half size 32 x s,
// the mark's counter as the age), at its point or its army's position.
void UpdateMapAlerts(CInfoMap* window);
void DrawInfoMapHeader(CInfoMap* window);
void UpdateInfoMapPlayers(CInfoMap* window);
// The 48 x 48 cursor centred on the base under it (0..19), queued; nothing
// for no base or without a battle data block.
inline constexpr float kBaseCursorSize = 48.0f;
void DrawBaseCursor(CInfoMap* window);
