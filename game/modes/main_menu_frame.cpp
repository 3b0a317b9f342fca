/*
 * Runs the main menu from loading to decision as a small state machine: a state requested in one
 * update takes effect at the start of the next. Window events reach the controller, where turning
 * the ring makes the preview copy its new order, and deciding either ends the menu or, for the
 * realm item, first opens the start window. A continue starts a save read that the controller
 * polls until the save manager is idle. Ring and panels are laid out anew at each draw from the
 * ring order and the tick counters.
 */
#include "game/modes/main_menu_frame.h"

// Sections: the ring, the preview, the start window, the controller, the
// frame.

#include "engine/core/math/math_constants.h"
#include "engine/core/system_message_answer.h"
#include "game/app/edit_table.h"
#include "game/app/front_end_resources.h"
#include "game/app/gameflow.h"
#include "game/data/archive/back_readers.h"
#include "game/data/save/save_manager.h"
#include "game/data/tables/text_tables.h"
#include "game/realm/edit_officer_sync.h"
#include "game/ui/draw_list_2d.h"
#include "game/ui/font_system.h"
#include "game/ui/sheet_sprites.h"
#include "game/ui/shared_ui_records.h"
#include "game/ui/texture_pack.h"
#include "game/ui/ui_state.h"
#include "sound/managers/bgm_manager.h"

namespace {

constexpr int32_t kEventDecide = 1;
constexpr int32_t kEventCancel = 2;
constexpr int32_t kEventUp = 13;
constexpr int32_t kEventDown = 14;

// The continue's read: the save manager's confirm-then-read operation,
// as the realm's own start window loads; the start window's cursor is the
// save type (1 the realm saves, 2 the quick save).
constexpr int32_t kContinueReadOperation = 3;
constexpr int32_t kStartNewGame = 0;
// The platform message shown after a continue while a save slot is held.
constexpr int32_t kContinueHeldSlotMessage = 12;

// The shared fade's busy sign: dimmed while the continue reads, all three
// words cleared when it fails.
void SetContinueBusySign(bool on) {
  ScreenFade* fade = GetScreenFade();
  if (fade == nullptr) return;
  fade->busySignKind = on ? kDimmed : kDimNone;
  // Switching the sign on leaves both counters as they stand; only switching it off zeroes them.
  if (!on) {
    fade->busyCounterA = 0;
    fade->busyCounterB = 0;
  }
}

// Settled offsets and tilts of the ring's positions 0..8, then the entry
// (9) and exit (10) places a turn brings items in from and sends them to.
constexpr float kOffsets[11] = {298, -121, -21, 79, 179, 447, 547, 647, 298, -221, 747};
constexpr float kTilts[11] = {0, 20, 40, -80, -60, -40, -20, 60, 0, 0, 0};
// The index is a position after the turn, the value the position its item had before. Turning 0 1
// 2 3 4 5 6 back gives 6 0 1 2 3 4 5, so position 1 reads 0 and position 0 reads 6. Position 3
// reads 9 because its item enters from outside, while the copy at position 7 carries on from
// position 2.
constexpr int32_t kFromBack[kMainMenuDrawPositions] = {6, 0, 1, 9, 3, 4, 5, 2, 6};
// A forward turn gives 1 2 3 4 5 6 0. Here the copy at 7 is the one that enters, from 10, and
// position 2 takes over from it. Position 8 repeats ring[0], so it shares position 0's source in
// both tables.
constexpr int32_t kFromForward[kMainMenuDrawPositions] = {1, 2, 7, 4, 5, 6, 0, 10, 1};

constexpr float kImageX = 570.0f, kImageY = 74.0f;
constexpr float kStartX = 512.0f, kStartY = 288.0f;
constexpr float kFootX = 416.0f, kFootY = 670.0f;
// Panel 3 rests at scale 0, which LayoutPanels treats as hidden, so it shows only while it shrinks
// away after a forward turn.
constexpr float kPanelRestScale[4] = {0.6f, 0.8f, 1.0f, 0.0f};

constexpr float kStartLineInsetX = 24.0f;
constexpr float kStartLineInsetY = 20.0f;

float TurnFraction(int32_t step) {
  // The clamp keeps a blend between its two ends: -3 counts as 0, 5 gives 0.5 and 12 gives 1.
  const int32_t clamped = step < 0 ? 0 : (step > kMainMenuTurnTicks ? kMainMenuTurnTicks : step);
  return static_cast<float>(clamped) / static_cast<float>(kMainMenuTurnTicks);
}

// The ring's place hidden whole: transform, pictures and pop.
void HideRingSlot(MainMenuRingSlot* slot) {
  slot->transform.SetHidden(true);
  slot->underlay.SetHidden(true);
  slot->picture.SetHidden(true);
  slot->glint.SetHidden(true);
  slot->pop.SetHidden(true);
}

// The windows hand back their eventTarget untyped and the cast is unchecked, so SetUp must store a
// CMainMenuCtrl there.
void RingEvent(void* target, int32_t event) { static_cast<CMainMenuCtrl*>(target)->OnRingEvent(event); }
void StartEvent(void* target, int32_t event) { static_cast<CMainMenuCtrl*>(target)->OnStartEvent(event); }

}  // namespace

