#pragma once
// The item equipment page of the player's officer: one support-animal
// place and six item places, kept in the realm player record. The officer
// command opens it (with changes allowed or for viewing); the realm's
// player information screen embeds the same page and summary panel.
//
// Sections: the places, the place selector, the item list, the
// support-animal status panel, the control window, the sub-menu, the
// summary panel.
//
// Focus runs place selector -> (decide) item list -> (decide or cancel)
// place selector; cancel in the selector closes the page. Changes need the
// battle's preparation phase or the realm screen (game-mode flags 0x80 and
// 0x1000); elsewhere the page is for viewing.
//
// Threads: the thread that steps the screen.

#include <cstdint>

#include "game/data/state/equipment_predicates.h"
#include "game/modes/infomenu/equip_item_explain_window.h"
#include "game/modes/infomenu/im_sub_menu.h"
#include "game/ui/dominy_window.h"
#include "game/ui/list_item_ids.h"
#include "game/ui/list_model/list_mvc.h"
#include "game/ui/list_model/list_window.h"
#include "game/ui/list_sort/filtering_manager_tmpl.h"
#include "game/ui/list_sort/sorting_manager_tmpl.h"
#include "game/ui/prim_font.h"
#include "game/ui/prim_sprt.h"
#include "game/ui/prim_stretch9.h"
#include "game/ui/talk_box.h"
#include "game/ui/ui_index_tmpl.h"
#include "game/ui/ui_line_tmpl.h"
#include "game/ui/ui_tab_tmpl.h"
#include "game/ui/window.h"

// ------------------------------------------------------------- the places

// Place 0 holds the support animal, places 1..6 the ordinary items.
inline constexpr int32_t kEquipPlaceAnimal = 0;
inline constexpr int32_t kEquipPlaceCount = 7;

// The item in `place` of the realm player record; -1 for an empty place,
// a place outside 0..6 or without the record.
int32_t GetEquippedItem(int32_t place);
// Writes `item` (0..127, or -1 to empty the place) into `place`; other
// values, other places and a missing record change nothing.
void SetEquippedItem(int32_t place, int32_t item);
// Whether the page may change the equipment: the battle's preparation
// phase or the realm screen.
bool CanChangeEquipItems();

// ----------------------------------------------------- the place selector

struct EquipItemPlacePrims {
  CPrimStretch9 plate;
  CPrimFont name;
  CPrimSprt icon;
};

struct EquipItemSlotPrims {
  CPrimSprt headerPlates[2];
  CPrimFont headers[2];
  EquipItemPlacePrims places[kEquipPlaceCount];
  CPrimStretch9 cursor[2];
};

// Lays out and queues the seven places at `position`: the header plates
// with system texts 719 and 720, the support-animal plate on top and the
// six item plates from 135 down, 38 apart; each filled place with its
// item's name and icon (scale 0.8), the place under `cursor` highlighted
// (pulsing with `phase` while `active`).
void DrawEquipItemSlots(EquipItemSlotPrims* prims, Point2D position, int32_t cursor, int32_t phase, bool active);

class CEquipItemSelectWindow : public CDominyWindowBase {
 public:
  CEquipItemSelectWindow();
  // Slot 6: no input while made inactive.
  bool Input() override;
  void SetUp() override {}
  void OnActivate() override {}
  void OnDeactivate() override {}
  // Slot 18: the blink counter.
  void OnUpdate() override;
  void DrawContents() override;
  // Decide and remove (button 0x100000, fresh presses only) need
  // CanChangeEquipItems; cancel is always taken. Up and down step the
  // cursor over the seven places; the ends wrap only on a fresh press.
  bool OnDecide() override { return CanChangeEquipItems(); }
  bool OnCancel() override { return true; }
  bool OnUp(bool fresh) override;
  bool OnDown(bool fresh) override;
  bool OnPadBit20(bool fresh) override { return fresh && CanChangeEquipItems(); }

