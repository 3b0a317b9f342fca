/*
 * Creates the game's modes by index and runs them: a mode's Run plays its screens in turn and
 * leaves the index of the mode to follow in nextModeIndex. Screens and mode-specific work come
 * through the ModeServices callbacks, and RunFrame returns a result code when a screen ends. The
 * edit, online and gallery modes are small state machines that pick their next state from that
 * code. What has to outlast a mode, such as the opening's turn, sits in the shared front-end
 * state.
 */
#include "game/app/gameflow.h"

// Sections: creation, the screen runners, the modes.

#include "engine/core/memory/program_heap.h"
#include "engine/core/pad_state_block.h"
#include "engine/gfx/dx9_graphics_device.h"
#include "game/app/edit_systems.h"
#include "game/app/frame.h"
#include "game/app/frame_runner.h"
#include "game/app/front_end_resources.h"
#include "game/app/game_system.h"
#include "game/app/mode_services.h"
#include "game/app/still_notice_frame.h"
#include "game/data/archive/back_readers.h"
#include "game/ui/shared_ui_records.h"
#include "sound/managers/bgm_manager.h"

namespace {

// Static, so the opening's counter and first-run flag carry over when a mode object is destroyed
// and created again.
FrontEndState g_frontEnd;

// Screen flag values the modes set while a screen runs.
constexpr uint32_t kFlagEditScreen = 0x40;
constexpr uint32_t kFlagMenuScreen = 0x20;

constexpr int32_t kMainMenuFadeTicks = 15;
constexpr float kEditReturnFadeSeconds = 0.25f;
// The title takes over from the music with a short fade; back on the edit
// screen its own piece plays again, looped, at half volume.
constexpr uint32_t kTitleMusicFadeMs = 500;
constexpr int32_t kEditMusic = 604;
constexpr float kEditMusicVolume = 0.5f;
// The step loop runs while the index is below 18. A returned 15 or 16 leaves the loop, and 17 is
// handled by the loop itself.
constexpr int32_t kDominyStepCount = 18;
constexpr int32_t kDominyToTitle = 15;
constexpr int32_t kDominyToMainMenu = 16;
constexpr int32_t kDominyStillNotice = 17;

GameSystem* System() { return GetGameSystem(); }

CFrame* CreateScreen(SCREEN_ID id) { return GetModeServices().createScreen(id); }

void DestroyScreen(CFrame* frame) {
  if (frame != nullptr) GetModeServices().destroyScreen(frame);
}

void ReleaseBoundObjects() {
  if (hxgl::CDX9GraphicsDevice* device = hxgl::GetGraphicsDevice()) device->ReleaseBoundObjects();
}

// The end of a mode screen: destroyed, two black pictures, the device's
// bindings dropped.
void EndModeScreen(CFrame* frame) {
  DestroyScreen(frame);
  PresentBlankFrames(System(), 2);
  ReleaseBoundObjects();
}

// A pending quit wins over the title, so modes that finish through here cannot start another round
// after the quit flag is up.
int32_t NextByQuit() { return System()->IsQuitting() ? kModeEnd : kModeTitle; }

}  // namespace

FrontEndState& GetFrontEndState() { return g_frontEnd; }

// A null frame gives -1, which callers treat as neither confirm (1) nor back (2). The frame is
// gone on return, so anything wanted from it needs RunFrame and DestroyScreen called separately.
int32_t RunAndDestroyScreen(GameSystem* system, CFrame* frame) {
  if (frame == nullptr) return -1;
  const int32_t result = RunFrame(system, frame);
  DestroyScreen(frame);
  return result;
}

// ---------------------------------------------------------------- creation ---

CGameflow* CreateMode(int32_t index) {
  // An index without a case, such as kModeEnd, yields null, so the result needs a check before Run
  // is called.
  switch (index) {
    case kModeOpening: return NewOnProgramHeap<COpening>();
    case kModeTitle: return NewOnProgramHeap<CTitle>();
    case kModeMainMenu: return NewOnProgramHeap<CMainMenu>();
    case kModeDominy: return NewOnProgramHeap<CDominy>();
    case kModeFree: return NewOnProgramHeap<CFree>();
    case kModeEdit: return NewOnProgramHeap<CEdit>();
    case kModeOnlineJoin: return NewOnProgramHeap<COnlineJoin>();
    case kModeGallery: return NewOnProgramHeap<CGallery>();
    case kModeDictionary: return NewOnProgramHeap<CDictionary>();
    case kModeOption: return NewOnProgramHeap<COption>();
    default: return nullptr;
  }
}

