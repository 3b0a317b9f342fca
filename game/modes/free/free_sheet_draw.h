#pragma once
// The drawing of the free battle sheets: the army battle settings, the
// event and request battle settings and the officer position columns do
// not draw themselves; each hands its values to one drawer, which lays the
// sheet out (what each text says, in which colour, which row is
// highlighted) and fills and queues the sheet's primitive block.
//
// Colours: 0 on the cursor row and for the current choice, 4 elsewhere;
// the start label 5 whenever the battle cannot start.
//
// Threads: the thread that draws the free menu.

#include <cstdint>

#include "game/modes/free/free_battle_settings.h"
#include "game/modes/free/free_battle_setup.h"
#include "game/ui/prim_font.h"
#include "game/ui/prim_sprt.h"
#include "game/ui/prim_stretch9.h"

inline constexpr int32_t kFreeArmySheetRows = 7;   // rows 0..5 and the start row 6
inline constexpr int32_t kFreeEventSheetRows = 6;  // rows 0..4 and the start row 5
inline constexpr int32_t kFreePositionLines = kFreeArmySlots;  // one line per army slot

// System text rows of the sheets.
inline constexpr int32_t kFreeArmyRowLabels[kFreeArmySheetRows] = {103, 804, 805, 806, 695, 807, 808};
inline constexpr int32_t kFreeEventRowLabels[kFreeEventSheetRows] = {103, 804, 805, 695, 2236, 808};
inline constexpr int32_t kFreeDifficultyLabelFirst = 14;
inline constexpr int32_t kFreeRandomLevelLabel = 473;
inline constexpr int32_t kFreeBalanceLabelFirst = 697;
inline constexpr int32_t kFreeEmptySlotLabel = 23;
inline constexpr int32_t kFreeArmyTitles[2] = {802, 803};
inline constexpr int32_t kFreeGeneralLabel = 784;
// The levels the six level choices show.
inline constexpr int32_t kFreeLevelShown[kFreeLevelChoices - 1] = {1, 5, 10, 20, 55, 99};

// ------------------------------------------------------------- the texts ---

// The label of choice i (-1 past the table gives the empty text).
const char* GetFreeDifficultyLabel(int32_t choice);
const char* GetFreeBalanceLabel(int32_t choice);
// Choices 0..5 print their level with "%d" into `buffer` (at least 4
// bytes); choice 6 is the random label; anything else the empty text.
const char* GetFreeLevelLabel(int32_t choice, char* buffer, int32_t bufferBytes);
// The stage's name: a land's for 0..23, a content stage's for 140..149,
// else the empty text.
const char* GetFreeStageLabel(int32_t stage);
// The officer's name (created officers by their own), the empty-slot label
// for an id outside 0..2102.
const char* GetFreeOfficerLabel(int32_t officer, char* buffer, int32_t bufferBytes);
// The start label's colour: 5 when the battle cannot start, else 0 on the
// cursor row and 4 elsewhere.
int32_t FreeStartLabelColour(bool onCursor, bool canStart);

// ------------------------------------------------------------ the layout ---

inline constexpr int32_t kFreeSheetTexts = 72;
inline constexpr int32_t kFreeSheetFrames = 12;
inline constexpr int32_t kFreeSheetMarks = 6;

struct FreeSheetText {
  const char* text = "";
  int32_t colour = 4;
  float x = 0.0f, y = 0.0f;
  float size = 24.0f;
};

struct FreeSheetFrame {
  float x = 0.0f, y = 0.0f, width = 0.0f, height = 0.0f;
  bool highlighted = false;
};

// Marks: the general's slot and the two players' marks.
enum FREE_SHEET_MARK_ID : int32_t {
  kFreeMarkGeneral = 0,
  kFreeMarkPlayer1 = 1,
  kFreeMarkPlayer2 = 2,
};

struct FreeSheetMark {
  int32_t kind = kFreeMarkGeneral;
  float x = 0.0f, y = 0.0f;
};

// Everything a sheet shows in one frame; the texts point at the text
// tables or at the layout's own stores.
struct FreeSheetLayout {
  FreeSheetFrame frames[kFreeSheetFrames];
  int32_t frameCount = 0;
  FreeSheetText texts[kFreeSheetTexts];
  int32_t textCount = 0;
  FreeSheetMark marks[kFreeSheetMarks];
  int32_t markCount = 0;
  char numbers[2 * (kFreeLevelChoices - 1)][4] = {};
  char names[2 * kFreePositionLines + 1][32] = {};
};

struct FreeArmySheetValues {
  int32_t row = 0;
  int32_t difficulty = 0, allyLevel = 0, enemyLevel = 0, forceBalance = 0;
  int32_t stageId = -1;
  int32_t generalA = -1, generalB = -1;
  int32_t armyA[kFreeArmySlots] = {-1, -1, -1, -1, -1, -1, -1, -1};
  int32_t armyB[kFreeArmySlots] = {-1, -1, -1, -1, -1, -1, -1, -1};
  bool twoPlayers = false;
  bool canStart = false;
  bool playerInArmyA = true;
};

struct FreeEventSheetValues {
  int32_t row = 0;
  int32_t difficulty = 0, allyLevel = 0, enemyLevel = 0;
  int32_t stageId = -1;
  int32_t officer = -1;
  bool canStart = false;
};

struct FreePositionColumnValues {
  int32_t titleRow = kFreeArmyTitles[0];
  bool playerColumn = false;
  int32_t officers[kFreePositionLines] = {-1, -1, -1, -1, -1, -1, -1, -1};
  int32_t generalSlot = -1;
  bool playerInArmyA = true;
  bool twoPlayers = false;
  int32_t cursorRow = -1;  // -1: the cursor is in the other column
};

// The layouts, with the sheet's origin at (x, y).
void LayOutFreeArmySettings(FreeSheetLayout* layout, const FreeArmySheetValues& values, float x, float y);
void LayOutFreeEventSettings(FreeSheetLayout* layout, const FreeEventSheetValues& values, float x, float y);
void LayOutFreePositions(FreeSheetLayout* layout, const FreePositionColumnValues& values, float x, float y);

// -------------------------------------------------------------- drawing ---

// One sheet's (or position column's) primitives, built once by the sheet.
struct FreeSheetPrims {
  CPrimStretch9 frames[kFreeSheetFrames];
  CPrimFont fonts[kFreeSheetTexts];
  CPrimSprt marks[kFreeSheetMarks];
  FreeSheetLayout layout;
};

// The general's mark from the mark sheet, standing half its own width
// right of (x, y), and shown.
void SetupGeneralMark(CPrimSprt* sprite, float x, float y);

// Lays the sheet out into the block and queues it on the 2D draw list.
void DrawFreeArmySettings(FreeSheetPrims* prims, const FreeArmySheetValues& values, float x, float y);
void DrawFreeEventSettings(FreeSheetPrims* prims, const FreeEventSheetValues& values, float x, float y);
void DrawFreePositions(FreeSheetPrims* prims, const FreePositionColumnValues& values, float x, float y);
