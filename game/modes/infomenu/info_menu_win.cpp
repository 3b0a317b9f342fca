#include "game/modes/infomenu/info_menu_win.h"

#include "engine/core/memory/program_heap.h"
#include "engine/core/pad_state_block.h"
#include "game/app/frame.h"
#include "game/app/input_maps.h"
#include "game/app/save_requests.h"
#include "game/battle/hud/battle_map_window.h"
#include "game/battle/mode/battle_data_block.h"
#include "game/battle/mode/battle_setup_queries.h"
#include "game/battle/mode/game_mode_state.h"
#include "game/battle/scene/battle_end.h"
#include "game/battle/scene/battle_list_predicates.h"
#include "game/battle/scene/battle_missions.h"
#include "game/data/state/battle_request.h"
#include "game/data/state/battle_setup.h"
#include "game/data/state/battle_snapshot_block.h"
#include "game/data/state/game_state_root.h"
#include "game/data/state/info_menu_hook.h"
#include "game/data/tables/text_tables.h"
#include "game/modes/infomenu/info_menu_pause.h"
#include "game/modes/infomenu/info_menu_state.h"
#include "game/ui/draw_list_2d.h"
#include "game/ui/pad_event.h"
#include "game/ui/shared_ui_records.h"
#include "sound/managers/bgm_manager.h"

// Sections: the top menu; the window; the menu's operations (set-up, the
// top menu's events, the commands, the questions, the way back); the
// process-wide window.

