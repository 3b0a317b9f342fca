#pragma once
// The main menu: CMainMenuFrame, its controller CMainMenuCtrl and its
// windows: the ring of seven mode items (CMainMenuCmdWindow), the preview
// panels that follow the ring (CMainMenuImageWindow), the realm mode's
// start window (CMainMenuDmyStartSelWindow) and the empty window at the foot
// of the screen (CMainMenuTSSWindow).
//
// Items: 0 realm, 1 free, 2 edit, 3 the closing movie, 4 gallery, 5
// dictionary, 6 options; 7 is the cancel (back to the title). The ring
// shows them in this cyclic order with the decided item in front.
//
// Sections: the ring, the preview, the start window, the foot window, the
// controller, the frame.

#include <cstdint>

#include "game/app/frame.h"
#include "game/ui/dominy_window.h"
#include "game/ui/prim_font.h"
#include "game/ui/prim_sprt.h"
#include "game/ui/prim_vs_trans_2d.h"

struct SheetSpriteRecord;

inline constexpr int32_t kMainMenuItemCount = 7;
inline constexpr int32_t kMainMenuCancelItem = 7;
inline constexpr int32_t kMainMenuRealmItem = 0;
// Ticks a turn of the ring takes; the preview slides as long.
inline constexpr int32_t kMainMenuTurnTicks = 10;
inline constexpr int32_t kMainMenuIdleCycle = 400;
inline constexpr int32_t kMainMenuDrawPositions = 9;
// The ring's pulse floor, and the blink value a settled turn starts from
// (254, next to the curve's peak).
inline constexpr int32_t kMainMenuPulseFloor = 125;
inline constexpr int32_t kMainMenuSettledBlink = 49;

// Pictures of the main-menu sprite record (the front-end sheets of the
// main menu's pack). Second sheet: three per item, its front, other and
// reduced variant (entry 3 x item + variant). First sheet: the preview
// panels (entry item for the front panels, item + 7 for the ones behind),
// the glint, and the ring's underlay under full and reduced pictures.
enum MAIN_MENU_RING_VARIANT : int32_t {
  MAIN_MENU_PICTURE_FRONT = 0,
  MAIN_MENU_PICTURE_OTHER = 1,
  MAIN_MENU_PICTURE_REDUCED = 2,
};
inline constexpr int32_t kMainMenuPictureVariants = 3;
inline constexpr int32_t kMainMenuBackPanelEntryBase = 7;
inline constexpr int32_t kMainMenuGlintEntry = 16;
inline constexpr int32_t kMainMenuUnderlayEntry = 17;
inline constexpr int32_t kMainMenuReducedUnderlayEntry = 18;
// The glint sweeps during ticks 200..220 of the idle cycle.
inline constexpr int32_t kMainMenuGlintFirstTick = 200;
inline constexpr int32_t kMainMenuGlintLastTick = 220;
inline constexpr float kMainMenuGlintPixelsPerTick = 66.56f;
inline constexpr uint8_t kMainMenuReducedAlpha = 125;

enum MAIN_MENU_TURN : uint8_t {
  MAIN_MENU_AT_REST = 0,
  MAIN_MENU_TURN_BACK = 1,
  MAIN_MENU_TURN_FORWARD = 2,
};

// ---------------------------------------------------------------- the ring ---

// One drawing place of the ring: the transform that moves and tilts it,
// the underlay, the item's picture and the glint, then the transform's
// pop. Queued as one range, so the members stay adjacent.
struct MainMenuRingSlot {
  CPrimVSTrans2D transform;
  CPrimSprt underlay;
  CPrimSprt picture;
  CPrimSprt glint;
  CPrimVSTrans2D pop;
};

