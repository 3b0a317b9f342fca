#pragma once
// CDominyScenarioEiyuuSelectWindow: the hero scenario's own start. The
// player takes an existing officer (and either becomes a ruler with up to
// nine minions or starts without influence) or an officer of one of his
// edit armies, then picks the land he starts in. Confirming the land sets
// the realm up (SetupNewRealm) and reports the realm player's officer;
// cancelling the first step reports -1.
//
// Steps: 0 type, 1 hero officer, 2 position, 3 minions, 4 land, 5 edit
// army, 6 edit army officer. The window starts at step 0, or at step 1
// when the set-up frame gives it the skip-type flag.
//
// The land select shows beside its map the land page and the items page
// of the land under the cursor while `panel` is 0, and the officers of the
// land while it is 1. Not built yet, for want of their windows: the edit
// army select's army and officer panels (the edit armies' previews show
// on the model viewer alone).
//
// Sections: constants, the two-choice windows, the hero officer list, the
// minions, the land select, the edit armies, the window.
//
// Threads: the thread that steps the set-up frame (the main thread).

#include <cstdint>

#include "game/data/state/edit_officer_table.h"
#include "game/modes/edit/edit_file_list_predicates.h"
#include "game/modes/free/free_chara_select_list.h"
#include "game/realm/new_realm_setup.h"
#include "game/realm/startup/character_select_window.h"
#include "game/realm/strategy/land_info_a_window.h"
#include "game/realm/strategy/kingdom_land_bushou_win.h"
#include "game/realm/strategy/land_info_c_window.h"
#include "game/realm/strategy/land_map.h"
#include "game/ui/dominy_window.h"
#include "game/ui/list_item_ids.h"
#include "game/ui/list_model/list_mvc.h"
#include "game/ui/list_model/list_window.h"
#include "game/ui/list_sort/filtering_manager_tmpl.h"
#include "game/ui/list_sort/list_sort.h"
#include "game/ui/list_sort/sorting_manager_tmpl.h"
#include "game/ui/list_view.h"
#include "game/ui/prim_font.h"
#include "game/ui/prim_sprt.h"
#include "game/ui/prim_stretch9.h"
#include "game/ui/ui_index_tmpl.h"
#include "game/ui/ui_line_tmpl.h"
#include "game/ui/ui_tab_tmpl.h"
#include "game/realm/startup/startup_ctrl_window.h"
#include "game/ui/window.h"

// ------------------------------------------------------------------ constants

enum HERO_SETUP_STEP_ID : int32_t {
  kHeroStepType = 0,
  kHeroStepCharacter = 1,
  kHeroStepPosition = 2,
  kHeroStepMinions = 3,
  kHeroStepLand = 4,
  kHeroStepEditArmy = 5,
  kHeroStepEditArmyOfficer = 6,
};

inline constexpr int32_t kHeroSetupCancelled = -1;
// The type window's choices.
inline constexpr int32_t kHeroTypeOfficer = 0;
inline constexpr int32_t kHeroTypeEditArmy = 1;
// The position window's choices: a ruler with minions, without influence.
inline constexpr int32_t kHeroPositionRuler = 0;
inline constexpr int32_t kHeroPositionFree = 1;
inline constexpr int32_t kHeroMinionSlots = 9;
inline constexpr int32_t kHeroMinionConfirmRow = 9;
// The screen guide entry and the help line of the opened window.
inline constexpr int32_t kHeroSetupGuideEntry = 20;
inline constexpr int32_t kHeroSetupHelpOwner = 17;
// The picture the opened window asks UI resource slot 0 (the screen
// guide's slot) for: the guide picture of its guide entry.
inline constexpr int32_t kHeroSetupResource = 25910;
inline constexpr int32_t kLandConfirmHelpOwner = 312;
// The screen guide entry of the opened land select.
inline constexpr int32_t kLandSelectGuideEntry = 19;
inline constexpr int32_t kLandCancelQuestionText = 1338;
inline constexpr int32_t kLandStartQuestionText = 1339;

