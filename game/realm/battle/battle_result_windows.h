#pragma once
// The battle result windows that the realm's result controller and the
// free battle's result screen show: the purpose window with its lines and
// cursor, the purpose detail panel with the setting it shows, the request
// information, the privilege point window, and for the realm the booty,
// the allies' results, the captive notices with the officer information,
// the treatment choice and the officer lists. They hold what they show
// and take the input that moves the controller on. The privilege point
// panel and the captive notice draw themselves, the booty and ally lists
// through their lines (battle_result_lines.h); the other windows' drawing
// comes with the result screens' art.
//
// Threads: the thread that steps the result screen.

#include <cstdint>

#include "game/data/state/battle_setup.h"
#include "game/data/state/slot_setting_hook.h"
#include "game/realm/battle/ally_bushou_lines.h"
#include "game/realm/battle/battle_result_lines.h"
#include "game/realm/battle/dominy_bushou_info.h"
#include "game/realm/battle/weapon_grade_stars.h"
#include "game/realm/realm_list_predicates.h"
#include "game/ui/choice_box.h"
#include "game/ui/dominy_window.h"
#include "game/ui/framed_text_prim.h"
#include "game/ui/list_model/list_mvc.h"
#include "game/ui/list_model/list_window.h"
#include "game/ui/list_sort/filtering_manager_tmpl.h"
#include "game/ui/list_sort/sorting_manager_tmpl.h"
#include "game/ui/prim_font.h"
#include "game/ui/prim_sprt.h"
#include "game/ui/prim_stretch9.h"
#include "game/ui/ui_index_tmpl.h"
#include "game/ui/ui_line_tmpl.h"
#include "game/ui/ui_tab_tmpl.h"

inline constexpr int32_t kBattleResultBootyIds = 20;
inline constexpr int32_t kBattleResultWeapons = 4944;

inline constexpr int32_t kBattleResultPurposeLines = 4;
// A purpose record names a purpose 0..99 in its first value.
inline constexpr int32_t kBattleResultPurposeIds = 100;

inline constexpr int32_t kPurposeValueTextBytes = 32;
struct BattleResultPurposeLine {
  int32_t record = -1;  // the set-up's purpose record 0..3
  int32_t state = -1;
  int32_t reward = -1;  // the record's reward while its state is 1, else 0
  const char* name = "";  // main text row 20,678 + the purpose id
  // The value the purpose asks for with its unit (FormatPurposeValue of
  // the record's fourth value).
  char text[kPurposeValueTextBytes] = {};
};

// "%w%s" of `value` and the unit purpose `id` counts in: system text row
// 508 + the unit kind (the second word of the purpose's definition). No
// unit text for an id outside 0..99 or without the purpose table.
void FormatPurposeValue(char* out, uint32_t size, int32_t id, int32_t value);

// The purpose window's primitives, queued as one range: the frame, the
// caption (system text row 403) and the headings (rows 710 and 711), per
// line its name, value and reward, the summary's caption (row 714) and
// labels (rows 113, 114 and 702), and the highlight of the cursor's line.
struct PurposeLinePrims {
  CPrimFont name;
  CPrimFont value;
  CPrimFont reward;
};
struct PurposeWindowPrims {
  CPrimStretch9 frame;
  CPrimFont caption;
  CPrimFont headings[2];
  PurposeLinePrims lines[4];
  CPrimSprt stateIcons[4];
  CPrimFont summaryCaption;
  CPrimFont summaryLabels[3];
  CPrimSprt outcomeIcon;
  // Each summary counter's "%d" and its unit (system text row 508).
  CPrimFont summaryCounts[2][2];
  CPrimStretch9 highlight;
};
// Outcomes 0..3 have an icon.
inline constexpr int32_t kPurposeOutcomeIcons = 4;
inline constexpr float kPurposeWindowWidth = 640.0f;
inline constexpr float kPurposeWindowHeight = 380.0f;

