#include "game/modes/dictionary/screens/dictionary_frame.h"

#include "game/data/archive/back_readers.h"
#include "game/data/state/link_tex_set.h"
#include "game/modes/dictionary/dictionary_data.h"
#include "game/modes/dictionary/screens/dict_base_window.h"
#include "game/modes/dictionary/screens/dict_relative_win.h"
#include "engine/core/memory/program_heap.h"
#include "game/ui/shared_ui_records.h"
#include "game/ui/ui_state.h"
#include "sound/managers/bgm_manager.h"

namespace {

constexpr int32_t kLoadReader = 0;
constexpr uint32_t kLoadPriority = 32;
constexpr float kFadeSeconds = 0.25f;
constexpr float kMusicVolume = 0.5f;
constexpr uint32_t kMusicFadeMs = 500;

bool HasPictures() {
  const LinkTexSet* pictures = GetLinkTexSet(LINK_TEX_SET_25875);
  return pictures != nullptr && pictures->textureA != nullptr && pictures->textureB != nullptr;
}

// The screen's related-entries window: made by the load, freed at the end.
CDictRelativeWin* g_relativeWin = nullptr;

void ReleaseRelativeWin() {
  if (g_relativeWin == nullptr) return;
  DeleteOnProgramHeap(g_relativeWin);
  g_relativeWin = nullptr;
}

// The data object exists and its file was accepted: a refused or missing
// file leaves every section null, and the windows would list nothing.
bool HasData() {
  const DictionaryData* data = GetDictionaryData();
  if (data == nullptr) return false;
  for (const uint8_t* section : data->sections) {
    if (section == nullptr) return false;
  }
  return true;
}

bool IsClosedOrIdle(const CWindow& window) { return window.state == kWindowIdle || window.state == kWindowClosed; }

void DropWindow(CFrame* frame, CWindow* window) {
  window->CloseToIdle();
  frame->DetachWindow(window);
}

}  // namespace

void LoadDictionaryResources() {
  (void)LoadDictionaryData();
  // The dictionary's picture holder: the two sprite textures and their
  // sprite tables.
  if (CreateLinkTexSet(LINK_TEX_SET_25875)) LoadLinkTexSet25875();
  // Null when the heap is short: the related buttons then do nothing.
  ReleaseRelativeWin();
  g_relativeWin = NewOnProgramHeap<CDictRelativeWin>();
  (void)CreateLinkTexSet23();
}

void CDictionaryFrame::OnEnter() {
  ResetMessageState(true);
  (void)RequestBackRead(kLoadReader, &LoadDictionaryResources, nullptr, kLoadPriority);
  phase = kDictPhaseLoading;
  elapsedTicks = 0;
  SaveMessageOwner(kWindowKindTakesOwner, &messageRecord);
}

bool CDictionaryFrame::IsDictionaryLoaded() {
  if (GetBackReadResult(kLoadReader, &LoadDictionaryResources) == kBackReadDone) {
    CancelBackRead(kLoadReader, &LoadDictionaryResources);
  }
  // The pictures alone prove nothing while the load is still held: they
  // come before the rest of it, and an earlier screen may have left them.
  if (HasBackReadRequest(kLoadReader, &LoadDictionaryResources)) return false;
  // Over (or never run: dropped, or the readers stopped) without them,
  // they will not come.
  if (!HasPictures() || !HasData()) {
    resultCode.store(kDictEndedLoadFailed);
    return false;
  }
  return true;
}

void CDictionaryFrame::Update() {
  switch (phase) {
    case kDictPhaseLoading:
      elapsedTicks += GetStepTicks();
      if (!IsDictionaryLoaded()) return;
      if (GetBgmManager() != nullptr) PlayBgm(kDictMusic, 1, nullptr, kMusicVolume);
      (void)bgWin.RestartFromIdle();
      AttachWindow(&bgWin);
      menuWin.SetRelatedWindow(g_relativeWin);
      (void)menuWin.RestartFromIdle();
      SetWindowCallback(&menuWin, this, &CloseDictionaryMenu);
      AttachWindow(&menuWin);
      SetFadeIn(kFadeSeconds);
      phase = kDictPhaseRunning;
      if (IsMessageOpen()) {
        // The loading record ends here: the owner it took at the start goes
        // back to the screen now that the menu speaks.
        messageRecord.state = kUiClosing;
        messageRecord.counter = 0;
        RestoreMessageOwner(&messageRecord, false);
      }
      OpenPartWindow(&bgWin, kDictOpenMotion, false);
      menuWin.OpenClose(true, false);
      return;
    case kDictPhaseRunning:
      // The windows run as the screen's children.
      elapsedTicks = 0;
      return;
    case kDictPhaseClosing:
      if (IsClosedOrIdle(bgWin) && IsClosedOrIdle(menuWin)) phase = kDictPhaseEnded;
      return;
    case kDictPhaseEnded: resultCode.store(kDictEndedToMenu); return;
    default: return;
  }
}

void CDictionaryFrame::OnLeave() {
  if (GetBgmManager() != nullptr) StopBgm(kMusicFadeMs);
  RestoreMessageOwner(&messageRecord, false);
  ClearWindowCallback(&menuWin);
  DropWindow(this, &menuWin);
  DropWindow(this, &bgWin);
  // A load still queued (the screen quit while loading) must not run
  // after the release.
  CancelBackRead(kLoadReader, &LoadDictionaryResources);
  ReleaseLinkTexSet23();
  // The menu's tear-down above made it idle and unlinked it.
  menuWin.SetRelatedWindow(nullptr);
  ReleaseRelativeWin();
  ReleaseLinkTexSet25875();
  ReleaseDictionaryData();
  ResetMessageState(false);
}

void CloseDictionaryMenu(void* object) {
  auto* frame = static_cast<CDictionaryFrame*>(object);
  if (frame == nullptr) return;
  ClosePartWindow(&frame->bgWin, kDictCloseMotion, false);
  frame->menuWin.OpenClose(false, false);
  SetFadeOut(kFadeSeconds);
  frame->phase = kDictPhaseClosing;
}
