#include "game/modes/infomenu/info_menu_pause.h"

#include "engine/core/pad_state_block.h"
#include "game/app/frame.h"
#include "game/actor/resource/chara_rsc_loader.h"
#include "game/battle/hud/battle_map_window.h"
#include "game/battle/mode/game_mode_state.h"
#include "game/battle/scene/battle_scene_services.h"
#include "game/data/archive/back_readers.h"
#include "game/data/state/battle_setup.h"
#include "game/data/state/game_progress_data.h"
#include "game/data/state/state_services.h"
#include "game/modes/infomenu/info_com_battle.h"
#include "game/modes/infomenu/info_menu_state.h"
#include "game/modes/infomenu/info_menu_win.h"
#include "game/modes/infomenu/player_info_pages.h"
#include "game/realm/realm_services.h"
#include "game/ui/shared_ui_records.h"
#include "pf/os/time.h"
#include "sound/managers/sound_manager.h"

// Sections: the pads; the presentation; the closes; the reloads; attach and
// detach; the battle scene's services.

namespace {

// Game-mode flags (first word unless named B).
constexpr uint32_t kModeTwoPlayers = 0x1;
constexpr uint32_t kModeMenuAllowed = 0x100;
constexpr uint32_t kModeJoinable = 0x100000;
constexpr uint32_t kModeOnline = 0x800000;
// The states in which the menu may not stay open (an event scene, the
// battle's end, ...).
constexpr uint32_t kMenuForbiddenA = 0x896e919eu;
constexpr uint32_t kMenuForbiddenB = 0xffffd91fu;

// The reload jobs' request value on reader 0.
constexpr uint32_t kReloadJobPriority = 0x20;

// ------------------------------------------------------------------ the pads ---

// The pad block's three logical-input switches: the button bindings and the
// two analog-axis bytes. 0 keeps the battle's pad words at rest.
void SetPadLogicalInput(uint8_t value) {
  PadStateBlock* pads = GetPadStateBlock();
  SetBindingsEnabled(pads, value);
  SetAnalogFlags(pads, value);
}

// ---------------------------------------------------------------- the reloads ---

// The officers' resources reloaded: the character-resource loader refreshes
// its players' resources on its next pass.
void ReloadInfoMenuOfficerRsc() { RequestCharaRscPlayerRefresh(); }

// The character-resource jobs' completion: only a finished or aborted job
// (3, 4) gives its slot back; the other codes report progress.
void OnLoadInfoMenuCharaRscDone(uint32_t state, uint32_t) {
  if (state == kBackReadDone || state == kBackReadAborted) CancelBackRead(0, &LoadInfoMenuCharaRsc);
}
void OnReleaseInfoMenuCharaRscDone(uint32_t state, uint32_t) {
  if (state == kBackReadDone || state == kBackReadAborted) CancelBackRead(0, &ReleaseInfoMenuCharaRsc);
}

// A close that does not wait ends a two-stage close still waiting for its
// reloads (the jobs run on by themselves); left in place, the menu's next
// Update would finish that close and shut the menu the battle opens next.
void DropPendingClose(CInfoMenuWin* menu) { menu->closeStage = kInfoMenuCloseNone; }

// The running frame hands its pads to nobody: after a close the battle's
// frame takes its input itself again.
void ClearFrameFocus() {
  if (CUIWindow** slot = GetCurrentFrameFocusSlot()) *slot = nullptr;
}

// The tutorial pages of the battle the menu opens over, unless the battle
// shows none (game-mode flag 2) or is played online: the ones the player
// has not seen go to the running frame's tutorial manager.
constexpr uint32_t kModeNoTutorialPages = 0x2;

bool IsInfoMenuTutorialPageSeen(int32_t page) {
  return IsTutorialEntryMarked(page, SelectProgressCopy(GetGameProgressData(), false));
}

void QueueInfoMenuTutorialPages() {
  if (TestGameModeFlags(kModeNoTutorialPages | kModeOnline, 0)) return;
  const BattleSetup* setup = GetBattleSetup();
  CFrame* frame = CurrentFrame();
  if (setup == nullptr || frame == nullptr) return;
  int32_t pages[kInfoMenuTutorialPages];
  const int32_t count = CollectInfoMenuTutorialPages(GetBattleType(setup), GetSetupParamByteA(setup),
                                                     &IsInfoMenuTutorialPageSeen, pages);
  if (count > 0) (void)frame->QueueMessage(pages, count);
}

bool IsReloadPending(BackReadJob job) {
  const uint32_t state = GetBackReadResult(0, job);
  return state == kBackReadQueued || state == kBackReadRunning;
}

}  // namespace

