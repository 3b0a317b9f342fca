#include "game/modes/edit/edit_color_palette.h"

#include <cstring>

#include "game/actor/resource/chara_rsc_loader.h"
#include "game/app/edit_selection.h"
#include "game/app/edit_table_access.h"
#include "game/modes/edit/edit_items.h"
#include "game/modes/edit/edit_officer_look.h"
#include "game/modes/edit/edit_palette_colors.h"
#include "game/modes/edit/edit_widgets.h"
#include "game/modes/edit/model_viewer_context.h"
#include "game/render/view/view_module_gallery.h"
#include "game/ui/draw_list_2d.h"
#include "game/ui/ui_services.h"
#include "game/ui/widget_frames.h"

namespace {

constexpr int32_t kLastOfficerColourKind = 58;
constexpr int32_t kEditOfficerSlots = 850;  // edit officers 0..849, persons 850..
// The help shown while a change waits for its preview, and the palette's
// own help once the preview stands.
constexpr int32_t kPreviewWaitHelp = 374;
constexpr int32_t kPaletteHelp = 105;

struct PaletteShape {
  int32_t kind;
  EditPaletteGrid grid;
};

constexpr PaletteShape kPaletteShapes[] = {
    {30, {256, 16, 16, 514, 514}}, {34, {256, 16, 16, 514, 514}}, {43, {256, 16, 16, 514, 514}},
    {45, {256, 16, 16, 514, 514}}, {61, {256, 16, 16, 514, 514}}, {64, {256, 16, 16, 514, 514}},
    {32, {15, 3, 5, 124, 184}},    {36, {14, 2, 7, 94, 244}},     {38, {10, 2, 5, 94, 184}},
    {72, {10, 2, 5, 94, 184}},     {41, {18, 2, 9, 94, 304}},     {60, {9, 1, 9, 64, 304}},
};

bool IsOfficerColourKind(int32_t kind) { return kind >= 0 && kind <= kLastOfficerColourKind; }

// Applies the item to the edited officer; true when the record changed.
// Most colour kinds write their byte without a change code of their own,
// so the record is compared rather than the code trusted.
bool ApplyOfficerColour(EditParamDesc* item) {
  const EditOfficerRecord* record = GetEditTableOfficer(GetSelectedEditOfficer());
  if (record == nullptr) return ApplyEditItem(item, false);
  const EditOfficerRecord before = *record;
  const bool reported = ApplyEditItem(item, false);
  return reported || std::memcmp(&before, record, sizeof before) != 0;
}

constexpr float kCellPitch = 30.0f;
constexpr float kCellSide = 24.0f;
constexpr float kCursorSide = 44.0f;
constexpr int32_t kPlainFrameSide = 514;

// The frame, the cells the grid shows (every other cell sprite hidden)
// and the cursor on (column, row) when `cursor`; one block on the list.
template <class ColourOf>
void QueuePaletteBlock(EditPaletteBlock* block, float x, float y, const EditPaletteGrid& grid, ColourOf colourOf,
                       int32_t column, int32_t row, bool cursor) {
  SetupSheetFrame220(&block->frame, Point2D{x, y},
                     Point2D{static_cast<float>(grid.frameWidth), static_cast<float>(grid.frameHeight)});
  HideSprites(block->cells, kEditPaletteCells);
  for (int32_t r = 0; r < grid.rows; ++r) {
    for (int32_t c = 0; c < grid.columns; ++c) {
      const int32_t cell = r * grid.columns + c;
      if (cell >= grid.colours || cell >= kEditPaletteCells) continue;
      const EditPaletteSpot spot = GetEditPaletteCellSpot(x, y, c, r);
      SetupEditSwatch(&block->cells[cell], colourOf(cell, c, r), spot.x, spot.y, kCellSide, kCellSide);
    }
  }
  const EditPaletteSpot at = GetEditPaletteCursorSpot(x, y, column, row);
  DrawBlinkFrame(block->cursor, block->phase++, Point2D{at.x, at.y}, Point2D{kCursorSide, kCursorSide}, true);
  if (!cursor) {
    for (CPrimStretch9& part : block->cursor) part.SetHidden(true);
  }
  if (!Is2DDrawListFull()) PushDrawEntry(&block->frame, &block->frame + 1, kDrawLayerAll);
  if (!Is2DDrawListFull()) PushDrawEntry(&block->cells[0], &block->cells[kEditPaletteCells], kDrawLayerAll);
  if (!Is2DDrawListFull()) PushDrawEntry(&block->cursor[0], &block->cursor[3], kDrawLayerAll);
}

}  // namespace

