#pragma once
// The small windows of the army file list: its command window (swap,
// upload, download), the line of one army file and the file list window.
//
// Sections: the command window, the file line, the file list.
//
// The command window reports to its owner through the owner callback pair
// of CUIWindow (SetWindowCallback); the owner then reads `command`
// (EDIT_ARMY_FILE_COMMAND_ID, edit_army_files.h). Threads: the thread that
// steps the edit screens.

#include <cstdint>

#include "game/app/edit_table.h"
#include "game/modes/edit/edit_army_files.h"
#include "game/modes/edit/edit_design_files.h"
#include "game/modes/edit/edit_list_configs.h"
#include "game/ui/dominy_window.h"
#include "game/ui/list_model/list_mvc.h"
#include "game/ui/list_model/list_window.h"
#include "game/ui/ui_index_tmpl.h"
#include "game/ui/ui_tab_tmpl.h"
#include "game/ui/ui_line_tmpl.h"
#include "game/ui/prim_font.h"
#include "game/ui/prim_sprt.h"
#include "game/ui/prim_stretch9.h"

// ====================================================== the command window

inline constexpr int32_t kArmyFileCommandCount = 3;

// The edit data text row of command i's label: swap 76, upload 79 and
// download 80 (the officer files' rows for the same commands); -1 for
// another i.
int32_t GetArmyFileCommandLabelRow(int32_t command);

// The commands one under the other. Pad slots: 14 reset, 19 draw, 24
// decide, 25 cancel, 26 and 27 up and down; 15, 18 and 20 do nothing.
class CEditArmyFileCommandSelectWin : public CDominyWindowBase {
 public:
  CEditArmyFileCommandSelectWin();

  // Cursor 0, no command.
  void SetUp() override;
  // The frame of 260 x 200 at the window's position, each command's cell
  // of 216 x 52 at (22, 22 + 52 i) with the cursor frames (pulsing on the
  // chosen one), its label in glyphs of 24 at (130, 36 + 52 i), colour 0
  // on the chosen command and 4 elsewhere; queued while the 2D draw list
  // has room.
  void DrawContents() override;
  // command = cursor, then the owner told; true.
  bool OnDecide() override;
  // command = -1, then the owner told; true.
  bool OnCancel() override;
  // Past an end only on a fresh press, to the other end. True when the
  // cursor moved.
  bool OnUp(bool fresh) override;
  bool OnDown(bool fresh) override;

  int32_t cursor = 0;
  int32_t command = ARMY_FILE_COMMAND_CANCEL;
  int32_t blink = 0;  // 0..59
  CPrimStretch9 frame;
  CPrimStretch9 cells[kArmyFileCommandCount][2];
  CPrimFont labels[kArmyFileCommandCount];
};

// ============================================================ the file line

// What the line of army file n shows: the army's name (terminated even
// when the stored 13 bytes are not) when it is used, else system text 272;
// `protectedMark` for a used, protected army. False, `out` cleared, for an
// n outside 0..39 or without the edit table.
struct ArmyFileLineTexts {
  char name[16];
  const char* text;  // `name` for a used army, else the system text
  bool protectedMark;
};
bool GetArmyFileLineTexts(int32_t n, ArmyFileLineTexts* out);

// Lays out an army file line at (x, y) over `texts` (null: both hidden):
// the mark (kFileLineMarkRecord) at +16 for a used, marked army, the
// name or the empty text at +48 in the base colour (5 on a disabled line,
// else 0 on the cursor line and 4 elsewhere), left-aligned.
void SetupEditArmyLinePrims(CPrimSprt* marker, CPrimFont* text, float x, float y, const ArmyFileLineTexts* texts,
                            bool cursor, bool disabled);

// The line over army file `item` (0..39); nothing for another item. The
// mark and the text are queued as one range while the 2D draw list has
// room.
class CUiLineEditArmyFileSel : public CUiLineTmpl<int32_t> {
 public:
  void Draw() override;

  CPrimSprt marker;
  CPrimFont font;

 private:
  ArmyFileLineTexts texts_{};
};

// ============================================================ the file list

inline constexpr int32_t kArmyFileListLines = 10;
inline constexpr int32_t kArmyFileListLayout = 9;

using EditArmyFileSelList =
    CListMVCTmpl<kEditArmyFileItems, kArmyFileListLines, CUiLineEditArmyFileSel, CUiTabTmpl<int32_t>, CUiIndexTmpl<0>,
                 CListLayout<kArmyFileListLayout>, EditArmyFileSelFiltering, EditUnsortedSorting>;

// Every army slot, used or not. Pad bits 23 and 20 (events 4 and 3) are
// offered on a fresh press over a used army only; the owner plays the
// decide sound itself.
class CEditArmyFileSelListWin : public CListWindow<EditArmyFileSelList, int32_t> {
 public:
  bool OnPadBit23(bool fresh) override { return fresh && IsEditFileUsed(EDIT_KIND_ARMY, GetCurrentItem()); }
  bool OnPadBit20(bool fresh) override { return fresh && IsEditFileUsed(EDIT_KIND_ARMY, GetCurrentItem()); }
  void GetDecideSound(int32_t* sound) override { *sound = -1; }
};