namespace {

// Game-mode flags (first word unless named B).
constexpr uint32_t kModeTutorialBattle = 0x200;
constexpr uint32_t kModeJoinable = 0x100000;
constexpr uint32_t kModeCloseRequest = 0x1000000;
constexpr uint32_t kModeJoinRestart = 0x80000000u;
constexpr uint32_t kModeBPlayerJoined = 0x1;
constexpr uint32_t kModeBReloadOfficers = 0x4;
constexpr uint32_t kModeBScenario = 0x400;
constexpr int32_t kSiegeBattleKind = 12;

// The top menu's listener codes.
constexpr int32_t kEventDecide = 1;
constexpr int32_t kEventCancel = 2;
constexpr int32_t kEventBattleShortcut = 3;
constexpr int32_t kEventTutorial = 4;
constexpr int32_t kEventLeaveButton = 11;

// Frame message owners and system texts.
constexpr int32_t kMessageOwnerPreparation = 343;
constexpr int32_t kMessageOwnerBattle = 31;
constexpr int32_t kNoticeText = 1015;
constexpr int32_t kJoinText = 1023;
constexpr int32_t kSaveText = 1159;
constexpr int32_t kLeaveText = 1006;
constexpr int32_t kStartBattleText = 1330;
constexpr int32_t kEndBattleText = 1357;
constexpr int32_t kEndSpecialBattleText = 1358;
constexpr int32_t kEndSecondWordBattleText = 1356;
constexpr uint32_t kModeBEndQuestion = 0x200;
constexpr int32_t kAnswerYes = 2;
constexpr int32_t kAnswerNo = 3;

constexpr int32_t kJoinSound = 2;
constexpr int32_t kRefusedSound = 7;
constexpr float kLeaveFadeSeconds = 0.25f;
constexpr uint32_t kLeaveMusicFadeMs = 500;
constexpr int32_t kLeaveFrameResult = 3;

CInfoMenuWin* AsMenu(void* menu) { return static_cast<CInfoMenuWin*>(menu); }

// A battle that asks before it starts: neither a siege, nor a tutorial
// battle, nor a scenario battle (those start at once).
bool IsStandardBattle() {
  const BattleSetup* setup = GetBattleSetup();
  if (setup != nullptr && GetBattleType(setup) == kSiegeBattleKind) return false;
  return !TestGameModeFlags(kModeTutorialBattle, kModeBScenario);
}

// The end-battle question: its own text for the battles that do not ask
// to start, another for second-word flag 0x200.
int32_t EndBattleQuestion() {
  if (!IsStandardBattle()) return kEndSpecialBattleText;
  return TestGameModeFlags(0, kModeBEndQuestion) ? kEndSecondWordBattleText : kEndBattleText;
}

// The menu asks `text` through the current frame's message window; the
// answer reaches `answer` when the message closes.
void AskInfoMenu(CInfoMenuWin* menu, int32_t text, CFrame::Callback answer) {
  if (CFrame* frame = CurrentFrame()) frame->ResetMessageState(false);
  OpenFrameMessage(GetSystemText(text), 1, 0, nullptr);
  SetCurFrameMessageCallback(menu, answer);
}

// The second choice of every question: the top menu takes the pad again.
void GiveBackTopMenu(CInfoMenuWin* menu) {
  SetCurFrameInfoMessage(false);
  menu->SetFocusWindow(true);
}

void CloseWithLastCommand(CInfoMenuWin* menu, int32_t last) {
  menu->lastCommand = last;
  CloseInfoMenu(menu, true);
}

void OnNoticeAnswer(void* object) {
  (void)InfoMenuMessageDone(object);
  GiveBackTopMenu(AsMenu(object));
}

void OnSaveAnswer(void* object) {
  CInfoMenuWin* menu = AsMenu(object);
  const int32_t answer = GetCurFrameMessageResult();
  if (answer == kAnswerNo) {
    GiveBackTopMenu(menu);
    return;
  }
  if (answer != kAnswerYes) return;
  HideBattleMap(GetInfoMenuBattleMap(), false);
  menu->topMenu.CloseMenu();
  const BattleRequest* request = GetBattleRequest();
  const int32_t kind = request != nullptr ? request->requestKind : -1;
  // Battles of other request kinds cannot be saved from here; a request
  // the save manager cannot start yet is not waited for either: the top
  // menu comes back in both cases.
  if (kind < 0 || kind > 2) {
    menu->ReturnToTopMenu(false, false);
    return;
  }
  // The save is written from the saved state: the live state becomes it.
  SaveCurrentState();
  if (!StartSaveRequest(kind == 2 ? 0 : 1, GetSaveRequest(), 0, false)) {
    menu->ReturnToTopMenu(false, false);
    return;
  }
  menu->quickSave = 1;
  menu->saving = 1;
  ReleaseCurFrameMessage(false);
}

void OnEndBattleAnswer(void* object) {
  CInfoMenuWin* menu = AsMenu(object);
  const int32_t answer = GetCurFrameMessageResult();
  if (answer == kAnswerNo) {
    GiveBackTopMenu(menu);
  } else if (answer == kAnswerYes && CurrentFrame() != nullptr) {
    // The players' end state and the settlement join here with the battle
    // rules; the flag starts the battle's end, and the end type is lowered
    // to the one of an end from the menu (the set-up's result byte with
    // it): a loss, which a battle-type scene under second-word flag 0x200
    // holds instead.
    const bool secondWord = TestGameModeFlags(0, kModeBEndQuestion);
    const int32_t endType = IsBattleSceneType() && secondWord ? kBattleOutcomeHeld : kBattleOutcomeLost;
    RequestBattleEnd(endType);
  }
}

void OnLeaveAnswer(void* object) {
  CInfoMenuWin* menu = AsMenu(object);
  const int32_t answer = GetCurFrameMessageResult();
  if (answer == kAnswerNo) {
    GiveBackTopMenu(menu);
  } else if (answer == kAnswerYes) {
    if (CFrame* frame = CurrentFrame()) frame->resultCode.store(kLeaveFrameResult);
    SetCurFrameFadeOut(kLeaveFadeSeconds);
    StopBgm(kLeaveMusicFadeMs);
  }
}

void OnStartBattleAnswer(void* object) {
  CInfoMenuWin* menu = AsMenu(object);
  const int32_t answer = GetCurFrameMessageResult();
  if (answer == kAnswerYes) {
    CloseWithLastCommand(menu, kInfoComStartBattle);
  } else if (answer == kAnswerNo) {
    menu->padReady[0] = 0;
    menu->padReady[1] = 0;
    GiveBackTopMenu(menu);
  }
}

void OnJoinMessage(void* object) {
  CInfoMenuWin* menu = AsMenu(object);
  menu->endedByJoin = 1;
  SetGameFlags(kModeJoinRestart, 0);
  SetGameFlags(0, kModeBPlayerJoined);
  if (menu->reloadA != 0) {
    SetGameFlags(0, kModeBReloadOfficers);
    menu->reloadA = 0;
  }
  SetCurFrameFadeOut(kLeaveFadeSeconds);
  CloseWithLastCommand(menu, kInfoComClose);
}

// The start-battle command for `pad`: closed at once for a battle that
// does not ask, else after the question; in a two-pad battle only once
// both pads chose it.
void StartBattle(CInfoMenuWin* menu, int32_t pad) {
  menu->padReady[pad] = 1;
  menu->rememberedCursor[pad] = -1;
  const bool allReady = InfoMenuAllPlayersDone(menu);
  if (allReady) {
    // A battle that does not ask, or one whose map record has an entry,
    // starts at once.
    const BattleDataBlock* block = GetBattleDataBlock();
    if (!IsStandardBattle() || CountMapRecordEntries(block != nullptr ? &block->map : nullptr) > 0) {
      CloseWithLastCommand(menu, kInfoComStartBattle);
    } else {
      AskInfoMenu(menu, kStartBattleText, OnStartBattleAnswer);
    }
  }
  // The pads' modes follow who is ready: the deciding pad's mode byte set
  // and the other's cleared while the other player still arranges; once
  // the battle can start, pad 0's cleared and pad 1's set.
  SetKeyboardPad(pad, false);
  if (allReady) SetKeyboardPad(0, true);
}

// The sub-command each online command runs.
int32_t OnlineSubCommandOf(int32_t id) {
  switch (id) {
    case kInfoComOnlineNotice: return 0;
    case kInfoComOnlineHost: return 3;
    case kInfoComOnlineGoOn: return 1;
    default: return -1;
  }
}

// The command window a decided id opens; null for the ids that open none.
CIMSubMenu* CommandWindow(CInfoMenuWin* menu, int32_t id) {
  switch (id) {
    case kInfoComPurpose: return &menu->purpose;
    case kInfoComBattle: return &menu->battleInfo;
    case kInfoComBaseEdit: return &menu->baseEdit;
    case kInfoComStratagem: return &menu->stratagem;
    case kInfoComBushou: return &menu->bushou;
    case kInfoComOrderArmy: return &menu->orderArmy;
    case kInfoComConfig: return &menu->config;
    case kInfoComOnlineNotice:
    case kInfoComOnlineHost:
    case kInfoComOnlineGoOn: return &menu->onlinePlay;
    default: return nullptr;
  }
}

}  // namespace

