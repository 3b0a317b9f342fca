#pragma once
// CSubtitle: the spoken lines of the event scenes and the short captions
// naming the people on screen, driven by a subtitle table from the archive.
//
// Sections: the table (load, release), the texts (main line, captions,
// fades), the frame (update, draw).
//
// Each row of the table says when a text is shown and of what kind: kind 0
// is the main line at the bottom of the screen, kinds 1..7 a small caption
// and 8..14 a large one at one of seven fixed positions. The scene passes
// its time every frame; the rows active then are laid out again into the
// object's own sprites, so the captions can fade in and out.
//
// Captions fade over three frames: in at alpha 0, 85, 170 and then 255,
// out at 255, 170, 85 and then hidden. Used by the thread that runs the
// frame step only.

#include <cstdint>

#include "game/data/tables/xls_binary.h"
#include "game/ui/prim_sprt.h"

namespace hxgl {
class IMemoryAllocator;
}

// The archive's subtitle containers: source 0 holds one table at index 10,
// source 1 (the event scenes') tables 0..18.
inline constexpr int32_t kSubtitleSystemContainerId = 7;
inline constexpr int32_t kSubtitleSystemTableIndex = 10;
inline constexpr int32_t kSubtitleSceneContainerId = 30180;
inline constexpr int32_t kSubtitleSceneTables = 19;

// Columns of a subtitle row (16-bit cells).
inline constexpr uint32_t kSubtitleStartColumn = 2;
inline constexpr uint32_t kSubtitleEndColumn = 3;
inline constexpr uint32_t kSubtitleCastColumn = 4;
inline constexpr uint32_t kSubtitleKindColumn = 5;
// The text column until the owner chooses one.
inline constexpr uint16_t kSubtitleDefaultTextColumn = 256;

inline constexpr int32_t kSubtitleMainSprites = 35;
inline constexpr int32_t kSubtitleLargeSprites = 6;
inline constexpr int32_t kSubtitleSmallSprites = 10;
inline constexpr int32_t kSubtitleCaptionPositions = 7;
inline constexpr int32_t kSubtitleCastSlots = 9;
// Officers above this number are no officers: their rows show no caption.
inline constexpr int32_t kSubtitleLastOfficer = 2102;

// The caption slots in fade order: large 0 and 1, then small 0 and 1.
inline constexpr int32_t kSubtitleCaptionSlots = 4;
inline constexpr int32_t kSubtitleFirstSmallSlot = 2;

enum SUBTITLE_FADE_ID : uint8_t {
  SUBTITLE_FADE_HIDDEN = 0,
  SUBTITLE_FADE_IN = 1,
  SUBTITLE_FADE_OUT = 2,
  SUBTITLE_FADE_SHOWN = 3,
};

struct SubtitleCaptionPosition {
  float x, y;
};
// Where captions of position 0..6 are centred (x) and start (y).
extern const SubtitleCaptionPosition kSubtitleCaptionAt[kSubtitleCaptionPositions];

class CSubtitle {
 public:
  // Table blocks come from `allocator`, or from the program heap without
  // one.
  explicit CSubtitle(hxgl::IMemoryAllocator* allocator = nullptr);
  CSubtitle(const CSubtitle&) = delete;
  CSubtitle& operator=(const CSubtitle&) = delete;
  // Frees a held table block.
  virtual ~CSubtitle();

  // --- The table -------------------------------------------------------------
  // Reads subtitle table `index` of `source` (0: only index 10; 1: 0..18)
  // into a block of its own, releasing the table held before. False, the
  // subtitle left without a table and nothing read, for any other source
  // or index; false, without a table, when the container, the block or
  // the read fails or the sub-file is no subtitle table.
  bool LoadTable(int32_t source, int32_t index);
  // Detaches the table and frees its block where it came from.
  void ReleaseTable();
  bool HasTable() const { return table_.GetImage() != nullptr; }
  const CXLSBinary& GetTable() const { return table_; }
  bool IsSceneTable() const { return sceneTable_ != 0; }
  // Later tables come from `allocator` (the program heap for null). A
  // table held now is released first, to where it came from.
  void BindAllocator(hxgl::IMemoryAllocator* allocator);
  uint16_t GetTextColumn() const { return textColumn_; }
  // The language's text column of the table.
  void SetTextColumn(uint16_t column) { textColumn_ = column; }