class CMainMenuCmdWindow : public CDominyWindowBase {
 public:
  // The ring from `remembered` (an item 0..6; anything else counts as 0),
  // counters cleared.
  void ResetContents(int32_t remembered);
  void OnActivate() override;
  void OnUpdate() override;
  // LayoutRing over the main-menu sprite record, then the eighteen
  // places queued.
  void DrawContents() override;
  bool OnDecide() override { return true; }
  bool OnCancel() override { return true; }
  // Refused while a turn runs.
  bool OnUp(bool fresh) override;
  bool OnDown(bool fresh) override;

  // The item drawn at position 0..8 (-1 hidden), the wrap copies included.
  int32_t ItemAtPosition(int32_t position) const;
  // Where the item at `position` came from during a turn: a position, or 9
  // and 10 for the entry and exit places.
  static int32_t TurnSource(int32_t position, uint8_t direction);
  // The settled offset and tilt (degrees) of position 0..10.
  static float PositionOffset(int32_t position);
  static float PositionTilt(int32_t position);
  // The offset of `position` now: during a turn, the line from its source.
  float CurrentOffset(int32_t position) const;
  float CurrentTilt(int32_t position) const;
  // The front item's alpha: the pulse while at rest and active, else 255.
  int32_t FrontAlpha() const;
  // The eighteen places from the ring: pass 0 (places 0..8) the pictures,
  // pass 1 (9..17) their reduced copies at alpha 125; a place without an
  // item hidden. The front place's picture pulses (FrontAlpha) and carries
  // the glint while it sweeps.
  void LayoutRing(const SheetSpriteRecord* sheets);
  // The glint's distance from the front picture's left edge, or a negative
  // value while it does not show.
  float GlintOffset() const;

  MainMenuRingSlot slots[2 * kMainMenuDrawPositions];

  int32_t ring[kMainMenuItemCount] = {};
  int32_t count = 0;
  int32_t cursor = 0;
  int32_t blink = 0;
  int32_t step = kMainMenuTurnTicks;
  int32_t idleCycle = 0;
  uint8_t direction = MAIN_MENU_AT_REST;
  uint8_t active = 0;
};

// ------------------------------------------------------------- the preview ---

// One preview panel: its transform (scale and slide), its picture, the
// pop.
struct MainMenuPanel {
  CPrimVSTrans2D transform;
  CPrimSprt picture;
  CPrimVSTrans2D pop;
};
inline constexpr float kMainMenuPanelWidth = 652.0f;
inline constexpr float kMainMenuPanelHeight = 512.0f;
// How far a panel slides during a turn.
inline constexpr float kMainMenuPanelSlide = 96.0f;

class CMainMenuImageWindow : public CDominyWindowBase {
 public:
  void OnActivate() override { step = kMainMenuTurnTicks; }
  void OnUpdate() override;
  // LayoutPanels over the main-menu sprite record, then the four panels
  // queued.
  void DrawContents() override;
  // Each panel at the window's place, 652 x 512, with first-sheet entry
  // item + 7 (panels 0, 1) or item (panels 2, 3); scaled by PanelScale and
  // sliding in the turn's direction while the turn runs. A panel of an
  // item 8 or above, or of scale 0, is hidden.
  void LayoutPanels(const SheetSpriteRecord* sheets);
  // The slide of every panel now: 0 at rest.
  float PanelSlide() const;

  MainMenuPanel panels[4];
  // Panels 0..3 show ring[2], ring[1], ring[0] and ring[count - 1] (7 each
  // when the ring is empty); `turnedBack` says which way it turned.
  void FollowRing(const CMainMenuCmdWindow& ring, bool turnedBack);
  // The scale of panel 0..3 now: 0.6, 0.8, 1 and 0 at rest; panel 0 comes
  // from 1 after a turn back and panel 3 from 1 after a turn forward.
  float PanelScale(int32_t panel) const;

  int32_t items[4] = {kMainMenuCancelItem, kMainMenuCancelItem, kMainMenuCancelItem, kMainMenuCancelItem};
  int32_t step = kMainMenuTurnTicks;
  uint8_t turnedBack = 0;
};