void DestroyMode(CGameflow* mode) {
  // Modes are built on the program heap and must go back through this call, not through plain
  // delete.
  if (mode != nullptr) DeleteOnProgramHeap(mode);
}

// ---------------------------------------------------------- screen runners ---

void PlayOpeningMovies() {
  if (System()->IsQuitting()) return;
  const ModeServices& services = GetModeServices();
  PadStateBlock* pads = GetPadStateBlock();
  // The first showing differs from later ones: the pad combination is off during movie 0, and the
  // movie's second argument is false instead of true.
  const bool first = g_frontEnd.firstOpening != 0;
  if (first) SetCombinationEnabled(pads, 0);
  const bool ended = services.playMovie(0, !first, false);
  g_frontEnd.firstOpening = 0;
  // Switched on again before the early returns below, so a movie that was broken off cannot leave
  // the combination disabled.
  SetCombinationEnabled(pads, 1);
  // Movies 1 and 2 form a chain: each plays only if the one before it returned true.
  if (!ended) return;
  if (!services.playMovie(1, true, false)) return;
  services.playMovie(2, true, false);
}

int32_t RunTitleFrame() {
  PadStateBlock* pads = GetPadStateBlock();
  // The setting found on entry is put back at the end, so a combination that was already off stays
  // off after the title.
  const bool softReset = IsCombinationEnabled(pads);
  SetCombinationEnabled(pads, 0);
  StopBgm(kTitleMusicFadeMs);
  // The menu background pictures are queued with the menu background
  // cycle.
  CFrame* frame = CreateScreen(SCREEN_TITLE_CREDIT);
  // Results are 0 for the main menu, 2 for the opening and 3 for the end. 3 also stands when the
  // screen could not be created.
  int32_t result = 3;
  if (frame != nullptr) {
    frame->ResetMessageState(true);
    // Requested only once the screen exists, so the matching release below can sit in the same
    // branch and a failed creation has nothing to undo.
    RequestBackRead(0, &LoadTitleResources, nullptr, kFrontEndReadPriority);
    switch (RunFrame(System(), frame)) {
      case 1: result = 0; break;
      case 2:
      case kFrameSoftReset: result = 2; break;
      default: result = 3; break;
    }
    ReleaseTitleResources();
    DestroyScreen(frame);
  }
  SetCombinationEnabled(pads, softReset ? 1 : 0);
  return result;
}

void RunMainMenuFrame(CGameflow* mode) {
  const ModeServices& services = GetModeServices();
  CFrame* frame = CreateScreen(SCREEN_MAIN_MENU);
  if (frame == nullptr) return;
  // Only result 1 carries a choice. With any other result, or without a screen,
  // mode->nextModeIndex keeps what the caller stored, which is kModeNone from CMainMenu::Run.
  if (RunFrame(System(), frame) == 1) {
    // The selection is read out of the screen, so this has to come before DestroyScreen.
    switch (services.mainMenuSelection(frame)) {
      case 0: mode->nextModeIndex = kModeDominy; break;
      case 1: mode->nextModeIndex = kModeFree; break;
      case 2: mode->nextModeIndex = kModeEdit; break;
      case 3:
        services.playMovie(0, false, false);
        mode->nextModeIndex = kModeEnd;
        break;
      case 4: mode->nextModeIndex = kModeGallery; break;
      case 5: mode->nextModeIndex = kModeDictionary; break;
      case 6: mode->nextModeIndex = kModeOption; break;
      default: mode->nextModeIndex = kModeTitle; break;
    }
  }
  DestroyScreen(frame);
}

