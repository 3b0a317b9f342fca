#pragma once
// CDataJointlyInfoBase: one summary panel of the data-link window. A
// 456 x 142 frame with five lines, a label and a value each: the kind of
// data, the date, the play time and the numbers of stored edit officers and
// edit armies. A panel with its no-data byte set shows the no-data label on
// its first line and the no-data text in every value.
//
// The panel's primitives lie back to back (the frame, then the five labels
// and the five values) and go on the 2D draw list as one range.
//
// Threads: the thread that steps the screen.

#include <cstdint>

#include "game/ui/prim_font.h"
#include "game/ui/prim_stretch9.h"
#include "game/ui/window.h"

inline constexpr int32_t kDataJointlyLines = 5;
inline constexpr float kDataJointlyPanelWidth = 456.0f;
inline constexpr float kDataJointlyPanelHeight = 142.0f;
// From the panel's left edge: labels from x 420 and values from x 640 of a
// panel at x 412.
inline constexpr float kDataJointlyLabelX = 8.0f;
inline constexpr float kDataJointlyLabelWidth = 198.0f;
inline constexpr float kDataJointlyValueX = 228.0f;
inline constexpr float kDataJointlyValueWidth = 220.0f;
inline constexpr float kDataJointlyLineY = 8.0f;
inline constexpr float kDataJointlyLinePitch = 26.0f;
inline constexpr float kDataJointlyGlyph = 22.0f;
inline constexpr int32_t kDataJointlyLabelStyle = 7;
inline constexpr int32_t kDataJointlyValueStyle = 1;

// Rows of short-text table 0 and the system text the panel shows.
inline constexpr int32_t kDataJointlyNoDataKindRow = 13;
inline constexpr int32_t kDataJointlyKindRow = 18;
inline constexpr int32_t kDataJointlyFirstLabelRow = 13;  // lines 1..4: rows 14..17
inline constexpr int32_t kDataJointlyDateRow = 24;
inline constexpr int32_t kDataJointlyCountRow = 25;
inline constexpr int32_t kDataJointlyPlayTimeRow = 26;
inline constexpr int32_t kDataJointlyNoDataText = 352;

// What the panel shows. Labels point into the text tables; values are the
// panel's own formatted texts.
inline constexpr uint32_t kDataJointlyValueBytes = 96;
struct DataJointlyPanelTexts {
  const char* labels[kDataJointlyLines] = {};
  char values[kDataJointlyLines][kDataJointlyValueBytes] = {};
};

// The figures behind a panel with data, as GetDataJointlyFigures reads
// them now.
struct DataJointlyFigures {
  uint16_t year = 0, month = 0, day = 0, hour = 0, minute = 0;
  uint32_t playSeconds = 0;  // capped at 3,599,999 (999 hours 59 minutes)
  uint32_t editOfficers = 0;
  uint32_t editArmies = 0;
};

// The local time, the live progress copy's play time and the stored edit
// block's officers and armies in use (0 for a table that is not there).
DataJointlyFigures GetDataJointlyFigures();
// The five lines for a panel with or without data; a row whose format asks
// for more than the figures gives reads 0 or the empty text there. False,
// nothing written, for a null `out`.
bool GetDataJointlyPanelTexts(bool noData, const DataJointlyFigures& figures, DataJointlyPanelTexts* out);

class CDataJointlyInfoBase : public CUIWindow {
 public:
  // The frame and the ten texts in their default states, no owner pair,
  // the no-data byte clear. Destruction hands the ten texts back last to
  // first, then the frame.
  CDataJointlyInfoBase() = default;
  CDataJointlyInfoBase(const CDataJointlyInfoBase&) = delete;
  CDataJointlyInfoBase& operator=(const CDataJointlyInfoBase&) = delete;

  void Update() override {}
  // Slot 2: lays the frame and the five lines out at the panel's position
  // and queues the block (dropped while the 2D draw list is full).
  void Draw() override;
  void DrawLate() override {}
  bool IsInTransition() override { return false; }
  // Slot 9: a panel is shown by its window, never opened on its own.
  void Open(int32_t, int32_t, int32_t) override {}

  // The block's first primitive and the address past its last.
  const CPrim* BlockBegin() const { return &frame; }
  const void* BlockEnd() const { return &values[kDataJointlyLines]; }

  int32_t word = 0;
  CPrimStretch9 frame;
  CPrimFont labels[kDataJointlyLines];
  CPrimFont values[kDataJointlyLines];
  float x = 0.0f;
  float y = 0.0f;
  uint8_t noData = 0;

 private:
  DataJointlyPanelTexts texts_;
};
