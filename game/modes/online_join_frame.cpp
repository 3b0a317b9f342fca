/*
 * Runs the online lobby screen from loading to its result code. SetUpOnlineLobbyFrame queues the
 * resource load on a background reader and wires up the control window; Update then polls that
 * load, opens the window once the ready flag is set, and steps through the frame states. When the
 * control window closes, its callback puts the frame in the ending state, and the next Update
 * turns the lobby's state into the result code. ReleaseOnlineLobbyFrame has to settle a load still
 * under way before the textures go.
 */
#include "game/modes/online_join_frame.h"

// Sections: the resources, the frame, set-up and release.

#include <atomic>

#include "engine/core/system_message_answer.h"
#include "engine/gfx/dx9_graphics_device.h"
#include "engine/gfx/dx9_tex_context.h"
#include "game/actor/resource/chara_rsc_loader.h"
#include "game/app/front_end_resources.h"
#include "game/app/scene_menu_model.h"
#include "game/app/scene_render_systems.h"
#include "game/battle/mode/game_mode_state.h"
#include "game/data/archive/back_readers.h"
#include "game/data/archive/quit_request.h"
#include "game/data/state/battle_request.h"
#include "game/data/state/character_record.h"
#include "game/data/state/created_officer_ops.h"
#include "game/data/state/game_state_root.h"
#include "game/data/state/link_tex_set.h"
#include "game/data/state/officer_record.h"
#include "game/data/state/officer_start_values.h"
#include "game/ui/draw_list_2d.h"
#include "game/ui/shared_ui_records.h"
#include "game/ui/window_open_record.h"
#include "sound/managers/bgm_manager.h"

namespace {

constexpr int32_t kOjReader = 0;
constexpr int32_t kOjBackgroundLayer = 7;
constexpr int32_t kOjDrawListFull = 1023;
constexpr uint32_t kOjMusicFadeMs = 500;
constexpr float kOjMusicVolume = 0.5f;
constexpr float kOjFadeInSeconds = 0.25f;

// The realm's own officers, whose stats follow their characters.
constexpr int32_t kOjRealmOfficerRanges[2][2] = {{0, 82}, {100, 837}};

// Written by the load job and read by Update, hence atomic; 1 means the texture set was made and
// no quit had been requested by then.
std::atomic<uint8_t> g_lobbyResourcesReady{0};

}  // namespace

// --------------------------------------------------------------- the resources

void LoadOnlineLobbyResources() {
  // Cleared first, so a failed load or one overtaken by a quit leaves 0, and Update then ends in
  // the main menu.
  g_lobbyResourcesReady.store(0);
  if (!CreateLinkTexSet23()) return;
  if (!IsQuitRequested()) g_lobbyResourcesReady.store(1);
}

bool IsOnlineLobbyResourceFlagSet() { return g_lobbyResourcesReady.load() != 0; }

void ReleaseOnlineLobbyResources() {
  // A job still queued never runs now; a running one makes what is
  // released below, so it is waited for.
  CancelBackRead(kOjReader, &LoadOnlineLobbyResources);
  if (GetBackReadResult(kOjReader, &LoadOnlineLobbyResources) == kBackReadRunning) StopAndAwaitBackReaders();
  // Cleared after the wait, because a job that was finishing in the meantime may still have set it
  // to 1.
  g_lobbyResourcesReady.store(0);
  ReleaseLinkTexSet23();
}

// ------------------------------------------------------------------- the frame

COnlineJoinFrame::~COnlineJoinFrame() { hxgl::HoldTexContext(&background, nullptr); }

void COnlineJoinFrame::Update() {
  switch (frameState) {
    case ONLINE_LOBBY_FRAME_LOADING: {
      const uint32_t job = GetBackReadResult(kOjReader, &LoadOnlineLobbyResources);
      if (job == kBackReadQueued || job == kBackReadRunning) return;
      // Done, refused or dropped by a stop: the screen waits no longer.
      if (job == kBackReadDone) CancelBackRead(kOjReader, &LoadOnlineLobbyResources);
      // The flag decides, not the job's result: a refused request never runs the loader, so the
      // flag is still 0 from start-up or the last release.
      if (!IsOnlineLobbyResourceFlagSet()) {
        resultCode.store(kOnlineLobbyToMainMenu);
        return;
      }
      PlayBgm(kOnlineLobbyMusic, 1, nullptr, kOjMusicVolume);
      frameState = ONLINE_LOBBY_FRAME_OPENED;
      // The loading is over: the wait cursor goes, the owner it held back.
      HideInfoIndicator(false);
      if (IsMessageOpen()) CloseMessage(false);
      SetFadeIn(kOjFadeInSeconds);
      ctrl.Open(1, 0, 0);
      ctrl.SetFocusWindow(true);
      return;
    }
    // Lasts a single update, so the answer's open field is first tested on the second update after
    // the window opened.
    case ONLINE_LOBBY_FRAME_OPENED: frameState = ONLINE_LOBBY_FRAME_WATCHING; return;
    case ONLINE_LOBBY_FRAME_WATCHING:
      if (GetSystemMessageAnswer()->open == 0) resultCode.store(kOnlineLobbyToMainMenu);
      return;
    case ONLINE_LOBBY_FRAME_MODEL: UpdateMenuModelScene(GetModelDispMgr(), GetSceneRenderSystems()); return;
    case ONLINE_LOBBY_FRAME_ENDING:
      // Read after the close, so the lobby state must still hold how the lobby ended: 4 (room
      // chosen) leads to battle, while 6 (waiting), for example, leads to the main menu.
      resultCode.store(ctrl.lobbyState == ONLINE_LOBBY_ROOM_CHOSEN ? kOnlineLobbyToBattle : kOnlineLobbyToMainMenu);
      return;
    default: return;
  }
}

