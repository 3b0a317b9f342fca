#pragma once
// The animal page of the officer command: the animals the player owns in
// a list, the one the pad's officer rides marked, a detail panel beside
// the list and an ability window for the animal under the cursor. The page
// reads the data and writes none: no input here changes a record.
//
// Nothing fills the list yet: an entry supplier calls AddEntry on the
// page's list. Without entries the page shows an empty list.
//
// Sections: the entries, the list and its lines, the detail panel, the
// ability window, the list window, the page.
//
// Page states: 0 closed, 1 opening (12 ticks, then 3), 2 closing (8
// ticks, then 0), 3 open, 5 suspending (12 ticks) and 6 resuming (8
// ticks), both ending in 7; 4 and 7 are at rest. Everything runs on the
// thread that steps the info menu.

#include <cstdint>

#include "game/data/state/animal_record.h"
#include "game/modes/infomenu/im_sub_menu.h"
#include "game/ui/list_ctrl.h"
#include "game/ui/list_index.h"
#include "game/ui/list_line.h"
#include "game/ui/prim_font.h"
#include "game/ui/prim_sprt.h"
#include "game/ui/prim_stretch9.h"
#include "game/ui/prim_vs_trans_2d.h"
#include "game/ui/window.h"

// ------------------------------------------------------------------ the entries ---

inline constexpr int32_t kOwnedAnimalCapacity = 90;
inline constexpr int32_t kOwnedAnimalLines = 11;
inline constexpr int32_t kOwnedAnimalIndices = 90;
inline constexpr int32_t kAnimalAbilitySlots = 4;
// Ability bytes 0..34 name an ability; 35 and above none.
inline constexpr int32_t kAnimalAbilityIds = 35;
// Flag bit of an entry not yet looked at.
inline constexpr uint16_t kOwnedAnimalNew = 0x2;

struct OwnedAnimalEntry {
  uint16_t flags = 0;
  // The animal's type record (0..279); 280 or more: none.
  uint16_t type = kAnimalRecordCount;
  uint8_t abilities[kAnimalAbilitySlots] = {kAnimalAbilityIds, kAnimalAbilityIds, kAnimalAbilityIds,
                                            kAnimalAbilityIds};
  // 0..89; anything else: none.
  int32_t animal = -1;
};

// The ability bytes of the entry that name an ability.
int32_t CountAnimalAbilities(const OwnedAnimalEntry& entry);
// An animal index 0..89 and at least one ability: its ability window can
// open.
bool HasAnimalAbilities(const OwnedAnimalEntry& entry);
// The list's order, as a list comparator: true when `b` goes before `a`,
// by type, then by animal index (types of 280 or more and indices outside
// 0..89 count as -1).
bool CompareOwnedAnimals(const void* a, const void* b);
// The animal that pad `pad`'s battle officer rides: the growth record's
// mount (0..89) of an officer 0..99; -1 for any other pad or officer.
int32_t GetPadMountedAnimal(int32_t pad);

// ------------------------------------------------------- the list and its lines ---

class COwnAnimalList : public CListCtrl {
 public:
  // Slot 0: the list control's reset, with the animals' order.
  void Reset() override;
  // Slot 3: the scroll bar, and the new marks' 60-tick pulse.
  void UpdateScrollGeometry() override;
  // Slot 4: the entry joins the list (kept by pointer: it must outlive
  // the list's use of it). False when the list is full.
  bool AddEntry(OwnedAnimalEntry* entry);

  int32_t pulse = 0;
  // The ridden animal, refreshed by the list window each frame.
  int32_t mount = -1;
};

struct OwnedAnimalLinePrims {
  CPrimStretch9 cells[2][3];
  CPrimSprt equipped;
  CPrimSprt newMark;
  CPrimFont name;
  CPrimFont count;
};

// One line: two row frames 132 and 110 wide (blinking on the cursor
// line), the ridden mark 20 left of the line, the pulsing new mark 35
// left of it, the type's name and the number of abilities. Colours: 5 for
// the ridden animal, else 14 on the cursor line and 1 on the others.
void DrawOwnedAnimalLine(OwnedAnimalLinePrims* prims, Point2D position, const OwnedAnimalEntry* entry, bool focused,
                         int32_t mount, int32_t blink, int32_t pulse);

class COwnAnimalListLineEquip : public CListLineCtrl {
 public:
  void ClearState() override {  // slot 2
    CListLineCtrl::ClearState();
    blink = 0;
  }
  void SetData(void* record) override;  // slot 3
  void Layout() override {}             // slot 4
  void Draw() override;                 // slot 5
  Point2D GetSize() const override { return Point2D{282.0f, 32.0f}; }  // slot 6

  int32_t blink = 0;
  OwnedAnimalLinePrims prims;
};

class COwnAnimalListIndexEquip : public CListIndexCtrl {
 public:
  Point2D GetSize() const override { return Point2D{width, 40.0f}; }  // slot 0
  void Place(CListBase* list) override;                                // slot 1
  void Clear() override {}                                             // slot 2
  void Update() override;                                              // slot 3
  void Draw() override;                                                // slot 4

  CPrimStretch9 plates[2];
  CPrimFont labels[2];
};

