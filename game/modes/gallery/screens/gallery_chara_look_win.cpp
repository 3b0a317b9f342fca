/*
 * Shows a page of six captioned pictures for the selected character, with two tabs for some
 * characters. The pictures are read one after another by a single back-reader job, which finds its
 * slot through g_readingSlot; a slot goes from requested to reading to loaded, and then fades in.
 * UpdateContents drives this on each step: it finishes a cancel, counts down to a delayed request,
 * advances the load and lays out the panels. Changing the tab or leaving cancels the loads first,
 * and the window ends only when no job is pending any more.
 */
#include "game/modes/gallery/screens/gallery_chara_look_win.h"

#include "engine/core/pad_state_block.h"
#include "engine/gfx/dx9_tex_context.h"
#include "engine/gfx/dx9_tex_slot.h"
#include "game/data/archive/back_readers.h"
#include "game/data/tables/text_tables.h"
#include "game/modes/gallery/screens/gallery_chara.h"
#include "game/ui/draw_list_2d.h"
#include "game/ui/font_system.h"
#include "game/ui/sprite_sheet.h"
#include "game/ui/ui_state.h"
#include "game/ui/widget_frames.h"
#include "sound/managers/se_manager.h"

namespace {

// A character with a second page: the first file of that page and the text rows of the two tab
// labels. The bases lie 6 apart, one file for each panel.
struct TabbedCharacter {
  int32_t character;
  int32_t tabBase;
  int32_t labelRows[2];
};

constexpr TabbedCharacter kTabbedCharacters[] = {
    {0, 29166, {1522, 1523}}, {46, 29172, {1524, 1525}}, {52, 29178, {1526, 1527}},
    {65, 29184, {1529, 1528}}, {75, 29190, {1526, 1527}},
};

// Three columns 220 apart and two rows 212 apart, which leaves gaps of 24 and 12 around panels of
// 196 x 200.
constexpr Point2D kPanelPositions[kCharaPagePictures] = {{322.0f, 187.0f}, {542.0f, 187.0f}, {762.0f, 187.0f},
                                                         {322.0f, 399.0f}, {542.0f, 399.0f}, {762.0f, 399.0f}};
constexpr Point2D kPanelSize{196.0f, 200.0f};
constexpr Point2D kWindowFramePosition{296.0f, 131.0f};
constexpr Point2D kWindowFrameSize{688.0f, 494.0f};
constexpr float kCaptionBarY = 168.0f;
// Half the panel width of 196, so the centred caption sits in the middle of its panel.
constexpr float kCaptionTextX = 98.0f;
constexpr float kCaptionTextY = 173.0f;
constexpr float kCaptionGlyph = 22.0f;
constexpr float kCaptionWidth = 152.0f;
constexpr int32_t kCaptionColour = 1;
constexpr int32_t kShadowColour = 14;
constexpr int32_t kLayer = 0;
// The tab control's place and the strip inside it.
constexpr float kTabX = 520.0f;
constexpr float kTabY = 148.0f;
constexpr float kTabWidth = 240.0f;
constexpr float kTabHeight = 36.0f;
constexpr float kTabStripX = 552.0f;
constexpr float kTabStripY = 155.0f;
// Picture flag bits of the header word: drawn with the texture's alpha,
// not the shader's plain colour.
constexpr uint32_t kPictureBlendBit = 1u << 30;
constexpr uint32_t kPicturePlainBit = 1u << 29;

// The job takes no argument and reads its slot from here. Null means no slot is being loaded and
// the next requested one may be picked.
std::atomic<CharaPageSlot*> g_readingSlot{nullptr};

void ReleaseSlotTexture(CharaPageSlot* slot) {
  // The exchange hands the context to this caller alone, so it is given up once even if the job
  // stores another at the same moment.
  hxgl::CDX9TexContext* context = slot->texture.exchange(nullptr);
  hxgl::HoldTexContext(&context, nullptr);
}

void ClearSlot(CharaPageSlot* slot) {
  // The state first: a job that is about to store a texture checks it.
  slot->state.store(kCharaSlotIdle);
  slot->fileId.store(kNoCharaPageFile);
  slot->fade = 0;
  ReleaseSlotTexture(slot);
}

// The job is known by reader and function, not by slot, so a result left by an earlier picture has
// to be cleared before the next request.
uint32_t JobState() { return GetBackReadResult(kCharaPageReader, &LoadCharaPagePicture); }

bool IsJobPending(uint32_t state) { return state == kBackReadQueued || state == kBackReadRunning; }

}  // namespace