// ---------------------------------------------------------- the two-choice windows

// Two choices, 0 and 1; up and down both go to the other one. Decide and
// cancel are always taken.
class CDominyEiyuuChoiceWin : public CDominyWindowBase {
 public:
  void SetUp() override { choice = 0; }
  // The two choices, the current one in colour 0, the other in colour 2.
  void DrawContents() override;
  bool OnDecide() override { return true; }
  bool OnCancel() override { return true; }
  bool OnUp(bool) override { return Toggle(); }
  bool OnDown(bool) override { return Toggle(); }
  virtual const char* ChoiceText(int32_t n) const = 0;

  int32_t choice = 0;

 private:
  bool Toggle() {
    choice = choice == 0 ? 1 : 0;
    return true;
  }
  CPrimStretch9 frame_;
  CPrimFont texts_[2];
};

// An existing officer (system text row 818) or an edit army (row 819).
class CDominyEiyuuTypeSelectWin : public CDominyEiyuuChoiceWin {
 public:
  const char* ChoiceText(int32_t n) const override;
};

// Position 1, a ruler with minions, or position 9, without influence.
class CDominyEiyuuPositionSelectWin : public CDominyEiyuuChoiceWin {
 public:
  const char* ChoiceText(int32_t n) const override;
};

// ----------------------------------------------------------- the hero officer list

// The name of the officer fitted to 144 units, edit officers 850..1699 by
// their edit record; a marked line (a minion taken) carries a check mark.
// Colour 5 on a disabled line, 0 under the cursor, 4 elsewhere; 11 for an
// edit record that names a stock person.
class CDominyEiyuuCharacterSelectLine : public CUiLineTmpl<BUSHOU_ID> {
 public:
  void Draw() override;

 private:
  CPrimSprt mark_;
  CPrimFont name_;
};

using DominyEiyuuCharacterFiltering = CFilteringManagerTmpl<
    CFilterTmpl<&UiFilteringFunc::FreeCaharacterSelect::IsFreeCharaCategory, 0, kFreeCharaCategories - 1, 0>,
    CFilterTmpl<&UiFilteringFunc::DominyCharacterSelect::IsMatchBushou, 0, 0, 1>,
    CFilterTmpl<&UiFilteringFunc::DominyCharacterSelect::IsMatchCampaignSetting, 0, 0, 1>>;
using DominyEiyuuCharacterList =
    CListMVCTmpl<kCharacterSelectItems, kCharacterSelectLines, CDominyEiyuuCharacterSelectLine,
                 CUiSimpleTabFreeCharaSel, CUiIndexTmpl<0>, CListLayout<43>, DominyEiyuuCharacterFiltering,
                 CSortingManagerTmpl<CUiSortTmpl<&CUiSortFunc::BushouRuby, 0>>>;

class CDominyEiyuuCharacterSelectListWin : public CListWindow<DominyEiyuuCharacterList, int32_t> {
 public:
  // Marks (or unmarks) an officer's line.
  void Mark(int32_t officer, bool on);
  bool IsMarked(int32_t officer) const;
};

// The hero officer: decide makes the officer under the cursor the realm
// player's and reports him, cancel reports -1, moves preview him once the
// cursor rests.
class CDominyEiyuuCharacterSelectWindow : public CStartupCtrlWindow {
 public:
  void SetUp() override;
  void TearDown() override;
  void OnUpdate() override;

  using CUIWindow::Open;
  void Open();
  void Close();
  void OnListEvent(int32_t event);

  WindowOpenRecord* waitMessage = nullptr;
  uint8_t open = 0;
  uint8_t locked = 0;
  uint8_t previewPending = 0;
  uint8_t previewDelay = 0;
  int32_t result = kHeroSetupCancelled;
  CDominyEiyuuCharacterSelectListWin list;
  CDominyCharacterSelectInfoWin info;
};

// ------------------------------------------------------------------ the minions