// ---------------------------------------------------------------- the ring ---

void CMainMenuCmdWindow::ResetContents(int32_t remembered) {
  const int32_t first = remembered >= 0 && remembered < kMainMenuItemCount ? remembered : 0;
  count = 0;
  cursor = 0;
  blink = 0;
  step = kMainMenuTurnTicks;
  idleCycle = 0;
  direction = MAIN_MENU_AT_REST;
  // Remembered item 5 gives the ring 5 6 0 1 2 3 4: the cyclic order is kept and only its start
  // moves.
  for (int32_t k = 0; k < kMainMenuItemCount; ++k) ring[count++] = (first + k) % kMainMenuItemCount;
}

// Ends a turn that was cut short. The order in ring changed when the turn began, so dropping the
// direction is enough to put the items at their settled places.
void CMainMenuCmdWindow::OnActivate() {
  blink = 0;
  step = kMainMenuTurnTicks;
  idleCycle = 0;
  direction = MAIN_MENU_AT_REST;
}

bool CMainMenuCmdWindow::OnUp(bool) {
  // One turn at a time: the order changes at once but the pictures need ten ticks to follow, and
  // the source tables describe a single turn from a settled ring.
  if (direction != MAIN_MENU_AT_REST || count == 0) return false;
  const int32_t last = ring[count - 1];
  // Copied from the end down, since going up would overwrite each item before it had moved on. The
  // last item was saved first and becomes the front.
  for (int32_t i = count - 1; i > 0; --i) ring[i] = ring[i - 1];
  ring[0] = last;
  cursor = 0;
  step = 0;
  idleCycle = 0;
  direction = MAIN_MENU_TURN_BACK;
  return true;
}

bool CMainMenuCmdWindow::OnDown(bool) {
  if (direction != MAIN_MENU_AT_REST || count == 0) return false;
  const int32_t first = ring[0];
  // The mirror of OnUp, so this copy has to run upwards; the old front goes to the end.
  for (int32_t i = 0; i + 1 < count; ++i) ring[i] = ring[i + 1];
  ring[count - 1] = first;
  cursor = 0;
  step = 0;
  idleCycle = 0;
  direction = MAIN_MENU_TURN_FORWARD;
  return true;
}