void LoadInfoMenuCharaRsc() {
  // Lets the release queued beside it reach the loader first.
  pf::os::Sleep(1);
  RequestCharaRscPlayerRefresh();
}

void ReleaseInfoMenuCharaRsc() { RequestCharaRscPlayerRefresh(); }

bool QueueInfoMenuReloads(CInfoMenuWin* menu) {
  if (menu == nullptr) return false;
  bool queued = false;
  if (menu->reloadA != 0 && !InPreparation() &&
      !(TestGameModeFlags(kModeJoinable, 0) && TestGameModeFlags(kModeOnline | kModeTwoPlayers, 0))) {
    queued |= RequestBackRead(0, &ReloadInfoMenuOfficerRsc, nullptr, kReloadJobPriority);
  }
  if (menu->reloadB != 0) {
    queued |= RequestBackRead(0, &ReleaseInfoMenuCharaRsc, &OnReleaseInfoMenuCharaRscDone, kReloadJobPriority);
  }
  if (menu->reloadC != 0) {
    queued |= RequestBackRead(0, &LoadInfoMenuCharaRsc, &OnLoadInfoMenuCharaRscDone, kReloadJobPriority);
  }
  if (menu->reloadD != 0) queued |= RequestCharaRscPlayerRefresh();
  menu->reloadA = menu->reloadB = menu->reloadC = menu->reloadD = 0;
  return queued;
}

bool AreInfoMenuReloadsDone() {
  if (IsReloadPending(&ReloadInfoMenuOfficerRsc) || IsReloadPending(&ReleaseInfoMenuCharaRsc) ||
      IsReloadPending(&LoadInfoMenuCharaRsc)) {
    return false;
  }
  // The officer job has no completion of its own: its finished slot is
  // given back here, so the reader's eight slots do not fill up over the
  // battle's pauses.
  if (GetBackReadResult(0, &ReloadInfoMenuOfficerRsc) != kBackReadFree) {
    CancelBackRead(0, &ReloadInfoMenuOfficerRsc);
  }
  return true;
}

// ----------------------------------------------------------- the presentation ---

void PresentInfoMenu(CInfoMenuWin* menu, bool open, bool immediate, bool guide, bool focus) {
  if (menu == nullptr) return;
  // The guide's two-pad word joins the presentation with the guide's
  // pad marks.
  if (open) {
    menu->open = 1;
    menu->currentCommand = nullptr;
    PresentInfoMenuBattleMap(menu, immediate);
    menu->topMenu.OpenMenu();
    if (guide) {
      ShowScreenGuideEntry(GetInfoMenuEntryId());
      SetCurFrameInfoMessage(false);
    }
    QueueInfoMenuTutorialPages();
    if (focus) menu->SetFocusWindow(true);
    menu->closing = 0;
    menu->reloadB = 0;
    menu->reloadD = 0;
    return;
  }
  HideBattleMap(GetInfoMenuBattleMap(), immediate);
  menu->topMenu.CloseMenu();
  if (immediate) {
    menu->open = 0;
    // An event's or a restart's close does not go through the current
    // command: the battle information, which its shortcut opens straight
    // from play, must not stay up over the battle without its menu.
    menu->battleInfo.Open(0, 1, 1);
  }
  if (guide) {
    ReleaseCurFrameMessage(true);
    ResetScreenGuide();
  }
  if (focus) {
    menu->SetFocusWindow(false);
    // The pads may be with the open command window rather than the menu:
    // left there, the running frame would keep handing them to a window
    // the battle no longer shows.
    if (menu->currentCommand != nullptr) menu->currentCommand->SetFocusWindow(false);
  }
  menu->closing = 1;
}

void PresentInfoMenuBattleMap(const CInfoMenuWin* menu, bool immediate) {
  // A menu that does not share the map with the battle (or a joinable
  // battle's) stands over the world alone.
  if (menu == nullptr || menu->mapSharing == 0 || TestGameModeFlags(kModeJoinable, 0)) {
    HideBattleMap(GetInfoMenuBattleMap(), immediate);
  } else {
    ShowBattleMap(GetInfoMenuBattleMap(), immediate);
  }
}

