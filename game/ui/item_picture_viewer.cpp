/*
 * Runs a single heap-allocated overlay, held in g_viewer, that shows one item out of a list of
 * codes. Filling the list selects the first item, asks the resource slot for its picture and
 * starts the opening; the update then advances the open and close states and reads the pad only
 * while the viewer is open and browsing is allowed. Each draw lays the panel out again from
 * current, index, size and elapsed, so a picture that finishes loading late simply appears in a
 * later frame. The owning screen follows progress through browseMode and the close callback.
 */
#include "game/ui/item_picture_viewer.h"

#include <cmath>

#include "engine/core/math/math_constants.h"
#include "engine/core/memory/program_heap.h"
#include "engine/core/pad_state_block.h"
#include "game/data/state/item_picture_table.h"
#include "game/ui/draw_list_2d.h"
#include "game/ui/pad_event.h"
#include "game/ui/resource_slots.h"
#include "game/ui/sprite_sheet.h"
#include "game/ui/texture_slots.h"
#include "game/ui/ui_services.h"
#include "game/ui/window_sheet.h"

namespace {

ItemPictureViewer* g_viewer = nullptr;

constexpr uint8_t kBackdropAlpha = 160;

// The panel's geometry in layout units: the picture part sits above the
// text part, and a panel without a picture is the text part alone.
constexpr float kPanelWidth = 596.0f;
constexpr float kPanelInset = 20.0f;
constexpr float kPictureFrameHeight = 200.0f;
constexpr float kTextFrameHeight = 262.0f;
// 262 + 2 x 20 = 302 units; the panel with a picture adds the 200-unit frame and one more gap of
// 20, which makes 522.
constexpr float kPlainPanelHeight = kTextFrameHeight + 2.0f * kPanelInset;
constexpr float kPicturePanelHeight = kPlainPanelHeight + kPictureFrameHeight + kPanelInset;
// The arrows: common records 42 and 43, 32 units square, centred 24 units
// outside the panel, bouncing 8 units outwards once every 60 ticks.
constexpr int32_t kLeftArrowRecord = 42;
constexpr int32_t kRightArrowRecord = 43;
constexpr float kArrowHalf = 16.0f;
constexpr float kArrowGap = 24.0f;
constexpr float kArrowBounce = 8.0f;

bool IsItemCode(int32_t code) { return code >= 0 && code < kItemPictureCodes; }

void ClearList(ItemPictureViewer* viewer) {
  for (int32_t& entry : viewer->list) entry = -1;
}

// What SetItemPictureList and SetItemPictureSingle share once the list is
// in place.
void StartShowing(ItemPictureViewer* viewer) {
  // A viewer that is already open keeps its close callback and does not replay its opening when it
  // is given a new list. From every other state, closing included, the callback is dropped, so a
  // screen has to set its callback after it fills the list.
  if (viewer->state == kUiShown) return;
  viewer->closeObject = nullptr;
  viewer->closeFunction = nullptr;
  viewer->timer = 0;
  viewer->state = kUiOpening;
}

// Places every item of `kind` into `entries` after the first `base`
// places; answers how many were placed.
int32_t PlaceKind(int32_t entries[kItemPictureListCapacity], int32_t base, int32_t kind) {
  // The caller passes the number of items placed so far as the base, so with 4 items already
  // placed an item of order 2 lands in entry 6. Since the count of placed items becomes the next
  // base, the orders within a kind need to run from 0 without gaps.
  int32_t placed = 0;
  for (int32_t code = 0; code < kItemPictureCodes; ++code) {
    const ItemPictureRecord* record = GetItemPictureRecord(code);
    if (record == nullptr || record->kind != kind) continue;
    // An order past the list would write outside it: such an item is left
    // out rather than overwrite the entries after the list.
    const int32_t place = base + record->order;
    if (place >= kItemPictureListCapacity) continue;
    entries[place] = code;
    ++placed;
  }
  return placed;
}

void Step(ItemPictureViewer* viewer, int32_t delta) {
  const int32_t next = viewer->index + delta;
  // The list does not wrap: with 5 items a step forward from index 4 is refused without a sound.
  // An empty list refuses both directions.
  if (next < 0 || next >= viewer->size) return;
  PlayUiSe(kUiSeCursor);
  viewer->index = next;
  viewer->current = viewer->list[next];
  SelectItemPicture(viewer->current);
}

bool HasPicture(int32_t code) { return GetItemPictureNumber(code) >= 0; }

void LayOutPicture(ItemPicturePanelPrims* panel, int32_t code, float x, float y) {
  CPrimSprt& picture = panel->picture;
  // Hidden first and shown again only at the very end, so each early return below leaves no
  // picture on screen.
  picture.SetHidden(true);
  const int32_t number = GetItemPictureNumber(code);
  if (number < 0) return;
  // The slot may still hold the previous item's picture while the new one
  // loads: only the requested picture is shown.
  const int32_t id = kItemPictureResourceBase + number;
  if (!IsResourceSlotReady(kItemPictureSlot) || !IsResourceSlotHolding(kItemPictureSlot, id)) return;
  SpriteSheetRecord sheet;
  const hxgl::CDX9TexContext* context = GetTextureSlotSheet(&sheet, kItemPictureSlot);
  if (context == nullptr) return;
  const float frameWidth = kPanelWidth - 2.0f * kPanelInset;
  // Centres the sheet in the picture frame: a sheet 256 wide in the 556-unit frame starts (556 -
  // 256) / 2 = 150 units in from its left edge.
  picture.SetSprite(context, sheet, x + kPanelInset + (frameWidth - static_cast<float>(sheet.width)) * 0.5f,
                    y + kPanelInset + (kPictureFrameHeight - static_cast<float>(sheet.height)) * 0.5f);
  picture.SetHidden(false);
}

void LayOutArrow(CPrimSprt* arrow, bool shown, int32_t record, float centreX, float centreY, float direction,
                 int32_t phase) {
  if (!shown) {
    arrow->SetHidden(true);
    return;
  }
  // Folds the phase into 0..59; the second modulo keeps a negative phase in range too, so -5
  // becomes 55.
  const int32_t u = ((phase % 60) + 60) % 60;
  // Half a sine wave per cycle: no offset at 0, the full 8 units at 30 and almost none again at
  // 59. The direction's sign turns the bounce left or right.
  const float bounce = std::sin(hxgl::kPi * static_cast<float>(u) / 60.0f) * kArrowBounce * direction;
  SetSheetSprite(arrow, WINDOW_SHEET_COMMON, record, Point2D{centreX + bounce - kArrowHalf, centreY - kArrowHalf},
                 1.0f);
}

// The panel for `code` at its place: the frames, the picture when the item
// has one, and the arrows.
void LayOutPanel(ItemPictureViewer* viewer) {
  ItemPicturePanelPrims& panel = viewer->panel;
  // Asks whether the item has a picture, not whether it has loaded, so the panel takes its taller
  // form at once and does not jump when the picture arrives.
  const bool picture = HasPicture(viewer->current);
  const float x = kItemPanelX;
  const float y = picture ? kItemPanelPictureY : kItemPanelPlainY;
  const float height = picture ? kPicturePanelHeight : kPlainPanelHeight;
  const float inner = kPanelWidth - 2.0f * kPanelInset;
  SetupSheetSprite152(&panel.frames[ItemPicturePanelPrims::FRAME_PANEL], Point2D{x, y}, Point2D{kPanelWidth, height});
  CPrimStretch9& pictureFrame = panel.frames[ItemPicturePanelPrims::FRAME_PICTURE];
  if (picture) {
    SetupPlateFrame35(&pictureFrame, Point2D{x + kPanelInset, y + kPanelInset}, Point2D{inner, kPictureFrameHeight});
  } else {
    pictureFrame.SetHidden(true);
  }
  // Measured from the bottom edge so that one formula serves both forms: 114 + 522 - 20 - 262 =
  // 354 with a picture, 209 + 302 - 20 - 262 = 229 without.
  SetupPlateFrame35(&panel.frames[ItemPicturePanelPrims::FRAME_TEXT],
                    Point2D{x + kPanelInset, y + height - kPanelInset - kTextFrameHeight},
                    Point2D{inner, kTextFrameHeight});
  LayOutPicture(&panel, viewer->current, x, y);
  const float centreY = y + height * 0.5f;
  LayOutArrow(&panel.arrows[ItemPicturePanelPrims::ARROW_LEFT], viewer->index > 0, kLeftArrowRecord,
              x - kArrowGap, centreY, -1.0f, viewer->elapsed);
  // An empty list gives 0 < -1, so this arrow stays hidden there as the left one does.
  LayOutArrow(&panel.arrows[ItemPicturePanelPrims::ARROW_RIGHT], viewer->index < viewer->size - 1,
              kRightArrowRecord, x + kPanelWidth + kArrowGap, centreY, 1.0f, viewer->elapsed);
}

}  // namespace

