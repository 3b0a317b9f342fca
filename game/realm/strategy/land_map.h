#pragma once
// CLandMap: the realm's map of the 24 lands as a window. Every frame it
// works out what the map shows from the realm tables: each land's colour
// (its holder's influence), its marker (capital, holder present, trend),
// the power markers of the capitals in the power view, which routes
// between neighbouring lands are drawn and which join lands of one
// influence, and, on request, which lands lie next to the player. The
// owner chooses the target lands (the selectable lands: drawn in their
// owner's colour, the only lands decide accepts), the glowing lands, the
// arrows and the show flags through the map's LandMapSelection; the cursor
// moves from land to land by the side records' direction bytes. While open
// the map holds one of the two shared draw contexts; the sprites that draw
// the selection come with the realm art.
//
// Threads: the thread that steps the owning screen.

#include <cstdint>

#include "game/ui/dominy_window.h"
#include "game/ui/emit_2d.h"
#include "game/ui/land_map_selection.h"
#include "game/ui/prim.h"
#include "game/ui/prim_quad.h"
#include "game/ui/prim_sprt.h"
#include "game/ui/prim_vs_trans_2d.h"
#include "game/ui/screen_draw_utils.h"
#include "game/ui/sheet_sprites.h"
#include "game/ui/window.h"

inline constexpr int32_t kLandMapBlinkTicks = 60;
inline constexpr int32_t kLandMapDrawContexts = 2;

// Marker values: capital 6, holder present 3, otherwise 0; plus 1 for a
// high trend, 2 for a low one.
inline constexpr int32_t kLandMarkerCapital = 6;
inline constexpr int32_t kLandMarkerHolderPresent = 3;
inline constexpr int32_t kLandMarkerHighTrend = 1;
inline constexpr int32_t kLandMarkerLowTrend = 2;

// The routes between neighbouring lands, each a pair a < b: the index of
// the pair in the route table, -1 for a pair that is not a route (also
// for a >= b).
int32_t GetLandRouteIndex(int32_t a, int32_t b);
// Route 0..51's lands; false for another index.
bool GetLandRouteLands(int32_t route, int32_t* a, int32_t* b);

// The half side of influence n's power marker: 5 for an influence outside
// 0..39 or without a ruler; 15 when every ruled influence that is not a
// vagabond band has the same troops; otherwise 5..25 by where its troops
// lie between the fewest and the most.
int32_t CalcInfluencePowerMarkerSize(int32_t influence);

// ------------------------------------------------------------- drawing ---

// Every primitive one map draws, in drawing order; the whole block is one
// entry of the 2D draw list. The scale pair is shown only while the view's
// scale is not 100.
struct LandMapDrawContext {
  CPrimVSTrans2D scaleBegin;
  CPrimSprt fills[kLandMapLands];
  CPrimSprt highlights[kLandMapLands];
  CPrimSprt frame;
  CPrimSprt routes[kLandRoutes];
  CPrimSprt markers[kLandMapLands];
  CPrimSprt powerMarkers[kLandMapLands];
  CPrimQuad cursor;
  CPrimSprt legend;
  CPrimQuad arrows[kLandMapArrows][kArrowQuads];
  CPrimVSTrans2D scaleEnd;
};

// Shared context 0..1 (null for another index): what the map holding it
// drew last.
const LandMapDrawContext* GetLandMapDrawContext(int32_t index);

// The realm art's map sheet: the first sheet of texture holder 27, which
// start-up loads. Land fills 0..23 (large) and 128..151 (small), routes
// 24..75 and 76..127, inner routes 152..203 (large only), the frames 204
// and 205, the cursor 206, the legend 208, the land markers 209..217, the
// arrow 218, the power marker 220. Empty (no entries) while the holder is
// absent.
SheetSpriteSheet GetRealmUiSpriteSheet();

// Fills `context` from the view and queues it: the land fills (a target
// in its colour key's colour, every other land black), the highlight
// pulse, the frame, the routes, on the large layout the markers, power
// markers and legend, the cursor, the arrows and the scale about `pivot`.
// `position` is the window's origin. False, with nothing filled or
// queued, while the sheet is not loaded or without a context.
bool DrawLandMap(const LandMapSelection& view, bool largeMap, Point2D position, Point2D pivot,
                 LandMapDrawContext* context);

// The centre of land 0..23's marker box on the large (or small) layout,
// relative to the window's origin; (0, 0) for another land.
Point2D GetLandMarkerCentre(int32_t land, bool largeMap);

class CLandMap : public CDominyWindowBase {
 public:
  CLandMap();
  ~CLandMap() override;
  CLandMap(const CLandMap&) = delete;
  CLandMap& operator=(const CLandMap&) = delete;