class CDominyBattleResultPurposeWindow : public CDominyWindowBase {
 public:
  // Slot 14: no lines, cursor 0, the state not shown.
  void SetUp() override;
  // Slot 16: the lines from the current battle set-up (FillPurposeLines).
  void OnActivate() override;
  bool OnDecide() override { return true; }
  // Events 13 and 14: the controller moves the cursor to the previous or
  // next line, which takes two lines at least.
  bool OnUp(bool) override { return lineCount > 1; }
  bool OnDown(bool) override { return lineCount > 1; }
  // Event 3: the detail of the line under the cursor, on a line that
  // exists.
  bool OnPadBit20(bool) override { return cursor >= 0 && cursor < lineCount; }
  // Slot 19: the lines that exist with their name, value and reward
  // ("%d"), the others hidden; the summary's texts; the cursor's line
  // highlighted while the state is shown. Nothing once the draw list is
  // full.
  void DrawContents() override;

  BattleResultPurposeLine lines[kBattleResultPurposeLines];
  int32_t lineCount = 0;
  int32_t cursor = 0;
  uint8_t stateShown = 0;
  // The summary: the set-up's outcome byte, the first two counters of its
  // summary record and both sides' percentages (GetSideShare).
  int32_t outcome = 255;
  int32_t summaryCounters[2] = {};
  int32_t percentages[2] = {};
  PurposeWindowPrims prims;
};

// The window's lines from the four purpose records of `setup` in order:
// every record whose first value is 0..99 gives a line (its index, its
// second value as the state, its seventh as the reward while the state is
// 1, else 0, the purpose's name and its fourth value with the purpose's
// unit); then the summary. No set-up: no lines, outcome 255, counters and
// percentages 0. The cursor stays inside the lines.
void FillPurposeLines(CDominyBattleResultPurposeWindow* window, BattleSetup* setup);

// The cursor one line back (forward), round the ends; false without lines.
bool SelectPrevPurposeLine(CDominyBattleResultPurposeWindow* window);
bool SelectNextPurposeLine(CDominyBattleResultPurposeWindow* window);

// What a purpose's description is formatted with, in order: the time
// limit in minutes, officer B's or C's name, or the number N (each number
// written with "%w").
enum PurposeDescriptionArg : int32_t {
  kPurposeArgMinutes = 0,
  kPurposeArgOfficerB = 1,
  kPurposeArgOfficerC = 2,
  kPurposeArgNumber = 3,
};
inline constexpr int32_t kPurposeDescriptionArgsMax = 3;
// The arguments of purpose `id`'s description; their count (0 for ids
// without arguments and ids outside 0..99).
int32_t GetPurposeDescriptionArgs(int32_t id, PurposeDescriptionArg args[kPurposeDescriptionArgsMax]);

// The detail of one purpose: the slot setting it shows, and its name and
// description from the setting's values in the order the controller
// copies them: the purpose id, value A, officers B and C, the number N,
// the time limit in seconds, the count and the state argument.
inline constexpr int32_t kPurposeDescriptionBytes = 120;
// The detail's primitives, queued as one range: the outer frame and three
// inner frames, the count label (system text row 710) with its "%d", the
// name, the title (colour 3) and the description.
struct PurposeStatePrims {
  CPrimStretch9 frames[4];
  CPrimFont countLabel;
  CPrimFont count;
  CPrimFont name;
  CPrimFont title;
  CPrimFont description;
  CPrimFont stateText;
  CPrimFont stateLine;
  CPrimSprt stateIcon;
};
// The word of a purpose definition that names how its progress is told
// (0..2: system text rows 1,283 + kind and 1,286 + kind); -1 for none.
inline constexpr int32_t kPurposeDefinitionStateWord = 9;
inline constexpr int32_t kPurposeStateKinds = 3;
// The state kind of purpose `id`: its definition's state word when that
// is 0..2, else -1 (also for an id outside 0..99 and without the table).
int32_t GetPurposeStateKind(int32_t id);
// The states a purpose can be in (the setting's value A, the record's
// second value) that have an icon: 0..2.
inline constexpr int32_t kPurposeStateIcons = 3;
// The state icon of `state` at `position`; hidden for a state without one.
void DrawPurposeStateIcon(CPrimSprt* icon, int32_t state, Point2D position);
inline constexpr float kPurposeStateWidth = 496.0f;
inline constexpr float kPurposeStateHeight = 300.0f;
class CDominyBattleResultPurposeStateWindow : public CDominyWindowBase {
 public:
  // Slot 6, in place of the button dispatch: only the cancel button of an
  // accepted pad, with UI sound 5, reaches the listener (as event 2); the
  // detail is read, nothing is decided on it.
  bool Input() override;
  bool OnDecide() override { return true; }
  bool OnCancel() override { return true; }
  // Slot 18: UpdatePurposeStateTexts.
  void OnUpdate() override;
  // Slot 19: the texts of the last update in the panel (PurposeStatePrims);
  // nothing once the draw list is full.
  void DrawContents() override;

