#pragma once
// The scenario editor's map side: the land colours its menus show, the
// check that a scenario's lands may be saved, and the influence editor's
// state with the placement window of one land. The map events write the
// realm work tables at once; the placement window collects its ten slots
// and writes nothing until the placement is applied.
//
// Sections: the land colours, the save check, the influence editor, the
// placement window, the land officers window, the scenario menu, the area
// menu.
//
// Bad input is refused with a result, never trusted: a land outside 0..23,
// an influence outside 0..39, an officer outside 0..2102, an officer
// already in another slot.
//
// Threads: the thread that steps the edit screens.

#include <cstdint>

#include "game/data/state/scenario_source_tables.h"
#include "game/modes/edit/edit_scenario_wandering.h"
#include "game/ui/dominy_window.h"
#include "game/ui/prim_font.h"

inline constexpr int32_t kPlacementSlots = 10;

// System texts of the map side's refusals and questions.
inline constexpr int32_t kTextLandWithoutInfluence = 1351;
inline constexpr int32_t kTextOneInfluenceHoldsAll = 1352;
inline constexpr int32_t kTextTooManyLandLords = 1366;
inline constexpr int32_t kTextDissolveInfluence = 1388;
inline constexpr int32_t kTextCapitalMoveRefused = 2381;

// Help lines of the influence editor.
inline constexpr int32_t kHelpBrowseUnheld = 265;
inline constexpr int32_t kHelpBrowseOwn = 301;
inline constexpr int32_t kHelpInfluencePicked = 302;
inline constexpr int32_t kHelpPlacementFilled = 304;
inline constexpr int32_t kHelpLandLordPicked = 305;
inline constexpr int32_t kHelpPlacementEmpty = 317;
inline constexpr int32_t kHelpLandElsewhere = 383;

// ---------------------------------------------------------- the land colours
// What a map shows of the influences: bit n of `mask` set while land n is
// held by an officer of an influence 0..39, and that influence's colour
// word (0..23 or -1) in `colours[n]`.
struct ScenarioLandColours {
  uint32_t mask = 0;
  int32_t colours[kScenarioLandCount] = {};
  bool highlight = false;
  uint32_t highlightMask = 0;
};
// Lands without such a holder have their bit cleared and keep their colour;
// a colour word outside 0..23 and -1 is not taken over either.
void RefreshLandColours(ScenarioLandColours* colours);

// ------------------------------------------------------------ the save check
// 0 when the lands may be saved; 1351 for the first land whose holder is
// no officer, has no influence 0..39 or whose influence has no ruler; 1352
// when every land belongs to the same influence.
int32_t ValidateScenarioLands();

// ------------------------------------------------------- the influence editor
enum ScenarioAllianceMode : int32_t {
  kAllianceIdle = -1,
  kAllianceBrowse = 0,
  kAllianceInfluencePicked = 1,
  kAllianceLandLordPicked = 2,
  kAlliancePlacement = 3,
};

class CEditBushouPositionWin;

struct CEditScenarioAllianceState {
  int32_t mode = kAllianceIdle;
  int32_t pickedInfluence = -1;
  int32_t pickedOfficer = -1;
  bool mapUpdate = false;
};

// Mode 0, nothing picked, the map updated every frame.
void StartInfluenceEditor(CEditScenarioAllianceState* state);
// Idle, nothing picked (the area menu's reset of an ended editor).
void ResetInfluenceEditor(CEditScenarioAllianceState* state);

// The map as the influence editor draws it in its mode: mode 0 the colours
// without highlight; mode 1 with the picked influence's lands highlighted;
// mode 2 only the picked influence's lands, the picked lord's highlighted.
void RefreshInfluenceMap(const CEditScenarioAllianceState* state, ScenarioLandColours* colours);