int32_t CollectInfoMenuTutorialPages(int32_t kind, int32_t lord, bool (*seen)(int32_t page),
                                     int32_t out[kInfoMenuTutorialPages]) {
  if (out == nullptr) return 0;
  int32_t count = 0;
  const auto add = [&](int32_t page) {
    if (count < kInfoMenuTutorialPages && (seen == nullptr || !seen(page))) out[count++] = page;
  };
  if (kind < 0 || kind > 11) return 0;
  add(100);
  if (kind == 10) add(108);
  if (kind % 2 == 0 || kind == 11) {
    add(101);
    if (lord == 0 || lord == 1) add(105);
  } else {
    add(102);
  }
  return count;
}

// ----------------------------------------------------------------- the closes ---

void CloseInfoMenu(CInfoMenuWin* menu, bool immediate) {
  if (menu == nullptr) return;
  if (menu->closeStage == kInfoMenuCloseNone) {
    // Nothing to close: a close asked of a menu that is not open must not
    // queue reloads or hand the pads over a second time.
    if (menu->open == 0) return;
    QueueInfoMenuReloads(menu);
    menu->closeStage = kInfoMenuCloseWaiting;
    // The map leaves while the reloads run; the battle takes it back once
    // the close has finished.
    HideBattleMap(GetInfoMenuBattleMap(), false);
    menu->topMenu.CloseMenu();
    if (immediate) {
      menu->SetFocusWindow(false);
    } else {
      ClearFrameFocus();
    }
    return;
  }
  // A second close while the reloads still run (a repeated cancel) keeps
  // waiting: the battle must not resume before its resources are back.
  if (menu->closeStage == kInfoMenuCloseWaiting && !AreInfoMenuReloadsDone()) return;
  menu->closeStage = kInfoMenuCloseReloaded;
  if (immediate) {
    PresentInfoMenu(menu, false, false, true, true);
  } else {
    ClearFrameFocus();
    if (CFrame* frame = CurrentFrame()) frame->ResetMessageState(false);
    ResetScreenGuide();
  }
  SetPadLogicalInput(1);
}

void ForceCloseInfoMenu(CInfoMenuWin* menu, bool immediate) {
  if (menu == nullptr) return;
  PresentInfoMenu(menu, false, true, false, immediate);
  // A question the menu asked (end, save, leave) goes with it: left up, its
  // answer would act on a menu that is no longer there.
  if (CFrame* frame = CurrentFrame()) {
    frame->ResetMessageState(false);
    frame->CloseMessage(true);
  }
  ResetScreenGuide();
  if (CIMSubMenu* command = menu->currentCommand) {
    command->CloseNow();
    if (immediate) command->SetFocusWindow(false);
  }
  menu->FinishClose();
  DropPendingClose(menu);
  // The sound settings' live preview is undone only by their cancel; a
  // window closed under the player must not leave the battle at the
  // previewed volumes.
  ApplyVolumeSettings();
}

void OpenInfoMenuForPreparation(CInfoMenuWin* menu) {
  if (menu == nullptr) return;
  menu->joinPending = 0;
  menu->topMenu.ResetMenu();
  if (menu->open == 0) {
    PresentInfoMenu(menu, true, false, true, true);
    SetPadLogicalInput(0);
  }
}

void OpenInfoMenuForPause(CInfoMenuWin* menu) { OpenInfoMenuForPreparation(menu); }

void CloseInfoMenuForEvent(CInfoMenuWin* menu) {
  if (menu == nullptr || menu->open == 0) return;
  PresentInfoMenu(menu, false, true, true, true);
  DropPendingClose(menu);
  SetPadLogicalInput(1);
}

void CloseInfoMenuForRestart(CInfoMenuWin* menu) {
  if (menu == nullptr) return;
  menu->Update();
  CloseInfoMenuForEvent(menu);
  // The pads go back to the battle even when the menu had closed already.
  SetPadLogicalInput(1);
}

void CloseInfoMenuIfForbidden(CInfoMenuWin* menu) {
  if (menu == nullptr || menu->open == 0) return;
  if (!TestGameModeFlags(kMenuForbiddenA, kMenuForbiddenB) || TestGameModeFlags(kModeMenuAllowed, 0)) return;
  ForceCloseInfoMenu(menu, true);
  SetPadLogicalInput(1);
}

// ------------------------------------------------------- attach and detach ---