  int32_t setting[kSlotSettingValues] = {};
  const char* name = "";
  char title[kPurposeValueTextBytes] = {};
  char description[kPurposeDescriptionBytes] = {};
  // How far the purpose has come: the state kind's text and its line
  // with the state argument.
  const char* stateText = "";
  char stateLine[kPurposeValueTextBytes] = {};
  PurposeStatePrims prims;
};
// The name (main text row 20,678 + id), the title (the number N with the
// purpose's unit, FormatPurposeValue), the description (main text row
// 20,778 + id, formatted with the id's arguments) and, for a purpose with
// a state kind (GetPurposeStateKind), the state text (system text row
// 1,283 + kind) and the state line (row 1,286 + kind with "%w" of the
// state argument), both empty for purposes 8 and 20 once value A is not
// 0; all empty for an id outside 0..99.
void UpdatePurposeStateTexts(CDominyBattleResultPurposeStateWindow* window);

// The result of a request battle: the request kind's name, the
// requester's name and his friendship (as a rank text) before and after,
// and on success what the request pays.
// The request panel's primitives, queued as one range: the frame, the
// caption (system text row 727), the kind's and requester's names, the
// rank texts before and after, the reward label (row 726) and the five
// rewards, and the reward item's icon, star row and name.
struct RequestInfoPrims {
  CPrimStretch9 frame;
  CPrimFont caption;
  CPrimFont names[2];
  CPrimFont ranks[2];
  CPrimFont rewardLabel;
  CPrimFont rewards[5];
  CPrimSprt itemIcon;
  CPrimSprt stars[kWeaponGradePips];
  CPrimFont itemName;
};
inline constexpr float kRequestInfoWidth = 560.0f;
inline constexpr float kRequestInfoHeight = 300.0f;
inline constexpr int32_t kRequestRewardKindWeapon = 0;
inline constexpr int32_t kRequestRewardKindStratagem = 1;
inline constexpr int32_t kRequestRewardKindEquipment = 2;

inline constexpr int32_t kRequestResultSuccess = 1;
inline constexpr int32_t kRequestResultFailure = 2;
inline constexpr int32_t kRequestRewardItemNone = -1;
class CDominyBattleResultRequestInfo : public CDominyWindowBase {
 public:
  // Slot 16: FillRequestInfo from the current set-up.
  void OnActivate() override;
  // Slot 18: the blink timer, at the frame's ticks, round at 60.
  void OnUpdate() override;
  bool OnDecide() override { return true; }
  bool OnCancel() override { return true; }
  // Slot 19: the names, rank texts and rewards ("%d" each) and the reward
  // item: a weapon with its affinity icon, its rank + 1 stars (DrawStarRow,
  // the special look for special weapons) and its name; a stratagem with
  // its category icon and name; an equipment item with its icon (at 0.73)
  // and name. Nothing once the draw list is full.
  void DrawContents() override;

  const char* kindName = "";
  const char* requesterName = "";
  const char* rankBefore = "";
  const char* rankAfter = "";
  int32_t result = 0;
  int32_t merit = 0;
  int32_t virtue = 0;
  int32_t funds[3] = {};
  int32_t rewardKind = kRequestRewardItemNone;
  int32_t rewardId = -1;
  int32_t blinkTimer = 0;
  RequestInfoPrims prims;
};
// Reads the request the set-up's battle was fought for (its request cell
// 0..191: land cell / 8, slot cell % 8). The names always: system text row
// 2,890 + the request kind (empty for a kind of 64 or more) and the
// requester's name. Then by the set-up's outcome: 1 or 3, a failure, with
// no rewards and the requester's current friendship both before and after;
// 0 or 2, a success, with the kind's merit, virtue and purse rewards, the
// friendship after the kind's gain and the slot's reward item; any other
// outcome leaves the rest cleared. A cell outside 0..191 or without a
// slot gives empty names and nothing else. While the battle request is a
// free battle's (kind 2) only the result is shown: a failure for outcomes
// 1 and 3, else a success.
void FillRequestInfo(CDominyBattleResultRequestInfo* window, const BattleSetup* setup);

