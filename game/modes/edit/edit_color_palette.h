#pragma once
// The designers' colour palettes: a grid of colour cells beside a page,
// walked with the cursor keys.
//
// CEditColorPalettWin is the plain 16 x 16 palette of the horse and flag
// designers: it only reports the chosen cell on decide. CEditNewColorPalettWin
// is the live palette of the officer designer: its grid depends on the
// colour kind, every cursor move writes the colour into the item record at
// once, the page's apply routine writes it into the edited officer and the
// palette then rebuilds the model preview, refusing decide, cancel and
// moves until the preview stands again.
//
// Sections: grid shapes, the plain palette, the live palette.
//
// Threads: the thread that steps the edit screens.

#include <cstdint>

#include "game/modes/edit/edit_param_desc.h"
#include "game/ui/dominy_window.h"
#include "game/ui/prim_sprt.h"
#include "game/ui/prim_stretch9.h"

// ============================================================ grid shapes

struct EditPaletteGrid {
  int32_t colours = 0;  // 0: a kind without a grid
  int32_t columns = 1;
  int32_t rows = 1;
  int32_t frameWidth = 0;
  int32_t frameHeight = 0;
};

// The grid of colour kind `kind`: 16 x 16 of 256 colours for 30, 34, 43,
// 45, 61 and 64; 3 x 5 of 15 for 32; 2 x 7 of 14 for 36; 2 x 5 of 10 for 38
// and 72; 2 x 9 of 18 for 41; 1 x 9 of 9 for 60; no colours on a 1 x 1
// grid for any other kind.
EditPaletteGrid GetEditPaletteGrid(int32_t kind);

// One cursor step along an axis of `size` cells: -1 or +1. Past either
// end the cursor wraps only on a fresh press and stays otherwise.
int32_t StepEditPaletteCursor(int32_t position, int32_t size, int32_t step, bool fresh);

// The primitives of a palette: its frame, one sprite per cell and the
// pulsing cursor, queued on the 2D draw list as one block.
inline constexpr int32_t kEditPaletteCells = 256;
struct EditPaletteBlock {
  CPrimStretch9 frame;
  CPrimSprt cells[kEditPaletteCells];
  CPrimStretch9 cursor[3];
  int32_t phase = 0;  // the cursor's pulse, in frames
};

// Where cell (column, row) of a palette at (x, y) stands (24 x 24), and
// where the cursor on it stands (44 x 44).
struct EditPaletteSpot {
  float x;
  float y;
};
EditPaletteSpot GetEditPaletteCellSpot(float x, float y, int32_t column, int32_t row);
EditPaletteSpot GetEditPaletteCursorSpot(float x, float y, int32_t column, int32_t row);

// ======================================================= the plain palette

inline constexpr int32_t kEditPlainPaletteSide = 16;
inline constexpr int32_t kEditPaletteNoCell = -1;

class CEditColorPalettWin : public CDominyWindowBase {
 public:
  // Palette number, cursor 0, nothing chosen.
  void SetUp() override;
  // The cell column + 16 x row is chosen while the palette number (0 or
  // 1) shows a grid and the cursor lies on it; refused otherwise.
  bool OnDecide() override;
  bool OnCancel() override { return true; }
  bool OnUp(bool fresh) override { return Move(&row, -1, fresh); }
  bool OnDown(bool fresh) override { return Move(&row, 1, fresh); }
  bool OnLeft(bool fresh) override { return Move(&column, -1, fresh); }
  bool OnRight(bool fresh) override { return Move(&column, 1, fresh); }
  // The 16 x 16 grid of the palette shown with the cursor, while the
  // palette number shows one and the cursor lies on it.
  void DrawContents() override;

  // The colour of cell (column, row) of the palette shown; opaque black
  // for a palette number of 2 or more or a cell off the grid.
  uint32_t CellColour(int32_t cellColumn, int32_t cellRow) const;

  int32_t paletteNumber = 0;  // 0 or 1 select the palette; 2 or more hide it
  int32_t column = 0;
  int32_t row = 0;
  int32_t chosenCell = kEditPaletteNoCell;
  EditPaletteBlock block;

 private:
  bool ShowsGrid() const;
  static bool Move(int32_t* axis, int32_t step, bool fresh);
};

// ======================================================== the live palette

enum EDIT_PALETTE_TARGET_ID : int32_t {
  EDIT_PALETTE_TARGET_BOTH = 0,
  EDIT_PALETTE_TARGET_A = 1,
  EDIT_PALETTE_TARGET_B = 2,
};

// The frames a rebuilt preview settles before it is looked at, and the
// longest wait for the model's character resources.
inline constexpr int32_t kEditPaletteSettleTicks = 8;
inline constexpr int32_t kEditPaletteResourceTicks = 120;

class CEditNewColorPalettWin : public CDominyWindowBase {
 public:
  CEditNewColorPalettWin();

  // Slot 13: finishes a preview rebuild while busy; never locks input.
  // The rebuild settles for kEditPaletteSettleTicks, waits for the viewer
  // to finish loading, then, while the shown officer's resources are not
  // ready, for up to kEditPaletteResourceTicks counted while the loader is
  // idle; an officer colour then frames the model again and marks it.
  bool IsInputLocked() override;
  // Cursor, timer and the three state bytes cleared.
  void SetUp() override;
  // Visible, and the cursor on the current colour (B for target B, else
  // A); a colour past the grid puts the cursor on cell 0.
  void OnActivate() override;
  void OnDeactivate() override { visible = 0; }
  // Apply and refresh, once per frame while visible and not busy.
  void OnUpdate() override;
  bool OnDecide() override { return !IsWorking(); }
  bool OnCancel() override { return !IsWorking(); }
  bool OnUp(bool fresh) override { return Move(&row, Grid().rows, -1, fresh); }
  bool OnDown(bool fresh) override { return Move(&row, Grid().rows, 1, fresh); }
  bool OnLeft(bool fresh) override { return Move(&column, Grid().columns, -1, fresh); }
  bool OnRight(bool fresh) override { return Move(&column, Grid().columns, 1, fresh); }
  // The grid of the colour kind, while visible: the frame of its size, its
  // cells and, on a current colour inside the grid, the cursor.
  void DrawContents() override;

  EditPaletteGrid Grid() const { return GetEditPaletteGrid(colourKind); }
  // The colour index the cursor stands for (B for target B, else A).
  int32_t CurrentIndex() const;
  // Whether the cursor cell is drawn: an index inside the grid's colours.
  bool ShowsCursor() const;
  // The colour of cell `index` for the colour kind; opaque black past the
  // grid's colours.
  uint32_t CellColour(int32_t index) const;

  int32_t colourKind = -1;
  int32_t target = EDIT_PALETTE_TARGET_BOTH;
  // The item record the page describes; number is colour A, secondCurrent
  // colour B.
  EditParamDesc value;
  int32_t column = 0;
  int32_t row = 0;
  int32_t timer = 0;       // ticks
  int32_t frameTicks = 1;  // the ticks one frame adds to the timer
  uint8_t pending = 0;     // applied; the preview waits to be rebuilt
  uint8_t busy = 0;        // the preview is being rebuilt
  uint8_t visible = 1;
  EditPaletteBlock block;

 private:
  bool IsWorking() const { return busy != 0 || pending != 0; }
  bool Move(int32_t* axis, int32_t size, int32_t step, bool fresh);
  void RebuildPreview();
};