// Looks up the battle to test from the edit screen's words, or gives -1 when there is none.
// words[6] must be non-zero, and words[7] or words[8] then holds an index back into the same
// array. With selection 1 and words[8] = 20, words[77] is returned if words[20] is 0, otherwise
// -1. The array must reach at least index 77.
int32_t GetEditTestPlayBattle(const int32_t* words, int32_t selection) {
  if (words == nullptr || words[6] == 0) return -1;
  // A selection other than 0 or 1 counts as 0, which keeps the read below on words[7] or words[8].
  const int32_t s = selection == 0 || selection == 1 ? selection : 0;
  const int32_t k = words[7 + s];
  // The index comes from the data itself, so it is range-checked before it is used to read the
  // array.
  if (k < 0 || k >= kEditTestPlayWordCount) return -1;
  return words[k] == 0 ? words[77] : -1;
}

// ------------------------------------------------------------------- the modes ---

void COpening::Run() {
  if (g_frontEnd.openingCounter == 0) {
    PlayOpeningMovies();
  } else if (!System()->IsQuitting()) {
    GetModeServices().runAttractBattle();
  }
  // Flips between 0 and 1, so visits alternate: movies, attract battle, movies again. It advances
  // even when a quit skipped the showing.
  g_frontEnd.openingCounter = (g_frontEnd.openingCounter + 1) % 2;
  nextModeIndex = NextByQuit();
}

void CTitle::Run() {
  const int32_t result = RunTitleFrame();
  if (result == 0) {
    g_frontEnd.mainMenuSelection = 0;
    nextModeIndex = kModeMainMenu;
  } else if (result == 2) {
    nextModeIndex = kModeOpening;
  } else {
    nextModeIndex = kModeEnd;
  }
  // Checked last so that it overrides the result: if quit is raised while the title returns 0, the
  // main menu chosen above is replaced by kModeEnd.
  if (System()->IsQuitting()) nextModeIndex = kModeEnd;
}

void CMainMenu::Run() {
  // Set before the screen runs because RunMainMenuFrame writes an index only when a choice was
  // made.
  nextModeIndex = kModeNone;
  if (ScreenFade* fade = GetScreenFade()) fade->Start(kFadeIn, kMainMenuFadeTicks);
  RunMainMenuFrame(this);
}

void CDominy::Run() {
  const ModeServices& services = GetModeServices();
  // The default for a loop that ends by running past the last step. A missing load screen is no
  // failure: the steps simply start without it.
  nextModeIndex = kModeMainMenu;
  if (CFrame* load = CreateScreen(SCREEN_DOMINY_LOAD)) {
    const int32_t result = RunFrame(System(), load);
    PresentBlankFrames(System(), 2);
    ReleaseBoundObjects();
    // 18 is the loop's end value, so a quit during loading runs no step but still reaches the
    // release at the bottom.
    if (result == kFrameQuit) stepIndex = kDominyStepCount;
    DestroyScreen(load);
  }
  while (stepIndex < kDominyStepCount) {
    // Tested before dominyStep is called, so index 17 is never passed to the service.
    if (stepIndex == kDominyStillNotice) {
      // The notice is the shell's own screen; the realm goes back to the
      // title after it.
      RunStillNoticeScreen(stillNoticePicture);
      nextModeIndex = kModeTitle;
      stepIndex = kDominyStepCount;
      break;
    }
    // The service runs one step and names the next. A return of 5 runs step 5 in the next round,
    // 15 leaves for the title, 16 leaves for the main menu, and 17 shows the notice in the next
    // round.
    stepIndex = services.dominyStep(stepIndex);
    if (stepIndex == kDominyToTitle) {
      nextModeIndex = kModeTitle;
      break;
    }
    if (stepIndex == kDominyToMainMenu) {
      nextModeIndex = kModeMainMenu;
      break;
    }
  }
  // Turns the title into kModeEnd when the game is quitting; a main menu result passes through
  // unchanged.
  if (nextModeIndex != kModeMainMenu) nextModeIndex = NextByQuit();
  // There is no early return above, so the work is released on each way out of the mode.
  services.releaseDominyWork();
}

void CFree::Run() { nextModeIndex = GetModeServices().runFreeMode(); }