// What a map event asks of the controller besides the realm writes.
struct InfluenceMapOutcome {
  int32_t sound = -1;     // UI sound, -1 none
  int32_t text = 0;       // system text to show, 0 none
  int32_t question = 0;   // system text of a yes/no question, 0 none
  int32_t help = -1;      // help line, -1 unchanged
  bool ended = false;     // the editor ends (cancel in browse)
  bool refreshLand = false;  // the land officers window shows the land again
};
// One event of the map (1 decide, 2 cancel, 3 and 4 the extra buttons, 12,
// 13..16 the cursor) on land `land`. A placement window that opens is
// filled into `placement`. Unknown events and lands outside 0..23 do
// nothing; the state is left as it was.
InfluenceMapOutcome OnInfluenceMapEvent(CEditScenarioAllianceState* state, CEditBushouPositionWin* placement,
                                        int32_t event, int32_t land);
// The placement window ended: event 11 applied (browse), event 12 applied
// with slot 0's officer picked as land lord, or a confirmed cancel
// (browse). The help line of the new mode.
int32_t EndPlacement(CEditScenarioAllianceState* state, const CEditBushouPositionWin* placement, bool pickLandLord);

// The answer to the dissolve question (2 yes, 3 no): on yes the picked
// influence is dissolved and the editor is back in browse. True when it
// was dissolved.
bool ConfirmDissolveInfluence(CEditScenarioAllianceState* state, int32_t answer);

// Steps the influence's type word 0, 1, 2, 3, 0; false for an influence
// without a ruler.
bool StepInfluenceType(int32_t influence);

// -------------------------------------------------------- the placement window
struct PlacementSlot {
  int32_t officer = -1;
  int32_t position = -1;
};

enum PlacementMode : int32_t {
  kPlacementNone = -1,
  kPlacementCapital = 0,
  kPlacementOtherLand = 1,
};

// The window raises 1 decide, 2 cancel, 3 (only on a slot with an
// officer), 11 and 12 (only while the placement may be applied), 13/14
// the column and 15/16 the code (only where StepPlacementCode may act);
// event 4 is never raised.
class CEditBushouPositionWin : public CDominyWindowBase {
 public:
  bool OnDecide() override { return true; }
  bool OnCancel() override { return true; }
  bool OnPadBit20(bool fresh) override;
  bool OnPadBit3() override;
  bool OnPadBit0() override { return OnPadBit3(); }
  // The column wraps round its ends only on a fresh press.
  bool OnUp(bool fresh) override { return fresh || column > 0; }
  bool OnDown(bool fresh) override { return fresh || column < kPlacementSlots - 1; }
  bool OnLeft(bool) override { return CanStepCode(); }
  bool OnRight(bool) override { return CanStepCode(); }
  void OnUpdate() override { ++pulse; }
  // The land's name and the ten slots, each with its officer's name and
  // position name; the slot under the column blinks while focused.
  void DrawContents() override;

  PlacementSlot slots[kPlacementSlots];
  int32_t land = -1;
  int32_t mode = kPlacementNone;
  int32_t column = 0;
  bool focused = false;
  int32_t pulse = 0;

 private:
  bool CanStepCode() const;
  CPrimFont header_;
  CPrimFont lines_[kPlacementSlots][2];
};