// ------------------------------------------------------------------ the pages ---

CharaPageSet GetCharaPageSet(int32_t character) {
  CharaPageSet set;
  if (!IsGalleryCharacter(character)) return set;
  // Six files in a row per character: character 46 starts 276 after the base, and its second page,
  // from the table, starts at 29172.
  set.bases[0] = kCharaPageBase + kCharaPagePictures * character;
  for (const TabbedCharacter& tabbed : kTabbedCharacters) {
    if (tabbed.character != character) continue;
    set.hasTabs = 1;
    set.bases[1] = tabbed.tabBase;
    set.labelRows[0] = tabbed.labelRows[0];
    set.labelRows[1] = tabbed.labelRows[1];
  }
  return set;
}

Point2D GetCharaPanelPosition(int32_t i) {
  return i >= 0 && i < kCharaPagePictures ? kPanelPositions[i] : Point2D{0.0f, 0.0f};
}

// ------------------------------------------------------------------ the loads ---

CharaPageSlot* GetReadingCharaPageSlot() { return g_readingSlot.load(); }

void LoadCharaPagePicture() {
  CharaPageSlot* slot = g_readingSlot.load();
  // The state is tested before the read and again after it, as the screen may cancel the slot
  // while the file is being read.
  if (slot == nullptr || slot->state.load() != kCharaSlotReading) return;
  hxgl::CDX9TexContext* context = LoadTextureFromMemory(slot->fileId.load());
  if (slot->state.load() != kCharaSlotReading) {
    // Cancelled while reading: the slot is not waiting for it any more.
    hxgl::HoldTexContext(&context, nullptr);
    return;
  }
  // The picture is only stored here; StepCharaPageLoad marks the slot loaded once it sees the job
  // done.
  hxgl::CDX9TexContext* old = slot->texture.exchange(context);
  hxgl::HoldTexContext(&old, nullptr);
}

void RequestCharaPageFiles(CharaPageLoads* loads, int32_t base) {
  if (loads == nullptr) return;
  for (int32_t i = 0; i < kCharaPagePictures; ++i) {
    CharaPageSlot& slot = loads->slots[i];
    ReleaseSlotTexture(&slot);
    slot.fade = 0;
    // A page without a file (no base) asks for nothing.
    const bool file = base != kNoCharaPageFile;
    // A base of 29166 gives the files 29166 to 29171, in panel order.
    slot.fileId.store(file ? base + i : kNoCharaPageFile);
    slot.state.store(file ? kCharaSlotRequested : kCharaSlotIdle);
  }
  g_readingSlot.store(nullptr);
}

