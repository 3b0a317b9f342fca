/*
 * Runs the realm mode's way of life, chronology and game clear screens as sequence steps. Each
 * step makes a frame on the program heap, passes it to a host that runs it to its end, and turns
 * the result code into the number of the next step. A frame's kind names the load job for
 * background reader 0 and the flag that job sets, which is how the reader tells the main thread
 * that loading is over. The control windows end their screens through SetFrameFinishing, which
 * moves the frame to its finishing state.
 */
#include "game/realm/screens/dominy_simple_frames.h"

#include "engine/core/memory/program_heap.h"
#include "engine/core/pad_state_block.h"
#include "engine/gfx/dx9_graphics_device.h"
#include "game/app/achievements.h"
#include "game/app/frame_runner.h"
#include "game/app/game_system.h"
#include "game/app/mode_services.h"
#include "game/data/state/realm_player_record.h"
#include "game/modes/edit/model_viewer_context.h"
#include "game/realm/realm_command_routines.h"
#include "game/realm/realm_utility_routines.h"
#include "game/ui/picture_slot_setup.h"
#include "game/ui/resource_slots.h"
#include "game/ui/shared_ui_records.h"
#include "game/ui/texture_slots.h"

namespace {

constexpr int32_t kBlankPictures = 2;

template <class TFrame>
int32_t RunSimpleFrame(DominySimpleFrameHost host, uint32_t marker, int32_t onFinished) {
  if (host == nullptr) return kDominyStepEnd;
  auto* frame = NewOnProgramHeap<TFrame>();
  if (frame == nullptr) return kDominyStepEnd;
  // The marker goes in before the host runs because set-up reads the flag word. The chronology
  // passes 0, which leaves the word unchanged.
  frame->flags |= marker;
  const int32_t result = host(frame);
  frame->flags &= ~marker;
  DeleteOnProgramHeap(frame);
  // The result is already copied and the frame destroyed by now. Each of the two clean-up calls is
  // skipped by itself when its object does not exist.
  if (GameSystem* system = GetGameSystem()) PresentBlankFrames(system, kBlankPictures);
  if (hxgl::CDX9GraphicsDevice* device = hxgl::GetGraphicsDevice()) device->ReleaseBoundObjects();
  // Only result 1 moves the sequence on: the way of life then gives 13, while a failed load or an
  // abort (2) gives 18.
  return result == kSimpleFrameFinished ? onFinished : kDominyStepEnd;
}

}  // namespace

// ---------------------------------------------------------------- the screens ---

SimpleFrameKind CDominyWayoflifeFrame::SimpleKind() { return {true, &LoadWayoflifeScreenPicture, &WayoflifeLoadedFlag()}; }

void CDominyWayoflifeFrame::OnSetUp() {
  control.SetUp();
  // The frame travels as a plain pointer and is read back as CDominySimpleFrameBase, so that base
  // has to stay at the start of the object.
  control.acceptListener = WindowHandler{this, &CDominySimpleFrameBase::SetFrameFinishing};
  AttachWindow(&control);
  // Without a player record the officer is -1, and both the viewer and the stratagem call below
  // receive that value.
  const int32_t officer = GetRealmPlayerRecord() != nullptr ? GetPlayerOfficerIndex() : -1;
  ModelViewerContext* viewer = GetModelViewerContext();
  viewer->visible = 1;
  SetViewerPerson(viewer, officer, false, false);
  const int32_t way = PickNextWayOfLife();
  // Only 0 to 99 have a picture, so a result of -1 or 100 is not recorded.
  if (way >= 0 && way < kWayoflifePictureCount) RecordWayOfLife(way);
  StoreEditOfficerFavouriteStratagems(officer);
}

void CDominyWayoflifeFrame::OnTearDown() {
  DetachWindow(&control);
  control.TearDown();
}

// Runs at the end of the step that finished loading, so the control gets the focus only once the
// screen's load job is done.
void CDominyWayoflifeFrame::OnStart() {
  control.StartWayoflifeScreen();
  control.SetFocusWindow(true);
}

// This hook comes first in tear-down, so the pictures go back before OnTearDown detaches the
// control.
void CDominyWayoflifeFrame::OnLeaving() { ReleaseWayoflifePictures(); }

SimpleFrameKind CDominyChronologyFrame::SimpleKind() {
  return {false, &LoadChronologyResources, &ChronologyLoadedFlag()};
}

void CDominyChronologyFrame::OnSetUp() {
  control.SetUp();
  SetWindowCallback(&control, this, &CDominySimpleFrameBase::SetFrameFinishing);
  AttachWindow(&control);
}

void CDominyChronologyFrame::OnTearDown() {
  DetachWindow(&control);
  control.TearDown();
}

void CDominyChronologyFrame::OnStart() {
  control.Start();
  control.SetFocusWindow(true);
  UpdateScreenGuide(kChronologyGuideEntry, 0);
}

SimpleFrameKind CDominyGameClearFrame::SimpleKind() { return {true, &GameClearLoadJob, &GameClearLoadedFlag()}; }