void CEdit::Run() {
  const ModeServices& services = GetModeServices();
  // States: 0 enter, 1 edit screen, 2 test battle, 3 return from the battle, 4 leave. A test play
  // goes 1, 2, 3 and back to 1 with a newly created screen.
  int32_t state = 0;
  int32_t battle = -1;
  while (state != 4) {
    switch (state) {
      case 0: state = 1; break;
      case 1: {
        CFrame* frame = CreateScreen(SCREEN_EDIT);
        if (frame == nullptr) {
          nextModeIndex = kModeMainMenu;
          state = 4;
          break;
        }
        frame->flags |= kFlagEditScreen;
        const int32_t result = RunFrame(System(), frame);
        if (result == 1) {
          int32_t selection = 0;
          // The words belong to the screen, so the battle number is worked out while the frame
          // still exists. It may be -1, which is handed on to the battle scene as it is.
          battle = GetEditTestPlayBattle(services.editWords(frame, &selection), selection);
          state = 2;
        } else {
          // Result 2 goes back to the main menu; other results leave nextModeIndex as it was
          // before Run.
          if (result == 2) nextModeIndex = kModeMainMenu;
          state = 4;
        }
        frame->flags &= ~kFlagEditScreen;
        DestroyScreen(frame);
        ReleaseBoundObjects();
        break;
      }
      case 2: {
        const int32_t result = services.runEditBattleScene(battle);
        if (result == 1) {
          state = 3;
        } else {
          if (result == 2) nextModeIndex = kModeMainMenu;
          state = 4;
        }
        break;
      }
      case 3:
        PlayBgm(kEditMusic, 1, nullptr, kEditMusicVolume);
        // A fade that has already finished is left alone; otherwise the picture is brought back
        // over a quarter of a second.
        if (!IsFadeDone()) SetFadeIn(kEditReturnFadeSeconds);
        state = 1;
        break;
      default: state = 4; break;
    }
  }
}

void COnlineJoin::Run() {
  const ModeServices& services = GetModeServices();
  // States: 0 rebuild officers, 1 lobby, 2 battle, 3 result screen, 4 leave. A full round goes 0,
  // 1, 2, 3 and back to 0, so the officers are rebuilt before each lobby visit.
  int32_t state = 0;
  while (state != 4) {
    switch (state) {
      case 0:
        // The lobby offers the created officers as they were saved: a
        // realm may have rebuilt the work table for itself since.
        (void)RebuildEditWorkOfficers();
        state = 1;
        break;
      case 1: {
        CFrame* frame = CreateScreen(SCREEN_ONLINE_JOIN);
        if (frame == nullptr) {
          nextModeIndex = kModeMainMenu;
          state = 4;
          break;
        }
        frame->flags |= kFlagMenuScreen;
        // Every visit starts from the first officer with nothing chosen.
        request = OnlineJoinRequest{};
        // The lobby is given the address of the mode's own request. Being a member, it outlives
        // the screen and is still there when the battle state follows.
        services.prepareOnlineLobby(frame, &request);
        const int32_t result = RunFrame(System(), frame);
        state = result == 1 ? 2 : 4;
        if (result == 2) nextModeIndex = kModeMainMenu;
        services.releaseOnlineLobby(frame);
        DestroyScreen(frame);
        ReleaseBoundObjects();
        break;
      }
      case 2: {
        CFrame* frame = CreateScreen(SCREEN_ONLINE_BATTLE);
        if (frame == nullptr) {
          state = 4;
          break;
        }
        services.startOnlineBattle(frame);
        const int32_t result = RunFrame(System(), frame);
        if (result == 1) {
          // Asked before endBattleScene runs. Without a pending result the result screen is
          // skipped and the mode returns to the lobby by way of state 0.
          state = services.onlineResultPending() ? 3 : 0;
        } else {
          if (result == 2) nextModeIndex = kModeMainMenu;
          state = 4;
        }
        services.endBattleScene();
        DestroyScreen(frame);
        ReleaseBoundObjects();
        break;
      }
      case 3: {
        CFrame* frame = CreateScreen(SCREEN_FREE_BATTLE_RESULT);
        // Stays -1 when the result screen cannot be created, which lands in the last branch and
        // leaves the mode without choosing a successor.
        int32_t result = -1;
        if (frame != nullptr) {
          frame->flags |= kFlagMenuScreen;
          result = RunFrame(System(), frame);
          frame->flags &= ~kFlagMenuScreen;
          EndModeScreen(frame);
        }
        if (result == 1) {
          state = 0;
        } else if (result == 2 || result == kFrameSoftReset || result == kFrameQuit) {
          // A soft reset here leads back to the main menu, not the title.
          nextModeIndex = kModeMainMenu;
          state = 4;
        } else {
          state = 4;
        }
        break;
      }
      default: state = 4; break;
    }
  }
}