void StepCharaPageLoad(CharaPageLoads* loads) {
  if (loads == nullptr) return;
  CharaPageSlot* slot = g_readingSlot.load();
  if (slot == nullptr) {
    // The first requested slot wins, so the pictures arrive in panel order.
    for (CharaPageSlot& candidate : loads->slots) {
      if (candidate.state.load() == kCharaSlotRequested) {
        slot = &candidate;
        break;
      }
    }
    if (slot == nullptr) return;
    g_readingSlot.store(slot);
  }
  PollBackReaders();
  const int32_t state = slot->state.load();
  const uint32_t job = JobState();
  if (state == kCharaSlotRequested) {
    // A job of an earlier, cancelled request may still be queued or running; the slot waits for
    // it, as both would use the same job.
    if (IsJobPending(job)) return;
    // Drops the result of an earlier job. Left in place, it would read as done on the next step
    // and mark this slot loaded before its own file was read.
    if (job == kBackReadDone) CancelBackRead(kCharaPageReader, &LoadCharaPagePicture);
    // Set before the request, because the job may start at once and returns without reading if the
    // slot is not in this state.
    slot->state.store(kCharaSlotReading);
    // A reader with all its slots taken drops the request: asked again on
    // the next step.
    if (!RequestBackRead(kCharaPageReader, &LoadCharaPagePicture, nullptr, kCharaPageReadPriority)) {
      slot->state.store(kCharaSlotRequested);
    }
    return;
  }
  if (state == kCharaSlotLoaded) {
    // Frees the place for the next requested slot, which the following step picks up.
    g_readingSlot.store(nullptr);
    return;
  }
  if (job == kBackReadDone) {
    if (state == kCharaSlotCancelled) {
      ClearSlot(slot);
      g_readingSlot.store(nullptr);
    } else {
      // Also reached when the read gave no texture; LayOutPanels then keeps the picture hidden and
      // the next slot still gets its turn.
      slot->state.store(kCharaSlotLoaded);
    }
    CancelBackRead(kCharaPageReader, &LoadCharaPagePicture);
    return;
  }
  if (state == kCharaSlotReading && !IsJobPending(job)) {
    // The reader holds no such job any more (a stop by another screen
    // aborted it): ask again instead of waiting for good.
    slot->state.store(kCharaSlotRequested);
  }
}

bool CancelCharaPageLoads(CharaPageLoads* loads) {
  if (loads != nullptr) {
    // Clearing the states is what tells a running job to discard its picture instead of storing
    // it.
    for (CharaPageSlot& slot : loads->slots) ClearSlot(&slot);
  }
  const uint32_t job = JobState();
  if (job == kBackReadDone) CancelBackRead(kCharaPageReader, &LoadCharaPagePicture);
  g_readingSlot.store(nullptr);
  // True while the job is still queued or running. The window keeps this in `cancelling` and calls
  // again on each step until it is false.
  return IsJobPending(job);
}

// ----------------------------------------------------------------- the window ---

void CGalleryCharaLookWin::LinkChildren() {
  messageOwner = kGalleryLookMessage;
  guideRow = kGalleryLookGuideRow;
  hasTabs = 0;
  currentTab = 0;
  // -1 means that no delayed request is waiting; UpdateContents counts only from values above 0.
  countdown = -1;
  cancelling = 0;
  leaving = 0;
  for (CharaPageSlot& slot : loads.slots) ClearSlot(&slot);
  g_readingSlot.store(nullptr);
}

void CGalleryCharaLookWin::TearDown() {
  // The slots go with the window: a running picture job still holds one,
  // so it is stopped and waited for, and a queued one is dropped.
  const uint32_t job = JobState();
  if (job == kBackReadRunning) {
    StopAndAwaitBackReaders();
  } else if (job == kBackReadQueued) {
    CancelBackRead(kCharaPageReader, &LoadCharaPagePicture);
  }
  // The job has been stopped or dropped by now, so the slots can give up their textures before the
  // window goes.
  cancelling = CancelCharaPageLoads(&loads) ? 1 : 0;
  ListTabUnlink(&tabs);
}

void CGalleryCharaLookWin::SetUpCharaPages() {
  ListTabUnlink(&tabs);
  // Runs on each opening, so the columns of the last character are removed first; otherwise the
  // tabs would pile up.
  tabs.ClearColumns();
  const CharaPageSet set = GetCharaPageSet(GetSelectedGalleryCharacter());
  hasTabs = set.hasTabs;
  bases[0] = set.bases[0];
  bases[1] = set.bases[1];
  for (int32_t tab = 0; tab < 2; ++tab) {
    // Rows of the text tables only once they are loaded; else the empty
    // text GetSystemText gives.
    const char* label = set.labelRows[tab] >= 0 ? GetSystemText(set.labelRows[tab]) : "";
    if (hasTabs != 0) ListTabAdd(&tabs, label);
  }
  // One bit for each of the two tabs.
  if (hasTabs != 0) tabs.enabledTabs = 0x3;
  tabs.frameX = kTabX;
  tabs.frameY = kTabY;
  tabs.frameWidth = kTabWidth;
  tabs.frameHeight = kTabHeight;
  tabs.MoveStrip(kTabStripX, kTabStripY);
  tabs.changed = 1;
}

