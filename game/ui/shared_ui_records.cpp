/*
 * Holds the process-wide records of four pieces of UI, the screen fade with its dim, the guide
 * bar, the screen guide and the system message window, and moves them through their states. Each
 * is made by a Create function and fetched by a Get function that may give null, so the functions
 * here check for that first. Show and close calls set states and counters, step calls advance them
 * by ticks, and draw calls lay sprites out from them and queue these. The screen guide also
 * advances its pulse and countdown while drawing, so drawing it twice in a step would run them
 * twice as fast.
 */
#include "game/ui/shared_ui_records.h"

#include <cmath>
#include <cstdint>

#include "engine/core/math/math_constants.h"
#include "engine/core/memory/program_heap.h"
#include "game/battle/mode/game_mode_state.h"
#include "game/data/archive/back_readers.h"
#include "game/data/dlc/dlc_registry.h"
#include "game/data/tables/text_tables.h"
#include "game/ui/draw_list_2d.h"
#include "game/ui/font_system.h"
#include "game/ui/free_win.h"
#include "game/ui/resource_slots.h"
#include "game/ui/sprite_sheet.h"
#include "game/ui/sprite_text.h"
#include "game/ui/text_layout.h"
#include "game/ui/texture_slots.h"
#include "game/ui/window_sheet.h"

// Sections: storage, the screen fade, the guide bar, the screen guide,
// the system message window.

namespace {

// ----------------------------------------------------------------- storage ---

template <typename Record>
struct Slot {
  Record record;
  bool created = false;

  // A second call leaves a live record as it is. Releasing only clears the flag, so the reset to
  // defaults happens here, at the next creation.
  bool Create() {
    if (!created) {
      record = Record{};
      created = true;
    }
    return true;
  }
  Record* Get() { return created ? &record : nullptr; }
};

// The start-up objects live on the program heap: made once (nothing when
// made already), null when the heap has no room for them, and freed back
// to it at shutdown.
template <typename Record>
struct HeapSlot {
  Record* record = nullptr;

  bool Create() {
    if (record == nullptr) record = NewOnProgramHeap<Record>();
    return record != nullptr;
  }
  void Destroy() {
    DeleteOnProgramHeap(record);
    record = nullptr;
  }
  Record* Get() { return record; }
};

HeapSlot<ScreenFade> g_fade;
HeapSlot<GuideBar> g_guideBar;
HeapSlot<ScreenGuide> g_guide;
Slot<SystemMessageWindow> g_system;

// Truncated toward zero; negative or not-a-number lengths are none, and
// lengths past the counter's range are held at its end.
int32_t SecondsToTicks(float seconds) {
  // Negated because a comparison with not-a-number is false, so that value ends up here too.
  if (!(seconds > 0.0f)) return 0;
  const float ticks = seconds * 60.0f;
  // 2147483520 is the largest float below 2^31, so the cast stays in range. Half a second gives 30
  // ticks.
  return ticks < 2147483520.0f ? static_cast<int32_t>(ticks) : 2147483520;
}

}  // namespace

// -------------------------------------------------------- the screen fade ---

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

ScreenFade::ScreenFade() {
  SetUpFadeSprite(&fadeSprite);
  SetUpFadeSprite(&dimSprite);
}

void StepScreenFade(int32_t ticks) {
  ScreenFade* fade = GetScreenFade();
  if (fade == nullptr) return;
  if (fade->busySignKind == kDimIn || fade->busySignKind == kDimOut) {
    // Held at the counter's end so that a dim as long as it can count still
    // ends instead of wrapping back to the start.
    const int64_t run = static_cast<int64_t>(fade->busyCounterB) + ticks;
    fade->busyCounterB = run < INT32_MAX ? static_cast<int32_t>(run) : INT32_MAX;
    if (fade->busyCounterB >= fade->busyCounterA) {
      // A finished dim-in rests at kDimmed, which goes on being drawn; a finished dim-out rests at
      // kDimNone, which draws nothing.
      fade->busySignKind = fade->busySignKind == kDimIn ? kDimmed : kDimNone;
    }
  }
  if (fade->remaining <= 0) return;
  fade->remaining = fade->remaining > ticks ? fade->remaining - ticks : 0;
  // A finished fade-in has alpha 0 and is switched off. A finished fade-out stays active, so the
  // screen remains covered until the next Start.
  if (fade->remaining == 0 && fade->direction == kFadeIn) fade->active = 0;
}

