/*
 * Turns a free battle sheet's values into a flat list of frames, texts and marks, then fills one
 * primitive for each and queues them on the 2D draw list. Each Draw function runs its LayOut
 * function into the layout inside the caller's primitive block and then Queue, so layout entry i
 * feeds primitive i of the same block. Number and name texts point into that layout's own stores,
 * so a copied layout would still point at the stores of the one it was copied from. The label
 * functions also stand alone and turn out-of-range choices into an empty text.
 */
#include "game/modes/free/free_sheet_draw.h"

#include <cstdio>

#include "game/data/tables/text_tables.h"
#include "game/modes/free/free_chara_select_list.h"
#include "game/modes/free/free_land_select_win.h"
#include "game/modes/free/free_text.h"
#include "game/ui/draw_list_2d.h"
#include "game/ui/prim_font.h"
#include "game/ui/window_sheet.h"

namespace {

constexpr int32_t kLayer = 0;
// Rows: frames 972 x 52, 38 apart; the start row's frame 312 x 52.
constexpr float kRowWidth = 972.0f;
constexpr float kRowHeight = 52.0f;
// The pitch is smaller than the frame height, so neighbouring row frames overlap by 52 - 38 = 14.
constexpr float kRowPitch = 38.0f;
constexpr float kStartWidth = 312.0f;
constexpr float kTextInsetX = 24.0f;
constexpr float kTextInsetY = 14.0f;
// Choices side by side from the choice column.
constexpr float kChoiceX = 260.0f;
constexpr float kDifficultyPitch = 132.0f;
// Seven level choices must fit the row: the last starts at 260 + 6 * 94 = 824 of the 972 width.
constexpr float kLevelPitch = 94.0f;
constexpr float kBalancePitch = 132.0f;
// The two army panels below the rows, and a position column's lines.
constexpr float kPanelWidth = 480.0f;
constexpr float kPanelGap = 12.0f;
constexpr float kLineWidth = 318.0f;
constexpr float kNameX = 60.0f;
constexpr float kGeneralLabelX = 230.0f;
constexpr float kMarkX = 20.0f;
constexpr float kPlayerMarkX = 300.0f;
// The mark sheet's records behind the marks.
constexpr int32_t kMarkRecords[3] = {3, 18, 19};

int32_t ChoiceColour(int32_t choice, int32_t current) { return choice == current ? kFreeTextCursorColour : kFreeTextColour; }

void AddFrame(FreeSheetLayout* layout, float x, float y, float width, float height, bool highlighted) {
  // A full list drops the entry, as in AddText and AddMark, so a count never passes its array or
  // the primitive array of the same size. The army sheet needs 7 row frames and 2 panels, 9 of the
  // 12.
  if (layout->frameCount >= kFreeSheetFrames) return;
  layout->frames[layout->frameCount++] = FreeSheetFrame{x, y, width, height, highlighted};
}

void AddText(FreeSheetLayout* layout, const char* text, int32_t colour, float x, float y) {
  if (layout->textCount >= kFreeSheetTexts) return;
  // Null becomes the empty text here, so Queue can pass on each stored pointer without testing it.
  // The text itself is not copied.
  layout->texts[layout->textCount++] = FreeSheetText{text != nullptr ? text : "", colour, x, y, kFreeTextSize};
}

void AddMark(FreeSheetLayout* layout, int32_t kind, float x, float y) {
  if (layout->markCount >= kFreeSheetMarks) return;
  layout->marks[layout->markCount++] = FreeSheetMark{kind, x, y};
}

// Resetting the counts is enough, because entries at or past a count are never read and each Add
// writes a whole entry.
void Clear(FreeSheetLayout* layout) {
  layout->frameCount = 0;
  layout->textCount = 0;
  layout->markCount = 0;
}

float RowY(float y, int32_t row) { return y + kRowPitch * static_cast<float>(row); }

// The label of a row and its frame.
void AddRow(FreeSheetLayout* layout, int32_t row, int32_t cursorRow, int32_t labelRow, float x, float y) {
  const float top = RowY(y, row);
  AddFrame(layout, x, top, kRowWidth, kRowHeight, row == cursorRow);
  AddText(layout, GetSystemText(labelRow), FreeTextColour(row == cursorRow), x + kTextInsetX, top + kTextInsetY);
}

// Same place and inset as an ordinary row, but with the narrower frame and a label colour that
// also depends on whether the battle can start.
void AddStartRow(FreeSheetLayout* layout, int32_t row, int32_t cursorRow, int32_t labelRow, bool canStart, float x,
                 float y) {
  const float top = RowY(y, row);
  AddFrame(layout, x, top, kStartWidth, kRowHeight, row == cursorRow);
  AddText(layout, GetSystemText(labelRow), FreeStartLabelColour(row == cursorRow, canStart), x + kTextInsetX,
          top + kTextInsetY);
}

void AddDifficulties(FreeSheetLayout* layout, int32_t current, float x, float top) {
  // The current choice is coloured by value, not by cursor row, so it stays visible while the
  // cursor is on another row.
  for (int32_t i = 0; i < kFreeDifficulties; ++i) {
    AddText(layout, GetFreeDifficultyLabel(i), ChoiceColour(i, current),
            x + kChoiceX + kDifficultyPitch * static_cast<float>(i), top + kTextInsetY);
  }
}

void AddLevels(FreeSheetLayout* layout, int32_t store, int32_t current, float x, float top) {
  for (int32_t i = 0; i < kFreeLevelChoices; ++i) {
    // Each side owns six number buffers: store 0 uses 0..5 and store 1 uses 6..11. The enemy's
    // choice 2 thus prints "10" into buffer 1 * 6 + 2 = 8. The seventh choice is the random label
    // and needs no buffer; giving it an index would run into the other side's store or past the
    // array.
    char* buffer = i + 1 < kFreeLevelChoices ? layout->numbers[store * (kFreeLevelChoices - 1) + i] : nullptr;
    AddText(layout, GetFreeLevelLabel(i, buffer, 4), ChoiceColour(i, current),
            x + kChoiceX + kLevelPitch * static_cast<float>(i), top + kTextInsetY);
  }
}

// One army or position column: its names and its general's label or mark.
// A position column (`generalLabel`) leaves an empty slot blank, where the
// army sheet names it with the empty-slot label.
void AddArmyNames(FreeSheetLayout* layout, const int32_t* officers, int32_t nameStore, int32_t general,
                  int32_t cursorRow, bool playerColumn, bool twoPlayers, bool generalLabel, float x, float y) {
  for (int32_t i = 0; i < kFreePositionLines; ++i) {
    const float top = y + kRowPitch * static_cast<float>(i);
    // The same id range as in GetFreeOfficerLabel, so a slot counts as set exactly when that
    // function would return a name and not the empty-slot label.
    const bool set = officers[i] >= 0 && officers[i] < kFreeOfficerItems;
    // nameStore keeps columns of one layout apart: with eight lines, army B starts at 8 and its
    // third name goes to names[10]. Sharing a buffer would make two texts show the same name.
    const char* name = !set && generalLabel ? "" : GetFreeOfficerLabel(officers[i], layout->names[nameStore + i], 32);
    AddText(layout, name, FreeTextColour(i == cursorRow), x + kNameX, top + kTextInsetY);
    // A general index of -1 matches no line, and an index on an empty slot gets neither label nor
    // mark.
    if (i == general && set) {
      if (generalLabel) {
        AddText(layout, GetSystemText(kFreeGeneralLabel), FreeTextColour(i == cursorRow), x + kGeneralLabelX,
                top + kTextInsetY);
      } else {
        // The point the mark is given; the drawer moves it on by half the
        // mark's own width.
        AddMark(layout, kFreeMarkGeneral, x + kMarkX, top + kTextInsetY);
      }
    }
  }
  // The player marks belong to the first two lines of the player's column, whether or not those
  // slots hold an officer.
  if (!playerColumn) return;
  AddMark(layout, kFreeMarkPlayer1, x + kPlayerMarkX, y + kTextInsetY);
  if (twoPlayers) AddMark(layout, kFreeMarkPlayer2, x + kPlayerMarkX, y + kRowPitch + kTextInsetY);
}

// Expects a layout just filled in the same block. Only the first count primitives of each kind are
// set up and queued, so leftovers from an earlier, fuller layout are not queued again.
void Queue(FreeSheetPrims* prims) {
  const FreeSheetLayout& layout = prims->layout;
  for (int32_t i = 0; i < layout.frameCount; ++i) {
    const FreeSheetFrame& f = layout.frames[i];
    if (f.highlighted) {
      SetupSheetSprite141(&prims->frames[i], {f.x, f.y}, {f.width, f.height});
    } else {
      SetupSheetSprite152(&prims->frames[i], {f.x, f.y}, {f.width, f.height});
    }
  }
  // The range is half-open, its end one past the last frame used; with no frames there is nothing
  // to push.
  if (layout.frameCount > 0) PushDrawEntry(&prims->frames[0], &prims->frames[layout.frameCount], kLayer);
  for (int32_t i = 0; i < layout.markCount; ++i) {
    const FreeSheetMark& m = layout.marks[i];
    if (m.kind == kFreeMarkGeneral) {
      SetupGeneralMark(&prims->marks[i], m.x, m.y);
    } else {
      // The kind indexes kMarkRecords directly, so it must be a FREE_SHEET_MARK_ID value: player 1
      // takes record 18 and player 2 record 19.
      SetSheetSprite(&prims->marks[i], WINDOW_SHEET_MARK, kMarkRecords[m.kind], {m.x, m.y}, 1.0f);
    }
  }
  if (layout.markCount > 0) PushDrawEntry(&prims->marks[0], &prims->marks[layout.markCount], kLayer);
  for (int32_t i = 0; i < layout.textCount; ++i) {
    const FreeSheetText& t = layout.texts[i];
    QueueFontText(&prims->fonts[i], t.x, t.y, t.size, t.colour, TEXT_ALIGN_LEFT, t.text, 0.0f);
  }
}

}  // namespace