void CGallery::Run() {
  const ModeServices& services = GetModeServices();
  // States: 0 prepare, 1 gallery screen, 2 event replay, 3 movie, 4 event list, 5 leave. States 2
  // to 4 return to 1 when they end normally.
  int32_t state = 0;
  while (state != 5) {
    switch (state) {
      case 0:
        services.prepareGallery();
        state = 1;
        break;
      case 1: {
        CFrame* frame = CreateScreen(SCREEN_GALLERY);
        if (frame == nullptr) {
          nextModeIndex = kModeMainMenu;
          state = 5;
          break;
        }
        frame->flags |= kFlagMenuScreen;
        const int32_t result = RunFrame(System(), frame);
        if (result == 1) {
          // Request kinds and state numbers do not match: kind 1 is the movie (state 3), kind 2
          // the replay (state 2) and kind 3 the event list (state 4). An unknown kind opens the
          // gallery again.
          switch (services.galleryRequestKind()) {
            case 1: state = 3; break;
            case 2: state = 2; break;
            case 3: state = 4; break;
            default: state = 1; break;
          }
        } else if (result == 2) {
          nextModeIndex = kModeMainMenu;
          state = 5;
        } else {
          nextModeIndex = NextByQuit();
          state = 5;
        }
        frame->flags &= ~kFlagMenuScreen;
        DestroyScreen(frame);
        PresentBlankFrames(System(), 2);
        break;
      }
      case 2:
        if (services.runGalleryEventReplay()) {
          state = 1;
        } else {
          nextModeIndex = NextByQuit();
          state = 5;
        }
        break;
      case 3: {
        CFrame* frame = CreateScreen(SCREEN_GALLERY_MOVIE);
        if (frame == nullptr) {
          // A missing movie screen only drops the request and goes back to the gallery, while a
          // missing gallery screen ends the mode.
          state = 1;
          break;
        }
        const int32_t result = RunAndDestroyScreen(System(), frame);
        PresentBlankFrames(System(), 2);
        if (result == 1 || result == 2) {
          state = 1;
        } else {
          nextModeIndex = NextByQuit();
          state = 5;
        }
        break;
      }
      case 4:
        if (services.runGalleryEventList()) {
          state = 1;
        } else {
          nextModeIndex = NextByQuit();
          state = 5;
        }
        break;
      default: state = 5; break;
    }
  }
  // The loop has no return in it, so what state 0 prepared is released whichever way the gallery
  // was left.
  services.releaseGallery();
}

void CDictionary::Run() {
  CFrame* frame = CreateScreen(SCREEN_DICTIONARY);
  if (frame == nullptr) {
    nextModeIndex = kModeMainMenu;
    return;
  }
  // Only result 1 names the main menu here; other results leave nextModeIndex untouched.
  if (RunAndDestroyScreen(System(), frame) == 1) nextModeIndex = kModeMainMenu;
  ReleaseBoundObjects();
}

void COption::Run() {
  for (;;) {
    CFrame* frame = CreateScreen(SCREEN_OPTION);
    if (frame == nullptr) {
      nextModeIndex = kModeMainMenu;
      return;
    }
    const int32_t result = RunAndDestroyScreen(System(), frame);
    // Result 1 asks for the screen again: the old one is already destroyed and the loop builds a
    // new one. Result 2 leaves for the main menu, and anything else returns with nextModeIndex
    // unchanged.
    if (result == 1) continue;
    if (result == 2) nextModeIndex = kModeMainMenu;
    return;
  }
}