void CMainMenuCmdWindow::OnUpdate() {
  if (active == 0) return;
  const int32_t ticks = GetStepTicks();
  blink = (blink + ticks) % 100;
  if (direction == MAIN_MENU_AT_REST) {
    idleCycle = (idleCycle + ticks) % kMainMenuIdleCycle;
    return;
  }
  // Capped so that uneven ticks cannot overshoot: step 8 with 3 ticks ends at 10, not 11, and the
  // equality test below still catches the end of the turn.
  step = step + ticks < kMainMenuTurnTicks ? step + ticks : kMainMenuTurnTicks;
  if (step == kMainMenuTurnTicks) {
    // During the turn the front alpha was a constant 255; starting the pulse at 254 hides the
    // change from one to the other.
    blink = kMainMenuSettledBlink;
    idleCycle = 0;
    direction = MAIN_MENU_AT_REST;
  }
}

int32_t CMainMenuCmdWindow::ItemAtPosition(int32_t position) const {
  if (position < 0 || position >= kMainMenuDrawPositions) return -1;
  // With the full ring of seven, positions 0 to 6 are the ring itself, 7 is a second showing of
  // ring[3] and 8 a second showing of ring[0]. An empty ring gives -1 throughout, which hides the
  // places.
  if (position < count) return ring[position];
  if (position == count) return count + 1 > 3 ? ring[3] : (count > 0 ? ring[0] : -1);
  if (position == count + 1) return count > 0 ? ring[0] : -1;
  return -1;
}

int32_t CMainMenuCmdWindow::TurnSource(int32_t position, uint8_t turn) {
  if (position < 0 || position >= kMainMenuDrawPositions) return position;
  if (turn == MAIN_MENU_TURN_BACK) return kFromBack[position];
  if (turn == MAIN_MENU_TURN_FORWARD) return kFromForward[position];
  return position;
}

float CMainMenuCmdWindow::PositionOffset(int32_t position) {
  return position >= 0 && position < 11 ? kOffsets[position] : 0.0f;
}

float CMainMenuCmdWindow::PositionTilt(int32_t position) {
  return position >= 0 && position < 11 ? kTilts[position] : 0.0f;
}

float CMainMenuCmdWindow::CurrentOffset(int32_t position) const {
  const float to = PositionOffset(position);
  if (direction == MAIN_MENU_AT_REST) return to;
  const float from = PositionOffset(TurnSource(position, direction));
  const float t = static_cast<float>(step) / static_cast<float>(kMainMenuTurnTicks);
  return from + (to - from) * t;
}

float CMainMenuCmdWindow::CurrentTilt(int32_t position) const {
  const float to = PositionTilt(position);
  if (direction == MAIN_MENU_AT_REST) return to;
  const float from = PositionTilt(TurnSource(position, direction));
  // Halfway through a turn back, position 1 comes from position 0, so its tilt is 0 + (20 - 0) *
  // 0.5 = 10 degrees.
  return from + (to - from) * TurnFraction(step);
}

float CMainMenuCmdWindow::GlintOffset() const {
  if (direction != MAIN_MENU_AT_REST || active == 0) return -1.0f;
  if (idleCycle < kMainMenuGlintFirstTick || idleCycle > kMainMenuGlintLastTick) return -1.0f;
  // Tick 200 gives 0, a valid distance, and tick 220 gives 1331.2. Callers must therefore test for
  // a negative value, not for zero.
  return static_cast<float>(idleCycle - kMainMenuGlintFirstTick) * kMainMenuGlintPixelsPerTick;
}

