/*
 * Shows timed subtitles from a loaded table. Update steps the caption fades, finds the rows due at
 * the given time and lays their texts out into the object's sprite arrays; Draw then queues what
 * is visible. The main text appears and vanishes at once, while two large and two small captions
 * fade, sharing one array of fade states in which the small slots follow the large ones. Neither
 * call does anything until LoadTable has succeeded. The table reads from the block it was loaded
 * into, so the two are released together.
 */
#include "game/ui/subtitle.h"

#include "engine/core/format_text.h"
#include "engine/core/memory/i_memory_allocator.h"
#include "engine/core/memory/program_heap.h"
#include "game/data/archive/linkdata_archive.h"
#include "game/data/archive/linkdata_container.h"
#include "game/data/tables/text_tables.h"
#include "game/ui/draw_list_2d.h"
#include "game/ui/font_system.h"
#include "game/ui/sprite_text.h"
#include "game/ui/text_layout.h"
#include "game/ui/ui_services.h"

// Indexed by the row's kind minus 1 for small captions and minus 8 for large ones: kind 9 is a
// large caption at (640, 504). The x is the caption's centre.
const SubtitleCaptionPosition kSubtitleCaptionAt[kSubtitleCaptionPositions] = {
    {320.0f, 504.0f}, {640.0f, 504.0f}, {960.0f, 504.0f}, {320.0f, 547.2f},
    {640.0f, 547.2f}, {960.0f, 547.2f}, {640.0f, 450.0f},
};

namespace {

constexpr float kMainBottom = 664.0f;
constexpr float kMainWidthLimit = 1088.0f;
constexpr float kLargeGlyph = 40.0f;
constexpr float kSmallGlyph = 36.0f;
// Small captions sit this far above their position.
constexpr float kSmallLift = kSmallGlyph + 2.0f;
constexpr int32_t kMainColour = 1;
constexpr int32_t kShadowColour = 14;
constexpr uint32_t kThinOutline = 2;
constexpr uint32_t kThickOutline = 3;
// A fade runs through timer values 0..2 and ends when the timer passes 2.
constexpr uint8_t kFadeLastTick = 2;
constexpr uint32_t kFadeSteps = 3;
// Room for a formatted caption: ten glyphs and a name, with margin.
constexpr uint32_t kCaptionBytes = 256;

constexpr AllocTag kTableTag{ALLOC_KIND_GAME_WORK, 0};

void SetSpriteDepth(CPrimSprt* sprites, int32_t count, float depth) {
  for (int32_t i = 0; i < count; ++i) sprites[i].depth = depth;
}

// Timer values 0, 1, 2 give 0, 85, 170 on the way in and 255, 170, 85 on the way out. The end
// values 255 and hidden come from the state that follows the fade.
uint8_t FadeAlpha(uint8_t state, uint8_t timer) {
  switch (state) {
    case SUBTITLE_FADE_IN:
      return static_cast<uint8_t>(timer * 255u / kFadeSteps);
    case SUBTITLE_FADE_OUT:
      return static_cast<uint8_t>(255u - timer * 255u / kFadeSteps);
    default:
      return 255;
  }
}

// The position name of a cast officer; empty without a position.
const char* OfficerPositionName(int32_t officer) {
  const int32_t position = officer >= 0 ? GetUiServices().officerPosition(officer) : -1;
  return position >= 0 ? GetPositionName(position) : "";
}

void QueueSprites(CPrimSprt* first, int32_t count, int32_t state, int32_t layer) {
  if (state == 0 || count <= 0) return;
  // The end lies one past the last used sprite, so leftovers of a longer text behind it are not
  // queued.
  PushDrawEntry(first, first + count, layer);
}

}  // namespace

CSubtitle::CSubtitle(hxgl::IMemoryAllocator* allocator) : allocator_(allocator) {
  // The flag selects who provides the block and, in FreeBlock, who takes it back, so it must not
  // change while a block is held.
  if (allocator != nullptr) programHeap_ = 0;
}

CSubtitle::~CSubtitle() { ReleaseTable(); }

// ------------------------------------------------------------------ the table ---

