#include "game/ui/shared_ui_records.h"

#include <cstdint>

#include "game/data/archive/back_readers.h"
#include "game/data/dlc/dlc_registry.h"
#include "game/ui/draw_list_2d.h"
#include "game/ui/free_win.h"
#include "game/ui/resource_slots.h"

// Sections: storage, the fade record, the speaker panel, the screen guide,
// the system message window.

namespace {

// ----------------------------------------------------------------- storage ---

template <typename Record>
struct Slot {
  Record record;
  bool created = false;

  bool Create() {
    if (!created) {
      record = Record{};
      created = true;
    }
    return true;
  }
  Record* Get() { return created ? &record : nullptr; }
};

Slot<FadeRecord> g_fade;
Slot<SharedMessageRecord> g_speaker;
Slot<ScreenGuide> g_guide;
Slot<SystemMessageWindow> g_system;

// Truncated toward zero; negative or not-a-number lengths are none, and
// lengths past the counter's range are held at its end.
int32_t SecondsToTicks(float seconds) {
  if (!(seconds > 0.0f)) return 0;
  const float ticks = seconds * 60.0f;
  return ticks < 2147483520.0f ? static_cast<int32_t>(ticks) : 2147483520;
}

}  // namespace

// --------------------------------------------------------- the fade record ---

namespace {

void SetUpFadeSprite(CPrimSprt* sprite) {
  PrimHeader header = WithShaderMode(sprite->header, kPrimShaderModeUntextured);
  header = WithDepthPreset(header, 0);
  sprite->header = WithScaleMode(header, 0);
  sprite->x0 = 0.0f;
  sprite->y0 = 0.0f;
  sprite->x1 = 1280.0f;
  sprite->y1 = 720.0f;
  sprite->colour = ToLinearColor(0, 0, 0, 0);
}

}  // namespace

FadeRecord::FadeRecord() {
  SetUpFadeSprite(&fadeSprite);
  SetUpFadeSprite(&dimSprite);
}

void FadeRecord::Update(int32_t ticks) {
  if (busySignKind == kDimIn || busySignKind == kDimOut) {
    // Held at the counter's end so that a dim as long as it can count still
    // ends instead of wrapping back to the start.
    const int64_t run = static_cast<int64_t>(busyCounterB) + ticks;
    busyCounterB = run < INT32_MAX ? static_cast<int32_t>(run) : INT32_MAX;
    if (busyCounterB >= busyCounterA) busySignKind = busySignKind == kDimIn ? kDimmed : kDimNone;
  }
  if (remaining <= 0) return;
  remaining = remaining > ticks ? remaining - ticks : 0;
  if (remaining == 0 && direction == kFadeIn) active = 0;
}

void FadeRecord::Start(int32_t fadeDirection, int32_t ticks) {
  busySignKind = kDimNone;
  direction = fadeDirection;
  active = 1;
  if (ticks > 0) {
    remaining = ticks;
    total = ticks;
  } else {
    remaining = 0;
    total = 1;
    if (fadeDirection == kFadeIn) active = 0;
  }
}

bool CreateFadeRecord() { return g_fade.Create(); }
void ReleaseFadeRecord() { g_fade.created = false; }
FadeRecord* GetFadeRecord() { return g_fade.Get(); }

void SetFadeOut(float seconds) {
  if (FadeRecord* fade = GetFadeRecord()) fade->Start(kFadeOut, SecondsToTicks(seconds));
}

void SetFadeIn(float seconds) {
  if (FadeRecord* fade = GetFadeRecord()) fade->Start(kFadeIn, SecondsToTicks(seconds));
}

void DrawScreenFade() {
  FadeRecord* record = GetFadeRecord();
  if (record == nullptr) return;
  FadeRecord& fade = *record;
  if (fade.busySignKind != kDimNone) {
    // A dim of no length is taken as one tick long rather than divided by.
    const int32_t length = fade.busyCounterA > 0 ? fade.busyCounterA : 1;
    const int32_t run = fade.busyCounterB < 0 ? 0 : fade.busyCounterB < length ? fade.busyCounterB : length;
    // In 64 bits: a run of more than 2^24 ticks times the alpha leaves 32.
    const int32_t k = static_cast<int32_t>(int64_t{run} * kDimAlpha / length);
    if (fade.busySignKind == kDimIn) {
      fade.dimSprite.colour.a = static_cast<uint8_t>(k);
    } else if (fade.busySignKind == kDimOut) {
      fade.dimSprite.colour.a = static_cast<uint8_t>(kDimAlpha - k);
    } else if (fade.busySignKind == kDimmed) {
      fade.dimSprite.colour.a = kDimAlpha;
    }
    fade.dimQueued = 1;
  }
  if (fade.active != 0) {
    const int32_t length = fade.total > 1 ? fade.total : 1;
    const int32_t left = fade.remaining < 0 ? 0 : fade.remaining < length ? fade.remaining : length;
    const int32_t k = static_cast<int32_t>(int64_t{left} * kFadeAlpha / length);
    fade.fadeSprite.colour.a = static_cast<uint8_t>(fade.direction == kFadeIn ? k : kFadeAlpha - k);
    fade.fadeQueued = 1;
  }
  // The dim lies under the fade.
  if (fade.dimQueued != 0) PushDrawEntry(&fade.dimSprite, &fade.dimSprite + 1, kDrawLayerAll);
  if (fade.fadeQueued != 0) PushDrawEntry(&fade.fadeSprite, &fade.fadeSprite + 1, kDrawLayerAll);
  fade.dimQueued = 0;
  fade.fadeQueued = 0;
}

bool IsFadeDone() {
  const FadeRecord* fade = GetFadeRecord();
  return fade == nullptr || fade->remaining <= 0;
}