void COnlineJoinFrame::PrepareDraw() {
  PrepareMenuModelSceneDraw(GetModelDispMgr(), GetSceneRenderSystems());
  // With 1023 or more entries queued, the background is left out of this frame instead of being
  // pushed.
  if (Get2DDrawListCount() >= kOjDrawListFull) return;
  PushDrawEntry(&tiles[0], &tiles[kTiledBackgroundTiles], kOjBackgroundLayer);
}

void COnlineJoinFrame::Draw() {
  DrawMenuModelScene(GetModelDispMgr(), hxgl::GetGraphicsDevice(), GetSceneRenderSystems());
  // Must name the same layer PrepareDraw pushed the tiles to, or the background would not be
  // flushed here.
  Flush2DDrawList(kOjBackgroundLayer);
  UpdateCharaRscLoaderJob(GetCharaRscLoader());
}

void OnOnlineLobbyEnd(void* frame) {
  if (frame != nullptr) static_cast<COnlineJoinFrame*>(frame)->frameState = ONLINE_LOBBY_FRAME_ENDING;
}

// ------------------------------------------------------------ set-up and release

void CopyOnlineLobbyOfficerStats() {
  OfficerTable* officers = GetOfficerTable();
  const CharacterTable* characters = GetCharacterTable();
  if (officers == nullptr || characters == nullptr) return;
  // Both ends are included: 0..82 gives 83 officers and 100..837 gives 738, while 83..99 and 838
  // upwards are left alone.
  for (const auto& range : kOjRealmOfficerRanges) {
    for (int32_t officer = range[0]; officer <= range[1]; ++officer) {
      OfficerRecord* record = GetOfficerRecord(officers, officer);
      const CharacterRecord* row = GetCharacterRecord(characters, GetRootOfficerCharacter(officer));
      if (record == nullptr || row == nullptr) continue;
      // The character row's stats go in as 2, 0, 1, not in table order, so keep the arguments as
      // they stand.
      StoreOfficerBaseStats(GetOfficerStateBlock(record), row->stats[2], row->stats[0], row->stats[1]);
    }
  }
}

void SetUpOnlineLobbyFrame(COnlineJoinFrame* frame, OnlineJoinRequest* request) {
  if (frame == nullptr) return;
  InitGameModeStateRecord(GetGameModeState());
  frame->ResetMessageState(true);
  ResetBattleRequest();
  (void)CreateModelDispMgr(kMenuSceneNoStage);
  (void)RequestBackRead(kOjReader, &LoadOnlineLobbyResources, nullptr, kFrontEndReadPriority);
  frame->background = nullptr;
  frame->lobbyReady = 0;
  frame->frameState = ONLINE_LOBBY_FRAME_LOADING;
  // While the lobby loads, the frame's wait cursor stands and holds the
  // screen's message owner.
  frame->ShowInfoIndicator(kWindowKindTakesOwner, false);
  frame->lobbyReady = 1;
  (void)frame->AttachWindow(&frame->ctrl);
  frame->ctrl.request = request;
  frame->ctrl.SetUp();
  SetWindowCallback(&frame->ctrl, frame, &OnOnlineLobbyEnd);
  frame->request = request;
  LoadMenuBackground(frame->tiles, &frame->background, kOnlineLobbyBackgroundFile);
  SetSpriteAlpha(frame->tiles, kTiledBackgroundTiles, 255);
  ApplyEditOfficers();
  // Runs after ApplyEditOfficers, so within the two realm ranges the character values are the last
  // base stats written.
  CopyOnlineLobbyOfficerStats();
}

void ReleaseOnlineLobbyFrame(COnlineJoinFrame* frame) {
  if (frame == nullptr) return;
  frame->lobbyReady = 0;
  hxgl::HoldTexContext(&frame->background, nullptr);
  SetTiledBackground(frame->tiles, nullptr);
  frame->ctrl.TearDown();
  ClearWindowCallback(&frame->ctrl);
  frame->DetachWindow(&frame->ctrl);
  // Can block here until a running load has finished.
  ReleaseOnlineLobbyResources();
  ReleaseModelDispMgr();
  if (GetBgmManager() != nullptr) StopBgm(kOjMusicFadeMs);
  // A wait cursor still up gives the owner back (a hidden or closing one
  // has done so already).
  frame->HideInfoIndicator(false);
  frame->ResetMessageState(false);
}