bool CSubtitle::LoadTable(int32_t source, int32_t index) {
  int32_t fileId;
  if (source == 0 && index == kSubtitleSystemTableIndex) {
    fileId = kSubtitleSystemContainerId;
  } else if (source == 1 && index >= 0 && index < kSubtitleSceneTables) {
    fileId = kSubtitleSceneContainerId;
  } else {
    // Refused ahead of the release below, so a bad request leaves the table already loaded in
    // place. Failures further down leave the object without a table.
    return false;
  }
  // A table loaded before would otherwise keep its block for good.
  ReleaseTable();
  sceneTable_ = source == 1 ? 1 : 0;

  LinkDataContainer container;
  uint32_t capacity = 0;
  if (programHeap_ != 0) {
    // On the program heap the block gets the size of the whole container file and exists before
    // the offsets are read. With an allocator it is made later, at the exact size of the sub-file.
    capacity = GetLinkDataFileSize(fileId);
    if (capacity == 0) return false;
    block_ = GetProgramHeap().heap.AllocAligned(capacity, 16);
    if (block_ == nullptr) return false;
    if (!container.LoadOffsetTable(fileId, nullptr)) {
      FreeBlock();
      return false;
    }
  } else if (!container.LoadOffsetTable(fileId, allocator_)) {
    return false;
  }

  const uint32_t size = container.GetSubFileSize(static_cast<uint32_t>(index));
  if (programHeap_ == 0 && size != 0) {
    block_ = allocator_->AllocAligned(size, 16, kTableTag);
    capacity = block_ != nullptr ? size : 0;
  }
  // A size of 0 would have the read take the sub-file's own length, which
  // the block was not made for; a sub-file larger than the block is refused
  // rather than read past it.
  void* data = nullptr;
  if (block_ != nullptr && size != 0 && size <= capacity) {
    data = container.ReadSubFile(static_cast<uint32_t>(index), block_, size);
  }
  container.Release();
  if (data == nullptr || !table_.Attach(data, size)) {
    // A damaged table would have every row read as zero: kind 0 at time 0.
    ReleaseTable();
    return false;
  }
  return true;
}

void CSubtitle::BindAllocator(hxgl::IMemoryAllocator* allocator) {
  // Has to come first: the block must go back to the allocator or heap it came from, and the next
  // two lines forget which that was.
  ReleaseTable();
  allocator_ = allocator;
  programHeap_ = allocator == nullptr ? 1 : 0;
}

void CSubtitle::ReleaseTable() {
  // Detached before the block is freed, so the table is never left attached to freed memory.
  table_.Detach();
  FreeBlock();
}

void CSubtitle::FreeBlock() {
  // With the pointer cleared at the end, this makes repeated releases harmless, such as a failed
  // load followed by the destructor.
  if (block_ == nullptr) return;
  if (programHeap_ != 0) {
    GetProgramHeap().heap.Free(block_);
  } else {
    allocator_->Free(block_);
  }
  block_ = nullptr;
}

int32_t CSubtitle::Cell16(uint32_t column, uint32_t row, int32_t missing) const {
  // GetCell takes the row first, the typed getters below take the column first. `missing` also
  // answers for a column that does not hold 16-bit values.
  if (table_.GetCell(row, column) == nullptr) return missing;
  switch (table_.GetColumnKind(column)) {
    case XL_KIND_INT16:
      return table_.GetInt16(column, row);
    case XL_KIND_UINT16:
      return table_.GetUInt16(column, row);
    default:
      return missing;
  }
}

// ------------------------------------------------------------------ the texts ---

void CSubtitle::ShowText(const char* text) {
  if (text == nullptr) {
    // Only the count drops; that is enough for Draw to queue nothing.
    mainCount_ = 0;
    return;
  }
  const TextPoint glyph{mainGlyphWidth_, mainGlyphHeight_};
  // Placed from the unwrapped measurement: a text that wraps keeps its
  // first line where a single line would start and runs on below 664.
  TextSize size{0.0f, 0.0f};
  MeasureText(text, glyph, 0.0f, kTextMeasureLimit, &size);
  TextLayoutContext local{};
  TextLayoutContext* context = SharedTextStyleOr(&local);
  // The block's lower edge is fixed, not its top: a measured height of 40 starts the text at 664 -
  // 40 = 624.
  SetTextStyle(context, TextPoint{(kTextMeasureLimit - size.width) * 0.5f, kMainBottom - size.height}, glyph,
               kMainColour, 0, kShadowColour);
  context->widthLimit = kMainWidthLimit;
  context->wrap = 1;
  context->outlineStyle = kThinOutline;
  // Without the fill, sprites past the new count keep their old contents; the count alone keeps
  // them off the screen.
  mainCount_ = SetStringToPrims(context, main_, text, kSubtitleMainSprites, false, kMainWidthLimit);
  SetSpriteDepth(main_, mainCount_, 0.0f);
  mainState_ = SUBTITLE_FADE_SHOWN;
}