// ------------------------------------------------------------ the top menu ---

void CIMTopMenu::ApplyItemRule() {
  const InfoComConditions conditions = ReadInfoComConditions();
  for (int32_t command = 0; command < kInfoMenuCommands; ++command) {
    if (!IsInfoComItemShown(command, conditions)) LeaveOut(command);
  }
}

void CIMTopMenu::ResetMenu() {
  next = nullptr;
  SetUp();
}

void CIMTopMenu::OpenMenu() {
  Activate(kTransitionOpenAtOnce);
  SetCursorLook(true);
}

void CIMTopMenu::CloseMenu() {
  Deactivate(kTransitionCloseAtOnce);
  SetCursorLook(false);
}

void CIMTopMenu::OnActivate() {
  m_openTimer = 0;
  // Decided afresh on every activation: an army that can take orders
  // again brings the command back.
  m_greyed[kInfoComOrderArmy] = AnyStageEntryActive() ? 0 : 1;
}

bool CIMTopMenu::IsDecideRefused() {
  if (CCommandMenuWindow::IsDecideRefused()) return true;
  const int32_t command = GetCurrentItem();
  return currentPad == 1 && (command == kInfoComPurpose || command == kInfoComBaseEdit);
}

bool CIMTopMenu::OnDecide() {
  if (GetCurrentItem() != kInfoComOrderArmy || IsPadPlayerSideCommander(CommandMenuPad(currentPad))) return true;
  PlayUiSe(kRefusedSound);
  return false;
}

bool CIMTopMenu::OnPadBit20(bool fresh) { return fresh && !InPreparation(); }

// -------------------------------------------------------------- the window ---

CInfoMenuWin::CInfoMenuWin() {
  topMenu.eventTarget = this;
  topMenu.eventHandler = InfoMenuTopCallback;
}

void CInfoMenuWin::FinishClose() {
  open = 0;
  // The map's leave is over with the menu's: the battle takes it back
  // from its resting state.
  if (CInfoMap* map = GetInfoMenuBattleMap()) map->state = kWindowClosed;
  currentCommand = nullptr;
  topMenu.next = nullptr;
}