// ------------------------------------------------------- the speaker panel ---

bool CreateSharedMessageRecord() { return g_speaker.Create(); }
void ReleaseSharedMessageRecord() { g_speaker.created = false; }
SharedMessageRecord* GetSpeakerPanel() { return g_speaker.Get(); }

void ShowSpeakerPanel(int32_t id, bool immediate) {
  SharedMessageRecord* panel = GetSpeakerPanel();
  if (panel == nullptr) return;
  panel->ownerId = id;
  ShowUiRecord(&panel->state, &panel->counter, immediate);
}

void CloseSpeakerPanel() {
  SharedMessageRecord* panel = GetSpeakerPanel();
  if (panel == nullptr || panel->state == kUiHidden || panel->state == kUiClosing) return;
  panel->state = kUiClosing;
  panel->counter = 0;
}

// -------------------------------------------------------- the screen guide ---

bool CreateScreenGuide() { return g_guide.Create(); }
void ReleaseScreenGuide() { g_guide.created = false; }
ScreenGuide* GetScreenGuide() { return g_guide.Get(); }

namespace {

bool IsGuideEntry(int32_t entry) { return entry >= 0 && entry < kScreenGuideEntryCount; }

// Reader 0 reads the screens' own files; the guide's picture waits for it
// rather than competing.
bool IsGuideReaderBusy() { return GetBackReader(0).busy.load() != 0; }

void RequestGuidePicture(int32_t entry) {
  SetResourceSlot(kScreenGuideSlot, GetGuideResourceId(GetDlcRegistry(), entry));
}

}  // namespace

void ShowScreenGuideEntry(int32_t entry) {
  ScreenGuide* guide = GetScreenGuide();
  if (guide == nullptr) return;
  if (IsGuideEntry(entry) && (entry != guide->entry || !IsResourceSlotReady(kScreenGuideSlot))) {
    if (IsGuideReaderBusy()) {
      guide->pending = 1;
    } else {
      RequestGuidePicture(entry);
    }
  }
  if (guide->entry != entry) guide->redraw = 1;
  guide->entry = entry;
}

void UpdateScreenGuide(int32_t entry, uint8_t hold) {
  ScreenGuide* guide = GetScreenGuide();
  if (guide == nullptr) return;
  ShowScreenGuideEntry(entry);
  guide->flagA = hold;
  if (guide->state == kUiOpening) {
    if (hold != 0) guide->state = kUiShown;
  } else if (guide->state == kUiShown) {
    if (hold == 0) {
      guide->state = kUiOpening;
      guide->counter = 0;
    }
  } else {
    guide->state = hold != 0 ? kUiShown : kUiOpening;
    guide->counter = 0;
  }
}

void StepScreenGuide(int32_t ticks) {
  ScreenGuide* guide = GetScreenGuide();
  if (guide == nullptr) return;
  if (StepUiOpenClose(&guide->state, &guide->counter, ticks)) {
    guide->waiting = 1;
    guide->plateHidden = 0;
  }
  if (guide->pending == 0) return;
  if (!IsGuideEntry(guide->entry)) {
    guide->pending = 0;
  } else if (!IsGuideReaderBusy()) {
    RequestGuidePicture(guide->entry);
    guide->pending = 0;
  }
}

void CloseScreenGuide(bool immediate) {
  ScreenGuide* guide = GetScreenGuide();
  if (guide == nullptr) return;
  if ((guide->state == kUiOpening || guide->state == kUiShown) && !immediate) {
    guide->state = kUiClosing;
  } else {
    if (guide->state == kUiOpening || guide->state == kUiShown) {
      guide->storedValue = -1;
      guide->redraw = 1;
    }
    guide->state = kUiHidden;
  }
  guide->pending = 0;
  guide->counter = 0;
}

void SetScreenGuideEntry(uint8_t flag, int32_t entry, int32_t value) {
  UpdateScreenGuide(entry, flag);
  if (ScreenGuide* guide = GetScreenGuide()) guide->storedValue = value;
}

// ------------------------------------------------ the system message window ---

int32_t SystemMessageWindow::Load(int32_t id) {
  if (id < 0 || id > 255) return -1;
  entry = id;
  if (transitionState == kUiHidden || transitionState == kUiClosing) {
    transitionState = kUiOpening;
    counter = 0;
  }
  return id;
}

void SystemMessageWindow::Update(int32_t ticks) {
  if (StepUiOpenClose(&transitionState, &counter, ticks) && callback != nullptr) {
    Callback function = callback;
    callback = nullptr;
    function(callbackObject);
  }
}

void SystemMessageWindow::StartClosing() {
  if (transitionState == kUiHidden || transitionState == kUiClosing) return;
  transitionState = kUiClosing;
  counter = 0;
}

bool CreateSystemMessageWindow() { return g_system.Create(); }
void ReleaseSystemMessageWindow() { g_system.created = false; }
SystemMessageWindow* GetSystemMessageWindow() { return g_system.Get(); }

void SetSystemMessageCallback(void* object, SystemMessageWindow::Callback function) {
  if (SystemMessageWindow* window = GetSystemMessageWindow()) {
    window->callbackObject = object;
    window->callback = function;
  }
}

bool IsSystemMessageActive() {
  const SystemMessageWindow* window = GetSystemMessageWindow();
  return window != nullptr && window->transitionState != kUiHidden;
}

bool IsGlobalMessageActive() {
  for (int32_t i = 0; i < 2; ++i) {
    const CFreeWin* window = GetGlobalMessageWindow(i);
    if (window != nullptr && !window->IsHidden()) return true;
  }
  return false;
}