void ScreenFade::Start(int32_t fadeDirection, int32_t ticks) {
  busySignKind = kDimNone;
  direction = fadeDirection;
  active = 1;
  if (ticks > 0) {
    remaining = ticks;
    total = ticks;
  } else {
    // Without any ticks the fade is at its end at once: a fade-out has its full alpha from the
    // next draw, and a fade-in has nothing to draw.
    remaining = 0;
    total = 1;
    if (fadeDirection == kFadeIn) active = 0;
  }
}

bool CreateScreenFade() { return g_fade.Create(); }
void DestroyScreenFade() { g_fade.Destroy(); }
ScreenFade* GetScreenFade() { return g_fade.Get(); }

void StartScreenFade(int32_t direction, float seconds) {
  if (ScreenFade* fade = GetScreenFade()) fade->Start(direction, SecondsToTicks(seconds));
}

void SetFadeOut(float seconds) { StartScreenFade(kFadeOut, seconds); }

void SetFadeIn(float seconds) { StartScreenFade(kFadeIn, seconds); }

void DrawScreenFade() {
  ScreenFade* record = GetScreenFade();
  if (record == nullptr) return;
  ScreenFade& fade = *record;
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
    // Worked from the ticks left, so the directions mirror each other: with total 60 and remaining
    // 15, k is a quarter of kFadeAlpha, which a fade-in draws while a fade-out draws the other
    // three quarters.
    const int32_t k = static_cast<int32_t>(int64_t{left} * kFadeAlpha / length);
    fade.fadeSprite.colour.a = static_cast<uint8_t>(fade.direction == kFadeIn ? k : kFadeAlpha - k);
    fade.fadeQueued = 1;
  }
  // The dim lies under the fade.
  if (fade.dimQueued != 0) PushDrawEntry(&fade.dimSprite, &fade.dimSprite + 1, kDrawLayerAll);
  if (fade.fadeQueued != 0) PushDrawEntry(&fade.fadeSprite, &fade.fadeSprite + 1, kDrawLayerAll);
  // Cleared after every draw, so a sprite whose dim or fade has ended is not queued again with its
  // last alpha.
  fade.dimQueued = 0;
  fade.fadeQueued = 0;
}

// True without a record as well, so a caller waiting on it is not held up. The dim is not
// considered, and a finished fade-out still covers the screen.
bool IsFadeDone() {
  const ScreenFade* fade = GetScreenFade();
  return fade == nullptr || fade->remaining <= 0;
}

// ----------------------------------------------------------- the guide bar ---

bool CreateGuideBar() { return g_guideBar.Create(); }
void DestroyGuideBar() { g_guideBar.Destroy(); }
GuideBar* GetGuideBar() { return g_guideBar.Get(); }

void ShowGuideBar(int32_t id, bool immediate) {
  GuideBar* panel = GetGuideBar();
  if (panel == nullptr) return;
  panel->ownerId = id;
  ShowUiRecord(&panel->state, &panel->counter, immediate);
}

void CloseGuideBar() {
  GuideBar* panel = GetGuideBar();
  // A bar already closing keeps its counter; setting it to 0 again would restart the closing
  // movement.
  if (panel == nullptr || panel->state == kUiHidden || panel->state == kUiClosing) return;
  panel->state = kUiClosing;
  panel->counter = 0;
}

