#pragma once
// CSaveInfoWindow: the panel beside the realm and quick-save lists that
// sums up the slot under the cursor: a 232 x 242 frame with five row
// frames (196 x 38, 42 apart from (18, 18)) and the texts of
// save_info_contents.h. Without a header (no slot, the new-save line, an
// empty slot) it shows its empty look: the frames alone.
//
// Threads: the thread that steps the screen.

#include <cstdint>

#include "game/ui/dominy_window.h"
#include "game/ui/prim_font.h"
#include "game/ui/prim_stretch9.h"
#include "game/ui/save_load/save_info_contents.h"

inline constexpr float kSaveInfoWidth = 232.0f;
inline constexpr float kSaveInfoHeight = 242.0f;
inline constexpr int32_t kSaveInfoRows = 5;
inline constexpr float kSaveInfoRowX = 18.0f;
inline constexpr float kSaveInfoRowY = 18.0f;
inline constexpr float kSaveInfoRowPitch = 42.0f;
inline constexpr float kSaveInfoRowWidth = 196.0f;
inline constexpr float kSaveInfoRowHeight = 38.0f;
inline constexpr float kSaveInfoGlyphSize = 22.0f;

class CSaveInfoWindow : public CDominyWindowBase {
 public:
  // Slot 19: the frames and, for a header with a file, its texts, queued
  // as one range while the 2D draw list has room.
  void DrawContents() override;

  // The slot it sums up; null for the empty look. The owner keeps it
  // pointing into its table.
  const SaveSlotInfo* header = nullptr;

  // Laid out by DrawContents, in queue order.
  CPrimStretch9 frame;
  CPrimStretch9 rows[kSaveInfoRows];
  CPrimFont texts[kSaveInfoTextCount];

 private:
  SaveInfoContents contents_;
};