void AttachInfoMenu(CFrame* frame, bool twoPads) {
  CInfoMenuWin* menu = GetInfoMenuWin();
  if (frame == nullptr || menu == nullptr || frame->FindWindow(menu)) return;
  SetUpInfoMenu(menu, twoPads);
  menu->topMenu.padEnabled[0] = 1;
  menu->topMenu.padEnabled[1] = twoPads ? 1 : 0;
  (void)frame->AttachWindow(menu);
}

void DetachInfoMenu(CFrame* frame) {
  if (CInfoMenuWin* menu = GetInfoMenuWin()) {
    if (menu->open != 0) ForceCloseInfoMenu(menu, false);
    if (frame != nullptr && frame->FindWindow(menu)) {
      frame->DetachWindow(menu);
      ResetInfoMenu(menu);
    }
  }
  SetPadLogicalInput(1);
}

// ------------------------------------------------- the battle scene's services ---

void FillInfoMenuBattleServices(BattleSceneServices* services) {
  if (services == nullptr) return;
  services->infoMenuActive = [] {
    const CInfoMenuWin* menu = GetInfoMenuWin();
    return menu != nullptr && menu->open != 0;
  };
  // Without a window there is no pre-battle menu to wait for.
  services->preBattleMenuClosed = [] {
    const CInfoMenuWin* menu = GetInfoMenuWin();
    return menu == nullptr || (menu->open == 0 && menu->lastCommand == kInfoComStartBattle);
  };
  services->preparePreBattleMenu = [](bool twoPlayers, bool open) {
    CInfoMenuWin* menu = GetInfoMenuWin();
    if (menu == nullptr) return;
    AttachInfoMenu(CurrentFrame(), twoPlayers);
    menu->twoPads = twoPlayers ? 1 : 0;
    if (open) OpenInfoMenuForPreparation(menu);
  };
  services->openInfoMenu = [](bool) { OpenInfoMenuForPause(GetInfoMenuWin()); };
  services->closeInfoMenu = [] { CloseInfoMenuForRestart(GetInfoMenuWin()); };
  services->infoMenuCloseCheck = [] { CloseInfoMenuIfForbidden(GetInfoMenuWin()); };
  services->createInfoMenu = [] { (void)CreateInfoMenuWin(); };
  // The next battle's menu starts from a clean shared state.
  services->deleteInfoMenu = [] {
    DetachInfoMenu(CurrentFrame());
    ResetInfoMenu(GetInfoMenuWin());
    DeleteInfoMenuWin();
  };
  services->closeInfoMenuForEvent = [] { CloseInfoMenuForEvent(GetInfoMenuWin()); };
}

namespace {
BattleSceneServices g_installed;
RealmServices g_realmInstalled;
StateServices g_stateInstalled;
}  // namespace

void InstallInfoMenu() {
  g_installed = GetBattleSceneServices();
  FillInfoMenuBattleServices(&g_installed);
  // The pause opens the menu only once it is one of the running frame's
  // windows: the frame steps and draws it and hands it the pads, so its
  // cancel can close it again. A menu the frame has no slot for stays shut
  // and the battle plays on. The pre-battle menu stays off: its battle map
  // and its start question's map entries are not there yet, and without
  // them a battle would wait at its load start for a player's start.
  g_installed.preparePreBattleMenu = nullptr;
  g_installed.preBattleMenuClosed = [] { return true; };
  g_installed.openInfoMenu = [](bool) {
    CInfoMenuWin* menu = GetInfoMenuWin();
    CFrame* frame = CurrentFrame();
    if (menu == nullptr || frame == nullptr) return;
    AttachInfoMenu(frame, TestGameModeFlags(kModeTwoPlayers, 0));
    if (frame->FindWindow(menu)) OpenInfoMenuForPause(menu);
  };
  InstallBattleSceneServices(&g_installed);
  // The realm's player information shows this library's officer pages.
  g_realmInstalled = GetRealmServices();
  g_realmInstalled.createPlayerInfoPages = &CreatePlayerInfoPages;
  g_realmInstalled.destroyPlayerInfoPages = &DestroyPlayerInfoPages;
  g_realmInstalled.createOfficerDetailPanel = &CreateOfficerDetailPanel;
  g_realmInstalled.destroyOfficerDetailPanel = &DestroyOfficerDetailPanel;
  InstallRealmServices(&g_realmInstalled);
  // The equipment and stratagem filters of the game data ask the live
  // window whose lists they fill.
  g_stateInstalled = GetStateServices();
  g_stateInstalled.infoMenu = &ReadInfoMenuEntries;
  InstallStateServices(&g_stateInstalled);
}