// Empty slots, no land, mode -1, column 0.
void ResetPlacement(CEditBushouPositionWin* window);
// For land 0..23 in mode 0 or 1: the officers standing in the land that
// serve its holder's influence, at most ten in officer order, sorted by
// position, each with its own code. False, with the window reset, for a
// land or mode out of range.
bool FillLandPlacement(CEditBushouPositionWin* window, int32_t land, int32_t mode);
// The code an officer gets when put into `slot`: mode 0 slot 0 ruler (1),
// mode 1 slot 0 land lord (4), every other slot officer (5).
int32_t GetPlacementDefaultCode(int32_t mode, int32_t slot);
// Events 13/14: the column moves by `step`, wrapping over the ten slots.
void MovePlacementColumn(CEditBushouPositionWin* window, int32_t step);
// Events 15/16 (step -1/+1), in mode 0 on slots 1..9 holding an officer:
// the code moves in that direction, wrapping over 0..9, to the next of
// 2 and 3 that no other slot holds, or 5. False when nothing changes.
bool StepPlacementCode(CEditBushouPositionWin* window, int32_t step);
// The officer list's choice: `officer` (or -1, emptying the slot) into the
// slot under the column with its default code. False for an officer
// outside 0..2102 and -1 or one already in another slot.
bool PutPlacementOfficer(CEditBushouPositionWin* window, int32_t officer);
// Event 3: empties the slot under the column; false when it is empty.
bool ClearPlacementSlot(CEditBushouPositionWin* window);
// Whether any slot holds an officer (help line 304 or 317).
bool HasPlacementOfficer(const CEditBushouPositionWin* window);
// Events 11 and 12 apply only with slot 0 and one of slots 1..9 filled.
bool CanApplyPlacement(const CEditBushouPositionWin* window);
// Events 11 and 12: PlaceLandOfficers with the window's land and its ten
// slots. False, with nothing written, when CanApplyPlacement says no or
// the realm refuses the slots.
bool ApplyPlacement(const CEditBushouPositionWin* window);
// Whether `officer` sits in a slot (the officer list hides it).
bool IsInPlacement(const CEditBushouPositionWin* window, int32_t officer);

// ---------------------------------------------------- the land officers window
enum KingdomBushouListMode : int32_t {
  kLandListInfluence = 0,  // neither wandering nor free
  kLandListWandering = 1,  // positions 7 and 8
  kLandListFree = 2,       // position 9
};
inline constexpr int32_t kLandOfficerPageRows = 10;
inline constexpr int32_t kInfluenceTypeLabelText = 845;

// It takes no input: its controller pages it.
class CEditKingdomBushouWin : public CDominyWindowBase {
 public:
  void OnUpdate() override { ++pulse; }
  // The land's name, the page of the pages, the influence's type in list
  // mode 0, and the page's officers by name and position name.
  void DrawContents() override;

  int32_t officers[kScenarioOfficerCount];  // -1 filled
  int32_t land = -1;
  int32_t listMode = kLandListInfluence;
  int32_t count = 0;
  int32_t page = 0;
  int32_t pulse = 0;

 private:
  CPrimFont header_[4];
  CPrimFont lines_[kLandOfficerPageRows][2];
};
// The officers standing in land 0..23 that the list mode takes, sorted by
// position (officer order among equals); page 0. A land outside 0..23 or a
// mode outside 0..2 gives an empty list without a land.
void FillLandOfficers(CEditKingdomBushouWin* window, int32_t land, int32_t listMode);
// (count - 1) / 10 + 1, and 1 for an empty list.
int32_t GetLandOfficerPageCount(const CEditKingdomBushouWin* window);
// Events 5/6: the previous or next page, wrapping.
void TurnLandOfficerPage(CEditKingdomBushouWin* window, int32_t step);
// The system text naming influence type 0..3 (905 down to 902); 0 for
// another type.
int32_t GetInfluenceTypeText(int32_t type);

// ------------------------------------------------------------ the scenario menu
inline constexpr int32_t kScenarioMenuRosterItem = 3;
inline constexpr int32_t kScenarioMenuFinishItem = 4;
inline constexpr int32_t kTextQuitScenarioEdit = 1309;
inline constexpr int32_t kRulerOverviewColumns = 4;
inline constexpr int32_t kRulerOverviewInfluences = 24;

// The menu's side of the editor: which sub-editor is open (items 0..3, -1
// none), which panel is shown, the question asked and the save under way.
struct CEditScenarioMenuState {
  int32_t openItem = -1;
  bool explanationShown = true;  // else the ruler overview
  bool refresh = true;           // the land colours follow the realm
  bool saving = false;
  int32_t question = 0;  // system text of the open question, 0 none
  int32_t cursor = 0;    // the menu's item under the cursor
};