// --------------------------------------------------------- the start window ---

// The realm mode's start: 0 a new game, 1 continue from the realm saves, 2
// from the quick save. The cursor wraps only on a fresh press.
inline constexpr int32_t kMainMenuStartLines = 3;
inline constexpr int32_t kMainMenuStartTexts[kMainMenuStartLines] = {744, 743, 949};

inline constexpr float kMainMenuStartLineHeight = 36.0f;
inline constexpr float kMainMenuStartGlyph = 24.0f;

class CMainMenuDmyStartSelWindow : public CDominyWindowBase {
 public:
  void ResetContents() { ticks = 0; }
  void OnUpdate() override;
  // The three lines (system texts 744, 743, 949), the cursor's in colour 0,
  // the others in 4.
  void DrawContents() override;
  void LayoutLines();
  // The text colour of line 0..2: 0 under the cursor, 4 elsewhere.
  int32_t LineColour(int32_t line) const { return line == cursor ? 0 : 4; }

  CPrimFont lines[kMainMenuStartLines];
  bool OnDecide() override { return true; }
  bool OnCancel() override { return true; }
  bool OnUp(bool fresh) override;
  bool OnDown(bool fresh) override;

  int32_t ticks = 0;
  int32_t cursor = 0;
};

// ---------------------------------------------------------- the foot window ---

class CMainMenuTSSWindow : public CDominyWindowBase {
 public:
  void DrawContents() override {}
};

// ----------------------------------------------------------- the controller ---

class CMainMenuFrame;

class CMainMenuCtrl {
 public:
  // Windows placed, the ring reset from the remembered item and given the
  // focus, the preview following it, the reports wired; not waiting.
  void SetUp(CMainMenuFrame* owner);
  // Opening: the ring activated, the preview and the foot window shown.
  // Closing: all three deactivated.
  void Open(bool opening);
  void TearDown();
  // Per frame while the frame runs it: the windows, then the end of a
  // continue's load (StepContinueLoad).
  void Update();
  // Once the save manager is idle after a continue: a failed load (or none
  // started) brings the start window back; a good one marks the realm as
  // continued, hands the loaded created officers to the edit data and
  // reports the realm item.
  void StepContinueLoad();
  void Draw();

  // The ring's reports (event codes of the window base).
  void OnRingEvent(int32_t event);
  void OnStartEvent(int32_t event);

  CMainMenuImageWindow imageWindow;
  CMainMenuCmdWindow cmdWindow;
  CMainMenuDmyStartSelWindow startWindow;
  CMainMenuTSSWindow footWindow;
  int32_t decidedItem = kMainMenuCancelItem;
  // Set while a continue waits for its load.
  uint8_t waitingForLoad = 0;
  // The save type the continue reads (1 the realm saves, 2 the quick save),
  // -1 when no read could be started (no manager, or it was busy): the
  // wait then ends as a failed load.
  int32_t loadType = -1;
  CMainMenuFrame* owner = nullptr;
};

// ---------------------------------------------------------------- the frame ---

class CMainMenuFrame : public CFrame {
 public:
  static constexpr int32_t kEntryCount = kMainMenuItemCount;
  static constexpr float kFadeSeconds = 0.25f;
  static constexpr int32_t kMusic = 601;

  // States: 0 loading, 1 fading in, 2 interactive, 3 decided.
  void OnEnter() override;
  void OnLeave() override;
  void Update() override;
  void PrepareDraw() override {}
  bool IsDone() override { return resultCode.load() != 0; }
  void Draw() override;

  // The controller's decision: the item, then state 3.
  void OnDecision(int32_t item);

  int32_t state = -1;
  int32_t nextState = -1;
  CMainMenuCtrl ctrl;
  // The decided item, then two words of the menu's own; -1 when built, 0 from
  // entry until an item is decided.
  int32_t selection[3] = {-1, -1, -1};
  int32_t savedMessageOwner = -1;
};