void CMainMenuCmdWindow::LayoutRing(const SheetSpriteRecord* sheets) {
  const Point2D origin{x, y};
  const Point2D none{0.0f, 0.0f};
  for (int32_t pass = 0; pass < 2; ++pass) {
    for (int32_t position = 0; position < kMainMenuDrawPositions; ++position) {
      MainMenuRingSlot& slot = slots[pass * kMainMenuDrawPositions + position];
      slot.transform.Reset();
      slot.pop.Reset();
      const int32_t item = ItemAtPosition(position);
      // The slot is reused from draw to draw, so a place without an item has to be hidden
      // explicitly or it would keep its former pictures.
      if (item < 0 || item >= kMainMenuItemCount) {
        HideRingSlot(&slot);
        continue;
      }
      // The place moves down the screen and tilts about its own axis.
      slot.transform.enable = 1;
      slot.transform.is3D = 1;
      slot.transform.offsetY = CurrentOffset(position);
      slot.transform.angleA = CurrentTilt(position) * hxgl::kDegToRad;
      slot.transform.SetHidden(false);
      slot.pop.enable = 0;
      slot.pop.is3D = 1;
      slot.pop.SetHidden(false);

      const bool front = pass == 0 && position == 0;
      const int32_t variant =
          pass == 1 ? MAIN_MENU_PICTURE_REDUCED : (front ? MAIN_MENU_PICTURE_FRONT : MAIN_MENU_PICTURE_OTHER);
      SetSheetSprite(pass == 1 ? kMainMenuReducedUnderlayEntry : kMainMenuUnderlayEntry, &slot.underlay, origin,
                     sheets, none);
      // Three pictures per item in the order of the variants: item 4 reduced is 4 * 3 + 2 = 14.
      SetSheetSpriteB(item * kMainMenuPictureVariants + variant, &slot.picture, origin, sheets, none);
      const uint8_t alpha = pass == 1 ? kMainMenuReducedAlpha : static_cast<uint8_t>(front ? FrontAlpha() : 255);
      slot.underlay.colour.a = alpha;
      slot.picture.colour.a = alpha;
      const float glint = front ? GlintOffset() : -1.0f;
      if (glint >= 0.0f) {
        SetSheetSprite(kMainMenuGlintEntry, &slot.glint, origin, sheets, Point2D{glint, 0.0f});
      } else {
        slot.glint.SetHidden(true);
      }
    }
  }
}

void CMainMenuCmdWindow::DrawContents() {
  LayoutRing(GetFrontSpriteSheets());
  // The reduced copies first, so the pictures stand over them.
  PushDrawEntry(&slots[kMainMenuDrawPositions], &slots[2 * kMainMenuDrawPositions], kDrawLayerAll);
  PushDrawEntry(&slots[0], &slots[kMainMenuDrawPositions], kDrawLayerAll);
}

int32_t CMainMenuCmdWindow::FrontAlpha() const {
  if (direction != MAIN_MENU_AT_REST || active == 0) return 255;
  return PulseAlpha(blink, kMainMenuPulseFloor);
}

// ------------------------------------------------------------- the preview ---

void CMainMenuImageWindow::OnUpdate() {
  const int32_t ticks = GetStepTicks();
  step = step + ticks < kMainMenuTurnTicks ? step + ticks : kMainMenuTurnTicks;
}

void CMainMenuImageWindow::FollowRing(const CMainMenuCmdWindow& cmd, bool back) {
  const int32_t n = cmd.count;
  // Reads the ring as it stands, so it must run after the turn has changed the order. The count
  // tests cover a short or empty ring, whose gaps become item 7.
  items[0] = n > 2 ? cmd.ring[2] : kMainMenuCancelItem;
  items[1] = n > 1 ? cmd.ring[1] : kMainMenuCancelItem;
  items[2] = n > 0 ? cmd.ring[0] : kMainMenuCancelItem;
  items[3] = n > 0 ? cmd.ring[n - 1] : kMainMenuCancelItem;
  turnedBack = back ? 1 : 0;
  step = 0;
}

float CMainMenuImageWindow::PanelScale(int32_t panel) const {
  if (panel < 0 || panel > 3) return 0.0f;
  const float rest = kPanelRestScale[panel];
  float from = rest;
  // Only one panel changes size in a turn, the others keep their resting scale. At step 5, panel 0
  // after a turn back is at 1 + (0.6 - 1) * 0.5 = 0.8, and panel 3 after a forward turn is at 0.5.
  if (panel == 0 && turnedBack != 0) from = 1.0f;
  if (panel == 3 && turnedBack == 0) from = 1.0f;
  const float t = static_cast<float>(step) / static_cast<float>(kMainMenuTurnTicks);
  return from + (rest - from) * t;
}

