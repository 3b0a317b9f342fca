/*
 * Runs the gallery screen from set-up to its result code. OnEnter prepares the shared tables,
 * texture slots, list pool and window tree, then Update moves galleryState from the fade-in
 * through focus to running. The state leaves running through OnGalleryMainWinEnd, which picks the
 * save or the direct fade-out. Only the end of that fade stores a result code, and IsDone waits
 * for it. OnLeave must follow OnEnter, since it gives back tables and slots that are shared
 * outside the frame.
 */
#include "game/modes/gallery/screens/gallery_frame.h"

#include <cstring>

#include "engine/gfx/dx9_graphics_device.h"
#include "engine/gfx/dx9_tex_context.h"
#include "game/actor/resource/chara_rsc_loader.h"
#include "game/app/edit_systems.h"
#include "game/app/save_requests.h"
#include "game/app/scene_menu_model.h"
#include "game/app/scene_render_systems.h"
#include "game/battle/mode/game_mode_state.h"
#include "game/data/state/battle_request.h"
#include "game/data/state/game_progress_data.h"
#include "game/data/state/gallery_event_table.h"
#include "game/data/state/link_tex_set.h"
#include "game/data/state/master_data_load.h"
#include "game/modes/edit/model_viewer_context.h"
#include "game/modes/gallery/screens/gallery_request.h"
#include "game/modes/gallery/screens/gallery_tables.h"
#include "game/ui/draw_list_2d.h"
#include "game/ui/shared_ui_records.h"
#include "game/ui/sprite_sheet.h"
#include "game/ui/texture_slots.h"
#include "sound/managers/bgm_manager.h"

namespace {

constexpr int32_t kBackgroundLayer = 7;
constexpr int32_t kDrawListFull = 1023;
constexpr int32_t kFadeInTicks = 15;
constexpr float kFadeOutSeconds = 0.25f;
constexpr float kMusicVolume = 0.5f;
constexpr uint32_t kMusicFadeMs = 500;
// The system data: StartSaveRequest's kind and slot.
constexpr int32_t kSystemDataRequest = 0;
constexpr int32_t kSystemDataSlot = 256;

// The image size may be smaller than its texture: slot 14 holds a 456x256 picture in a 512x256
// texture.
struct PictureSlot {
  int32_t slot;
  uint32_t format;
  uint32_t imageWidth, imageHeight, textureWidth, textureHeight;
};
// The movie, still and wallpaper sub-screens draw into these.
constexpr PictureSlot kPictureSlots[] = {
    {14, 1, 456, 256, 512, 256},
    {15, 1, 200, 376, 256, 512},
    {16, 8, 480, 236, 512, 256},
};

void StartFadeIn(int32_t ticks) {
  if (ScreenFade* fade = GetScreenFade()) fade->Start(kFadeIn, ticks);
}

}  // namespace

CGalleryFrame::~CGalleryFrame() { hxgl::HoldTexContext(&background, nullptr); }

// The two copies are compared byte by byte, so a single differing byte anywhere in the record
// counts as a change.
bool HasGalleryProgressChanged() {
  const GameProgressData* progress = GetGameProgressData();
  if (progress == nullptr) return false;
  return std::memcmp(&progress->copies[0], &progress->copies[1], sizeof(progress->copies[0])) != 0;
}

void CGalleryFrame::OnEnter() {
  ResetMessageState(true);
  ResetBattleRequest();
  InitGameModeStateRecord(GetGameModeState());
  CreateModelDispMgr(kMenuSceneNoStage);
  // A missing or damaged file leaves the tables empty: the voice lists
  // then show what the empty tables allow.
  if (GalleryTables* tables = CreateGalleryTables()) (void)LoadGalleryVoiceTable(tables);
  (void)CreateLinkTexSet23();
  // A table that already exists is kept and not loaded again, though OnLeave releases it in either
  // case.
  if (GetGalleryEventTable() == nullptr) {
    if (GalleryEventTable* table = CreateGalleryEventTable()) (void)LoadGalleryTables(table);
  }
  for (const PictureSlot& slot : kPictureSlots) {
    (void)LoadTextureSlot(slot.format, slot.slot, slot.imageWidth, slot.imageHeight, slot.textureWidth,
                          slot.textureHeight);
  }
  LoadMenuBackground(backgroundSprites, &background, kGalleryBackgroundFile);
  SetSpriteAlpha(backgroundSprites, kTiledBackgroundTiles, 255);
  // The pool is a member of this frame and is only lent, so OnLeave has to take it back before the
  // frame is destroyed.
  SetListElementPool(listPool, kGalleryListPoolSize);
  // The gallery's officer lists show the saved edit officers.
  (void)RebuildEditWorkOfficers();

  AttachWindow(&mainWin);
  mainWin.ResetWindowState(kWindowClosed);
  mainWin.LinkChildren();
  SetWindowCallback(&mainWin, this, &OnGalleryMainWinEnd);
  if (GetBgmManager() != nullptr) PlayBgm(kGalleryMusic, 1, nullptr, kMusicVolume);
  StartFadeIn(kFadeInTicks);
  OpenGalleryMainWin(&mainWin);
  std::memset(screenFlags, 0, sizeof(screenFlags));
  extraFlag = 0;
  galleryState = kGalleryStateFadeIn;
  saveStarted = 0;
}

