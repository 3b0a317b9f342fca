#pragma once
// The skill page of the officer command: the four equipment skill slots of
// the pad's battle officer, a grid of the skills of one of seven categories
// to fill a slot from, and a panel that describes the skill in view. The
// slots live in the officer's growth record (its live block), which the
// page writes directly; officers without one (100 and above) show empty
// slots and change nothing.
//
// Sections: the detail panel, the grid, the page.
//
// Page and grid states: 0 closed, 1 opening (12 ticks, then 3), 2 closing
// (8 ticks, then 0), 3 open, 5 dimming (12 ticks) and 6 brightening (8
// ticks), both ending in 7, the rest after a dim change. Everything runs
// on the thread that steps the info menu.

#include <cstdint>

#include "game/data/state/skill_record.h"
#include "game/modes/infomenu/im_sub_menu.h"
#include "game/modes/infomenu/weapon_draw.h"
#include "game/ui/prim_font.h"
#include "game/ui/prim_sprt.h"
#include "game/ui/prim_stretch3.h"
#include "game/ui/prim_stretch9.h"
#include "game/ui/prim_vs_trans_2d.h"
#include "game/ui/window.h"

struct GrowthRecord;

inline constexpr int32_t kEquipSkillSlots = 4;
inline constexpr int32_t kSkillTabs = 7;
inline constexpr int32_t kSkillGridColumns = 4;
inline constexpr int32_t kSkillGridRows = 6;
inline constexpr int32_t kSkillGridCells = kSkillGridColumns * kSkillGridRows;
// The skill whose slot raises the officer's unit strength.
inline constexpr int32_t kStrengthSkill = 12;
// A skill with levels is fully known at this level.
inline constexpr int32_t kSkillFullLevel = 20;

// The page's and the grid's own states beyond the shared four.
inline constexpr int32_t kSkillPageDimming = 5;
inline constexpr int32_t kSkillPageBrightening = 6;
inline constexpr int32_t kSkillPageSettled = 7;

// The growth record that holds pad `pad`'s battle officer's skill slots:
// null for a pad outside 0..1, an officer outside 0..2102 or one without
// a growth record.
GrowthRecord* GetPadEquipmentRecord(int32_t pad);
// Skill slot `slot` (0..3) of that record; -1 without a record, for a slot
// out of range or an empty slot.
int32_t GetPadSkillSlot(int32_t pad, int32_t slot);

// ------------------------------------------------------------ the detail panel ---

struct SkillDetailPrims {
  SkillLinePrims line;
  CPrimFont shortText;
  CPrimFont kind;
  CPrimFont description;
};

class CSkillDetail : public CPartWindow {
 public:
  void OnOpen() override { skill = -1; }   // slot 13
  void AfterUpdate() override {}           // slot 15
  // Slot 16: lays the skill out; a skill outside 0..103 hides everything.
  void Prepare() override;
  // Slot 17: the panel as one range.
  void QueueContents() override;

  int32_t skill = -1;
  SkillDetailPrims prims;
  float x = 0.0f;
  float y = 0.0f;
};

// Main text of the description of `skill`: the full one (13897 + skill)
// once the skill is fully known (a skill with levels at level 20, one
// without when learned), else the first one (13793 + skill); the empty
// text for a skill outside 0..103.
const char* GetSkillDescription(int32_t skill);

// ------------------------------------------------------------------- the grid ---

struct SkillGridPrims {
  CPrimStretch9 titleFrame;
  CPrimFont title;
  CPrimSprt arrows[2];
  CPrimStretch9 frame;
  SkillLinePrims cells[kSkillGridCells];
  CPrimStretch3 scrollBar[2];
};

class CSkillListWin : public CUIWindow {
 public:
  // Slot 1: the opening and closing ticks; the blink runs while open.
  void Update() override;
  // Slot 2: the title, the tab arrows, the cells of the visible rows and
  // the scroll bar, sliding and dimming with the state.
  void Draw() override;
  bool IsInTransition() override { return IsUiInTransition(state); }  // slot 4
  // Slot 7: 0 nothing, 1 cancel, 2..105 the decided skill + 2.
  int32_t HandleInput() override;
  // Slot 9: opening unless opening or open (open at once with
  // `immediate`); closing unless closed or closing.
  void Open(int32_t open, int32_t immediate, int32_t focus) override;
  // Slot 10: with `show` help line 35, else the help released.
  void OnMessageState(int32_t show, int32_t immediate) override;