namespace {

constexpr int32_t kGuideBarPlateRecord = 234;  // common sheet
constexpr float kGuideBarGlyph = 22.0f;
constexpr float kGuideBarLineSpacing = 2.0f;
constexpr float kGuideBarFitWidth = 1024.0f;
constexpr float kGuideBarTextEnd = 1180.0f;
constexpr float kGuideBarTextY = 639.0f;
constexpr float kGuideBarPlateY = 623.0f;
// The plate reaches this far before the text and past its end.
constexpr float kGuideBarPlateLead = 160.0f;
constexpr float kGuideBarPlateTail = 100.0f;
constexpr float kGuideBarSlide = 64.0f;
constexpr float kGuideBarRightEdge = 1280.0f;
constexpr int32_t kGuideBarMainColour = 1;
constexpr int32_t kGuideBarShadowColour = 14;

}  // namespace

// Text wider than 1024 gets narrower glyphs at an unchanged height: a width of 2048 gives glyphs
// 11 wide instead of 22. The second measurement supplies the width that the layout aligns by.
GuideBarFit FitGuideBarText(const char* text) {
  TextPoint glyph{kGuideBarGlyph, kGuideBarGlyph};
  TextSize size{0.0f, 0.0f};
  MeasureGuideText(text, glyph, kGuideBarLineSpacing, kTextMeasureLimit, &size);
  if (size.width > kGuideBarFitWidth) {
    glyph.x = kGuideBarGlyph * kGuideBarFitWidth / size.width;
    MeasureGuideText(text, glyph, kGuideBarLineSpacing, kTextMeasureLimit, &size);
  }
  return GuideBarFit{glyph.x, size.width};
}

// The text is aligned to its right end: a width of 300 starts at 1180 - 300 = 880, and the plate,
// 300 + 160 + 100 = 560 long, starts at 720 and ends at 1280.
void LayOutGuideBar(GuideBar* bar, const char* text) {
  EaseOpenCloseTransforms(&bar->transform, &bar->closing, bar->state, bar->counter, kGuideBarSlide, 1.0f);
  const GuideBarFit fit = FitGuideBarText(text);
  TextLayoutContext context{};
  SetTextStyle(&context, TextPoint{kGuideBarTextEnd - fit.width, kGuideBarTextY}, TextPoint{fit.glyphWidth, kGuideBarGlyph},
               kGuideBarMainColour, 0, kGuideBarShadowColour);
  bar->text.SetGuideString(&context, text);
  bar->text.SetHidden(false);

  const auto [record, sheet] = GetWindowSheetEntry(WINDOW_SHEET_COMMON, kGuideBarPlateRecord);
  // Empty or very short text counts as one glyph of 22, so the plate is at least 282 long.
  const float length =
      (fit.width > kGuideBarGlyph ? fit.width : kGuideBarGlyph) + kGuideBarPlateLead + kGuideBarPlateTail;
  CPrimStretch3& plate = bar->plate;
  SetStretchFromSheet(record, &plate, sheet, Point2D{kGuideBarRightEdge - length, kGuideBarPlateY},
                      Point2D{length, static_cast<float>(record.height)});
  plate.textureWidth = record.textureWidth;
  plate.textureHeight = record.textureHeight;
  plate.SetHorizontal(true);
  // The first slice has the same length in source and destination and the last is empty, so longer
  // text lengthens only the middle, which is taken from 6 units of the sheet.
  plate.slices[CPrimStretch3::SLICE_DST_FIRST] = kGuideBarPlateLead;
  plate.slices[CPrimStretch3::SLICE_DST_LAST] = 0.0f;
  plate.slices[CPrimStretch3::SLICE_SRC_FIRST] = kGuideBarPlateLead;
  plate.slices[CPrimStretch3::SLICE_SRC_MIDDLE] = 6.0f;
  plate.slices[CPrimStretch3::SLICE_SRC_LAST] = 0.0f;
  plate.SetHidden(false);
}

void DrawGuideBar() {
  GuideBar* bar = GetGuideBar();
  if (bar == nullptr || bar->state == kUiHidden) return;
  // The list table reads empty while not loaded.
  LayOutGuideBar(bar, bar->ownerId >= 0 && bar->ownerId < kGuideBarTextRows ? GetListText(bar->ownerId) : "");
  // The queued range runs from transform through closing and so depends on the member order of
  // GuideBar: a sprite moved outside these two would not be drawn.
  PushDrawEntry(&bar->transform, &bar->closing + 1, kDrawLayerAll);
}