void CInfoMenuWin::ReturnToTopMenu(bool messageBusy, bool restoreCursors) {
  PresentInfoMenuBattleMap(this, false);
  topMenu.Activate(kTransitionOpenAtOnce);
  for (int32_t pad = 0; restoreCursors && pad < kDominyPadCount; ++pad) {
    if (rememberedCursor[pad] != -1) topMenu.m_cursor[pad] = rememberedCursor[pad];
  }
  SetFocusWindow(true);
  ShowScreenGuideEntry(GetInfoMenuEntryId());
  SetCurFrameInfoMessage(messageBusy);
  currentCommand = nullptr;
}

void CInfoMenuWin::Update() {
  // The battle map is the menu's to step, open or not: nothing else runs
  // its frame.
  if (CInfoMap* map = GetInfoMenuBattleMap()) map->Update();
  // The command window and the tutorial run under the menu: the frame
  // steps only the menu itself.
  if (currentCommand != nullptr) currentCommand->Update();
  if (tutorial.windowState != 0) tutorial.Update();
  if (open == 0) return;
  if (closeStage == kInfoMenuCloseWaiting) {
    // A reload that never finishes keeps the menu here: the battle stays
    // paused rather than resume on half-loaded resources.
    if (AreInfoMenuReloadsDone()) closeStage = kInfoMenuCloseReloaded;
    return;
  }
  if (closeStage == kInfoMenuCloseReloaded) {
    CloseInfoMenu(this, false);
    closeStage = kInfoMenuCloseNone;
    FinishClose();
    return;
  }
  if (currentCommand != nullptr && currentCommand->menuState == kSubMenuClosed) {
    if (currentCommand->closeAll != 0) {
      CloseInfoMenu(this, false);
    } else {
      const CFrame* frame = CurrentFrame();
      ReturnToTopMenu(frame != nullptr && frame->IsMessageOpen(), true);
    }
  }
  topMenu.Update();
  if (closing != 0 && currentCommand != nullptr && !currentCommand->IsInTransition()) FinishClose();
}

void CInfoMenuWin::Draw() {
  if (open == 0) return;
  PushDrawEntry(&background, &background + 1, kDrawLayerAll);
  topMenu.Draw();
  topMenu.DrawLate();
  if (currentCommand != nullptr) {
    currentCommand->Draw();
    currentCommand->DrawLate();
  }
  if (tutorial.windowState != 0) tutorial.Draw();
}

bool CInfoMenuWin::Input() {
  if (saving != 0) {
    if (StepSaveRequest(GetSaveRequest())) return true;
    quickSave = 0;
    saving = 0;
    ReturnToTopMenu(false, false);
    // The save has taken the suspended battle with it: the snapshot in
    // memory no longer stands for one.
    if (BattleSnapshotBlock* snapshot = GetBattleSnapshotBlock()) snapshot->valid = 0;
    return true;
  }
  // A close request waits while a global message stands over the battle:
  // the player answers it first.
  if (!InPreparation() &&
      (joinPending != 0 || (TestGameModeFlags(kModeCloseRequest, 0) && !IsGlobalMessageActive()))) {
    CloseWithLastCommand(this, kInfoComClose);
    return true;
  }
  const PadStateBlock* pads = GetPadStateBlock();
  if (twoPads == 0 && joinPending == 0 && TestGameModeFlags(kModeJoinable, 0) && pads != nullptr &&
      (GetPressed(pads, 1) & kInfoMenuLeaveButton) != 0) {
    OpenFrameMessage(GetSystemText(kJoinText), 1, 0, nullptr);
    SetCurFrameMessageCallback(this, OnJoinMessage);
    PlayUiSe(kJoinSound);
    return true;
  }
  return topMenu.Input();
}

// ------------------------------------------------------- the menu's operations ---

void ResetInfoMenuBattleState(CInfoMenuWin* menu, bool twoPads) {
  if (menu == nullptr) return;
  menu->lastCommand = 0;
  GetInfoMenuState().player = 0;
  menu->twoPads = twoPads ? 1 : 0;
  menu->joinPending = 0;
  menu->reloadA = menu->reloadB = menu->reloadC = menu->reloadD = 0;
  menu->endedByJoin = 0;
}