// Nine minion slots and the confirm row (cursor 9). Decide is taken on a
// slot, and on the confirm row only once a slot holds an officer (else it
// is refused with the buzzer); pad bit 0x800000 only on a slot that holds
// one; the start button goes to the confirm row.
class CDominyEiyuuMinionSlotlWin : public CDominyWindowBase {
 public:
  void SetUp() override { Reset(); }
  void Rebuild() override { Reset(); }
  void DrawContents() override;
  bool IsDecideRefused() override;
  bool OnDecide() override { return true; }
  bool OnCancel() override { return true; }
  bool OnUp(bool) override;
  bool OnDown(bool) override;
  bool OnPadBit23(bool) override { return cursor < kHeroMinionSlots && minions[cursor] >= 0; }
  bool OnPadBit3() override;

  // Cursor 0, every slot -1.
  void Reset() override;

  int32_t minions[kHeroMinionSlots] = {-1, -1, -1, -1, -1, -1, -1, -1, -1};
  int32_t cursor = 0;

 private:
  CPrimStretch9 frame_;
  CPrimStretch9 confirm_;
  CPrimFont captions_[kHeroMinionSlots];
  CPrimFont names_[kHeroMinionSlots];
};

// At least one of the nine slots holds an officer; false for null.
bool HasAnyMinion(const CDominyEiyuuMinionSlotlWin* window);
// `officer` into slot 0..8, taken out of any other slot first; anything
// but an officer only empties the slot. Nothing for another slot (the
// confirm row) or a null window.
void AssignMinionSlot(int32_t officer, CDominyEiyuuMinionSlotlWin* window, int32_t slot);

class CDominyEiyuuMinionSelWin : public CStartupCtrlWindow {
 public:
  void SetUp() override;
  void TearDown() override;

  // Opened for hero `officer`: the slots empty and active, the list ready.
  using CUIWindow::Open;
  void Open(int32_t officer);
  // Shown again with the slots as they were.
  void Resume();
  void Close();
  void OnMinionSlotEvent(int32_t event);
  void OnMinionListEvent(int32_t event);

  CDominyEiyuuMinionSlotlWin slots;
  CDominyEiyuuCharacterSelectListWin list;
  CDominyCharacterSelectInfoWin info;
  uint8_t done = 0;
  int32_t previewed = -1;
  int32_t hero = -1;

 private:
  void Preview(int32_t officer);
  void ToSlots();
  void SetHelpOwner();
};

// ---------------------------------------------------------------- the land select

// The land select's map: decide is taken on any land (the plain map takes
// it on its target lands only).
class CDominyEiyuuLandMap : public CLandMap {
 public:
  bool OnDecide() override { return cursorLand >= 0 && cursorLand < kLandMapLands; }
};

class CDominyEiyuuLandSelWin : public CStartupCtrlWindow {
 public:
  void SetUp() override;
  void TearDown() override;
  // Slot 16: the input while confirming (the map takes it while choosing).
  bool OnInput() override;
  // Slot 17: the realm set-up's wait while confirming.
  void OnUpdate() override;

  // Keeps the start choice and opens on choosing with every land shown.
  using CUIWindow::Open;
  void Open(const HeroStartChoice& choice);
  void Close();
  void OnMapEvent(int32_t event);
  // The answer of the question last asked (2 the affirmative one).
  void OnQuestionAnswered(int32_t answer);

  uint8_t confirming = 0;
  uint8_t busy = 0;
  int32_t done = 0;
  // 0 the region information, 1 the officer list of the land.
  int32_t panel = 0;
  // The land the information shows.
  int32_t shownLand = -1;
  // The question waiting for its answer (its text row), -1 none.
  int32_t question = -1;
  CDominyEiyuuLandMap map;
  // The land's officers, shown with the map while `panel` is 1; paged
  // with the category buttons while confirming.
  CUiDominyEiyuuKingdomListWinDerived officers;
  HeroStartChoice choice;
  // The land's pages, shown with the map while `panel` is 0.
  CDominyRegionInfoWindow_A regionInfo;
  CDominyRegionInfoWindow_C regionItems;
  // Whether the pages were last opened (1) or closed (0).
  uint8_t pagesShown = 0;
  // Whether the officer list was last opened (1) or closed (0).
  uint8_t officersShown = 0;