// What a menu event asks of the controller.
struct ScenarioMenuOutcome {
  int32_t opened = -1;  // the sub-editor item opened, -1 none
  int32_t text = 0;     // a refusal to confirm (1351, 1352)
  bool startSave = false;
};
// Event 1 on item `item` (0..3 open their sub-editor, 4 checks the lands
// and starts the save), 2 the quit question, 3 the panels swapped, 11 the
// cursor to the finish item. Ignored while a sub-editor, a question or a
// save is under way, and for an item outside 0..4.
ScenarioMenuOutcome OnScenarioMenuEvent(CEditScenarioMenuState* state, int32_t event, int32_t item);
// A sub-editor ended: the item it was, and the menu back in front with
// the colours refreshed; -1 when none was open.
int32_t ReturnToScenarioMenu(CEditScenarioMenuState* state);
// The quit question's answer: true (the editor ends unsaved) on 2; any
// answer closes the question.
bool ConfirmQuitScenarioEdit(CEditScenarioMenuState* state, int32_t answer);
// The save ended: on success the editor ends (true); otherwise the menu
// is back in front.
bool EndScenarioSave(CEditScenarioMenuState* state, bool succeeded);

// The ruler overview's influences: records 0..23 with a ruler, in record
// order, into `influences` (24 entries); their count. The v-th goes to
// column v % 4, row v / 4.
int32_t ListRulerOverviewInfluences(int32_t* influences);

// One cell of the ruler overview: the influence's name (its own name for
// a name word 0..57, else its ruler's listed name), the name's text colour
// (kRulerNameCopyColour when that ruler is a created officer that copies
// a person, else kRulerNamePlainColour) and its swatch's colour number
// (0..23, -1 for the default colour). False, with the empty name, for an
// influence outside 0..39.
inline constexpr int32_t kRulerNamePlainColour = 0;
inline constexpr int32_t kRulerNameCopyColour = 11;
struct RulerOverviewCell {
  const char* name = "";
  int32_t textColour = kRulerNamePlainColour;
  int32_t swatch = -1;
};
bool GetRulerOverviewCell(int32_t influence, RulerOverviewCell* out);

// ---------------------------------------------------------------- the area menu
enum ScenarioAreaEditor : int32_t {
  kAreaEditorNone = -1,
  kAreaEditorInfluences = 0,
  kAreaEditorWandering = 1,
  kAreaEditorFree = 2,
};
inline constexpr int32_t kTextClearScenarioMapQuestion = 1384;
inline constexpr int32_t kHelpAreaMenu = 264;

struct CEditScenarioAreaMenuState {
  int32_t openEditor = kAreaEditorNone;
  bool colourRefresh = false;
  int32_t question = 0;  // system text of the open question, 0 none
};

// The area menu opens: colours refreshed every frame, no editor open.
void StartScenarioAreaMenu(CEditScenarioAreaMenuState* state);
// The area menu closes: the colours are left alone.
void CloseScenarioAreaMenu(CEditScenarioAreaMenuState* state);
// What an area menu event asks of the controller.
struct AreaMenuOutcome {
  int32_t opened = kAreaEditorNone;
  bool ended = false;        // back to the scenario menu
  bool distributed = false;  // the unheld lands were spread at random
};
// Event 1 on item 0..2 opens its editor (the influence editor refreshes the
// map itself, so the colour refresh stops for it); 2 ends the area menu; 3
// asks before clearing the map; 4 spreads the unheld lands when there are
// any. Ignored while an editor or a question is open.
AreaMenuOutcome OnScenarioAreaMenuEvent(CEditScenarioAreaMenuState* state, CEditScenarioAllianceState* influences,
                                        int32_t event, int32_t item);
// The clear question's answer: on 2 every placement is cleared (true).
bool ConfirmClearScenarioMap(CEditScenarioAreaMenuState* state, int32_t answer);
// An editor ended: the menu back in front with the colours refreshed, the
// influence editor reset to idle. The editor that was open.
int32_t ReturnToScenarioAreaMenu(CEditScenarioAreaMenuState* state, CEditScenarioAllianceState* influences);