  // Everything back to a closed grid without skills.
  void Clear();
  // The skill at top + cursor; -1 past the tab's skills.
  int32_t GetSkillListCurrent() const;
  // The skills of category `tab` (0..6) in id order; cursor and top 0.
  void BuildTabList(int32_t tab);
  // The grid's cursor moves; each answers whether top + cursor changed.
  // `fresh`: the button was newly pressed, which alone wraps.
  bool MoveUp(bool fresh);
  bool MoveDown(bool fresh);
  bool MoveLeft(bool fresh);
  bool MoveRight(bool fresh);

  int32_t state = kSubMenuClosed;
  int32_t timer = 0;
  int32_t blink = 0;
  // Position inside the visible 4 x 6 cells.
  int32_t cursor = 0;
  SkillGridPrims prims;
  CPrimVSTrans2D transform;
  CPrimVSTrans2D pop;
  int32_t pad = 0;
  // The four slots as they were when the grid opened.
  int32_t held[kEquipSkillSlots] = {-1, -1, -1, -1};
  int32_t slot = 0;
  int32_t tab = 0;
  int32_t ids[kSkillRecordCount];
  int32_t count = 0;
  // A multiple of 4.
  int32_t top = 0;
  // Set by a dim, cleared by a brightening: state 7 draws dimmed then.
  uint8_t dimmed = 0;

 private:
  // The last column of the row under the cursor with top `atTop`.
  int32_t LastColumn(int32_t atTop, int32_t row) const;
  int32_t LastVisibleRow(int32_t atTop) const;
  int32_t LastTopRow() const;
};

// Whether `skill` can go into the slot the grid fills: 0..103, learned,
// and none of the four skills held when the grid opened (the slot's own
// included).
bool IsSkillSelectable(int32_t skill, const CSkillListWin& grid);
// For a learned skill, whether it is one of those four.
bool IsSkillEquippedIn(int32_t skill, const CSkillListWin& grid);
// Fills the grid for slot `slot` of the four `skills`: the tab of the
// slot's skill (0 for an empty slot or one without a category), its list,
// and the cursor on that skill.
void SetUpSkillGrid(const int32_t skills[kEquipSkillSlots], int32_t slot, CSkillListWin* grid, int32_t pad);

// ------------------------------------------------------------------- the page ---

struct SkillEquipPagePrims {
  CPrimStretch9 titleFrame;
  CPrimFont title;
  SkillLinePrims lines[kEquipSkillSlots];
};

class CSkillEquipWin : public CIMSubMenu {
 public:
  using CIMSubMenu::Reset;

  // Slot 1: the page's ticks, the grid's, the skill the panel shows (the
  // grid's current one while the grid is open, else the slot's) and the
  // panel's ticks.
  void Update() override;
  // Slot 2: the title, the four slots, then the grid and the panel.
  void Draw() override;
  void DrawLate() override {}  // slot 3
  bool IsInTransition() override { return IsUiInTransition(menuState); }  // slot 4
  // Slot 6: the pause button, the grid while it is open, else the slots.
  bool Input() override;
  // Slot 9 (open, immediate, focus).
  void Open(int32_t open, int32_t immediate, int32_t focus) override;
  // Slot 10: help line 34 for a slot holding a skill, 17 otherwise; the
  // help released without `show`.
  void OnMessageState(int32_t show, int32_t immediate) override;
  // Slot 13: everything back to a closed page.
  void SetUp() override;
  // Slot 14: dims (or brightens again) the page and its panel.
  void Reset(int32_t dim, int32_t immediate);

  // One frame of the open grid's result.
  void HandleSkillGridResult();

  // The pages's state word is CIMSubMenu::menuState, its ticks `timer`.
  int32_t cursor = 0;
  int32_t blink = 0;
  SkillEquipPagePrims prims;
  CPrimVSTrans2D transform;
  CPrimVSTrans2D pop;
  uint8_t gridOpen = 0;
  // Set by the officer command while the pause button must not leave.
  uint8_t noExit = 0;
  uint8_t dimmed = 0;
  CSkillListWin grid;
  CSkillDetail detail;

 private:
  // The title and the four slots, sliding and dimming with the page.
  void DrawSlots();
  void RunSlotInput();
  void EmptySlot();
  // The panel's opening restarted at (x, y) with `skill`.
  void ReopenDetail(float y, int32_t skill, bool immediate);
};