void SetUpInfoMenu(CInfoMenuWin* menu, bool twoPads) {
  if (menu == nullptr) return;
  ResetInfoMenuBattleState(menu, twoPads);
  menu->mapSharing = TestGameModeFlags(kModeJoinable, 0) ? 0 : 1;
  menu->rememberedCursor[0] = menu->rememberedCursor[1] = -1;
  menu->padReady[0] = menu->padReady[1] = 0;
  menu->currentCommand = nullptr;
  menu->topMenu.ResetMenu();
  menu->topMenu.eventTarget = menu;
  menu->topMenu.eventHandler = InfoMenuTopCallback;
  for (CIMSubMenu* window : {static_cast<CIMSubMenu*>(&menu->battleInfo), static_cast<CIMSubMenu*>(&menu->baseEdit),
                             static_cast<CIMSubMenu*>(&menu->bushou), static_cast<CIMSubMenu*>(&menu->config),
                             static_cast<CIMSubMenu*>(&menu->orderArmy), static_cast<CIMSubMenu*>(&menu->stratagem),
                             static_cast<CIMSubMenu*>(&menu->purpose), static_cast<CIMSubMenu*>(&menu->mission),
                             static_cast<CIMSubMenu*>(&menu->onlinePlay)}) {
    window->SetUp();
    SetWindowCallback(window, menu, OnSubMenuReturn);
  }
  menu->tutorial.SetUp();
  SetWindowCallback(&menu->tutorial, menu, OnTutorialWindowEvent);
}

void SetCurFrameInfoMessage(bool immediate) {
  SetCurFrameMessageOwner(InPreparation() ? kMessageOwnerPreparation : kMessageOwnerBattle, immediate);
}

void SetWindowModeWords(CInfoComBattle* window, int32_t mode, int32_t pad) {
  if (window == nullptr) return;
  const int32_t word = pad == 0 || pad == 1 ? pad : GetInfoMenuState().player;
  window->windowMode = static_cast<uint8_t>(mode);
  window->padWords[0] = word;
  window->padWords[1] = word;
}

void InfoMenuTopCallback(void* object, int32_t code) {
  CInfoMenuWin* menu = AsMenu(object);
  if (menu == nullptr) return;
  const int32_t pad = CommandMenuPad(menu->topMenu.currentPad);
  switch (code) {
    case kEventDecide:
      OnInfoMenuCommand(menu, pad);
      break;
    case kEventCancel:
    case kEventLeaveButton:
      // Before the battle begins the menu stays: only the start-battle
      // command ends the preparation.
      if (!InPreparation()) CloseWithLastCommand(menu, kInfoComClose);
      if (code == kEventCancel) menu->padReady[pad] = 0;
      break;
    case kEventBattleShortcut:
      if (TestGameModeFlags(kModeJoinable, 0)) break;
      GetInfoMenuState().player = pad;
      menu->lastCommand = kInfoComBattle;
      SetWindowModeWords(&menu->battleInfo, 1, pad);
      menu->currentCommand = &menu->battleInfo;
      menu->topMenu.next = &menu->battleInfo;
      menu->battleInfo.SetUp();
      menu->battleInfo.SetFocusWindow(true);
      menu->battleInfo.Open(1, 0, 1);
      menu->topMenu.Deactivate(kTransitionCloseAtOnce);
      break;
    case kEventTutorial:
      menu->tutorial.SetFocusWindow(true);
      // Only the pad that asked reads it and can leave it: a viewer byte
      // left from an earlier opening by the other pad would let that pad
      // close it too.
      menu->tutorial.viewer[pad] = 1;
      menu->tutorial.viewer[1 - pad] = 0;
      menu->tutorial.Open(1, 0, 1);
      menu->topMenu.Deactivate(kTransitionCloseAtOnce);
      HideBattleMap(GetInfoMenuBattleMap(), false);
      break;
    default:
      break;
  }
}