  // The item in the place under the cursor (-1 empty).
  int32_t GetSelectedSlotItem() const { return GetEquippedItem(cursor); }
  // The active or inactive cursor style, with the input on or off.
  void SetCursorActive(bool on) { cursorActive = on ? 1 : 0; }

  // Kept from one opening to the next.
  int32_t cursor = kEquipPlaceAnimal;
  int32_t blink = 0;
  uint8_t cursorActive = 1;
  EquipItemSlotPrims prims;
};

// ---------------------------------------------------------- the item list

class CEquipItemListLine : public CUiLineTmpl<EQUIPITEM_ID> {
 public:
  // The item's name (glyph 24, fitted to 96) in colour 5 when it is
  // equipped, 0 on the cursor line, 4 elsewhere; its icon at scale 0.8; an
  // equipped item's mark left of the icon. Nothing for an id outside
  // 0..127.
  void Draw() override;

  CPrimFont name;
  CPrimSprt icon;
  CPrimSprt equippedMark;
};

class CEquipItemListTab : public CUiTabTmpl<int32_t> {
 public:
  // The plate and system text 720 (glyph 24, colour 6, fitted to 144).
  void Draw() override;

  CPrimSprt plate;
  CPrimFont label;
};

// Slot 0 keeps the owned ordinary items, slot 1 the owned support
// animals; the page enables one of them for the chosen place.
using CEquipItemFiltering = CFilteringManagerTmpl<CFilterTmpl<&UiFilteringFunc::IsEquipItemID, 0, 0, 0>,
                                                  CFilterTmpl<&UiFilteringFunc::IsEquipArmorID, 0, 0, 0>>;
inline constexpr int32_t kEquipItemListLines = 10;
using CEquipItemList =
    CListMVCTmpl<kEquipItemIds, kEquipItemListLines, CEquipItemListLine, CEquipItemListTab, CUiIndexTmpl<0>,
                 CListLayout<37>, CEquipItemFiltering, CSortingManagerTmpl<>, &IsDisableEquipItem>;

class CEquipItemListWin : public CListWindow<CEquipItemList, EQUIPITEM_ID> {
 public:
  // Lists the support animals (place 0) or the ordinary items, rebuilt.
  void ShowItemsFor(int32_t place);
};

// ------------------------------------------- the support-animal status panel

struct SupportAnimalStatusPrims {
  CPrimStretch9 frame;
  CPrimStretch9 boxes[4];  // three 186 x 38, one 186 x 184
  CPrimFont name;
  CPrimFont labels[3];
  CPrimFont values[2];
  ListIconLabelPrims abilities[4];
};

// The shown name of animal type 0..279: edit slots 30..229 give their edit
// animal's own name while the slot is in use, else the edit data's default
// animal name (row 225 of its text table); the others the animal record's
// name. `buffer` (at least 16 bytes) holds an edit animal's name.
// The empty text for another type.
const char* GetAnimalTypeShownName(int32_t type, char* buffer, int32_t bufferBytes);

// Lays out and queues the panel at `position`: the 230 x 346 frame and its
// four boxes, then the animal's status in them (DrawSupportAnimalStatus).
void DrawSupportAnimalStatusWin(SupportAnimalStatusPrims* prims, Point2D position, int32_t animalType);
// The status inside the boxes of a panel at `position`: for an animal type
// 0..279 its name, system texts 156..158 as labels, its values A and B
// ("%4d", at most 500) and an icon with label for each of its ability
// bytes 0..34 (36 apart); for any other type nothing, the texts hidden.
void DrawSupportAnimalStatus(SupportAnimalStatusPrims* prims, Point2D position, int32_t animalType);

class CSupportAnimalStatusWin : public CDominyWindowBase {
 public:
  CSupportAnimalStatusWin();
  // Slot 14: no animal.
  void SetUp() override { animalType = -1; }
  void OnActivate() override {}
  void OnDeactivate() override {}
  void OnUpdate() override {}
  void DrawContents() override;

