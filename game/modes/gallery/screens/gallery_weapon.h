#pragma once
// The weapon gallery (item 4 of the gallery menu): a list of the weapon
// types, then the weapons of the decided type in a second list while the
// model of the weapon under the cursor turns on the gallery stage and the
// detail panel beside the list shows it. A view toggle hides the list and
// the panel; a further action opens the weapon's skill panel.
//
// Sections: ids and the entry table, filters, lines, tab and headers, the
// lists, the model on the stage, the type list screen, the weapon list
// screen.
//
// Threads: the thread that steps the screen.

#include <cstdint>

#include "game/modes/gallery/screens/gallery_loading.h"
#include "game/modes/gallery/screens/gallery_sub_menu_win.h"
#include "game/modes/gallery/screens/gallery_weapon_panels.h"
#include "game/ui/list_item_ids.h"
#include "game/ui/list_model/list_mvc.h"
#include "game/ui/list_model/list_window.h"
#include "game/ui/list_sort/filtering_manager_tmpl.h"
#include "game/ui/list_sort/sorting_manager_tmpl.h"
#include "game/ui/list_view.h"
#include "game/ui/prim_font.h"
#include "game/ui/prim_sprt.h"
#include "game/ui/sheet_gauge.h"
#include "game/ui/ui_index_tmpl.h"
#include "game/ui/ui_line_tmpl.h"
#include "game/ui/ui_tab_tmpl.h"

struct CModelDispMgr;
struct WeaponRecord;

// -------------------------------------------------- ids and the entry table ---

// A type-list tab 0..5 (the type and weapon ids are the lists' shared
// ones).
enum WEAPONSORT_ID : int32_t {};

inline constexpr int32_t kGalleryWeaponTypeItems = 125;
// Weapons that can be listed a second time once unlocked: 0..4,931.
inline constexpr int32_t kGalleryUnlockedWeapons = 4932;
// Room for every weapon once and every unlocked one a second time.
inline constexpr int32_t kGalleryWeaponItems = kGalleryWeaponRecords + kGalleryUnlockedWeapons;
inline constexpr int32_t kGalleryWeaponListLines = 8;
// Types from this one up are never listed, whatever the tab.
inline constexpr int32_t kGalleryWeaponTypesListed = 92;
inline constexpr int32_t kGalleryWeaponTabs = 6;
// A new model is loaded once the cursor has rested more than this many
// ticks.
inline constexpr int32_t kGalleryWeaponRestTicks = 14;
inline constexpr int32_t kGalleryWeaponGuideRow = 194;
inline constexpr int32_t kGalleryWeaponTypeMessage = 17;
// Help owners of the weapon list: a weapon with skills, one without, the
// model-only view, and the one left when the list is closed.
inline constexpr int32_t kGalleryWeaponSkillsMessage = 372;
inline constexpr int32_t kGalleryWeaponPlainMessage = 371;
inline constexpr int32_t kGalleryWeaponModelMessage = 336;
inline constexpr int32_t kGalleryWeaponClosedMessage = 8;
// Pad actions of the weapon list: the skill panel and the view toggle.
inline constexpr uint32_t kGalleryWeaponSkillAction = 0x100000;
inline constexpr uint32_t kGalleryWeaponViewAction = 0x1;

// The weapon entry table: one process-wide array, refilled for every
// decided type. Entries are appended in record-id order.
struct GalleryWeaponEntryTable {
  GalleryWeaponEntry entries[kGalleryWeaponItems];
  int32_t count = 0;
};
GalleryWeaponEntryTable* GetGalleryWeaponEntryTable();
// Every entry zero, count 0.
void ClearGalleryWeaponEntries();

// The last type decided in the type list (process-wide; 0 at start).
int32_t GetGalleryWeaponType();
void SetGalleryWeaponType(int32_t type);
// The name of a type 0..124 (main text row 12,638 + its name index); the
// empty text for any other value.
const char* GetGalleryWeaponTypeName(int32_t type);

