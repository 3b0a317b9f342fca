#pragma once
// The officer file list: the line of one edit officer slot, the caption
// of its 17 category tabs, and the list over the 850 slots in slot order;
// and the list of the officers received by the import command.
//
// Sections: the line, the tabs, the list, received officers.
//
// Threads: the thread that steps the edit screens.

#include <cstdint>

#include "game/data/state/edit_officer_record.h"

#include "game/modes/edit/edit_list_configs.h"
#include "game/ui/list_model/list_mvc.h"
#include "game/ui/list_model/list_window.h"
#include "game/ui/list_view.h"
#include "game/ui/prim_font.h"
#include "game/ui/prim_sprt.h"
#include "game/ui/ui_index_tmpl.h"
#include "game/ui/ui_line_tmpl.h"
#include "game/ui/ui_tab_tmpl.h"

inline constexpr int32_t kEditBushouFileLines = 10;
inline constexpr int32_t kEditBushouFileLayout = 8;
// Slots a line can show: the files, the scratch entry, the received and
// the preview officers.
inline constexpr int32_t kEditOfficerLineSlots = 1200;

// ================================================================= the line

// What the line of edit officer slot n (0..1199) shows: the officer's name
// (terminated even when the stored 13 bytes are not) when the slot is
// used, else system text 272; `marked` for a used, marked slot. False,
// `out` cleared, for an n outside 0..1199 or without the edit table.
struct OfficerFileLineTexts {
  char name[16];
  const char* text;  // `name` for a used slot, else the system text
  bool marked;
};
bool GetOfficerFileLineTexts(int32_t n, OfficerFileLineTexts* out);

// Sheet records and offsets of an officer file line.
inline constexpr int32_t kOfficerLineMaleRecord = 22;
inline constexpr int32_t kOfficerLineFemaleRecord = 23;
inline constexpr int32_t kOfficerLineSecondMarkRecord = 24;
inline constexpr float kOfficerLineTextX = 68.0f;
// Lays out an officer file line at (x, y) over `record` (null: all
// hidden): the mark at +28 for a record in use with its mark bit (2); the
// name at +68 (with `copy`, a record copying master character c shows the
// person name of c in colour 11, at alpha 128 on a disabled line; else its
// own name when in use, system text 272 when not, in the base colour: 5
// disabled, 0 on the cursor, else 4); the sex mark at +228 for a record
// in use (female bit 1: record 23, else 22); the second mark at +254 for
// flag bit 6, in use or not. `name` holds the terminated own name. The
// lines keep the four primitives adjacent in this order and queue them as
// one range.
struct EditOfficerLinePrims {
  CPrimSprt* marker;
  CPrimFont* text;
  CPrimSprt* sexMarker;
  CPrimSprt* secondMarker;
};
void SetupEditOfficerLinePrims(const EditOfficerLinePrims& prims, float x, float y, const EditOfficerData* record,
                               bool cursor, bool disabled, bool copy, char* name, int32_t nameBytes);

// The line over edit officer slot `item` (0..1199), names copied; nothing
// for another item. Queued while the 2D draw list has room.
class CUiLineEditBushouFileSel : public CUiLineTmpl<int32_t> {
 public:
  void Draw() override;

  CPrimSprt marker;
  CPrimFont font;
  CPrimSprt sexMarker;
  CPrimSprt secondMarker;

 private:
  char name_[kEditNameBytes + 3] = {};
};

// ================================================================= the tabs

// Tab c's caption: the player's name of the block of 50 slots
// (GetEditFileCategoryName); the empty text outside 0..16.
// The tab spans the list: as wide as its lines less the inset (296), from
// the first refresh on.
class CUiSimpleTabEditBushouFileSel : public CUiSimpleTabTmpl<int32_t> {
 public:
  static constexpr bool kSpansList = true;
  void Update() override;

 private:
  char caption_[16] = {};
};

// ================================================================= the list