  // The animal type shown, -1 none.
  int32_t animalType = -1;
  SupportAnimalStatusPrims prims;
};

// ------------------------------------------------------ the control window

class CEquipItemControlWindow : public CCtrlWindow {
 public:
  // Slot 9. Opening: the selector slides in at (97, 136), the current
  // explanation shows the item of the place under the cursor at
  // (480, 158), the status panel the equipped support animal (hidden
  // while the cursor is on an item place), the selector takes the focus
  // and the screen guide becomes 235 (changes) or 236 (viewing) for
  // `guidePad`. Closing: those three close, and so do the list and its
  // explanation when the list has the focus. With `message` the
  // help line follows: 321 where changes are allowed, else 14, on
  // opening; released on closing.
  void Open(int32_t open, int32_t immediate, int32_t message) override;
  // Slot 14: the five children set up and added (selector, current
  // explanation, list explanation, list, status), the two event handlers
  // installed, the selector focused.
  void SetUp() override;
  // Slot 15: the children let go, so that the next set-up adds them once.
  void TearDown() override {
    ClearChildren();
    ClearInputChild();
  }
  void OnUpdate() override {}

  static void OnEquipItemSelectEvent(void* control, int32_t code);
  static void OnEquipItemListEvent(void* control, int32_t code);

  // The item under the list cursor (-1 for an empty list).
  int32_t ListItem() const { return list.GetCurrentItem(); }

  CEquipItemSelectWindow select;
  CEquipItemExplainWindow explain;
  CEquipItemExplainBottomWindow listExplain;
  CEquipItemListWin list;
  CSupportAnimalStatusWin status;
  // Set by the opener: the list's decide equips (1) or only browses (0).
  uint8_t equipEnabled = 0;
  // The pad the screen guide marks (-1 any).
  int32_t guidePad = -1;

 private:
  void SelectEvent(int32_t code);
  void ListEvent(int32_t code);
  // Back to the selector: it is active again, the list and its
  // explanation close.
  void ReturnToSelector();
  // The status panel follows `item` on the support-animal place; on an
  // item place it shows no animal.
  void ShowAnimalOf(int32_t item);
  // `item` is owned, of the kind the place under the cursor takes, and
  // not already equipped.
  bool CanEquip(int32_t item) const;
};

// ------------------------------------------------------------ the sub-menu

class CItemEquipWin : public CIMSubMenu {
 public:
  // Slots 1..3 are empty: the control window runs as the owner's child.
  void Update() override {}
  void Draw() override {}
  void DrawLate() override {}
  // Slot 9: the control window opens or closes with the same arguments
  // and takes or gives up the focus; only the opening pad (`pad`) drives
  // the selector and the list. The state word reads 3 while open, 0
  // closed.
  void Open(int32_t open, int32_t immediate, int32_t message) override;
  // Slot 13: the control window set up; its close reaches this window's
  // own owner callback.
  void SetUp() override;

  CEquipItemControlWindow control;
};

// -------------------------------------------------------- the summary panel

struct EquipItemInfoPrims {
  CPrimStretch9 frame;
  CPrimFont labels[2];
  CPrimStretch9 boxes[kEquipPlaceCount];
  CPrimFont names[kEquipPlaceCount];
  CPrimSprt icons[kEquipPlaceCount];
};

// Lays out and queues the summary at `position`: a 196 x 448 frame, the
// support-animal box and the six item boxes 52 apart with labels 719 and
// 720; each filled place with its item's name and icon (scale 1).
void DrawEquipItemInfo(EquipItemInfoPrims* prims, Point2D position);

// The equipment summary beside the officer detail: the seven places,
// without input.
class CEquipItemInfo : public CDominyWindowBase {
 public:
  CEquipItemInfo();
  void SetUp() override {}
  void OnActivate() override {}
  void OnDeactivate() override {}
  void OnUpdate() override {}
  void DrawContents() override;
  bool OnDecide() override { return true; }
  bool OnCancel() override { return true; }

  EquipItemInfoPrims prims;
};
