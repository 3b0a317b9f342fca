#pragma once
// The lines and the header lines of the save and load lists. A line shows
// item `item` of its list over the owner's header table: the save list's
// item 0 is the new-save line, item k the header k - 1; the load list's
// item k is header k. The name sits at (32, 14) from the line's origin and
// the save date right-aligned at (656, 14); a line whose item shows
// nothing (no table, an empty header, an item past the list) hides both.
//
// Threads: the thread that steps the screen.

#include <cstdint>

#include "game/ui/list_view.h"
#include "game/ui/prim_font.h"
#include "game/ui/save_load/save_slot_table.h"
#include "game/ui/ui_index_tmpl.h"

// Line text colours: a disabled line is dimmed.
inline constexpr int32_t kSaveLineColour = 0;
inline constexpr int32_t kSaveLineDisabledColour = 4;
// The header line: a plate 678 wide at (5, 0) and the title at (278, 7)
// fitted to 132.
inline constexpr float kSaveIndexPlateX = 5.0f;
inline constexpr float kSaveIndexPlateWidth = 678.0f;
inline constexpr float kSaveIndexTitleX = 278.0f;
inline constexpr float kSaveIndexTitleY = 7.0f;
inline constexpr float kSaveIndexTitleFit = 132.0f;

// The two texts of a line, name then date, queued as one range.
class CUiSaveLoadLineBase : public CUiSimpleLineTmpl<uint32_t> {
 public:
  // The owner's table; null draws nothing.
  const SaveSlotTable* table = nullptr;
  CPrimFont texts[2];

 protected:
  // Lays the name and the date out for the texts' outcome and queues them
  // while the 2D draw list has room.
  void DrawTexts(bool shown, const char* name, const char* date);
};

class CUiSaveListLine : public CUiSaveLoadLineBase {
 public:
  void Draw() override;
};

class CUiLoadListLine : public CUiSaveLoadLineBase {
 public:
  void Draw() override;
};

// Slot 1: the plate and the list's title (system text 541 for the save
// list, 540 for the load list).
class CUiSaveListIndex : public CUiIndexTmpl<2> {
 public:
  void SetUp() override;
};

class CUiLoadListIndex : public CUiIndexTmpl<2> {
 public:
  void SetUp() override;
};