void CGalleryCharaLookWin::RequestCharaPage() {
  // The second page needs both a tabbed character and tab 1; a character without tabs gets the
  // first page whatever currentTab holds.
  const int32_t base = hasTabs != 0 && currentTab == 1 ? bases[1] : bases[0];
  RequestCharaPageFiles(&loads, base);
  // A request made now replaces a delayed one still counting down.
  countdown = -1;
}

void CGalleryCharaLookWin::Open(bool immediate) {
  SetUpCharaPages();
  LayOutPanels();
  ApplyGuides(true, false);
  // Read after SetUpCharaPages, which sets hasTabs and rebuilds the tabs, and before the request,
  // which picks its page by currentTab.
  currentTab = hasTabs != 0 ? tabs.current : 0;
  RequestCharaPage();
  cancelling = 0;
  leaving = 0;
  CGallerySubMenuWin::Open(immediate);
}

void CGalleryCharaLookWin::Close(bool immediate) {
  // The loads are not touched here: Input has cancelled them before it calls Finish.
  ApplyGuides(false, false);
  CGallerySubMenuWin::Close(immediate);
}

void CGalleryCharaLookWin::UpdateContents() {
  if (hasTabs != 0) {
    ListTabUpdate(&tabs);
    // Taken over before the countdown below can run out, so the delayed request asks for the page
    // of the tab now chosen.
    if (tabs.current != currentTab) currentTab = tabs.current;
  }
  if (cancelling != 0) {
    // While a cancel is unfinished the countdown stands still, so new files are not requested
    // until the old job is out of the way.
    cancelling = CancelCharaPageLoads(&loads) ? 1 : 0;
  } else if (countdown > 0) {
    if (--countdown == 0) RequestCharaPage();
  }
  // Comes after a possible request, so the first picture of a new page can be asked for in the
  // same step.
  StepCharaPageLoad(&loads);
  LayOutPanels();
}

bool CGalleryCharaLookWin::Input() {
  const PadStateBlock* pads = GetPadStateBlock();
  if (pads == nullptr) return false;
  if (leaving == 0 && IsMaskBPressed(pads)) {
    // Leaving takes two stages: the reads are stopped and the slots cleared here, and the window
    // finishes below once `cancelling` is 0, possibly in this same call.
    StopAndAwaitBackReaders();
    cancelling = CancelCharaPageLoads(&loads) ? 1 : 0;
    leaving = 1;
    countdown = -1;
  }
  if (leaving != 0) {
    // The input is held until UpdateContents has seen the job end; finishing earlier would close
    // the window with a read still pending.
    if (cancelling != 0) return true;
    leaving = 0;
    PlayUiSe5();
    Finish();
    return true;
  }
  // A tab change is accepted only when the strip is idle, so a key pressed during its movement
  // does nothing.
  if (hasTabs == 0 || tabs.tabState != kTabIdle) return false;
  const uint32_t pressed = GetPressed(pads, 0);
  const bool previous = (pressed & kCharaPagePrevTabBit) != 0;
  // With both buttons pressed, the previous tab wins.
  const bool following = !previous && (pressed & kCharaPageNextTabBit) != 0;
  if (!previous && !following) return false;
  PlayUiSe1();
  if (previous) {
    ListTabSelectPrev(&tabs);
  } else {
    ListTabSelectNext(&tabs);
  }
  // Whether the tab changed or not, the page is asked for again a few
  // frames on, so a quick second key asks only for the last page.
  StopAndAwaitBackReaders();
  cancelling = CancelCharaPageLoads(&loads) ? 1 : 0;
  // Each further change sets the full delay again, so the page is requested only after the keys
  // have been quiet that long.
  countdown = kCharaPageRequestDelay;
  return true;
}