// ----------------------------------------------------------------- filters ---

namespace UiFilteringFunc {
namespace WeaponTypeAppreciate {
// Types 0..91: every one on tab 0; on tabs 1..5 those whose category (the
// type record's second byte, values above 8 none) is tab + 2.
bool IsMatchCategory(int32_t type, int32_t tab);
}  // namespace WeaponTypeAppreciate
namespace WeaponAppreciate {
// A weapon id 0..4,943 that the entry table holds (parameter 0: any entry;
// parameter 1: an entry with its flag set; other parameters: none) and
// whose record has its gallery display bit or a marker byte other than
// 0xFF.
bool IsMatchCategory(int32_t weaponId, int32_t parameter);
}  // namespace WeaponAppreciate
}  // namespace UiFilteringFunc

// ----------------------------------------------------- lines, tab, headers ---

class CUiGalleryLineWeaponType : public CUiLineTmpl<WEAPONTYPE_ID> {
 public:
  // The type's icon at (x + 51, y + 10) and name at (x + 91, y + 14),
  // glyph 24, colour 0 (4 on a disabled line).
  void Draw() override;

  CPrimSprt icon[kSheetGaugeSprites];
  CPrimFont name;
};

class CUiGalleryLineWeapon : public CUiLineTmpl<WEAPON_ID> {
 public:
  // The icon of the weapon's type (none for a type above 124) and the
  // weapon's name, placed as the type line's.
  void Draw() override;

  CPrimSprt icon[kSheetGaugeSprites];
  CPrimFont name;
};

// Six tabs: tab 0 system text row 171, tabs 1..5 rows 174..178.
class CUiSimpleWeaponTypeTab : public CUiSimpleTabTmpl<WEAPONSORT_ID> {
 public:
  void Update() override;
};
int32_t GetGalleryWeaponTabTextRow(int32_t tab);  // -1 outside 0..5

// The type list's header: a frame 296 wide titled with system text row
// 179.
class CUiGalleryWeaponTypeIndex : public CUiIndexTmpl<2> {
 public:
  void SetUp() override;
  void BeforeDraw() override;
};

// The weapon list's header: a frame 296 x 36 and the current type's name
// centred at (x + 148, y + 7), glyph 24.
class CUiGalleryWeaponIndex : public CUiIndexTmpl<2> {
 public:
  void SetUp() override;
  void BeforeDraw() override;
};

// --------------------------------------------------------------- the lists ---

using CGalleryWeaponTypeFiltering =
    CFilteringManagerTmpl<CFilterTmpl<&UiFilteringFunc::WeaponTypeAppreciate::IsMatchCategory, 0, 5, 0>>;
using CGalleryWeaponTypeList =
    CListMVCTmpl<kGalleryWeaponTypeItems, kGalleryWeaponListLines, CUiGalleryLineWeaponType, CUiSimpleWeaponTypeTab,
                 CUiGalleryWeaponTypeIndex, CListLayout<49>, CGalleryWeaponTypeFiltering, CSortingManagerTmpl<>>;
using CGalleryWeaponTypeListWin = CListWindow<CGalleryWeaponTypeList, WEAPONTYPE_ID>;

using CGalleryWeaponFiltering =
    CFilteringManagerTmpl<CFilterTmpl<&UiFilteringFunc::WeaponAppreciate::IsMatchCategory, 0, 0, 1>>;
using CGalleryWeaponList =
    CListMVCTmpl<kGalleryWeaponItems, kGalleryWeaponListLines, CUiGalleryLineWeapon, CUiTabTmpl<int>,
                 CUiGalleryWeaponIndex, CListLayout<50>, CGalleryWeaponFiltering, CSortingManagerTmpl<>>;
using CGalleryWeaponListWin = CListWindow<CGalleryWeaponList, WEAPON_ID>;

// ------------------------------------------------------- the model on stage ---