float CMainMenuImageWindow::PanelSlide() const {
  // The slide is what remains of the way: a turn back starts at -96, is at -48 by step 5 and ends
  // at 0.
  const float remaining = 1.0f - TurnFraction(step);
  return (turnedBack != 0 ? -kMainMenuPanelSlide : kMainMenuPanelSlide) * remaining;
}

void CMainMenuImageWindow::LayoutPanels(const SheetSpriteRecord* sheets) {
  for (int32_t panel = 0; panel < 4; ++panel) {
    MainMenuPanel& p = panels[panel];
    p.transform.Reset();
    p.pop.Reset();
    const int32_t item = items[panel];
    const float scale = PanelScale(panel);
    if (item < 0 || item > kMainMenuCancelItem || scale <= 0.0f) {
      p.transform.SetHidden(true);
      p.picture.SetHidden(true);
      p.pop.SetHidden(true);
      continue;
    }
    p.transform.enable = 1;
    p.transform.scale = scale;
    p.transform.offsetX = PanelSlide();
    p.transform.SetHidden(false);
    p.pop.enable = 0;
    p.pop.SetHidden(false);
    const int32_t entry = panel < 2 ? item + kMainMenuBackPanelEntryBase : item;
    SetSheetSprite(entry, &p.picture, Point2D{x, y}, sheets, Point2D{0.0f, 0.0f});
    // The fixed size is set after the sprite call because it is measured from the corner that call
    // leaves in x0 and y0.
    p.picture.x1 = p.picture.x0 + kMainMenuPanelWidth;
    p.picture.y1 = p.picture.y0 + kMainMenuPanelHeight;
  }
}

void CMainMenuImageWindow::DrawContents() {
  LayoutPanels(GetFrontSpriteSheets());
  // The panels behind first: 3 and 0, then 1, then the front panel 2.
  static constexpr int32_t kOrder[4] = {3, 0, 1, 2};
  // Each panel is queued as a range of its own, because the drawing order differs from the order
  // in the array.
  for (int32_t panel : kOrder) PushDrawEntry(&panels[panel], &panels[panel] + 1, kDrawLayerAll);
}

// --------------------------------------------------------- the start window ---

void CMainMenuDmyStartSelWindow::LayoutLines() {
  for (int32_t i = 0; i < kMainMenuStartLines; ++i) {
    LayFontText(&lines[i], x + kStartLineInsetX,
                y + kStartLineInsetY + kMainMenuStartLineHeight * static_cast<float>(i), kMainMenuStartGlyph,
                LineColour(i), TEXT_ALIGN_LEFT,
                GetSystemText(kMainMenuStartTexts[i]));
  }
}

void CMainMenuDmyStartSelWindow::DrawContents() {
  LayoutLines();
  PushDrawEntry(&lines[0], &lines[kMainMenuStartLines], kDrawLayerAll);
}

void CMainMenuDmyStartSelWindow::OnUpdate() {
  if (IsCurFrameFocusWindow(this)) ticks += GetStepTicks();
}

bool CMainMenuDmyStartSelWindow::OnUp(bool fresh) {
  if (cursor > 0) {
    --cursor;
    return true;
  }
  if (!fresh) return false;
  cursor = kMainMenuStartLines - 1;
  return true;
}

bool CMainMenuDmyStartSelWindow::OnDown(bool fresh) {
  if (cursor < kMainMenuStartLines - 1) {
    ++cursor;
    return true;
  }
  if (!fresh) return false;
  cursor = 0;
  return true;
}

// ----------------------------------------------------------- the controller ---