void SetupGeneralMark(CPrimSprt* sprite, float x, float y) {
  if (sprite == nullptr) return;
  SetSheetSprite(sprite, WINDOW_SHEET_MARK, kMarkRecords[kFreeMarkGeneral], {x, y}, 1.0f);
  // The width is the sheet's own, so the layout need only hold the point.
  const float half = (sprite->x1 - sprite->x0) * 0.5f;
  // Both edges move by the same amount, so the width is kept: a mark from 100 to 120 ends up from
  // 110 to 130.
  sprite->x0 += half;
  sprite->x1 += half;
}

const char* GetFreeDifficultyLabel(int32_t choice) {
  return choice >= 0 && choice < kFreeDifficulties ? GetSystemText(kFreeDifficultyLabelFirst + choice) : "";
}

const char* GetFreeBalanceLabel(int32_t choice) {
  return choice >= 0 && choice < kFreeBalances ? GetSystemText(kFreeBalanceLabelFirst + choice) : "";
}

const char* GetFreeLevelLabel(int32_t choice, char* buffer, int32_t bufferBytes) {
  // The random choice is tested first because it needs no buffer; a null buffer only empties the
  // numbered choices.
  if (choice == kFreeLevelChoices - 1) return GetSystemText(kFreeRandomLevelLabel);
  if (choice < 0 || choice >= kFreeLevelChoices || buffer == nullptr || bufferBytes <= 0) return "";
  // Choice 4 prints "55". Two digits and the terminator fit the layout's 4-byte buffers, and a
  // smaller buffer would cut the number short without overrunning.
  std::snprintf(buffer, static_cast<size_t>(bufferBytes), "%d", kFreeLevelShown[choice]);
  return buffer;
}