// -------------------------------------------------------- the screen guide ---

ScreenGuide::ScreenGuide() {
  sprites[SCREEN_GUIDE_UNUSED].SetHidden(true);
  HideSprites(&sprites[SCREEN_GUIDE_SPARE_FIRST], SCREEN_GUIDE_PAD_TYPE - SCREEN_GUIDE_SPARE_FIRST);
}

bool CreateScreenGuide() { return g_guide.Create(); }
void DestroyScreenGuide() { g_guide.Destroy(); }
ScreenGuide* GetScreenGuide() { return g_guide.Get(); }

void ResetScreenGuide() {
  ScreenGuide* guide = GetScreenGuide();
  if (guide == nullptr) return;
  guide->state = kUiHidden;
  guide->counter = 0;
  // Minus 1 fails IsGuideEntry, so no picture is requested or drawn until an entry is set.
  guide->entry = -1;
  guide->waiting = 1;
  guide->storedValue = -1;
  guide->spare = 0;
  guide->markOn = 0;
  guide->markVariant = 0;
  guide->pulsePhase = 0.0f;
  guide->plateHidden = 0;
  guide->spareByte = 1;
  guide->countdown = 0;
  guide->pending = 0;
  guide->spareTail = -1;
}

namespace {

bool IsGuideEntry(int32_t entry) { return entry >= 0 && entry < kScreenGuideEntryCount; }

// Reader 0 reads the screens' own files; the guide's picture waits for it
// rather than competing.
bool IsGuideReaderBusy() { return GetBackReader(0).busy.load() != 0; }

int32_t GuidePictureId(int32_t entry) { return GetGuideResourceId(GetDlcRegistry(), entry); }

void RequestGuidePicture(int32_t entry) { SetResourceSlot(kScreenGuideSlot, GuidePictureId(entry)); }

}  // namespace

void ShowScreenGuideEntry(int32_t entry) {
  ScreenGuide* guide = GetScreenGuide();
  if (guide == nullptr) return;
  if (IsGuideEntry(entry) && (entry != guide->entry || !IsResourceSlotReady(kScreenGuideSlot))) {
    if (IsGuideReaderBusy()) {
      // StepScreenGuide sends the request later, for the entry set by then, so entries passed over
      // while the reader stays busy are not loaded.
      guide->pending = 1;
    } else {
      RequestGuidePicture(entry);
    }
    // Until the new picture is in, slot 0 holds the old one (or a texture
    // being written): the panel shows no picture rather than that.
    guide->waiting = 1;
  }
  guide->entry = entry;
}

// A non-zero hold puts the guide at kUiShown at once, without the opening. Zero starts the opening
// from counter 0, even from kUiShown, but lets one already under way run on.
void UpdateScreenGuide(int32_t entry, uint8_t hold) {
  ScreenGuide* guide = GetScreenGuide();
  if (guide == nullptr) return;
  ShowScreenGuideEntry(entry);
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
  // The entry may have moved outside the table since the request was deferred, and then there is
  // nothing to load.
  if (!IsGuideEntry(guide->entry)) {
    guide->pending = 0;
  } else if (!IsGuideReaderBusy()) {
    RequestGuidePicture(guide->entry);
    guide->pending = 0;
  }
}

// Only an opening or shown guide closes in steps, and only when not immediate. In any other state
// it is hidden at once, so a second call cuts a running closing short.
void CloseScreenGuide(bool immediate) {
  ScreenGuide* guide = GetScreenGuide();
  if (guide == nullptr) return;
  if ((guide->state == kUiOpening || guide->state == kUiShown) && !immediate) {
    guide->state = kUiClosing;
  } else {
    // A stepped closing leaves storedValue alone, so the pad mark can still be drawn while the
    // guide goes away.
    if (guide->state == kUiOpening || guide->state == kUiShown) guide->storedValue = -1;
    guide->state = kUiHidden;
    guide->waiting = 1;
  }
  guide->pending = 0;
  guide->counter = 0;
}