// Adds a battle's privilege points to the live progress data: the balance
// grows up to 999,999, the lifetime total without a cap, neither below 0.
// The new balance; 0 without progress data (nothing stored).
int32_t AddBattlePrivilegePoints(int32_t points);

// The privilege point panel's primitives, queued as one range.
struct PrivilegePointPrims {
  CPrimStretch9 frame;
  CPrimFont caption;
  CPrimFont labels[2];
  CPrimFont values[2];
};
inline constexpr float kPrivilegePointWidth = 350.0f;
inline constexpr float kPrivilegePointHeight = 138.0f;
class CDominyBattleResultPrivikegePointWindow : public CDominyWindowBase {
 public:
  bool OnDecide() override { return true; }
  bool OnCancel() override { return true; }
  // Slot 19: the 350 x 138 panel with its caption (system text row 982),
  // the points earned (row 983 and "%d") and the balance (row 984 and
  // "%d"); nothing once the draw list is full.
  void DrawContents() override;

  int32_t earnedPoints = 0;
  int32_t pointBalance = 0;
  PrivilegePointPrims prims;
};

// ------------------------------------------ the realm result screen's windows ---


// The booty list: every weapon id the set-up took as booty, in id order,
// six lines at a time.
inline constexpr int32_t kBootyListLines = 6;
using CBootyListFiltering =
    CFilteringManagerTmpl<CFilterTmpl<&UiFilteringFunc::BattleResultBooty::IsMatch, 0, 0, 1>>;
using CBootyList = CListMVCTmpl<kBattleResultWeapons, kBootyListLines, CUiBootyListLine, CUiTabTmpl<int32_t>,
                                CUiBootyListIndex, CListLayout<28>, CBootyListFiltering, CSortingManagerTmpl<>>;
class CUiBootyListWin : public CListWindow<CBootyList, WEAPON_ID> {
 public:
  // Out of line: the list is built in this unit only, not again in every
  // screen's unit that holds the window.
  CUiBootyListWin();
  ~CUiBootyListWin() override;
};

// Where the booty list stands on the result screen.
inline constexpr float kBootyListX = 455.0f;
inline constexpr float kBootyListY = 105.0f;

// The weapons taken as booty: the set-up's 20 booty ids that name a weapon
// 0..4943, in set-up order, read when the window is activated, and the
// list that shows them. The window itself takes no input: the list does,
// and its decide (1) and refused decide (0) go to the window's own
// listener; the list's other events are dropped. The weapon under the
// list's cursor is the one to detail, for the officer of the battle
// request (0 when that is no officer 0..2102).
class CDominyBattleResultBootyWindow : public CDominyWindowBase {
 public:
  // Slot 1: the window's update, then the list's; then a weapon 0..4943
  // under the cursor other than the one detailed becomes the detailed one.
  void Update() override;
  // Slot 2: the window, then the list over it.
  void Draw() override;
  // Slot 6: the list's input.
  bool Input() override { return list.Input(); }
  // Slot 14: no weapons; the list bound, placed and reporting here.
  void SetUp() override;
  // Slot 16: the weapons read (FillBootyWeapons), the list rebuilt and
  // shown.
  void OnActivate() override;
  // Slot 17: the list closed.
  void OnDeactivate() override;

  int32_t weapons[kBattleResultBootyIds] = {};
  int32_t count = 0;
  CUiBootyListWin list;
  int32_t detailOfficer = -1;
  int32_t detailWeapon = -1;
};
void FillBootyWeapons(CDominyBattleResultBootyWindow* window, const BattleSetup* setup);
// The number of the set-up's booty ids that name a weapon.
int32_t CountBootyWeapons(const BattleSetup* setup);

// One ally's result as the window keeps it.
struct BattleResultAllyEntry {
  const char* name = nullptr;
  int32_t first = 0;
  int32_t second = 0;
  int32_t status = -1;  // GetAllyResultStatus (battle_result_lines.h)
};

// The allies' result panel's primitives, queued as one range: the frame,
// the caption (system text row 958), the labels (rows 715 and 959), each
// side's percentage (row 705 or 706, "%d", row 509) and the land value's
// texts (rows 109, 710 and 696) around its two bands.
struct AllyInfoPrims {
  CPrimStretch9 frame;
  CPrimFont caption;
  CPrimFont labels[2];
  CPrimFont shares[2][3];
  CPrimFont landTexts[3];
  CPrimSprt landBands[2];
};
inline constexpr float kAllyInfoWidth = 420.0f;
inline constexpr float kAllyInfoHeight = 236.0f;