// ------------------------------------------------------------ the detail panel ---

inline constexpr int32_t kAnimalDetailClosed = 0;
inline constexpr int32_t kAnimalDetailOpening = 1;
inline constexpr int32_t kAnimalDetailClosing = 2;
inline constexpr int32_t kAnimalDetailOpen = 3;
inline constexpr int32_t kAnimalDetailDimming = 5;
inline constexpr int32_t kAnimalDetailBrightening = 6;
inline constexpr int32_t kAnimalDetailDimmed = 7;
inline constexpr int32_t kAnimalDetailLeaving = 9;

struct OwnedAnimalDetailPrims {
  CPrimStretch9 frame;
  CPrimStretch9 boxes[4];
  CPrimFont labels[4];
  CPrimSprt separators[2];
};

class COwnAnimalInfoDetail {
 public:
  virtual ~COwnAnimalInfoDetail() = default;

  // The state's ticks: opening ends open after 12, closing (and leaving)
  // closed after 8, dimming dimmed after 12, brightening open after 8.
  void Update();
  // Nothing while closed.
  void Draw();
  // The colour scale of the dim states: 1.0 down to 0.5 and back.
  float ColourScale() const;

  int32_t state = kAnimalDetailClosed;
  int32_t counter = 0;
  float x = 0.0f;
  float y = 0.0f;
  OwnedAnimalDetailPrims prims;
  CPrimVSTrans2D transform;
  CPrimVSTrans2D pop;
};
void DrawOwnedAnimalDetail(COwnAnimalInfoDetail* detail);

// ------------------------------------------------------------ the ability window ---

struct AnimalAbilityPrims {
  CPrimStretch9 frame;
  CPrimStretch9 panel;
  CPrimSprt separators[3];
  CPrimFont rows[kAnimalAbilitySlots];
};

class COwnAnimalAbilityInfoWin : public CPartWindow {
 public:
  // Slot 6: cancel closes; the pause button closes and asks to leave the
  // menu unless the guard is set.
  bool Input() override;
  // Slot 10: help line 1 while open, released when closing.
  void OnMessageState(int32_t show, int32_t immediate) override;
  void OnOpen() override { animal = -1; }  // slot 13
  void AfterUpdate() override {}           // slot 15
  void Prepare() override;                 // slot 16
  void QueueContents() override;           // slot 17

  int32_t animal = -1;
  int32_t pad = 0;
  uint8_t closeAll = 0;
  uint8_t closeGuard = 0;
  AnimalAbilityPrims prims;
};
void DrawAnimalAbilityFrame(AnimalAbilityPrims* prims);

// ---------------------------------------------------------------- the list window ---

class COwnAnimalListWin : public CPartWindow {
 public:
  // Slot 6: the cursor, leaving, cancel, decide and the two buttons.
  bool Input() override;
  // Slot 10: help line 58 for an entry whose abilities can be shown, 86
  // otherwise; released without `show`.
  void OnMessageState(int32_t show, int32_t immediate) override;
  // Slot 13, the first opening only (the window is idle until then): the
  // list, its lines and header, the detail panel and the ability window.
  void OnOpen() override;
  void AfterUpdate() override;    // slot 15
  void Prepare() override;        // slot 16: the detail panel
  void QueueContents() override;  // slot 17: the list

  // The entry under the cursor; null for an empty list.
  OwnedAnimalEntry* CurrentEntry() const;
  // Clears the new flag of the entry under the cursor.
  void ClearCurrentNew();

  COwnAnimalList list;
  COwnAnimalListLineEquip lines[kOwnedAnimalLines];
  COwnAnimalListIndexEquip header;
  COwnAnimalInfoDetail detail;
  COwnAnimalAbilityInfoWin abilityWin;
  int32_t pad = 0;
  uint8_t closeAll = 0;
  uint8_t closeGuard = 0;
  int32_t currentAnimal = -1;
};

// The ability window's close callback (user data: the list window).
void OnAnimalAbilityClosed(void* listWindow);
// The list window's close callback (user data: the page).
void OnAnimalListClosed(void* page);

// ------------------------------------------------------------------- the page ---

inline constexpr int32_t kAnimalPageSuspending = 5;
inline constexpr int32_t kAnimalPageResuming = 6;
inline constexpr int32_t kAnimalPageSuspended = 7;

class COwnAnimalEquipWin : public CIMSubMenu {
 public:
  using CIMSubMenu::Reset;

  // Slot 1: the page's ticks, then its list and ability windows'.
  void Update() override;
  // Slot 2: the list window, then the ability window over it.
  void Draw() override;
  void DrawLate() override {}  // slot 3
  bool IsInTransition() override { return IsUiInTransition(menuState); }  // slot 4
  // Slot 9 (open, immediate, message flag).
  void Open(int32_t open, int32_t immediate, int32_t message) override;
  // Slot 10: the list window's help.
  void OnMessageState(int32_t show, int32_t immediate) override { listWin.OnMessageState(show, immediate); }
  // Slot 13: closed, the list window set up the first time.
  void SetUp() override;
  // Slot 14: suspends (dim) or resumes the page.
  void Reset(int32_t dim, int32_t immediate);

  COwnAnimalListWin listWin;
};