void SetScreenGuideEntry(uint8_t flag, int32_t entry, int32_t value) {
  UpdateScreenGuide(entry, flag);
  if (ScreenGuide* guide = GetScreenGuide()) guide->storedValue = value;
}

namespace {

constexpr int32_t kGuidePlateRecord = 233;      // common sheet
constexpr int32_t kGuideMarkRecord = 8;         // mark sheet, and 9 for the variant
constexpr int32_t kGuideMarkVariantRecord = 9;
constexpr int32_t kGuideMarkAltRecord = 7;
constexpr int32_t kGuidePadMarkRecord = 16;     // and 17 for pad mode 1
constexpr float kGuidePictureX = 88.0f;
constexpr float kGuidePictureY = 44.0f;
constexpr Point2D kGuideMarkAt = {386.0f, 51.0f};
constexpr Point2D kGuidePadMarkAt = {98.0f, 102.0f};
constexpr float kGuidePulseTicks = 120.0f;

// Between 127 and 255 over one pulse.
uint8_t GuidePulseAlpha(float phase) {
  // One pulse is 120 ticks: phase 0 gives 191, phase 30 gives 191 + 64 = 255 and phase 90 gives
  // 191 - 64 = 127.
  const float alpha = std::floor(std::sin(phase / kGuidePulseTicks * 2.0f * hxgl::kPi) * 64.0f + 191.0f);
  return static_cast<uint8_t>(alpha < 255.0f ? alpha : 255.0f);
}

void LayOutGuidePicture(ScreenGuide* guide) {
  CPrimSprt& picture = guide->sprites[SCREEN_GUIDE_PICTURE];
  picture.SetHidden(true);
  if (!IsGuideEntry(guide->entry)) return;
  // The picture is in once slot 0 is ready with this entry's id; a slot
  // still ready with the last entry's picture (its request deferred while
  // reader 0 was busy) does not count.
  if (guide->waiting != 0 && IsResourceSlotReady(kScreenGuideSlot) &&
      IsResourceSlotHolding(kScreenGuideSlot, GuidePictureId(guide->entry))) {
    // Once cleared, later draws skip the slot checks. ShowScreenGuideEntry sets it again whenever
    // another picture is needed, as do hiding and resetting the guide.
    guide->waiting = 0;
  }
  if (guide->waiting != 0) return;
  SpriteSheetRecord sheet;
  const hxgl::CDX9TexContext* context = GetTextureSlotSheet(&sheet, kScreenGuideSlot);
  // Without the slot's texture the sprite would sample whatever the list
  // bound last.
  if (context == nullptr) return;
  picture.SetSprite(context, sheet, kGuidePictureX, kGuidePictureY);
  picture.SetHidden(false);
}

void LayOutGuideMarks(ScreenGuide* guide) {
  CPrimSprt& mark = guide->sprites[SCREEN_GUIDE_MARK];
  if (guide->markOn != 0) {
    SetSheetSprite(&mark, WINDOW_SHEET_MARK, guide->markVariant != 0 ? kGuideMarkVariantRecord : kGuideMarkRecord,
                   kGuideMarkAt, 1.0f);
    // Read before the phase advances, so a mark just switched on starts at phase 0 with alpha 191.
    mark.colour.a = GuidePulseAlpha(guide->pulsePhase);
    // Kept within one pulse, so the phase keeps its precision however long
    // the mark shows.
    guide->pulsePhase = std::fmod(guide->pulsePhase + static_cast<float>(GetStepTicks()), kGuidePulseTicks);
  } else {
    mark.SetHidden(true);
    guide->pulsePhase = 0.0f;
  }
  // Overrides the mark chosen above, even with markOn at 0. One is taken off per draw, not per
  // tick, so a countdown of 30 lasts 30 draws.
  if (guide->countdown >= 1) {
    SetSheetSprite(&mark, WINDOW_SHEET_MARK, kGuideMarkAltRecord, kGuideMarkAt, 1.0f);
    --guide->countdown;
  }
  CPrimSprt& pad = guide->sprites[SCREEN_GUIDE_PAD_TYPE];
  const int32_t mode = guide->storedValue;
  if ((mode == 0 || mode == 1) && !TestGameModeFlags(kGuidePadMarkBlockFlag, 0) &&
      TestGameModeFlags(kGuidePadMarkModeFlag, 0)) {
    // The mode is also the offset from record 16, so it must be 0 or 1 by this point.
    SetSheetSprite(&pad, WINDOW_SHEET_MARK, kGuidePadMarkRecord + mode, kGuidePadMarkAt, 1.0f);
    pad.colour.a = 255;
  } else {
    pad.SetHidden(true);
  }
}

}  // namespace