void CDominyGameClearFrame::OnSetUp() {
  control.SetUp();
  SetWindowCallback(&control, this, &CDominySimpleFrameBase::SetFrameFinishing);
  AttachWindow(&control);
}

void CDominyGameClearFrame::OnTearDown() {
  DetachWindow(&control);
  control.TearDown();
}

void CDominyGameClearFrame::OnStart() {
  control.AskNextQuestion();
  control.SetFocusWindow(true);
}

// -------------------------------------------------------------- the load jobs ---

std::atomic<uint8_t>& WayoflifeLoadedFlag() {
  // The flag is static because reader 0 may still be running a job from an earlier visit, after
  // that visit's frame was destroyed. It must not live in the frame.
  static std::atomic<uint8_t> loaded{0};
  return loaded;
}

std::atomic<uint8_t>& ChronologyLoadedFlag() {
  static std::atomic<uint8_t> loaded{0};
  return loaded;
}

std::atomic<uint8_t>& GameClearLoadedFlag() {
  static std::atomic<uint8_t> loaded{0};
  return loaded;
}

// The byte is signed: 5 gives file 29713, while a stored 200 arrives as -56 and falls back to
// 29708, as 100 does.
int32_t GetWayoflifePictureFile(int8_t pictureByte) {
  return pictureByte >= 0 && pictureByte < kWayoflifePictureCount ? kWayoflifePictureFirstFile + pictureByte
                                                                   : kWayoflifePictureFirstFile;
}

void LoadWayoflifeScreenPicture() {
  if (TextureSlotTable* table = GetTextureSlotTable()) {
    LoadTextureSlot(kWayoflifePictureFormat, table, kWayoflifePictureSlot, kWayoflifePictureImageWidth,
                    kWayoflifePictureImageHeight, kWayoflifePictureTextureWidth, kWayoflifePictureTextureHeight);
    const RealmPlayerRecord* player = GetRealmPlayerRecord();
    // The picture is read only into a slot that was really made; the player's record supplies its
    // number.
    if (player != nullptr && IsTextureSlotFilled(kWayoflifePictureSlot, table)) {
      LoadResourceSlotNow(table, kWayoflifePictureSlot,
                          GetWayoflifePictureFile(static_cast<int8_t>(player->valueByte)));
    }
  }
  // Set even when the table, the slot or the player is missing. A job that ends without the flag
  // fails the screen, so a missing picture alone does not stop it.
  WayoflifeLoadedFlag().store(1);
}

// There is nothing to load here, but the frame still waits for the flag before it starts running.
void LoadChronologyResources() { ChronologyLoadedFlag().store(1); }

void GameClearLoadJob() { GameClearLoadedFlag().store(1); }

// ------------------------------------------------------- the realm mode's steps ---

int32_t HostDominySimpleFrame(CDominySimpleFrameBase* frame) {
  GameSystem* system = GetGameSystem();
  return system != nullptr ? RunFrame(system, frame) : kFrameQuit;
}

int32_t RunDominyWayoflifeStep(DominySimpleFrameHost host) {
  return RunSimpleFrame<CDominyWayoflifeFrame>(host, kWayoflifeFrameFlag, kDominyStepAfterWayoflife);
}

int32_t RunDominyChronologyStep(DominySimpleFrameHost host) {
  return RunSimpleFrame<CDominyChronologyFrame>(host, 0, kDominyStepAfterChronology);
}

int32_t RunDominyGameClearStep(DominySimpleFrameHost host) {
  // Both outcomes give 18, so a failed screen and a finished one lead to the same step.
  return RunSimpleFrame<CDominyGameClearFrame>(host, kGameClearFrameFlag, kDominyStepEnd);
}

int32_t RunDominyGameClearSequence(DominySimpleFrameHost host) {
  PadStateBlock* pads = GetPadStateBlock();
  // The setting is read before it is switched off, so a combination that was already disabled
  // stays disabled after the movie.
  const bool softReset = IsCombinationEnabled(pads);
  SetCombinationEnabled(pads, 0);
  (void)GetModeServices().playMovie(kGameClearMovie, true, true);
  SetCombinationEnabled(pads, softReset ? 1 : 0);
  const GameSystem* system = GetGameSystem();
  if (system == nullptr || system->IsQuitting()) return kDominyStepEnd;
  // Unlocked before the screen runs, so a screen that fails to load or is aborted does not cost
  // the player the achievement.
  UnlockAchievementFlag(kGameClearAchievement);
  return RunDominyGameClearStep(host);
}

int32_t RunDominySimpleFrameStep(int32_t step, int32_t (*other)(int32_t)) {
  // The steps chain through their return values: 12 returns 13, 13 returns 14, and 14 returns 18.
  switch (step) {
    case kDominyStepWayoflife: return RunDominyWayoflifeStep();
    case kDominyStepChronology: return RunDominyChronologyStep();
    case kDominyStepGameClear: return RunDominyGameClearSequence();
    default: return other != nullptr ? other(step) : kDominyStepEnd;
  }
}