void CSubtitle::LayOutCaption(int32_t fadeSlot, CPrimSprt* sprites, int32_t maximum, int32_t* count, float glyph,
                              float centreX, float top, const char* text) {
  TextSize size{0.0f, 0.0f};
  MeasureText(text, TextPoint{glyph, glyph}, 0.0f, kTextMeasureLimit, &size);
  TextLayoutContext local{};
  TextLayoutContext* context = SharedTextStyleOr(&local);
  // Centred by its measured width: a caption 200 wide at x 640 starts at 540.
  SetTextStyle(context, TextPoint{centreX - size.width * 0.5f, top}, TextPoint{glyph, glyph}, kMainColour, 0,
               kShadowColour);
  context->outlineStyle = kThickOutline;
  *count = SetStringToPrims(context, sprites, text, maximum, false, 0.0f);
  SetSpriteDepth(sprites, *count, 0.0f);
  // Only a hidden slot starts a fade in. Update lays an active caption out again each time, and
  // restarting here would hold it at alpha 0. A slot fading out is not turned round either: it
  // runs to its end and the next layout fades it in.
  if (fadeState_[fadeSlot] == SUBTITLE_FADE_HIDDEN) {
    fadeState_[fadeSlot] = SUBTITLE_FADE_IN;
    fadeTimer_[fadeSlot] = 0;
  }
  // The layout gives every sprite its full colour; the fade under way must
  // hold from the first frame on, or a new caption would flash fully in.
  SetSpriteAlpha(sprites, static_cast<uint32_t>(*count), FadeAlpha(fadeState_[fadeSlot], fadeTimer_[fadeSlot]));
}

void CSubtitle::ShowLargeCaption(int32_t position, int32_t slot, const char* text) {
  if (position < 0 || position >= kSubtitleCaptionPositions || slot < 0 || slot > 1) return;
  if (text == nullptr) {
    // The fade state is left alone; only the sprites go.
    largeCount_[slot] = 0;
    return;
  }
  const SubtitleCaptionPosition at = kSubtitleCaptionAt[position];
  LayOutCaption(slot, large_[slot], kSubtitleLargeSprites, &largeCount_[slot], kLargeGlyph, at.x, at.y, text);
}

void CSubtitle::ShowSmallCaption(int32_t position, int32_t slot, const char* text) {
  if (position < 0 || position >= kSubtitleCaptionPositions || slot < 0 || slot > 1) return;
  if (text == nullptr) {
    smallCount_[slot] = 0;
    return;
  }
  const SubtitleCaptionPosition at = kSubtitleCaptionAt[position];
  // At the first position the top is 504 - 38 = 466. The fade slot is offset past the large
  // captions, while the sprite and count arrays take the plain slot.
  LayOutCaption(kSubtitleFirstSmallSlot + slot, small_[slot], kSubtitleSmallSprites, &smallCount_[slot],
                kSmallGlyph, at.x, at.y - kSmallLift, text);
}

int32_t CSubtitle::GetCaptionCount(int32_t slot) const {
  if (!IsCaptionSlot(slot)) return 0;
  return slot < kSubtitleFirstSmallSlot ? largeCount_[slot] : smallCount_[slot - kSubtitleFirstSmallSlot];
}

CPrimSprt* CSubtitle::GetCaptionSprites(int32_t slot) {
  if (!IsCaptionSlot(slot)) return nullptr;
  return slot < kSubtitleFirstSmallSlot ? large_[slot] : small_[slot - kSubtitleFirstSmallSlot];
}

void CSubtitle::ApplyCaptionFades() {
  for (int32_t slot = 0; slot < kSubtitleCaptionSlots; ++slot) {
    CPrimSprt* sprites = GetCaptionSprites(slot);
    // The whole array is treated and not just the used part, so all its sprites agree in alpha and
    // visibility whatever the count is.
    const uint32_t n = slot < kSubtitleFirstSmallSlot ? kSubtitleLargeSprites : kSubtitleSmallSprites;
    if (fadeState_[slot] == SUBTITLE_FADE_HIDDEN) {
      HideSprites(sprites, n);
      continue;
    }
    SetSpriteAlpha(sprites, n, FadeAlpha(fadeState_[slot], fadeTimer_[slot]));
    ShowSprites(sprites, n);
  }
}

// ------------------------------------------------------------------ the frame ---