// ------------------------------------------------------------- the viewer ---

ItemPictureViewer::ItemPictureViewer() {
  // The list has no default member value, so it is filled here before anything can read it.
  ClearList(this);
  PrimHeader header = WithShaderMode(backdrop.header, kPrimShaderModeUntextured);
  header = WithDepthPreset(header, 0);
  backdrop.header = WithScaleMode(header, 0);
  backdrop.x0 = 0.0f;
  backdrop.y0 = 0.0f;
  backdrop.x1 = 1280.0f;
  backdrop.y1 = 720.0f;
  backdrop.colour = ToLinearColor(0, 0, 0, kBackdropAlpha);
  // The texts and the picture lie inside the range that the draw queues whole, so they must be
  // hidden until something lays them out.
  for (CPrimFont& text : panel.texts) text.SetHidden(true);
  panel.picture.SetHidden(true);
}

bool CreateItemPictureViewer() {
  if (g_viewer != nullptr) return true;
  g_viewer = NewOnProgramHeap<ItemPictureViewer>();
  return g_viewer != nullptr;
}

void ReleaseItemPictureViewer() {
  if (g_viewer == nullptr) return;
  for (CPrimFont& text : g_viewer->panel.texts) text.Reset();
  DeleteOnProgramHeap(g_viewer);
  g_viewer = nullptr;
}