void CGalleryCharaLookWin::LayOutPanels() {
  SetupSheetFrame220(&windowFrame, kWindowFramePosition, kWindowFrameSize);
  for (int32_t i = 0; i < kCharaPagePictures; ++i) {
    const Point2D at = kPanelPositions[i];
    SetupSheetFrame209(&panelFrames[i], at, kPanelSize);
    CharaPageSlot& slot = loads.slots[i];
    const hxgl::CDX9TexContext* context = slot.texture.load();
    const hxgl::S_DX9_GD_TEX_SLOT* texture =
        context != nullptr && context->GetSlotCount() > 0 ? context->GetSlot(0) : nullptr;
    CPrimSprt& picture = pictures[i];
    // The size tests also protect the divisions by width and height below.
    if (slot.state.load() != kCharaSlotLoaded || texture == nullptr || texture->width == 0 ||
        texture->height == 0) {
      picture.SetHidden(true);
    } else {
      const float width = texture->width;
      const float height = texture->height;
      picture.texture = texture;
      picture.x0 = at.x;
      picture.y0 = at.y;
      picture.x1 = at.x + width;
      picture.y1 = at.y + height;
      picture.u0 = picture.v0 = 0.0f;
      picture.u1 = kPanelSize.x / width;
      picture.v1 = kPanelSize.y / height;
      const int32_t fade = slot.fade;
      // Halfway through the fade the alpha is 255 / 2 = 127. The counter grows by whole steps and
      // may pass the limit, so from there on the alpha is fixed at 255 and cannot wrap in its
      // byte.
      const uint8_t alpha =
          fade < kCharaPictureFadeTicks ? static_cast<uint8_t>(255 * fade / kCharaPictureFadeTicks) : 255;
      SetSpriteAlpha(&picture, 1, alpha);
      // Advanced after the alpha is worked out, so a new picture starts fully transparent, and by
      // ticks, so a longer step advances the fade further.
      if (slot.fade < kCharaPictureFadeTicks) slot.fade += GetStepTicks();
      picture.header = (picture.header | kPictureBlendBit) & ~kPicturePlainBit;
      picture.SetHidden(false);
    }
    SetupSheetBar211(&captionBars[i], Point2D{at.x, at.y + kCaptionBarY}, kPanelSize.x);
    TextLayoutContext caption{};
    SetTextStyle(&caption, TextPoint{at.x + kCaptionTextX, at.y + kCaptionTextY},
                 TextPoint{kCaptionGlyph, kCaptionGlyph}, kCaptionColour, 0, kShadowColour);
    caption.alignment = TEXT_ALIGN_CENTRE;
    // The caption is set whether or not the picture has loaded, so a panel still waiting for its
    // file is already labelled.
    captions[i].SetString(&caption, GetSystemText(kCharaCaptionRow + i), true, kCaptionWidth);
    captions[i].SetHidden(false);
  }
}

void CGalleryCharaLookWin::DrawContents() {
  // Entries are given as half-open ranges, here of one element. They share one layer and are
  // pushed from back to front: window frame, then panel, picture, caption bar and caption for each
  // place, with the tabs last.
  PushDrawEntry(&windowFrame, &windowFrame + 1, kLayer);
  for (int32_t i = 0; i < kCharaPagePictures; ++i) {
    PushDrawEntry(&panelFrames[i], &panelFrames[i] + 1, kLayer);
    if (!pictures[i].IsHidden()) PushDrawEntry(&pictures[i], &pictures[i] + 1, kLayer);
    PushDrawEntry(&captionBars[i], &captionBars[i] + 1, kLayer);
    PushDrawEntry(&captions[i], &captions[i] + 1, kLayer);
  }
  if (hasTabs != 0) ListTabDraw(&tabs);
}