void CSubtitle::Update(float time, float window, bool noPosition) {
  // Without a table the fades stand still as well.
  if (!HasTable()) return;
  for (int32_t slot = 0; slot < kSubtitleCaptionSlots; ++slot) {
    const uint8_t state = fadeState_[slot];
    if (state != SUBTITLE_FADE_IN && state != SUBTITLE_FADE_OUT) continue;
    // A fade started at timer 0 changes state on the third step, when the timer reaches 3.
    ++fadeTimer_[slot];
    if (fadeTimer_[slot] <= kFadeLastTick) continue;
    if (state == SUBTITLE_FADE_IN) {
      fadeState_[slot] = SUBTITLE_FADE_SHOWN;
    } else {
      // The count falls only now, because the old text must stay drawable for as long as it fades
      // out.
      fadeState_[slot] = SUBTITLE_FADE_HIDDEN;
      if (slot < kSubtitleFirstSmallSlot) {
        largeCount_[slot] = 0;
      } else {
        smallCount_[slot - kSubtitleFirstSmallSlot] = 0;
      }
    }
  }
  ApplyCaptionFades();

  bool filled[kSubtitleCaptionSlots] = {};
  int32_t nextLarge = 0;
  int32_t nextSmall = 0;
  bool mainShown = false;
  const uint32_t rows = table_.GetRowCount();
  for (uint32_t row = 0; row < rows; ++row) {
    // INT32_MIN lies outside both 16-bit ranges, so no stored time can be mistaken for a missing
    // one.
    const int32_t startCell = Cell16(kSubtitleStartColumn, row, INT32_MIN);
    const int32_t endCell = Cell16(kSubtitleEndColumn, row, INT32_MIN);
    // A row without its times can never be placed in the scene.
    if (startCell == INT32_MIN || endCell == INT32_MIN) continue;
    const float start = static_cast<float>(startCell);
    const float end = static_cast<float>(endCell);
    // With a window of 2, a row from 100 to 160 is active for 98 < time <= 160: it opens early and
    // includes its end.
    const bool active = (start - window < time && time <= end) || (start >= time && end < time + window);
    if (!active) continue;
    const int32_t kind = Cell16(kSubtitleKindColumn, row, -1);
    const char* text = table_.GetString(textColumn_, row);
    if (kind == 0) {
      // When several main rows are active, each overwrites the one before and the last in table
      // order stays.
      ShowText(text);
      mainRow_ = static_cast<int32_t>(row);
      mainShown = true;
      continue;
    }
    const int32_t castSlot = Cell16(kSubtitleCastColumn, row, -1);
    const int32_t officer =
        castSlot >= 0 && castSlot < kSubtitleCastSlots ? GetUiServices().sceneCastOfficer(castSlot) : -1;
    // A row without an officer (-1) passes; only numbers beyond the last officer drop the row.
    if (officer > kSubtitleLastOfficer) continue;
    char caption[kCaptionBytes];
    // Slots are handed out in row order, so a third active small caption finds none and is left
    // out. With noPosition no small slot is filled, and those on screen fade out below.
    if (kind >= 1 && kind <= 7 && nextSmall < 2 && !noPosition) {
      const char* name = OfficerPositionName(officer);
      // The row's text is outside data: it may ask for the one name only.
      FormatTextWithTexts(caption, sizeof(caption), text, &name, 1);
      ShowSmallCaption(kind - 1, nextSmall, caption);
      filled[kSubtitleFirstSmallSlot + nextSmall] = true;
      ++nextSmall;
    } else if (kind >= 8 && kind <= 14 && nextLarge < 2) {
      const char* name = GetOfficerNameAlt(officer);
      FormatTextWithTexts(caption, sizeof(caption), text, &name, 1);
      ShowLargeCaption(kind - 8, nextLarge, caption);
      filled[nextLarge] = true;
      ++nextLarge;
    }
  }
  if (!mainShown) {
    // The main text has no fade and disappears in the same update.
    mainCount_ = 0;
    mainState_ = 0;
    mainRow_ = -1;
  }
  for (int32_t slot = 0; slot < kSubtitleCaptionSlots; ++slot) {
    if (filled[slot]) continue;
    // Only a caption on screen fades out, from the start of the fade: a
    // hidden slot stays hidden and one fading out keeps its pace.
    if (fadeState_[slot] == SUBTITLE_FADE_IN || fadeState_[slot] == SUBTITLE_FADE_SHOWN) {
      fadeState_[slot] = SUBTITLE_FADE_OUT;
      fadeTimer_[slot] = 0;
    }
  }
  // Needed a second time: the rows may have rewritten sprites or started a fade in, and the loop
  // above may have started a fade out.
  ApplyCaptionFades();
}

void CSubtitle::Draw(bool smallHidden, int32_t layer) {
  if (!HasTable() || GetUiServices().default2DLayerSuppressed()) return;
  if (layer >= 0) Set2DLayerOverride(layer);
  // A caption fading out still has its count and a visible state, so it goes on being queued until
  // the fade ends.
  for (int32_t slot = 0; slot < 2; ++slot) QueueSprites(large_[slot], largeCount_[slot], fadeState_[slot], layer);
  if (!smallHidden) {
    for (int32_t slot = 0; slot < 2; ++slot) {
      QueueSprites(small_[slot], smallCount_[slot], fadeState_[kSubtitleFirstSmallSlot + slot], layer);
    }
  }
  QueueSprites(main_, mainCount_, mainState_, layer);
  // Goes back to kDrawLayerAll and not to an earlier value, so an override the caller had set does
  // not outlast this call.
  if (layer >= 0) Set2DLayerOverride(kDrawLayerAll);
}