void CMainMenuCtrl::SetUp(CMainMenuFrame* frame) {
  owner = frame;
  cmdWindow.SetFocusWindow(true);
  // The remembered item has to be in place before FollowRing below copies the ring into the
  // preview.
  cmdWindow.ResetContents(GetFrontEndState().mainMenuSelection);
  imageWindow.x = kImageX;
  imageWindow.y = kImageY;
  startWindow.x = kStartX;
  startWindow.y = kStartY;
  footWindow.x = kFootX;
  footWindow.y = kFootY;
  imageWindow.FollowRing(cmdWindow, false);
  // FollowRing starts a slide by setting the step to 0; filling it up again makes the menu open
  // with the panels at rest.
  imageWindow.step = kMainMenuTurnTicks;
  cmdWindow.eventTarget = this;
  cmdWindow.eventHandler = &RingEvent;
  startWindow.eventTarget = this;
  startWindow.eventHandler = &StartEvent;
  waitingForLoad = 0;
  loadType = -1;
}

void CMainMenuCtrl::Open(bool opening) {
  if (opening) {
    cmdWindow.Activate(kTransitionFadeIn);
    cmdWindow.active = 1;
    imageWindow.Activate(kTransitionFadeIn);
    footWindow.Activate(kTransitionFadeIn);
  } else {
    cmdWindow.Deactivate(kTransitionFadeOut);
    imageWindow.Deactivate(kTransitionFadeOut);
    footWindow.Deactivate(kTransitionFadeOut);
  }
}

void CMainMenuCtrl::TearDown() {
  cmdWindow.SetFocusWindow(false);
  startWindow.SetFocusWindow(false);
  cmdWindow.eventTarget = nullptr;
  startWindow.eventTarget = nullptr;
  // Each path that reports a decision tests the owner, so one that arrives after this is dropped.
  owner = nullptr;
}

void CMainMenuCtrl::Update() {
  imageWindow.Update();
  cmdWindow.Update();
  startWindow.Update();
  footWindow.Update();
  StepContinueLoad();
}

void CMainMenuCtrl::StepContinueLoad() {
  if (waitingForLoad == 0 || SaveData::IsBusy()) return;
  waitingForLoad = 0;
  // Only the continue's own read counts: another operation that was
  // running when it was asked for kept it from starting, and its flags
  // say nothing about the chosen save.
  const SaveManager* manager = GetSaveManager();
  const bool loaded = manager != nullptr && loadType >= 0 && manager->kind == kContinueReadOperation &&
                      manager->type == loadType && SaveData::GetFlag();
  loadType = -1;
  if (!loaded) {
    SetContinueBusySign(false);
    // The ring stays inactive behind the start window, just as it was when the continue was
    // chosen.
    startWindow.Activate(kTransitionFadeIn);
    startWindow.SetFocusWindow(true);
    return;
  }
  if (SaveData::HasActiveSlot()) {
    (void)OpenSystemMessageOnce(GetPlatformMessageText(kContinueHeldSlotMessage), GetSystemMessageAnswer(), 0);
  }
  GetFrontEndState().continueFromSave = 1;
  // The edit mode sees the created officers as the loaded realm has them.
  if (EditTable* edit = GetEditTable()) {
    (void)SyncEditOfficersToRealm(edit->block.officers, kEditWorkOfficerCount,
                                  &edit->block.current[EDIT_CURRENT_EXTRA]);
  }
  decidedItem = kMainMenuRealmItem;
  if (owner != nullptr) owner->OnDecision(kMainMenuRealmItem);
}

void CMainMenuCtrl::Draw() {
  imageWindow.Draw();
  cmdWindow.Draw();
  startWindow.Draw();
  footWindow.Draw();
}