void DrawScreenGuide() {
  ScreenGuide* guide = GetScreenGuide();
  if (guide == nullptr || guide->state == kUiHidden) return;
  CPrimSprt& plate = guide->sprites[SCREEN_GUIDE_PLATE];
  if (guide->plateHidden == 0) {
    SetSheetSprite(&plate, WINDOW_SHEET_COMMON, kGuidePlateRecord, Point2D{0.0f, 0.0f}, 1.0f);
  } else {
    plate.SetHidden(true);
  }
  LayOutGuidePicture(guide);
  LayOutGuideMarks(guide);
  guide->sprites[SCREEN_GUIDE_UNUSED].SetHidden(true);
  HideSprites(&guide->sprites[SCREEN_GUIDE_SPARE_FIRST], SCREEN_GUIDE_PAD_TYPE - SCREEN_GUIDE_SPARE_FIRST);
  // The whole array is queued, so a sprite that is not wanted has to be hidden beforehand;
  // otherwise it would be drawn as it last stood.
  PushDrawEntry(&guide->sprites[0], &guide->sprites[SCREEN_GUIDE_SPRITES], kDrawLayerAll);
}

// ------------------------------------------------ the system message window ---

int32_t SystemMessageWindow::Load(int32_t id) {
  if (id < 0 || id > 255) return -1;
  entry = id;
  // A window already opening or shown takes the new entry without opening again; a hidden or
  // closing one opens from counter 0.
  if (transitionState == kUiHidden || transitionState == kUiClosing) {
    transitionState = kUiOpening;
    counter = 0;
  }
  return id;
}

// Keeps entries from 0 to 255 in order and closes the gaps: given room for both, 12, -1, 40
// becomes pages 12 and 40 with a count of 2. Collecting them in taken first leaves the old pages
// untouched when no entry is valid.
int32_t SystemMessageWindow::SetPages(const int32_t* entries, int32_t count) {
  if (entries == nullptr) return 0;
  int32_t taken[kSystemMessagePages];
  int32_t kept = 0;
  for (int32_t i = 0; i < count && kept < kSystemMessagePages; ++i) {
    if (entries[i] >= 0 && entries[i] <= 255) taken[kept++] = entries[i];
  }
  if (kept == 0) return 0;
  // Zero is a valid entry too, so pageCount, not a page's value, tells where the list ends.
  for (int32_t i = 0; i < kSystemMessagePages; ++i) pages[i] = i < kept ? taken[i] : 0;
  pageCount = kept;
  return kept;
}

void SystemMessageWindow::Update(int32_t ticks) {
  if (StepUiOpenClose(&transitionState, &counter, ticks) && callback != nullptr) {
    Callback function = callback;
    // Cleared before the call, so the callback runs once and may itself set a new one; clearing
    // afterwards would wipe that out.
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

// Replaces a callback that has not run yet. The object is kept as a plain pointer and must still
// be valid when Update passes it on.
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

bool IsSystemMessageBusy() {
  const SystemMessageWindow* window = GetSystemMessageWindow();
  return window != nullptr && window->progressState != kSystemMessageIdle;
}

// True when either of the two global windows exists and is not hidden; the system message window's
// own record is not consulted.
bool IsGlobalMessageActive() {
  for (int32_t i = 0; i < 2; ++i) {
    const CFreeWin* window = GetGlobalMessageWindow(i);
    if (window != nullptr && !window->IsHidden()) return true;
  }
  return false;
}