// The allies' results: every side-0 slot holding an officer 0..2102, the
// two sides' percentages and the battle land's value before and after the
// battle's gain.
class CDominyBattleResultAllyInfoWindow : public CDominyWindowBase {
 public:
  // Slot 14: every entry cleared, no allies.
  void SetUp() override;
  // Slot 16: FillAllyInfo from the current set-up.
  void OnActivate() override;
  // Slot 19: the panel (AllyInfoPrims) with the land value before and
  // after as bands 0..4 (GetValueBand5); nothing once the draw list is
  // full. The band icons have no sheet records in the program's sheets
  // and stay hidden; the bands are kept in `landBands`.
  void DrawContents() override;

  int32_t officers[kBattleSideSlots] = {};
  BattleResultAllyEntry entries[kBattleSideSlots];
  int32_t count = 0;
  int32_t percentages[2] = {};
  int32_t landBefore = 0;
  int32_t landAfter = 0;
  int32_t landBands[2] = {};
  AllyInfoPrims prims;
};
// The window's entries in slot order, both percentages and the land values:
// before is the value of the set-up's land (0 for a land outside 0..23 or
// without the land table); after gains the set-up's land increment for
// set-up kinds 0, 1 and 10, up to realm parameter 153 less one, and is the
// value before for other kinds. No set-up: nothing but the clear.
void FillAllyInfo(CDominyBattleResultAllyInfoWindow* window, const BattleSetup* setup);

// A captive's notice (caption on) or the list cursor's officer beside a
// list (caption off). The caption is system text row 709 with the
// officer's name, empty for an officer outside 0..2102; it is drawn framed
// while the caption is on. The officer's portrait is drawn either way
// (DrawOfficerFace), once the character slot holds it.
inline constexpr int32_t kArrestCaptionBytes = 64;
class CDominyBattleResultArrestInfoWindow : public CDominyWindowBase {
 public:
  bool OnDecide() override { return true; }
  bool OnCancel() override { return true; }
  // Slot 19: FormatArrestCaption, the portrait, then the framed caption
  // while it is on; nothing queued once the draw list is full.
  void DrawContents() override;

  int32_t officer = -1;
  uint8_t captionShown = 1;
  char caption[kArrestCaptionBytes] = {};
  FramedTextPrim captionPrims;
  CPrimSprt portrait;
};
void FormatArrestCaption(CDominyBattleResultArrestInfoWindow* window);

// The treatment of a captive: recruit (0, while offered), release (1,
// always) and execute (2, when allowed), rebuilt every update; the cursor
// wraps round the ends only on a fresh press.
inline constexpr int32_t kTreatmentRecruit = 0;
inline constexpr int32_t kTreatmentRelease = 1;
inline constexpr int32_t kTreatmentExecute = 2;
class CDominyBattleResultArrestShoguuSelWindow : public CDominyWindowBase {
 public:
  void SetUp() override;
  void OnActivate() override { cursor = 0; }
  void OnUpdate() override;
  bool OnDecide() override { return true; }
  bool OnCancel() override { return true; }
  bool OnUp(bool fresh) override;
  bool OnDown(bool fresh) override;
  // Slot 19: the entries' texts (recruit system text row 2242, release
  // 2243, execute 2244) in the choice box, the cursor's row pulsing with
  // the blink timer.
  void DrawContents() override;
  // The entries for the flags, the cursor kept on an entry.
  void RebuildEntries();

  int32_t entries[3] = {kTreatmentRecruit, kTreatmentRelease, kTreatmentExecute};
  int32_t entryCount = 3;
  int32_t cursor = 0;
  int32_t blinkTimer = 0;
  uint8_t recruitOffered = 1;
  uint8_t executeAllowed = 0;
  ChoiceBoxPrims box;
};

// The allies' results list: the side-0 slots holding an officer, eight
// lines at a time, rebuilt when shown; decide only, never cancel.
inline constexpr int32_t kAllyInfoListLines = 8;
using CAllyInfoListFiltering =
    CFilteringManagerTmpl<CFilterTmpl<&UiFilteringFunc::AllyInfoAppreciate::IsMatchCategory, 0, 0, 1>>;