 private:
  void Ask(int32_t text);
  void BackToChoosing();
  // `shownLand`, both pages and the officer list to `land` (the list
  // refilled only when its land changed).
  void ShowLand(int32_t land);
  // The pages open while the map is open and `panel` is 0, the officer
  // list while it is open and `panel` is 1; the others closed.
  void ShowPanel(bool mapOpen);
};

// ------------------------------------------------------------------ the edit armies

// The army's name (army 0..39); the empty text for an army not in use.
// Colour 5 on a disabled line, 0 under the cursor, 4 elsewhere. An army in
// use that the edit mode protected (flag bits 0 and 1) shows the edit
// files' protection mark before the name, laid out as the edit mode's
// army file lines are (mark at +16, name at +48).
class CUiLineEiyuuEditArmyFileSel : public CUiLineTmpl<int32_t> {
 public:
  void Draw() override;

 private:
  CPrimSprt icon_;
  CPrimFont name_;
  char text_[16] = {};
};

using DominyEiyuuEditArmyList =
    CListMVCTmpl<kRealmArmyCount, 10, CUiLineEiyuuEditArmyFileSel, CUiTabTmpl<int32_t>, CUiIndexTmpl<0>, CListLayout<9>,
                 CFilteringManagerTmpl<CFilterTmpl<&UiFilteringFunc::EditArmy::IsMatchCategory, 0, 0, 0>>,
                 CSortingManagerTmpl<>>;
// The army list makes no decide sound: an army not in use is no choice,
// and the window answers the decide.
class CDominyEiyuuEditArmyListWin : public CListWindow<DominyEiyuuEditArmyList, int32_t> {
 public:
  void GetDecideSound(int32_t* sound) override { *sound = -1; }
};

// Whether edit army `army` (0..39) is in use.
bool IsEditArmyInUse(int32_t army);

// The created officers, persons 850..1699: the edit armies' previews show
// no one else (for any other person the viewer's display goes off).
inline constexpr int32_t kFirstShownEditPerson = 850;
inline constexpr int32_t kLastShownEditPerson = 1699;

// An army in use decided reports it, cancel reports -1. The leader of the
// army under the cursor is shown on the model viewer once the cursor has
// rested (StepCharacterPreview).
class CDominyEiyuuEditArmySelectWindow : public CStartupCtrlWindow {
 public:
  void SetUp() override;
  void TearDown() override;
  // Slot 17, while open: the delayed preview, then the wait message
  // following the viewer.
  void OnUpdate() override;

  // The list opened with the preview not pending; the army under the
  // cursor shown at once.
  using CUIWindow::Open;
  void Open();
  void Close();
  void OnListEvent(int32_t event);
  // `army` becomes the shown one: when the army is in use, the person its
  // leader's look names on the viewer (as ShowArmySlotPerson), else
  // `empty` set and the viewer's display off.
  void ShowArmy(int32_t army);

  WindowOpenRecord* waitMessage = nullptr;
  uint8_t open = 0;
  // The preview pending (set by a cursor move) and its frame count.
  uint8_t preview = 0;
  uint8_t previewDelay = 0;
  int32_t result = -1;
  int32_t shownArmy = -1;
  uint8_t empty = 0;
  CDominyEiyuuEditArmyListWin list;
};

// The army's ten slots (the ruler first); decide is taken on a slot that
// names an officer, cancel always.
class CDominyEiyuuEditArmySlotWin : public CDominyWindowBase {
 public:
  void SetUp() override { cursor = 0; }
  void DrawContents() override;
  bool OnDecide() override { return GetEditArmySlotOfficer(army, cursor) >= 0; }
  bool OnCancel() override { return true; }
  bool OnUp(bool) override;
  bool OnDown(bool) override;

