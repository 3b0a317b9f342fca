#pragma once
// The radar of each player's view: a part of the battle map around the
// player, north-up (map mode) or turned with the camera around the player
// (radar mode), with the pings and marks of the battle maps' mark store
// and the player's own marker; and the shared renderer's marker timers.
//
// Sections: records, placement and projection, layers, timers.

#include <cstdint>

#include "game/battle/hud/battle_map_window.h"
#include "game/battle/mode/battle_map_views.h"
#include "game/ui/prim.h"
#include "game/ui/prim_line.h"
#include "game/ui/prim_quad.h"
#include "game/ui/prim_scissor.h"
#include "game/ui/prim_sprt.h"
#include "game/ui/prim_stretch9.h"

struct BattleBaseRecord;

// ----------------------------------------------------------------- records ---

inline constexpr int32_t kRadarPingSprites = 16;
inline constexpr int32_t kRadarAlertSprites = 20;
inline constexpr int32_t kRadarBaseIcons = 20;
// Eight links from each of the 20 bases; a link shows from both ends.
inline constexpr int32_t kRadarBaseLinks = 160;
// The moving objects' marks: squares for the second list, turned squares
// for the first.
inline constexpr int32_t kRadarObjectSquares = 20;
inline constexpr int32_t kRadarObjectQuads = 40;
inline constexpr int32_t kRadarOtherMarkers = 40;
inline constexpr float kRadarRadius = 128.0f;
inline constexpr float kRadarScale = 0.032f;
// The pings' colour on both maps.
inline constexpr PrimColor kPingGrey{224, 224, 224, 255};

// What every radar shares: the mark store's record it shows (the mini-map's
// marks), the hold timer of the alerts and the battle kind word that picks
// whether route nodes are drawn.
// Route node k + 1 (k = 0..126) has sprite k; node 0 has none.
inline constexpr int32_t kRadarRouteNodeSprites = 127;
struct RadarRenderer {
  const BattleMapMarkState* marks = nullptr;
  int32_t alertHold = 0;
  int32_t battleKind = -1;
  // The map texture the radars show, rendered as the battle map window's
  // with the route nodes' control colours on top.
  MapTextureLayers texture;
  CPrimSprt routeNodes[kRadarRouteNodeSprites];

  RadarRenderer() { HideSprites(routeNodes, kRadarRouteNodeSprites); }
};

struct Radar {
  int32_t player = 0;
  int32_t otherPlayer = 1;
  // 0 map mode, else radar mode.
  int32_t rotating = 0;
  int32_t released = 0;
  uint8_t hold = 0;
  float scroll[2] = {0.0f, 0.0f};
  float centre[2] = {0.0f, 0.0f};  // world x, z of the player
  float cameraAngle = 0.0f;
  float cameraSin = 0.0f;
  float cameraCos = 1.0f;
  float playerPos[2] = {0.0f, 0.0f};
  uint8_t showPlayer = 0;
  float zoom = 1.0f;
  float worldScale = 1.0f;
  float mapSize[2] = {0.0f, 0.0f};
  float mapOrigin[2] = {0.0f, 0.0f};
  float screenCentre[2] = {0.0f, 0.0f};
  float radius = kRadarRadius;
  float radarScale = kRadarScale;
  // The frame's top-left in map mode.
  float frameLeft = 0.0f, frameTop = 0.0f;
  // Map mode's frame around the map: HUD sheet A's entry 177 stretched
  // with 16-pixel edges, 12 pixels larger than the map each way.
  CPrimStretch9 frame;
  // The map texture's square around the player in radar mode.
  CPrimQuad mapQuad;
  // The clip around what the radar shows of the map: the first starts it,
  // the second (always disabled) ends it after the map and its frame.
  CPrimScissor clip;
  CPrimScissor clipEnd;

  CPrimSprt plate;
  CPrimSprt pings[kRadarPingSprites];
  int32_t pingCount = 0;
  CPrimSprt alerts[kRadarAlertSprites];
  int32_t alertCount = 0;
  CPrimSprt playerMarker;
  // The bases and their links. The owner (0, 1, 2) and the link colour
  // code (3 both owners 0, 10 both 1, 1 otherwise) pick entries of the
  // battle colour table.
  CPrimSprt baseIcons[kRadarBaseIcons];
  int32_t baseOwner[kRadarBaseIcons] = {};
  int32_t baseCount = 0;
  CPrimLine baseLinks[kRadarBaseLinks];
  int32_t baseLinkCode[kRadarBaseLinks] = {};
  int32_t baseLinkCount = 0;
  CPrimSprt objectSquares[kRadarObjectSquares];
  int32_t objectSquareCount = 0;
  CPrimQuad objectQuads[kRadarObjectQuads];
  int32_t objectQuadCount = 0;
  // The area of the player's current mission.
  CPrimSprt objectiveArea;
  // The markers of the battle's marker table.
  CPrimSprt otherMarkers[kRadarOtherMarkers];
  int32_t otherMarkerCount = 0;
};

// ------------------------------------------------------------ moving objects ---