using CAllyInfoList = CListMVCTmpl<kBattleSideSlots, kAllyInfoListLines, CBattleResultAllyInfoLine, CUiTabTmpl<int32_t>,
                                   CUiIndexTmpl<0>, CListLayout<35>, CAllyInfoListFiltering, CSortingManagerTmpl<>>;
class CUiBattleResultAllyInfoListWin : public CListWindow<CAllyInfoList, uint32_t> {
 public:
  void OnActivate() override { RebuildList(); }
  bool OnCancel() override { return false; }
};
// ------------------------------------------------ the dismiss and recruit lists ---

// The officers marked in the dismiss list, recounted over all 2,103 items
// after every change of a mark.
extern int32_t FireMarkCount;
inline constexpr int32_t kBattleResultListItems = 2103;
inline constexpr int32_t kBattleResultListLines = 10;

namespace UiFilteringFunc {
// The dismiss list's items: an ally of the player or an officer the battle
// left recruitable (battle fate 5). An officer who is both appears once.
bool IsFireAllyBushou(int32_t officer, int32_t parameter);
// The recruit list's items: battle fate 5.
bool IsRecruitAllyBushou(int32_t officer, int32_t parameter);
}  // namespace UiFilteringFunc

// The officers of battle fate 5.
int32_t CountRecruitableOfficers();
// What the influence would hold once the battle's recruits join and the
// marked officers go: its officers (those of influence -1 when the
// player's officer has no person) + the recruitable - FireMarkCount.
int32_t CountOfficersAfterDismissal();

using CFireAllyBushouFiltering =
    CFilteringManagerTmpl<CFilterTmpl<&UiFilteringFunc::IsFireAllyBushou, 0, 0, 1>>;
using CRecruitAllyBushouFiltering =
    CFilteringManagerTmpl<CFilterTmpl<&UiFilteringFunc::IsRecruitAllyBushou, 0, 0, 1>>;
using CBattleResultOfficerSorting = CSortingManagerTmpl<CUiSortTmpl<&CUiSortFunc::BushouPosition, 0>>;
using CFireAllyBushouList =
    CListMVCTmpl<kBattleResultListItems, kBattleResultListLines, CUiLineFireAllyBushouSelect, CUiTabTmpl<int32_t>,
                 CUiFireAllyBushouListIndex, CListLayout<33>, CFireAllyBushouFiltering, CBattleResultOfficerSorting,
                 &IsDisableFireBushou>;
using CRecruitAllyBushouList =
    CListMVCTmpl<kBattleResultListItems, kBattleResultListLines, CUiLineRecruitAllyBushou, CUiTabTmpl<int32_t>,
                 CUiRecruitAllyBushouListIndex, CListLayout<33>, CRecruitAllyBushouFiltering,
                 CBattleResultOfficerSorting>;

// The officers the player may dismiss, in position order. Button 23 marks
// the officer under the cursor, or takes the mark back; an officer who may
// not be dismissed (a greyed line) refuses it, and so does an empty list.
// Decide is never refused: the owner checks the count. Every opening
// starts without marks.
class CUiFireAllyBushouListWin : public CListWindow<CFireAllyBushouList, int32_t> {
 public:
  // Every mark and FireMarkCount cleared, then the list rebuilt.
  void Rebuild() override;
  // Every mark and FireMarkCount cleared.
  void OnActivate() override { ClearMarks(); }
  bool IsDecideRefused() override { return false; }
  // The list window's own decide test: an empty list or a greyed line.
  bool IsPadBit23Refused(bool) override { return CListWindow::IsDecideRefused(); }
  bool OnPadBit23(bool) override;
  bool OnCancel() override { return false; }
  bool IsMarked(int32_t officer) const;
  // The mark of officer 0..2102 turned over, then FireMarkCount recounted.
  void ToggleMark(int32_t officer);
  // Every mark of the list's items off and FireMarkCount 0.
  void ClearMarks();
};
// The officers the battle made recruitable, in position order. The list
// is built by its owner once; its own rebuild does nothing.
class CUiRecruitAllyBushouListWin : public CListWindow<CRecruitAllyBushouList, int32_t> {
 public:
  void Rebuild() override {}
  bool OnCancel() override { return false; }
};