// ============================================================ grid shapes

EditPaletteGrid GetEditPaletteGrid(int32_t kind) {
  for (const PaletteShape& shape : kPaletteShapes) {
    if (shape.kind == kind) return shape.grid;
  }
  return {};
}

int32_t StepEditPaletteCursor(int32_t position, int32_t size, int32_t step, bool fresh) {
  const int32_t next = position + step;
  if (next >= size) return fresh ? 0 : position;
  if (next < 0) return fresh ? size - 1 : position;
  return next;
}

EditPaletteSpot GetEditPaletteCellSpot(float x, float y, int32_t column, int32_t row) {
  return {x + 20.0f + kCellPitch * static_cast<float>(column), y + 20.0f + kCellPitch * static_cast<float>(row)};
}

EditPaletteSpot GetEditPaletteCursorSpot(float x, float y, int32_t column, int32_t row) {
  return {x + 9.0f + kCellPitch * static_cast<float>(column), y + 9.0f + kCellPitch * static_cast<float>(row)};
}

// ======================================================= the plain palette

void CEditColorPalettWin::SetUp() {
  paletteNumber = 0;
  column = 0;
  row = 0;
  chosenCell = kEditPaletteNoCell;
}

bool CEditColorPalettWin::ShowsGrid() const {
  return paletteNumber < 2 && column >= 0 && column < kEditPlainPaletteSide && row >= 0 &&
         row < kEditPlainPaletteSide;
}

bool CEditColorPalettWin::OnDecide() {
  if (!ShowsGrid()) return false;
  chosenCell = column + kEditPlainPaletteSide * row;
  return true;
}

bool CEditColorPalettWin::Move(int32_t* axis, int32_t step, bool fresh) {
  const int32_t before = *axis;
  *axis = StepEditPaletteCursor(before, kEditPlainPaletteSide, step, fresh);
  return *axis != before;
}

uint32_t CEditColorPalettWin::CellColour(int32_t cellColumn, int32_t cellRow) const {
  if (paletteNumber < 0 || paletteNumber >= 2 || cellColumn < 0 || cellColumn >= kEditPlainPaletteSide ||
      cellRow < 0 || cellRow >= kEditPlainPaletteSide) {
    return kEditOpaqueBlack;
  }
  return GetEditPaletteGridColor(paletteNumber, cellRow, cellColumn) | kEditOpaqueBlack;
}

void CEditColorPalettWin::DrawContents() {
  if (!ShowsGrid()) return;
  const EditPaletteGrid grid{kEditPaletteCells, kEditPlainPaletteSide, kEditPlainPaletteSide, kPlainFrameSide,
                             kPlainFrameSide};
  QueuePaletteBlock(
      &block, x, y, grid, [this](int32_t, int32_t c, int32_t r) { return CellColour(c, r); }, column, row, true);
}

// ======================================================== the live palette

CEditNewColorPalettWin::CEditNewColorPalettWin() : CDominyWindowBase(false) {}

void CEditNewColorPalettWin::SetUp() {
  column = 0;
  row = 0;
  timer = 0;
  pending = 0;
  busy = 0;
  visible = 0;
}

int32_t CEditNewColorPalettWin::CurrentIndex() const {
  return target == EDIT_PALETTE_TARGET_B ? value.secondCurrent : value.number;
}

bool CEditNewColorPalettWin::ShowsCursor() const {
  const int32_t index = CurrentIndex();
  return index >= 0 && index < Grid().colours;
}