ItemPictureViewer* GetItemPictureViewer() { return g_viewer; }

// --------------------------------------------------------------- the list ---

void SelectItemPicture(int32_t code) {
  if (!IsItemCode(code)) return;
  const int32_t number = GetItemPictureNumber(code);
  if (number < 0) return;
  SetResourceSlot(kItemPictureSlot, kItemPictureResourceBase + number);
}

void SetItemPictureList(const int32_t* codes, int32_t count) {
  ItemPictureViewer* viewer = g_viewer;
  if (viewer == nullptr) return;
  // The list keeps 50 codes: a longer count would let the browse index run
  // past it.
  if (codes == nullptr || count < 0) count = 0;
  if (count > kItemPictureListCapacity) count = kItemPictureListCapacity;
  viewer->current = count > 0 ? codes[0] : -1;
  // With nothing listed this passes -1, which the range check turns away, so the slot keeps what
  // it was last asked for.
  SelectItemPicture(viewer->current);
  viewer->index = 0;
  viewer->size = count;
  viewer->elapsed = 0;
  // Copied before the rest is cleared, front to back: a screen may list
  // again from the viewer's own list.
  for (int32_t i = 0; i < count; ++i) {
    viewer->list[i] = codes[i];
    MarkItemSeen(codes[i]);
  }
  for (int32_t i = count; i < kItemPictureListCapacity; ++i) viewer->list[i] = -1;
  StartShowing(viewer);
}

