#pragma once
// The officer editor's three read-only information windows: the full
// sheet of an edit officer (name, voice, title, ability values with
// gauges, weapon type, Ex type and the four special moves), the kit of a
// named officer beside the actions page's recommended sets, and the
// description panel of the actions and the voice and ability pages.
//
// Sections: panel texts, the sheet, the named officer's kit, the
// description panel.
//
// Each window first works out what it shows (the ...Content records: text
// rows and values, -1 for none), then draws that; game text n is row n of
// the large text table (GetMainText), system text n GetSystemText.
//
// Threads: the thread that steps the edit screens.

#include <cstdint>

#include "game/data/state/edit_officer_record.h"
#include "game/ui/dominy_window.h"
#include "game/ui/prim_font.h"
#include "game/ui/prim_sprt.h"
#include "game/ui/prim_stretch3.h"
#include "game/ui/prim_stretch9.h"


// One text of the edit screens' panels laid out and queued: square glyphs
// of `glyph` in `colour` with shadow colour 14, aligned by `align`; a
// `wrap` above 0 breaks the lines there, `spacing` apart. A null text is
// the empty text.
void QueueEditPanelText(CPrimFont* font, float x, float y, float glyph, int32_t colour, TEXT_ALIGN_ID align,
                        const char* text, float wrap = 0.0f, float spacing = 0.0f);

// ================================================================ the sheet

inline constexpr int32_t kEditInfoAbilityValues = 5;
inline constexpr int32_t kEditInfoMoves = 4;
// 14 labels, the name, voice and title, 5 values and the 6 texts of the kit.
inline constexpr int32_t kEditInfoSheetTexts = 28;
inline constexpr int32_t kEditInfoGauges = 6;
inline constexpr int32_t kEditInfoBlinkTicks = 60;

// What the sheet shows of an officer: every row -1 (and every name empty)
// when the sheet draws nothing.
struct EditBushouSheetContent {
  bool drawn = false;
  char name[kEditNameBytes] = {};
  const char* voiceName = "";
  int32_t titleRow = -1;  // game text
  // Ability type values 2, 0, 1, 7 and 5, in drawing order; the gauges are
  // filled to value / 1000.
  int32_t abilityValues[kEditInfoAbilityValues] = {};
  int32_t weaponType = -1;
  int32_t exTypeRow = -1;                  // game text
  int32_t moveRows[kEditInfoMoves] = {-1, -1, -1, -1};  // first, second, aerial, awakening
};

// The sheet of `record` with its master row `row`: nothing without the
// record or while its used flag (bit 0 of its flags) is clear. The name is
// the record's own (bytes 2..14, never read past them); the voice is
// named as the voice items name it (GetEditVoiceName); the title is game
// text 22286 + the title byte (0..99) of the realm officer the row links
// (0..2102); the Ex type and moves come from the row (rows 18069 + Ex
// type and 16665 + move, a negative value none). The ability values read
// 0 without the ability type table or for a type outside 0..12.
EditBushouSheetContent DescribeEditBushouSheet(const EditOfficerRecord* record, const CharacterRecord* row);

class CEditBushouInfoAllWin : public CDominyWindowBase {
 public:
  CEditBushouInfoAllWin() { width = 300.0f; height = 300.0f; }

  // The officer shown: its record and master row (either may be null).
  void SetShownOfficer(const EditOfficerRecord* shownRecord, const CharacterRecord* shownRow);
  // Slot 15: nothing shown.
  void Rebuild() override;
  // Slot 18: the blink counter (modulo 60).
  void OnUpdate() override;
  // Slot 19: the sheet at the window's place while a used record is set.
  void DrawContents() override;

  const EditOfficerRecord* record = nullptr;
  const CharacterRecord* row = nullptr;
  int32_t blink = 0;
  CPrimStretch9 frame;
  CPrimStretch9 innerFrame;
  CPrimFont texts[kEditInfoSheetTexts];
  CPrimSprt icons[3];
  CPrimStretch3 gaugeFrames[kEditInfoGauges];
  CPrimSprt gaugeLayers[kEditInfoGauges][3];
};

// The sheet of the edit slot n: record n and master row n + 850 (none for
// a row of 2360 or above), as the editor's menu and the file screens point
// it.
void PointEditBushouInfoAtSlot(CEditBushouInfoAllWin* window, int32_t n);

// ===================================================== the named officer's kit

inline constexpr int32_t kEditRecommendTexts = 12;
inline constexpr float kEditRecommendX = 842.0f;
inline constexpr float kEditRecommendY = 302.0f;