  int32_t army = -1;
  int32_t cursor = 0;

 private:
  CPrimStretch9 frame_;
  CPrimFont rows_[10];
};

// One officer of the chosen army: decided reports him, cancel -1. The
// member under the cursor is shown on the model viewer once the cursor has
// rested.
class CDominyEiyuuEditArmyBushouSelWin : public CStartupCtrlWindow {
 public:
  void SetUp() override;
  void TearDown() override;
  // Slot 17, while open: the delayed preview of the member under the
  // cursor (ShowArmySlotPerson), then the wait message following the
  // viewer.
  void OnUpdate() override;

  // Shown with the member of slot 0; closing turns the viewer's display
  // off.
  using CUIWindow::Open;
  void Open(int32_t army);
  void Close();
  void OnSlotEvent(int32_t event);

  WindowOpenRecord* waitMessage = nullptr;
  uint8_t open = 0;
  int32_t state = 0;
  int32_t army = -1;
  int32_t result = -1;
  uint8_t busy = 0;
  uint8_t previewPending = 0;
  uint8_t previewDelay = 0;
  // The shown member's edit entry is not in use (or there is none).
  uint8_t empty = 0;
  CDominyEiyuuEditArmySlotWin slots;
};

// Edit entry `editSlot` shown for `window`: -1 only sets its empty byte;
// otherwise the empty byte tells whether the entry is not in use, and the
// person the entry's look names (GetEditSlotOfficer) is shown on the model
// viewer when he is one of 850..1699, else the viewer's display goes off.
void ShowArmySlotPerson(int32_t editSlot, CDominyEiyuuEditArmyBushouSelWin* window);

// ------------------------------------------------------------------ the window

class CDominyScenarioEiyuuSelectWindow : public CStartupCtrlWindow {
 public:
  // The seven children set up, added (the type and position windows
  // active), placed and their results taken; step 0, result -1, the flags
  // clear. Nothing while a saved realm is loaded.
  void SetUp() override;
  void TearDown() override;

  // Opens at step 0, or at step 1 with the skip-type flag (the type then
  // being an existing officer), then shows the window's screen guide entry
  // and help line.
  using CUIWindow::Open;
  void Open();
  // Every child closed.
  void Close();

  // The steps' handlers.
  void OnTypeEvent(int32_t event);
  void OnCharacterResult();
  void OnPositionEvent(int32_t event);
  void OnMinionResult();
  void OnLandResult();
  void OnEditArmyResult();
  void OnEditArmyOfficerResult();

  // The start choice the land select is opened with.
  HeroStartChoice PrepareLandSelect() const;

  WindowOpenRecord* waitMessage = nullptr;
  uint8_t open = 0;
  int32_t step = kHeroStepType;
  int32_t result = kHeroSetupCancelled;
  uint8_t skipType = 0;
  CDominyEiyuuTypeSelectWin typeWin;
  CDominyEiyuuCharacterSelectWindow character;
  CDominyEiyuuPositionSelectWin positionWin;
  CDominyEiyuuLandSelWin land;
  CDominyEiyuuEditArmySelectWindow army;
  CDominyEiyuuEditArmyBushouSelWin armyOfficer;
  CDominyEiyuuMinionSelWin minion;

 private:
  void Finish(int32_t officer);
  void ToType();
  void ToCharacter();
  void ToPosition();
  // `fresh`: the slots emptied; otherwise as they were chosen.
  void ToMinions(bool fresh);
  void ToLand();
  void ToEditArmy();
  void ToEditArmyOfficer();
  void DeactivateAll();
};

// The land step's preview after the minions: the leader of the start on
// the model viewer, its display on; the edit army's ruler with the
// edit-army type, else the officer the character window decided. What the
// start role changes in the preview model is not built.
void RefreshStartPreview(const CDominyScenarioEiyuuSelectWindow& window);