const char* GetFreeStageLabel(int32_t stage) { return GetFreeLandLineText(stage); }

const char* GetFreeOfficerLabel(int32_t officer, char* buffer, int32_t bufferBytes) {
  if (officer < 0 || officer >= kFreeOfficerItems) return GetSystemText(kFreeEmptySlotLabel);
  return GetFreeCharaLineName(officer, buffer, bufferBytes);
}

int32_t FreeStartLabelColour(bool onCursor, bool canStart) {
  // Refusal is tested before the cursor, so a start row that cannot start keeps its refused colour
  // even when selected.
  if (!canStart) return kFreeTextRefusedColour;
  return FreeTextColour(onCursor);
}

void LayOutFreeArmySettings(FreeSheetLayout* layout, const FreeArmySheetValues& v, float x, float y) {
  if (layout == nullptr) return;
  Clear(layout);
  const int32_t startRow = kFreeArmySheetRows - 1;
  for (int32_t row = 0; row < startRow; ++row) AddRow(layout, row, v.row, kFreeArmyRowLabels[row], x, y);
  AddStartRow(layout, startRow, v.row, kFreeArmyRowLabels[startRow], v.canStart, x, y);
  AddDifficulties(layout, v.difficulty, x, RowY(y, 0));
  AddLevels(layout, 0, v.allyLevel, x, RowY(y, 1));
  AddLevels(layout, 1, v.enemyLevel, x, RowY(y, 2));
  for (int32_t i = 0; i < kFreeBalances; ++i) {
    AddText(layout, GetFreeBalanceLabel(i), ChoiceColour(i, v.forceBalance),
            x + kChoiceX + kBalancePitch * static_cast<float>(i), RowY(y, 3) + kTextInsetY);
  }
  // Stage has a single value instead of side-by-side choices, so its colour follows the cursor
  // row.
  AddText(layout, GetFreeStageLabel(v.stageId), FreeTextColour(v.row == 4), x + kChoiceX, RowY(y, 4) + kTextInsetY);
  // The two armies side by side below the start row.
  const float panelTop = RowY(y, kFreeArmySheetRows) + kPanelGap;
  const int32_t* armies[2] = {v.armyA, v.armyB};
  const int32_t generals[2] = {v.generalA, v.generalB};
  for (int32_t side = 0; side < 2; ++side) {
    // The panels start at x and x + 492; together with the gap they span 480 + 12 + 480 = 972, the
    // width of a row.
    const float left = x + (kPanelWidth + kPanelGap) * static_cast<float>(side);
    AddFrame(layout, left, panelTop, kPanelWidth, kRowPitch * (kFreePositionLines + 1) + kRowHeight, false);
    // Each panel is headed by its army's title, the names below it.
    AddText(layout, GetSystemText(kFreeArmyTitles[side]), kFreeTextColour, left + kTextInsetX, panelTop + kTextInsetY);
    // True for exactly one side. With playerInArmyA false, side 0 compares true with false and
    // side 1 false with false, so the player marks go to army B.
    const bool playerSide = (side == 0) == v.playerInArmyA;
    // The cursor row of -1 keeps the names here unhighlighted, since the cursor moves over the
    // rows above and not the panels.
    AddArmyNames(layout, armies[side], side * kFreePositionLines, generals[side], -1, playerSide, v.twoPlayers,
                 false, left, panelTop + kRowPitch);
  }
}