// A moving object as the battle scene keeps it in its two lists: its path
// from `start` to `end` (x, y, z, w), how far along it is (`step` of
// `length`), the frames before it shows, and the side and kind words that
// pick its mark's colours (side colours for kinds 0 and 1 only).
struct MovingObjectRecord {
  float start[4] = {0.0f, 0.0f, 0.0f, 1.0f};
  float end[4] = {0.0f, 0.0f, 0.0f, 1.0f};
  uint16_t step = 0;
  uint16_t length = 0;
  int32_t delay = 0;
  int32_t side = 2;
  int32_t kind = 0;
};
// One list: the objects shown are 0..indexCount-1, object i being record
// indexMap[i].
struct MovingObjectList {
  const int32_t* indexMap = nullptr;
  int32_t indexCount = 0;
  const MovingObjectRecord* records = nullptr;
  int32_t recordCount = 0;
};
// Object `i` of `list`: i goes through the index map (record 0 when i is
// not below its count). False while the object waits out its delay, and
// for a record the list does not hold, with (0, 0, 0, 1) in `out`;
// otherwise the point t = step / length of the way from start to end (the
// start's w), t 0 for a path of no length.
bool MovingObjectPosition(const MovingObjectList& list, int32_t i, float out[4]);
// The heading of an object's path on the map: pi for a path straight
// towards +z, else atan(dz / dx) + pi/2, less pi when dx is negative; 0
// for a path of no length.
float MovingObjectHeading(const MovingObjectRecord& object);

// ------------------------------------------------ placement and projection ---

// The screen centre (one view, or player 0 or 1 of a split view), the plate
// around it and the map-mode frame (its corner and size; shown in map mode
// only).
void PlaceRadar(Radar* radar, bool splitView);
// The alpha (0 outside 3,600 units, 255 up to 3,200, fading between) and
// the screen position of a world point (x, z) in radar mode; a point not
// shown leaves `out` unchanged.
int32_t RadarProject(const Radar& radar, float x, float z, float out[2]);
// The point of a world position in map mode.
void RadarMapPosition(const Radar& radar, float x, float z, float out[2]);
// The clip rectangle (layout units, top-left and size) the map is drawn
// in; the end clip stays disabled. A rectangle of no area is refused
// (false) and leaves the clip disabled, so that the map is not clipped
// away to nothing.
bool SetRadarView(Radar* radar, int32_t x, int32_t y, int32_t width, int32_t height);

// -------------------------------------------------------------------- layers ---

// A pulsing square at `age` frames (pings and marks, on the radar and the
// mini-map): shown for 1..239, its half size `full` times s = (age mod 60
// + 1) / 60, opaque up to s = 0.8 and fading after; false when not shown.
bool RadarPulseSquare(int32_t age, float full, float* half, uint8_t* alpha);
// Entry `index` of set `set` of the battle colour table (HudServices::
// battleColour); opaque black without the table or the entry.
PrimColor GetBattleColour(int32_t set, int32_t index);
// Where a map shows a placed mark (the radar and the mini-map): its point,
// or its army's position while the army has a side and is neither removed
// nor hidden; false for a free slot or an army not shown.
bool MapMarkPoint(const BattleMapMarker& marker, float* x, float* z);
// A base the maps draw (the radar and the map window): a valid record of
// index 0..kBattleBases - 1; null otherwise.
const BattleBaseRecord* MapShownBase(int32_t base);
// The owner the maps colour a base by: 0..2.
int32_t MapBaseOwner(const BattleBaseRecord& base);
// Shows the next of `lines` from p to q and gives it the code of its ends'
// owners: 3 between two bases of side 0, 10 between two of side 1, 1
// otherwise. The caller checks the room.
void AddMapBaseLink(CPrimLine* lines, int32_t* codes, int32_t* count, const float p[2], const float q[2],
                    int32_t owner, int32_t otherOwner);