void OnInfoMenuCommand(CInfoMenuWin* menu, int32_t pad) {
  if (menu == nullptr) return;
  pad = CommandMenuPad(pad);
  const int32_t id = menu->topMenu.ItemAt(pad);
  GetInfoMenuState().player = pad;
  menu->lastCommand = id;
  switch (id) {
    case kInfoComBattle:
      SetWindowModeWords(&menu->battleInfo, 0, pad);
      break;
    case kInfoComBaseEdit:
      SetBaseEditPad(&menu->baseEdit, pad);
      break;
    case kInfoComBushou:
      // The command's own menu offers weapon changes only before the
      // battle begins; its set-up runs once per battle, so the menu is
      // rebuilt here for the phase it opens in.
      menu->bushou.menu.SetUp();
      break;
    case kInfoComNotice:
      AskInfoMenu(menu, kNoticeText, OnNoticeAnswer);
      return;
    case kInfoComSave:
      AskInfoMenu(menu, kSaveText, OnSaveAnswer);
      return;
    case kInfoComEndBattle:
      AskInfoMenu(menu, EndBattleQuestion(), OnEndBattleAnswer);
      return;
    case kInfoComLeave:
      AskInfoMenu(menu, kLeaveText, OnLeaveAnswer);
      return;
    case kInfoComStartBattle:
      StartBattle(menu, pad);
      return;
    default:
      break;
  }
  CIMSubMenu* window = CommandWindow(menu, id);
  if (window == nullptr) return;
  window->timer = 0;
  if (id == kInfoComConfig) {
    OpenInfoComConfig(&menu->config, pad);
  } else if (id == kInfoComPurpose) {
    menu->purpose.ChainPurposeWindows();
  } else {
    window->SetUp();
  }
  // The online commands share one window: its set-up forgets the
  // sub-command, so the decided one is written after it.
  if (window == &menu->onlinePlay) {
    menu->onlinePlay.subCommand = OnlineSubCommandOf(id);
    menu->onlineSubCommand = menu->onlinePlay.subCommand;
  }
  // The equipment filters read the officer and stratagem commands' pads
  // as the info menu's entries, possibly off the main thread.
  std::atomic_ref<int32_t>(window->pad).store(pad, std::memory_order_relaxed);
  menu->currentCommand = window;
  menu->topMenu.next = window;
  window->SetFocusWindow(true);
  window->Open(1, 0, 1);
  // Only the pages that mark the map keep it up under them.
  if (id != kInfoComPurpose && id != kInfoComBattle && id != kInfoComBaseEdit && id != kInfoComOrderArmy) {
    HideBattleMap(GetInfoMenuBattleMap(), false);
  }
  menu->topMenu.CloseMenu();
}

void OnSubMenuReturn(void* object) {
  CInfoMenuWin* menu = AsMenu(object);
  if (menu == nullptr) return;
  menu->lastCommand = kInfoComClose;
  menu->endedByJoin = 0;
  CIMSubMenu* window = menu->currentCommand;
  if (window == nullptr) return;
  window->Open(0, 0, 0);
  if (window->closeAll == 0) {
    const int32_t pad = CommandMenuPad(GetInfoMenuState().player);
    menu->rememberedCursor[pad] = menu->topMenu.m_visibleCount > 0 ? menu->topMenu.m_cursor[pad] : -1;
    menu->topMenu.ResetMenu();
  } else {
    ReleaseCurFrameMessage(false);
  }
}

void OnTutorialWindowEvent(void* object) {
  CInfoMenuWin* menu = AsMenu(object);
  if (menu == nullptr) return;
  menu->tutorial.Open(0, 0, 0);
  PresentInfoMenuBattleMap(menu, false);
  menu->topMenu.OpenMenu();
  ShowScreenGuideEntry(GetInfoMenuEntryId());
  SetCurFrameInfoMessage(false);
  menu->SetFocusWindow(true);
}

// ---------------------------------------------------- the process-wide window ---

namespace {
// Made and deleted on the main thread; the loader's thread asks for it.
std::atomic<CInfoMenuWin*> g_infoMenu{nullptr};
}  // namespace

CInfoMenuWin* CreateInfoMenuWin() {
  CInfoMenuWin* menu = g_infoMenu.load(std::memory_order_acquire);
  if (menu == nullptr) {
    menu = NewOnProgramHeap<CInfoMenuWin>();
    g_infoMenu.store(menu, std::memory_order_release);
  }
  return menu;
}

void DeleteInfoMenuWin() {
  // Withdrawn before it goes, so no new reader finds it.
  DeleteOnProgramHeap(g_infoMenu.exchange(nullptr, std::memory_order_acq_rel));
}

CInfoMenuWin* GetInfoMenuWin() { return g_infoMenu.load(std::memory_order_acquire); }

bool ReadInfoMenuEntries(InfoMenuEntries* out) {
  CInfoMenuWin* menu = GetInfoMenuWin();
  if (menu == nullptr || out == nullptr) return false;
  out->weaponEntry = std::atomic_ref<int32_t>(menu->bushou.pad).load(std::memory_order_relaxed);
  out->stratagemEntry = std::atomic_ref<int32_t>(menu->stratagem.pad).load(std::memory_order_relaxed);
  return true;
}