struct EditRecommendContent {
  bool drawn = false;
  // The weapon type the row's Ex type belongs to (Ex type table); -1 for an
  // Ex type outside 0..139 or a type outside 0..124: no name, no icon.
  int32_t weaponType = -1;
  int32_t exTypeRow = -1;
  int32_t moveRows[kEditInfoMoves] = {-1, -1, -1, -1};
};

// Named officer i's kit through its master row (GetRootOfficerCharacter);
// nothing for an i outside 0..82 or without the row.
EditRecommendContent DescribeEditRecommend(int32_t officer);

class CEditRecommendInfo : public CDominyWindowBase {
 public:
  void SetShownOfficer(int32_t officer) { shown = officer; }
  // Slot 14: nothing shown.
  void SetUp() override { shown = -1; }
  // Slot 19: placed at (842, 302), the kit of the shown officer.
  void DrawContents() override;

  int32_t shown = -1;
  CPrimStretch9 frame;
  CPrimStretch9 innerFrame;
  CPrimFont texts[kEditRecommendTexts];
  CPrimSprt icons[3];
};

// =================================================== the description panel

enum EDIT_ACTION_INFO_MODE_ID : int32_t {
  EDIT_ACTION_INFO_NONE = -1,
  EDIT_ACTION_INFO_WEAPON_TYPE = 0,
  EDIT_ACTION_INFO_EX_TYPE = 1,
  EDIT_ACTION_INFO_MOVE = 2,
  EDIT_ACTION_INFO_ABILITY = 3,
};

enum EDIT_ACTION_MOVE_KIND_ID : int32_t {
  EDIT_MOVE_KIND_FIRST = 0,
  EDIT_MOVE_KIND_AERIAL = 1,
  EDIT_MOVE_KIND_SECOND = 2,
  EDIT_MOVE_KIND_AWAKENING = 3,
};

inline constexpr int32_t kEditActionInfoBlinkTicks = 180;
inline constexpr int32_t kEditActionInfoTexts = 5;

// The pages of Ex type `ex`: 2 for a type whose second kind is marked in
// the Ex type table, else 1 (also for a type outside 0..139 or one whose
// weapon type is not 0..124).
int32_t GetEditExTypePages(int32_t ex);

class CEditBushouActionInfo;

// What the panel shows; every row -1 when it draws nothing.
struct EditActionInfoContent {
  bool drawn = false;
  int32_t weaponType = -1;        // mode 0: its name (0..124)
  int32_t titleRow = -1;          // game text: Ex type or move name
  int32_t sideRow = -1;           // system text: page title or move kind
  int32_t descriptionRow = -1;    // game text: Ex type page or move description
  int32_t abilityRow = -1;        // system text: the ability type's description
  bool arrowsShown = false;       // the Ex type's page arrows
};

// Mode -1 draws nothing; modes 0..2 nothing while the display flag is
// clear (the actions page's viewer still loads); mode 3 always.
EditActionInfoContent DescribeEditActionInfo(const CEditBushouActionInfo& panel);

class CEditBushouActionInfo : public CDominyWindowBase {
 public:
  // The fill operations of the actions and the voice and ability pages.
  void ShowWeaponType(int32_t type);
  // Mode 1; the page stays for the same Ex type, else it returns to 0.
  void ShowExType(int32_t ex);
  // The page, clamped to 0 and the shown Ex type's last page.
  void SetPage(int32_t value);
  // Mode 2 with the move's kind; a kind outside 0..3 leaves the panel as
  // it was.
  void ShowMove(int32_t move, int32_t kind);
  // Mode 3: the ability type of an ability item.
  void ShowAbilityType(int32_t type);
  void SetMode(int32_t value) { mode = value; }
  // Slot 14: mode -1, blink 0, nothing shown, page 0, kind -1, flag clear.
  void SetUp() override;
  // Slot 18: the blink counter (modulo 180).
  void OnUpdate() override;
  void DrawContents() override;

  int32_t mode = EDIT_ACTION_INFO_NONE;
  int32_t blink = 0;
  int32_t shownId = -1;
  int32_t page = 0;
  int32_t moveKind = -1;
  // The owner's ready flag, copied in every frame by the actions page.
  uint8_t displayFlag = 0;
  CPrimStretch9 frame;
  CPrimStretch9 innerFrame;
  CPrimFont texts[kEditActionInfoTexts];
  CPrimSprt arrows[2];
};