void CMainMenuCtrl::OnRingEvent(int32_t event) {
  switch (event) {
    case kEventDecide: {
      // The order changes when a turn starts, so a decide during the turn takes the item that is
      // moving to the front.
      const int32_t item = cmdWindow.count > 0 ? cmdWindow.ring[0] : kMainMenuCancelItem;
      decidedItem = item;
      GetFrontEndState().mainMenuSelection = item;
      if (item != kMainMenuRealmItem) {
        if (owner != nullptr) owner->OnDecision(decidedItem);
        break;
      }
      // Inactive, the ring stops its counters, pulse and glint; a turn still running waits where
      // it is until a cancel sets the flag again.
      cmdWindow.active = 0;
      startWindow.Activate(kTransitionFadeIn);
      // This clears the ticks but not the cursor, so the window reopens on the line used last.
      startWindow.ResetContents();
      startWindow.SetFocusWindow(true);
      break;
    }
    case kEventCancel:
      decidedItem = kMainMenuCancelItem;
      if (owner != nullptr) owner->OnDecision(decidedItem);
      break;
    case kEventUp:
    case kEventDown:
      imageWindow.FollowRing(cmdWindow, event == kEventUp);
      break;
    default:
      break;
  }
}

void CMainMenuCtrl::OnStartEvent(int32_t event) {
  if (event == kEventCancel) {
    startWindow.Deactivate(kTransitionFadeOut);
    cmdWindow.SetFocusWindow(true);
    cmdWindow.active = 1;
    return;
  }
  if (event != kEventDecide) return;
  if (startWindow.cursor == kStartNewGame) {
    GetFrontEndState().continueFromSave = 0;
    // A load finished earlier must not make the new realm look loaded.
    if (SaveManager* manager = GetSaveManager()) manager->done = false;
    if (owner != nullptr) owner->OnDecision(kMainMenuRealmItem);
    return;
  }
  if (waitingForLoad != 0) return;
  startWindow.Deactivate(kTransitionFadeOut);
  startWindow.SetFocusWindow(false);
  loadType = -1;
  SaveManager* manager = GetSaveManager();
  // When no read can start, loadType keeps -1 and the wait is still set below. StepContinueLoad
  // then takes its failure path and brings the window back, so both cases end in one place.
  if (manager != nullptr && !SaveData::ReadBusy(manager)) {
    loadType = startWindow.cursor;
    SaveData::BeginOperation(manager, kContinueReadOperation, loadType, 0);
  }
  SetContinueBusySign(true);
  waitingForLoad = 1;
}

// ---------------------------------------------------------------- the frame ---

void CMainMenuFrame::OnEnter() {
  state = nextState = 0;
  selection[0] = 0;
  ctrl.SetUp(this);
  RequestBackRead(0, &LoadMainMenuResources, nullptr, kFrontEndReadPriority);
  // The message owner is set aside while the pack loads and put back in state 0, once the
  // resources are ready.
  savedMessageOwner = messageOwnerId;
  messageOwnerId = -1;
}

void CMainMenuFrame::OnLeave() {
  ReleaseMainMenuResources();
  // After the pack's pictures have gone: nothing draws from the record now.
  ReleaseFrontSpriteSheets();
  StopBgm(500);
  ctrl.TearDown();
}

void CMainMenuFrame::OnDecision(int32_t item) {
  selection[0] = item;
  // Update takes this over on its next call and only then stores the result that makes IsDone
  // true.
  nextState = 3;
}

void CMainMenuFrame::Update() {
  state = nextState;
  switch (state) {
    case 0:
      if (!IsMainMenuResourceReady(this)) break;
      // The main-menu sprite record over the pack just read: the ring's and
      // the panels' pictures.
      (void)CreateFrontSpriteSheets();
      messageOwnerId = savedMessageOwner;
      SetFadeIn(kFadeSeconds);
      nextState = 1;
      break;
    case 1:
      if (IsFadeDone()) {
        PlayBgm(kMusic, 1, nullptr, 0.5f);
        ctrl.Open(true);
        ctrl.cmdWindow.SetFocusWindow(true);
        nextState = 2;
      }
      break;
    // The windows are stepped in this state only, so no load is polled and no turn advances before
    // the fade is over.
    case 2: ctrl.Update(); break;
    case 3: resultCode.store(1); break;
    default: break;
  }
}

void CMainMenuFrame::Draw() {
  if (IsMainMenuResourceFlagSet()) DrawTexturePack(GetFrontTexturePack());
  ctrl.Draw();
}