void SetItemPictureSingle(int32_t code) {
  ItemPictureViewer* viewer = g_viewer;
  if (viewer == nullptr) return;
  viewer->current = code;
  SelectItemPicture(code);
  viewer->index = 0;
  // A size of 1 hides both arrows, refuses every step and keeps the animation phase at 0.
  viewer->size = 1;
  viewer->elapsed = 0;
  ClearList(viewer);
  viewer->list[0] = code;
  StartShowing(viewer);
}

int32_t BuildItemPictureListFromKinds(const int32_t* kinds, int32_t n) {
  if (g_viewer == nullptr) return -1;
  int32_t entries[kItemPictureListCapacity];
  for (int32_t& entry : entries) entry = -1;
  int32_t count = 0;
  // The running count is both the total and the base of the next kind. Null kinds leave it at 0,
  // and the viewer then still opens, with an empty list.
  for (int32_t k = 0; kinds != nullptr && k < n; ++k) count += PlaceKind(entries, count, kinds[k]);
  SetItemPictureList(entries, count);
  return entries[0];
}

int32_t BuildItemPictureListByKind(int32_t kind) { return BuildItemPictureListFromKinds(&kind, 1); }

void SetItemPictureCloseCallback(void* object, ItemPictureViewer::CloseCallback function) {
  if (g_viewer == nullptr) return;
  g_viewer->closeObject = object;
  g_viewer->closeFunction = function;
}

// --------------------------------------------------------------- the step ---

void UpdateItemPictureViewer() {
  ItemPictureViewer* viewer = g_viewer;
  if (viewer == nullptr) return;
  const int32_t ticks = GetStepTicks();
  if (StepUiOpenClose(&viewer->state, &viewer->timer, ticks)) {
    // Nothing in the viewer is touched after this call, so the callback may fill the list again or
    // release the viewer.
    if (viewer->closeFunction != nullptr) viewer->closeFunction(viewer->closeObject);
    return;
  }
  if (viewer->state != kUiShown || viewer->browseMode != kItemBrowsing) return;
  ++viewer->presses;
  const PadStateBlock* pads = GetPadStateBlock();
  // Without a pad block no bit counts as pressed, and the decide mask is not looked up.
  const uint32_t pressed = pads != nullptr ? GetPressed(pads, viewer->pad) : 0;
  // One action per step: deciding wins over stepping, and back wins over forward.
  if (pads != nullptr && (pressed & GetButtonMaskA(pads)) != 0) {
    PlayUiSe(kUiSeDecide);
    viewer->browseMode = kItemBrowseDecided;
  } else if ((pressed & kItemPicturePrevBit) != 0) {
    ItemPicturePrev();
  } else if ((pressed & kItemPictureNextBit) != 0) {
    ItemPictureNext();
  }
  // Reached only while browsing, so the arrows stand still once the player has decided.
  if (viewer->size > 1) viewer->elapsed += ticks;
}

void ItemPictureNext() {
  if (g_viewer != nullptr) Step(g_viewer, 1);
}

void ItemPicturePrev() {
  if (g_viewer != nullptr) Step(g_viewer, -1);
}

void CloseItemPictureViewer() {
  ItemPictureViewer* viewer = g_viewer;
  // A viewer already on its way out is left alone; restarting its timer would prolong the closing.
  if (viewer == nullptr || viewer->state == kUiHidden || viewer->state == kUiClosing) return;
  viewer->state = kUiClosing;
  viewer->timer = 0;
}

// --------------------------------------------------------------- the draw ---

void DrawItemPictureViewer() {
  ItemPictureViewer* viewer = g_viewer;
  if (viewer == nullptr || viewer->state == kUiHidden) return;
  viewer->backdrop.colour = ToLinearColor(0, 0, 0, kBackdropAlpha);
  LayOutPanel(viewer);
  viewer->drawn = 1;
  PushDrawEntry(&viewer->backdrop, &viewer->backdrop + 1, kDrawLayerAll);
  // The range runs by address from the first frame to just past the picture, so it covers every
  // member of ItemPicturePanelPrims in declaration order; picture has to stay the last member.
  PushDrawEntry(&viewer->panel.frames[0], &viewer->panel.picture + 1, kDrawLayerAll);
}