void LayOutFreeEventSettings(FreeSheetLayout* layout, const FreeEventSheetValues& v, float x, float y) {
  if (layout == nullptr) return;
  Clear(layout);
  const int32_t startRow = kFreeEventSheetRows - 1;
  for (int32_t row = 0; row < startRow; ++row) AddRow(layout, row, v.row, kFreeEventRowLabels[row], x, y);
  AddStartRow(layout, startRow, v.row, kFreeEventRowLabels[startRow], v.canStart, x, y);
  AddDifficulties(layout, v.difficulty, x, RowY(y, 0));
  AddLevels(layout, 0, v.allyLevel, x, RowY(y, 1));
  AddLevels(layout, 1, v.enemyLevel, x, RowY(y, 2));
  AddText(layout, GetFreeStageLabel(v.stageId), FreeTextColour(v.row == 3), x + kChoiceX, RowY(y, 3) + kTextInsetY);
  // The officer uses the name buffer after the two army columns, index 16 with eight lines each.
  AddText(layout, GetFreeOfficerLabel(v.officer, layout->names[2 * kFreePositionLines], 32), FreeTextColour(v.row == 4),
          x + kChoiceX, RowY(y, 4) + kTextInsetY);
}

void LayOutFreePositions(FreeSheetLayout* layout, const FreePositionColumnValues& v, float x, float y) {
  if (layout == nullptr) return;
  Clear(layout);
  AddFrame(layout, x, y, kLineWidth + 2.0f * kPanelGap, kRowPitch * (kFreePositionLines + 1) + kRowHeight, false);
  AddText(layout, GetSystemText(v.titleRow), kFreeTextColour, x + kTextInsetX, y + kTextInsetY);
  const float linesTop = y + kRowPitch;
  // Line frames and names share linesTop and the row pitch, so a highlighted frame and its
  // highlighted name stay on the same line. A cursorRow of -1 highlights neither.
  for (int32_t i = 0; i < kFreePositionLines; ++i) {
    AddFrame(layout, x + kPanelGap, linesTop + kRowPitch * static_cast<float>(i), kLineWidth, kRowHeight,
             i == v.cursorRow);
  }
  AddArmyNames(layout, v.officers, 0, v.generalSlot, v.cursorRow, v.playerColumn, v.twoPlayers, true, x + kPanelGap,
               linesTop);
}

void DrawFreeArmySettings(FreeSheetPrims* prims, const FreeArmySheetValues& values, float x, float y) {
  if (prims == nullptr) return;
  // The layout is rebuilt from the values on each call, so the sheet keeps no state of its own to
  // refresh when a value changes.
  LayOutFreeArmySettings(&prims->layout, values, x, y);
  Queue(prims);
}

void DrawFreeEventSettings(FreeSheetPrims* prims, const FreeEventSheetValues& values, float x, float y) {
  if (prims == nullptr) return;
  LayOutFreeEventSettings(&prims->layout, values, x, y);
  Queue(prims);
}

void DrawFreePositions(FreeSheetPrims* prims, const FreePositionColumnValues& values, float x, float y) {
  if (prims == nullptr) return;
  LayOutFreePositions(&prims->layout, values, x, y);
  Queue(prims);
}