  // --- The texts ---------------------------------------------------------------
  // Lays `text` out as the main line, centred on the measured width and
  // ending at y 664, wrapping at 1,088 units; shows it. Null: no line.
  virtual void ShowText(const char* text);
  // Lays `text` out into large slot `slot` (0, 1) centred on caption
  // position `position` (0..6), at 40 x 40; a hidden slot starts fading in.
  // Nothing for a slot or position out of range.
  void ShowLargeCaption(int32_t position, int32_t slot, const char* text);
  // The same into small slot `slot` at 36 x 36, 38 units above the
  // position; a null text empties the slot and does nothing else.
  void ShowSmallCaption(int32_t position, int32_t slot, const char* text);
  // Gives every caption slot the alpha of its fade and shows it, or hides
  // it when it is hidden.
  void ApplyCaptionFades();

  // --- The frame ---------------------------------------------------------------
  // Steps the fades and shows the rows active at `time` give or take
  // `window`; with `noPosition` the small captions (position names) are
  // left out. Nothing without a table.
  void Update(float time, float window, bool noPosition);
  // Queues the large captions, the small ones unless `smallHidden`, and
  // the main line, on `layer` (0 or more: also as the draw list's layer
  // override meanwhile). Nothing without a table or while the default 2D
  // layer is suppressed.
  void Draw(bool smallHidden, int32_t layer);

  // --- Inspection --------------------------------------------------------------
  // Caption slot 0..3 (large 0, 1, small 0, 1); any other slot reads as a
  // hidden, empty one with no sprites (null).
  uint8_t GetFadeState(int32_t slot) const { return IsCaptionSlot(slot) ? fadeState_[slot] : 0; }
  uint8_t GetFadeTimer(int32_t slot) const { return IsCaptionSlot(slot) ? fadeTimer_[slot] : 0; }
  int32_t GetCaptionCount(int32_t slot) const;
  CPrimSprt* GetCaptionSprites(int32_t slot);
  int32_t GetMainState() const { return mainState_; }
  int32_t GetMainCount() const { return mainCount_; }
  int32_t GetMainRow() const { return mainRow_; }
  CPrimSprt* GetMainSprites() { return main_; }

 private:
  static bool IsCaptionSlot(int32_t slot) { return slot >= 0 && slot < kSubtitleCaptionSlots; }
  // A 16-bit cell of the table, or `missing` when the row, the column or
  // a 16-bit cell there does not exist.
  int32_t Cell16(uint32_t column, uint32_t row, int32_t missing) const;
  // Lays a caption out centred on `centreX` from `top` and starts or
  // keeps the fade of caption slot `fadeSlot`.
  void LayOutCaption(int32_t fadeSlot, CPrimSprt* sprites, int32_t maximum, int32_t* count, float glyph,
                     float centreX, float top, const char* text);
  void FreeBlock();

  hxgl::IMemoryAllocator* allocator_;
  void* block_ = nullptr;
  CXLSBinary table_;
  CPrimSprt main_[kSubtitleMainSprites];
  CPrimSprt large_[2][kSubtitleLargeSprites];
  CPrimSprt small_[2][kSubtitleSmallSprites];
  uint8_t fadeState_[kSubtitleCaptionSlots] = {};
  uint8_t fadeTimer_[kSubtitleCaptionSlots] = {};
  int32_t mainState_ = 0;
  int32_t smallCount_[2] = {};
  int32_t largeCount_[2] = {};
  int32_t mainCount_ = 0;
  int32_t mainRow_ = -1;
  float mainGlyphWidth_ = 28.0f;
  float mainGlyphHeight_ = 28.0f;
  uint16_t textColumn_ = kSubtitleDefaultTextColumn;
  // The table came from the event scenes' container.
  uint8_t sceneTable_ = 0;
  // Table blocks come from the program heap (no allocator was given).
  uint8_t programHeap_ = 1;
};