// The windows are torn down and detached first, while the pool, textures and tables they may use
// still exist.
void CGalleryFrame::OnLeave() {
  mainWin.TearDown();
  mainWin.ResetWindowState(kWindowIdle);
  ClearWindowCallback(&mainWin);
  DetachWindow(&mainWin);
  SetListElementPool(nullptr, 0);
  hxgl::HoldTexContext(&background, nullptr);
  SetTiledBackground(backgroundSprites, nullptr);
  for (const PictureSlot& slot : kPictureSlots) ReleaseTextureSlot(slot.slot);
  ReleaseGalleryEventTable();
  ReleaseLinkTexSet23();
  ReleaseGalleryTables();
  // The viewer's model stands in the scene released below.
  ClearViewerContent(GetModelViewerContext());
  ReleaseModelDispMgr();
  if (GetBgmManager() != nullptr) StopBgm(kMusicFadeMs);
  ResetMessageState(false);
}

void CGalleryFrame::Update() {
  switch (galleryState) {
    case kGalleryStateFadeIn:
      if (IsFadeDone()) galleryState = kGalleryStateFocus;
      return;
    case kGalleryStateFocus:
      galleryState = kGalleryStateRunning;
      // When OpenGalleryMainWin reopened a sub-screen for a played request, current is already set
      // and the main window must not take the focus from it.
      if (mainWin.current == nullptr) mainWin.SetFocusWindow(true);
      return;
    case kGalleryStateRunning: UpdateMenuModelScene(GetModelDispMgr(), GetSceneRenderSystems()); return;
    case kGalleryStateSaving:
      if (saveStarted == 0) {
        // The request's own set-up commits the visit's changes to the
        // saved copy. A request that cannot start yet is tried again on
        // the next step.
        if (StartSaveRequest(kSystemDataRequest, GetSaveRequest(), kSystemDataSlot, false)) saveStarted = 1;
        // Stepping begins on the update after a successful start; until then saveStarted stays 0
        // and this branch runs again.
        return;
      }
      // True means the save is still working, so the state holds here until the request reports
      // its end.
      if (StepSaveRequest(GetSaveRequest())) return;
      // The request leaves its indicator up; the screen is about to fade
      // out, so it goes at once rather than closing over the fade.
      HideSaveIndicator(true);
      SetFadeOut(kFadeOutSeconds);
      galleryState = kGalleryStateFadeOut;
      return;
    case kGalleryStateFadeOut:
      if (!IsFadeDone()) return;
      // The request is looked at only now, after the fade: a pending one gives 1, none gives 2.
      resultCode.store(IsGalleryRequestPending() ? kGalleryEndedForRequest : kGalleryEndedToMenu);
      return;
    default: return;
  }
}

void CGalleryFrame::PrepareDraw() {
  PrepareMenuModelSceneDraw(GetModelDispMgr(), GetSceneRenderSystems());
  // With 1023 or more entries queued the background is left out for this frame; the scene's own
  // set-up above has already run.
  if (Get2DDrawListCount() >= kDrawListFull) return;
  PushDrawEntry(&backgroundSprites[0], &backgroundSprites[kTiledBackgroundTiles], kBackgroundLayer);
}

// The fade-in also finishes while the screen runs, so the fade alone proves nothing; the result
// code must have been set too.
bool CGalleryFrame::IsDone() { return resultCode.load() != kFrameRunning && IsFadeDone(); }

void CGalleryFrame::Draw() {
  DrawMenuModelScene(GetModelDispMgr(), hxgl::GetGraphicsDevice(), GetSceneRenderSystems());
  Flush2DDrawList(kBackgroundLayer);
  UpdateCharaRscLoaderJob(GetCharaRscLoader());
}

void OnGalleryMainWinEnd(void* object) {
  auto* frame = static_cast<CGalleryFrame*>(object);
  if (frame == nullptr) return;
  // A pending request takes precedence over changed progress: starting a movie goes straight to
  // state 4 and ends with 1, without a save here. Leaving by cancel after a change goes through 5,
  // then 4, and ends with 2.
  if (IsGalleryRequestPending() || !HasGalleryProgressChanged()) {
    frame->galleryState = kGalleryStateFadeOut;
    SetFadeOut(kFadeOutSeconds);
  } else {
    frame->galleryState = kGalleryStateSaving;
    frame->saveStarted = 0;
  }
  CloseGalleryMainWin(&frame->mainWin);
  // The focus is dropped as well, because the frame keeps stepping through the save and the fade
  // after the window has ended.
  frame->mainWin.SetFocusWindow(false);
}