// Puts weapon `weaponId` (0..4,943, or -1 for none) on the gallery stage:
// nothing when it is the one shown already; else the viewer model
// refreshed and the display's stage content reset, the weapon put into
// the model display, the weapon stand spawned, the display refreshed and
// a gallery camera of kind 4 or 12 put back to its own angles and
// distance. Nothing without a display.
void ShowGalleryWeaponModel(CModelDispMgr* display, int32_t weaponId);
// The weapon ShowGalleryWeaponModel last showed (-1 none); forgotten when
// a weapon list is built, so a new screen shows its first weapon again.
int32_t GetShownGalleryWeapon();
void ForgetShownGalleryWeapon();

// -------------------------------------------------------- the weapon list ---

class CGalleryWeaponModelWin : public CGallerySubMenuWin {
 public:
  using ViewToggle = void (*)(void* owner);

  // The entry table cleared.
  CGalleryWeaponModelWin();

  // Slot 6: the input step (nothing without a current entry).
  bool Input() override;
  // The input step on this frame's pressed bits and tick count.
  bool StepInput(uint32_t pressed, int32_t ticks);
  // Slot 13: the panels and the weapon list linked; list mode, not open.
  void LinkChildren() override;
  void TearDown() override;
  // Slots 18 and 19.
  void Open(bool immediate) override;
  void Close(bool immediate) override;
  // Slot 21: appends an entry for `record` (flag 0); null when the table
  // is full.
  virtual GalleryWeaponEntry* AddGalleryWeaponEntry(WeaponRecord* record);

  // The entry of the weapon list's item under the cursor; null for no
  // item or an item without an entry.
  GalleryWeaponEntry* CursorEntry() const;
  // The entry of weapon `item` through the entry index table.
  GalleryWeaponEntry* EntryOfItem(int32_t item) const;

  CGalleryWeaponListWin weaponList;
  CGalleryWeaponDetailWin detailWin;
  CGalleryWeaponSkillWin skillWin;
  // The wait cursor while the weapon's model loads.
  CGalleryLoading loading;
  GalleryWeaponEntry* current = nullptr;
  int32_t restCounter = 0;
  void* viewToggleOwner = nullptr;
  ViewToggle viewToggle = nullptr;
  // Entry i: the position in the entry table of weapon i's entry (0 when
  // none was made).
  int32_t entryIndex[kGalleryWeaponItems] = {};
  // Entry i: the position of the second entry an unlocked weapon i gets
  // (0 when none was made); weapons from 4,932 on have none.
  int32_t unlockedEntryIndex[kGalleryUnlockedWeapons] = {};
  uint8_t listMode = 1;
  uint8_t opened = 0;
};

// Rebuilds the entry table for weapon type `type`: one entry per record
// of that type (in record order) whose id is 0..4,943, then a second
// entry for each of those below 4,932 that the realm player has unlocked
// (again in record order). A type outside 0..124 leaves the table empty.
void FillGalleryWeaponEntries(CGalleryWeaponModelWin* window, int32_t type);

// ----------------------------------------------------------- the type list ---

class CGalleryWeaponWin : public CGallerySubMenuWin {
 public:
  CGalleryWeaponWin() = default;

  // Slot 6: the type list first; cancel it did not take ends the screen.
  bool Input() override;
  bool StepInput(bool listTook, uint32_t pressed, uint32_t cancelMask);
  void LinkChildren() override;
  void TearDown() override;
  void Open(bool immediate) override;
  void Close(bool immediate) override;

  CGalleryWeaponTypeListWin typeList;
  CGalleryWeaponModelWin modelWin;
};

// A decided type: the type list deactivated, the entry table filled for
// the type under its cursor, the weapon list opened and given the focus.
void OnGalleryWeaponTypeDecided(CGalleryWeaponWin* window);
// The type list's listener (target: the weapon window).
void OnGalleryWeaponTypeEvent(void* window, int32_t event);
// The weapon list window's end (owner: the weapon window): back to the
// type list.
void OnGalleryWeaponModelEnd(void* window);