  // Slot 14: cursor on land 0, large layout, blinking, cursor shown, the
  // selection re-initialised with land icons and plate shown, display mode;
  // no refusal listener, and a held draw context given back.
  void SetUp() override;
  // Forgets the refusal listener and gives the draw context back (a map
  // cleared while open would otherwise keep one of the two for good).
  void Clear();
  // Slot 16: claims the first free draw context unless one is held; with
  // none free the map draws nothing.
  void OnActivate() override;
  // Slot 17: gives the context back.
  void OnDeactivate() override;
  // Slot 18: the blink, the colours (unless `keepColours`), the routes,
  // the markers, the highlight and the cursor, the route classes and the
  // lands next to the player (with `markAdjacentToPlayer`).
  void OnUpdate() override;
  // Slot 19: DrawLandMap into the held context, about the window's pivot;
  // nothing without one.
  void DrawContents() override;
  // In selection mode on land 0..23 outside the targets: the refusal
  // listener runs and the press is refused.
  bool IsDecideRefused() override;
  // In selection mode on a target land 0..23.
  bool OnDecide() override;
  bool OnCancel() override { return true; }
  // The cursor to the land's neighbour in that direction (the land side
  // record's up, down, left and right bytes); true, with the blink
  // restarted, only when it lands on another land 0..23.
  bool OnUp(bool) override { return MoveCursor(0); }
  bool OnDown(bool) override { return MoveCursor(1); }
  bool OnLeft(bool) override { return MoveCursor(2); }
  bool OnRight(bool) override { return MoveCursor(3); }
  // A fresh press while `padBit20Enabled`; never on the auto-repeat.
  bool OnPadBit20(bool fresh) override { return padBit20Enabled != 0 && fresh; }
  // Pad bit 3 in selection mode while `padBit3Enabled`.
  bool OnPadBit3() override { return mode == 1 && padBit3Enabled != 0; }

  // The draw context held, 0..1, or -1.
  int32_t DrawContext() const { return drawContext; }

  // 0 display only, 1 selection, 2 power view.
  int32_t mode = 0;
  // 0: the highlight follows the cursor land; 1: the owner keeps it and
  // the cursor is drawn; otherwise the owner keeps it and no cursor is.
  int32_t highlightMode = 0;
  // 0 no trend markers, 1 on highlighted lands, 2 on every land.
  int32_t trendMode = 0;
  // -1..23.
  int32_t cursorLand = 0;
  int32_t blinkCounter = 0;
  uint8_t largeMap = 1;
  uint8_t keepColours = 0;
  uint8_t padBit3Enabled = 0;
  uint8_t blinkEnabled = 0;
  uint8_t cursorShown = 1;
  LandMapSelection view;
  uint8_t padBit20Enabled = 0;
  uint8_t markAdjacentToPlayer = 0;
  // Runs when decide is pressed on a land outside the targets.
  WindowHandler refusalListener;

 private:
  void ReleaseDrawContext();
  bool MoveCursor(int32_t direction);
  void UpdateColours();
  void UpdateMarkers();
  void ClassifyLandRoutes();
  void MarkLandsAdjacentToPlayer();

  int32_t drawContext = -1;
};

// The land map of the realm commands' land choice: the owner can hold
// the cursor still, and the category buttons (pad bits 18 and 19, silent)
// answer while the owner enables them.
class CCommandSelLandMap : public CLandMap {
 public:
  bool OnUp(bool fresh) override { return cursorMovable != 0 && CLandMap::OnUp(fresh); }
  bool OnDown(bool fresh) override { return cursorMovable != 0 && CLandMap::OnDown(fresh); }
  bool OnLeft(bool fresh) override { return cursorMovable != 0 && CLandMap::OnLeft(fresh); }
  bool OnRight(bool fresh) override { return cursorMovable != 0 && CLandMap::OnRight(fresh); }
  // The previous and the next category.
  bool OnPrevCategory(bool) override { return prevCategoryEnabled != 0; }
  bool OnNextCategory(bool) override { return nextCategoryEnabled != 0; }
  void GetPrevCategorySound(int32_t* sound) override { *sound = -1; }
  void GetNextCategorySound(int32_t* sound) override { *sound = -1; }

  uint8_t cursorMovable = 0;
  uint8_t prevCategoryEnabled = 0;
  uint8_t nextCategoryEnabled = 0;
  // Set by the owners; the map does not read it.
  int32_t extra = 0;
};

// The scenario editor's land map: every decide press is taken (no land is
// refused), pad bits 23 and 20 answer a fresh press, pad bits 3 and 0
// always answer; all of them silently. Its set-up is the editor's.
class CEditScenarioLandMap : public CLandMap {
 public:
  bool IsDecideRefused() override { return false; }
  bool OnDecide() override { return true; }
  bool OnPadBit23(bool fresh) override { return fresh; }
  bool OnPadBit20(bool fresh) override { return fresh; }
  bool OnPadBit3() override { return true; }
  bool OnPadBit0() override { return true; }
  void GetDecideSound(int32_t* sound) override { *sound = -1; }
  void GetPadBit23Sound(int32_t* sound) override { *sound = -1; }
  void GetPadBit20Sound(int32_t* sound) override { *sound = -1; }
  void GetPadBit3Sound(int32_t* sound) override { *sound = -1; }
  void GetPadBit0Sound(int32_t* sound) override { *sound = -1; }

  // Set while an editor of the area menu works on the map.
  uint8_t editing = 0;
};

// Every land in (or out of) the target set.
void SetLandMaskAll(CLandMap* map, bool on);
// AddArrow on the map's selection: false, with nothing added, once 12
// arrows are held (or without a map).
bool AddLandMapArrow(CLandMap* map, int32_t from, int32_t to);
// The arrows of the armies under way: the list emptied and shown, then one
// arrow from the staging to the target land for each influence (in order,
// the first twelve) with a ruler whose army is assembled (count 1 or more)
// and due (planned month 0) against a land 0..23.
void ShowInfluenceAttackArrows(CLandMap* map);
// The owner's colours instead of the holders': land i takes colours[i]
// when it is 0..23 and becomes a target (drawn in it); any other value (and
// a null list) leaves the land out of the targets with the default colour.
void ShowLandColours(CLandMap* map, const int32_t* colours);