using EditBushouFileSelList =
    CListMVCTmpl<kEditBushouFileItems, kEditBushouFileLines, CUiLineEditBushouFileSel, CUiSimpleTabEditBushouFileSel,
                 CUiIndexTmpl<0>, CListLayout<kEditBushouFileLayout>, EditBushouFileSelFiltering,
                 EditUnsortedSorting>;

class CEditBushouFileListWin : public CListWindow<EditBushouFileSelList, int32_t> {
 public:
  // Out of line: the list is built and destroyed in this unit only, not
  // again in every unit of the screens that hold one.
  CEditBushouFileListWin();
  ~CEditBushouFileListWin() override;
  // The base's binding, then the list built.
  void SetUp() override;
  // The two extra buttons (delete, mark) are reported as events 3 and 4 on
  // a fresh press over a file in use only: held, they would delete or
  // toggle the mark again every few frames. Start (the commands) is
  // always reported, as event 11; the test-battle button, event 12, over
  // a file in use. What then acts is the controller's to say.
  bool OnPadBit20(bool fresh) override { return fresh && CurrentFileInUse(); }
  bool OnPadBit23(bool fresh) override { return fresh && CurrentFileInUse(); }
  bool OnPadBit3() override { return true; }
  bool OnPadBit0() override { return CurrentFileInUse(); }
  // The controller plays the sounds of what it does with these.
  void GetDecideSound(int32_t* sound) override { *sound = -1; }
  void GetPadBit20Sound(int32_t* sound) override { *sound = -1; }
  void GetPadBit23Sound(int32_t* sound) override { *sound = -1; }
  void GetPadBit3Sound(int32_t* sound) override { *sound = -1; }
  void GetPadBit0Sound(int32_t* sound) override { *sound = -1; }

 private:
  // The item under the cursor is an officer file (0..849) in use.
  bool CurrentFileInUse() const;
};

// ======================================================= received officers

inline constexpr int32_t kReceptBushouFileLines = 10;

// What the line of entry i (0..1199) of the edit officer table shows. The
// name: a record whose character link names a character row (below 2360)
// shows that row's person's name, dimmed (alpha 128) while the line is
// picked; else a record in use its own name (terminated within its 13
// bytes); else system text 272. The marks: `marked` for a record in use
// with its mark bit (flag bits 0 and 2), `gender` the female bit (1) or
// not (0) of a record in use, -1 for one not in use, `keepsOwnValues`
// flag bit 6. False, `out` cleared, for another i, a null `out` or
// without the table.
struct ReceptBushouLineTexts {
  char name[16];
  const char* text;
  bool dimmed;
  bool marked;
  int32_t gender;
  bool keepsOwnValues;
};
bool GetReceptBushouLineTexts(int32_t i, bool picked, ReceptBushouLineTexts* out);

// A line of the received officers: Update binds it to the table entry of
// its item (none outside 0..1199), Draw lays the officer file line out
// over that entry, names copied.
class CUiLineReceptBushouFileSel : public CUiLineTmpl<int32_t> {
 public:
  void Update() override;
  void Draw() override;

  const EditOfficerData* record = nullptr;
  CPrimSprt marker;
  CPrimFont font;
  CPrimSprt sexMarker;
  CPrimSprt secondMarker;

 private:
  char name_[kEditNameBytes + 3] = {};
};

using ReceptBushouFileSelList =
    CListMVCTmpl<kReceptBushouFileItems, kReceptBushouFileLines, CUiLineReceptBushouFileSel, CUiTabTmpl<int32_t>,
                 CUiIndexTmpl<0>, CListLayout<kEditBushouFileLayout>, ReceptBushouFileSelFiltering,
                 EditUnsortedSorting>;

class CReceptBushouFileListWin : public CListWindow<ReceptBushouFileSelList, int32_t> {
 public:
  // Out of line, as the officer file list's.
  CReceptBushouFileListWin();
  ~CReceptBushouFileListWin() override;
  // The base's binding, then the list built.
  void SetUp() override;
};