// Two squares per ping of the renderer's marks (age f and f - 15).
void UpdateRadarPings(Radar* radar, const RadarRenderer& renderer);
// Two squares per placed mark (a fixed point, or an army that is on the
// field and not hidden), growing with its frame counter like a ping's.
void UpdateRadarAlerts(Radar* radar, const RadarRenderer& renderer);
// The player's 16 x 16 square while it is shown.
void UpdatePlayerMarker(Radar* radar);
// A square of corner radius 8 per shown object of the first list, turned
// to its heading + pi/4 (less the camera's angle in radar mode), its
// corners in the side colour of the battle colour table for kinds 0 and 1
// and the set-up brown otherwise.
void UpdateMovingObjectMarkers(Radar* radar, const MovingObjectList* list);
// A 16 x 16 square per shown object of the second list.
void UpdateMovingObjectSquares(Radar* radar, const MovingObjectList* list);
// What the radar draws of a player's current mission: its kind, the area
// flag and the position (world x, z), with what sizes its area: the battle
// setting of kinds 34 and 35, the battle's area-size table (seven rows)
// and the map picture's scale a.
inline constexpr int32_t kRadarAreaSizeRows = 7;
struct RadarObjective {
  int32_t kind = -1;
  uint8_t areaFlag = 0;
  float x = 0.0f, z = 0.0f;
  int32_t radiusSetting = 0;
  int32_t areaSizes[kRadarAreaSizeRows] = {};
  float pictureScale = 1.0f;
};
// The radius of a mission's area: kinds 34 and 35 the setting / 1000 x a x
// 0.001; kinds 28..33 rows 2, 3, 4, 5, 0, 1 and kinds 36..39 row 6 of the
// area sizes, as size x 100 x 0.001 x a; -1 for any other kind (no area).
float ObjectiveAreaRadius(const RadarObjective& objective);
// The objective area's sprite: centred on the mission's position with its
// radius while the area flag is set and the kind has an area, hidden
// otherwise (and without a mission).
void UpdateObjectiveArea(Radar* radar, const RadarObjective* objective);
// A marker (half size 4.5) at each entry of the battle marker table's two
// lists (HudServices::radarMarker), list 0 first, at most 40 in all and
// at most 40 asked of each list.
void UpdateOtherMarkers(Radar* radar);
// Once, after the radar is made: every pool hidden; pings grey (224, 224,
// 224), the moving objects' marks brown (185, 122, 87), alerts in the
// first player colour and the player marker in its player's colour
// (opaque black without the battle colour table).
void SetupRadarSprites(Radar* radar);
// An icon per base with a valid position (half size 9.0 for a home base,
// 7.5 otherwise) and a line to each of its neighbours with a valid
// position.
void UpdateRadarBaseLinks(Radar* radar);
// Route node colours: -1 hidden, else 0..3 (colours A..D) by the node's
// control value.
int32_t RouteNodeColour(int32_t state, bool sideValid, int32_t control);
// Route nodes are drawn in battle kinds 0..32 and 140..149, unless the
// battle id lies in 40..119.
bool RadarDrawsRouteNodes(int32_t battleKind, int32_t battleId);
// Each route node's sprite shown in its control colour (the battle colour
// table's route-node set) while RouteNodeColour gives one, its side being
// 0 or 1 and passing HudServices::radarSideShown; hidden otherwise.
void UpdateRouteNodeSprites(RadarRenderer* renderer);
// Once a frame: the map texture pass of the battle map window on the
// renderer's own layers, with the route-node sprites before the end-scene
// marker in the battles that draw them (`battleId` the request's).
void RenderRadarTexture(RadarRenderer* renderer, int32_t battleId);

// What the battle scene gives each radar once a frame: the player's place
// (the radar's centre), the camera's yaw, the map scroll, whether the
// player is shown and the options' choice of map (0) or radar mode.
struct RadarViewValues {
  float centre[2] = {0.0f, 0.0f};
  float cameraAngle = 0.0f;
  float playerPos[2] = {0.0f, 0.0f};
  float scroll[2] = {0.0f, 0.0f};
  uint8_t showPlayer = 0;
  int32_t rotating = 0;
};
// The values taken, the camera's sine and cosine with them.
void ApplyRadarView(Radar* radar, const RadarViewValues& values);
// The frame's layers: pings, marks, the player and the bases.
void UpdateRadarLayers(Radar* radar, const RadarRenderer& renderer);

// Corner k (0..3) of a square turned around (cx, cy): `reach` from the
// centre at `angle` + k quarter turns, x by the sine and y by the cosine.
// The radar's map square and base marks and the mini map's player arrows
// are all drawn from it.
Point2D TurnedSquareCorner(float cx, float cy, float reach, float angle, int32_t k);

// Radar mode's map square: centred on (map position x HUD scale - scroll) x
// zoom, its corners 4,000 x sqrt 2 x HUD scale x zoom away at the camera's
// angle + pi/4 and on by quarter turns (x by the sine, y by the cosine),
// each over the map texture's 512 texels into the quad's texture
// coordinates; the quad takes the map texture.
void SetRadarViewTexCoords(Radar* radar, const float mapPosition[2], float hudScale,
                           const hxgl::S_DX9_GD_TEX_SLOT* mapTexture);

// A base as the map renderer places its corner quad.
struct MapBasePoint {
  float x = 0.0f, z = 0.0f;
  float angle = 0.0f;
  bool inUse = false;
};
// For each base in use, a quad whose corners lie 14 pixels from the base's
// map point (scale x position + the map mode's offset) at the base's angle
// + pi/4 and on by quarter turns. Returns the number of quads placed (at
// most `capacity`).
int32_t PlaceBaseCornerQuads(CPrimQuad* quads, int32_t capacity, const MapBasePoint* bases, int32_t count,
                             float scale, const float offset[2]);

// -------------------------------------------------------------------- timers ---

// One frame of the shared marks (both maps' records; they age even with no
// renderer, while no HUD exists): pings age by
// `ticks`, the marks' counters count down; while marks are placed the
// alert hold timer counts down too. With the battle's mode byte 1, each
// radar whose hold byte is set lets go (hold 0, released 1) when the last
// ping expires with no hold time left, or while marks are placed once no
// ping and no hold time is left.
void StepRadarMarkers(RadarRenderer* renderer, Radar* const* radars, int32_t radarCount, int32_t ticks,
                      int32_t battleModeByte);