uint32_t CEditNewColorPalettWin::CellColour(int32_t index) const {
  if (index < 0 || index >= Grid().colours) return kEditOpaqueBlack;
  return GetEditColorSlotColor(colourKind, index);
}

void CEditNewColorPalettWin::OnActivate() {
  visible = 1;
  const EditPaletteGrid grid = Grid();
  // A colour the record holds past the grid (or none) must not put the
  // cursor off the cells, where a move would write an index out of range.
  int32_t index = CurrentIndex();
  if (index < 0 || index >= grid.colours) index = 0;
  column = index % grid.columns;
  row = index / grid.columns;
}

bool CEditNewColorPalettWin::Move(int32_t* axis, int32_t size, int32_t step, bool fresh) {
  if (busy != 0) return false;
  const int32_t before = *axis;
  *axis = StepEditPaletteCursor(before, size, step, fresh);
  if (*axis == before) return false;
  const EditPaletteGrid grid = Grid();
  const int32_t index = row * grid.columns + column;
  if (index >= grid.colours) {
    // The last row of a grid need not be full: a cell past the colours is
    // not a colour.
    *axis = before;
    return false;
  }
  if (target != EDIT_PALETTE_TARGET_B) value.number = index;
  if (target != EDIT_PALETTE_TARGET_A) value.secondCurrent = index;
  return true;
}

void CEditNewColorPalettWin::RebuildPreview() {
  ModelViewerContext* viewer = GetModelViewerContext();
  // The model is asked for even while the viewer still loads: the rebuild
  // follows as soon as it is idle.
  viewer->visible = 1;
  if (IsViewerContentLoading(viewer)) return;
  if (IsOfficerColourKind(colourKind)) {
    const int32_t officer = GetSelectedEditOfficer();
    if (officer >= 0 && officer < kEditOfficerSlots) {
      StoreEditOfficerLook(officer, EDIT_LOOK_STORE);
      SetViewerPerson(viewer, officer + kEditOfficerSlots, true, false);
    }
  }
  timer = 0;
  pending = 0;
  busy = 1;
}

void CEditNewColorPalettWin::OnUpdate() {
  if (visible == 0 || busy != 0) return;
  if (pending != 0) {
    if (timer < 0) {
      timer += frameTicks;
    } else {
      RebuildPreview();
    }
  }
  if (IsOfficerColourKind(colourKind) && ApplyOfficerColour(&value)) {
    GetUiServices().setCurrentMessageOwner(kPreviewWaitHelp, false);
    timer = 0;
    pending = 1;
  }
}

void CEditNewColorPalettWin::DrawContents() {
  if (visible == 0 || colourKind == -1) return;
  const EditPaletteGrid grid = Grid();
  if (grid.colours == 0) return;
  QueuePaletteBlock(
      &block, x, y, grid, [this](int32_t cell, int32_t, int32_t) { return CellColour(cell); }, column, row,
      ShowsCursor());
}

bool CEditNewColorPalettWin::IsInputLocked() {
  if (busy == 0) return false;
  if (timer < kEditPaletteSettleTicks) {
    timer += frameTicks;
    return false;
  }
  const ModelViewerContext* viewer = GetModelViewerContext();
  if (IsViewerContentLoading(viewer)) return false;
  // The model stands, but its officer's character resources may still be
  // on their way: they are given until the timer reaches its limit, which
  // only runs while the loader has nothing else to do.
  if (!RequestViewerActorRsc(viewer) && timer < kEditPaletteResourceTicks) {
    if (IsCharaRscLoaderIdle()) timer += frameTicks;
    return false;
  }
  if (IsOfficerColourKind(colourKind)) {
    // The rebuilt officer is framed again as the designer's other model
    // waits frame him.
    UpdateGalleryAngles(true, false);
    MarkViewerActor(viewer);
    GetUiServices().setCurrentMessageOwner(kPaletteHelp, false);
  }
  busy = 0;
  return false;
}
