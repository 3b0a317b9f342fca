/*
 * Lets the player browse, fill and empty seven equipment places, and draws the same places as a
 * summary. The selector and the summary read the realm player record on every draw, so a write
 * shows there without a refresh. The explanation and status windows hold an item or animal of
 * their own, which the control window's event handlers must keep in step. Input passes from
 * selector to list on decide and comes back on decide or cancel, with the selector's cursor still
 * naming the place being filled. SetUp must run before Open, because it links the children and
 * their handlers.
 */
#include "game/modes/infomenu/item_equip_win.h"

// Sections: the places, the place selector, the item list, the status
// panel, the control window and its events, the sub-menu, the summary.

#include <cstdio>

#include "game/app/edit_work_accessors.h"
#include "game/app/frame.h"
#include "game/battle/mode/game_mode_state.h"
#include "game/data/state/animal_record.h"
#include "game/data/state/edit_design_records.h"
#include "game/data/state/edit_work_block_hook.h"
#include "game/data/state/growth_rules.h"
#include "game/data/state/realm_player_record.h"
#include "game/data/tables/text_tables.h"
#include "game/modes/infomenu/info_menu_win.h"
#include "game/ui/draw_list_2d.h"
#include "game/ui/list_data_base.h"
#include "game/ui/ui_state.h"
#include "game/ui/window_sheet.h"

namespace {

constexpr int32_t kLayer = kDrawLayerAll;
constexpr int32_t kBlinkTicks = 60;

// Events of the window base.
constexpr int32_t kEventDecide = 1;
constexpr int32_t kEventCancel = 2;
constexpr int32_t kEventRemove = 3;
// ListEvent tests the whole span from this code to kEventPageDown, 13 to 16, so 15 counts as a
// cursor move there although it has no constant. The codes must stay consecutive.
constexpr int32_t kEventUp = 13;
constexpr int32_t kEventDown = 14;
constexpr int32_t kEventPageDown = 16;

// Help lines and screen guides.
constexpr int32_t kHelpChoosing = 17;
constexpr int32_t kHelpChangeable = 321;
constexpr int32_t kHelpViewOnly = 14;
constexpr int32_t kGuideChangeable = 235;
constexpr int32_t kGuideViewOnly = 236;

// Texts.
constexpr int32_t kAnimalPlaceCaption = 719;
constexpr int32_t kItemPlacesCaption = 720;
constexpr int32_t kStatusLabelFirst = 156;
constexpr int32_t kStatusLabels = 3;

// Window-sheet records.
constexpr int32_t kHeaderPlateRecord = 168;
constexpr int32_t kListTabRecord = 202;
constexpr int32_t kEquippedMarkRecord = 2;
constexpr int32_t kAbilityIconRecord = 242;

// Places.
constexpr Point2D kSelectPosition{97.0f, 136.0f};
constexpr Point2D kExplainPosition{480.0f, 158.0f};
constexpr Point2D kListExplainPosition{480.0f, 360.0f};
constexpr Point2D kStatusPosition{957.0f, 136.0f};

constexpr int32_t kFirstEditAnimal = 30;
constexpr int32_t kLastEditAnimal = 229;
constexpr int32_t kUnnamedEditAnimalRow = 225;
constexpr int32_t kAbilityCount = 35;

// The -1 of an empty place fails this test, so callers use it before they ask for a name or an
// icon.
bool IsItem(int32_t item) { return item >= 0 && item < kEquipItemIds; }
bool IsAnimalType(int32_t type) { return type >= 0 && type < kAnimalRecordCount; }

template <class Prim>
void Queue(Prim* prim) {
  // The end pointer is one past the last primitive, so a single primitive is the range from itself
  // to itself plus one.
  PushDrawEntry(prim, prim + 1, kLayer);
}

// A filled place's name and icon, or an empty text and no icon.
void DrawPlaceItem(CPrimFont* name, CPrimSprt* icon, int32_t item, Point2D namePosition, Point2D iconPosition,
                   float iconScale, int32_t colour) {
  // An empty place still queues its name, as an empty text; its icon is hidden and not queued at
  // all.
  QueueFontText(name, namePosition.x, namePosition.y, 24.0f, colour, TEXT_ALIGN_LEFT,
                IsItem(item) ? GetEquipItemName(item) : "", 96.0f);
  if (!IsItem(item)) {
    icon->SetHidden(true);
    return;
  }
  PlaceEquipItemIcon(icon, item, iconPosition, iconScale);
  Queue(icon);
}

}  // namespace

// ============================================================== the places

int32_t GetEquippedItem(int32_t place) {
  const RealmPlayerRecord* player = GetRealmPlayerRecord();
  // The animal has a byte of its own in the record and the six items share a list counted from 0.
  // Place 1 is therefore entry 0 and place 6 is entry 5; SetEquippedItem must use the same shift.
  if (place == kEquipPlaceAnimal) return GetIdByte(player);
  if (place > kEquipPlaceAnimal && place < kEquipPlaceCount) return GetByteListEntry(player, place - 1);
  return -1;
}

void SetEquippedItem(int32_t place, int32_t item) {
  if (place == kEquipPlaceAnimal) {
    SetPlayerSupportAnimalItem(item);
  } else if (place > kEquipPlaceAnimal && place < kEquipPlaceCount) {
    SetPlayerEquipItem(item, place - 1);
  }
}

// Either flag is enough. The selector's decide and remove and the opening help line ask this
// afresh, while the screen guide and the list's decide go by the control window's equipEnabled, so
// an opener has to set that field as well.
bool CanChangeEquipItems() { return TestGameModeFlags(kModePreparation | kGameModeRealmScreen, 0); }

// ===================================================== the place selector

void DrawEquipItemSlots(EquipItemSlotPrims* prims, Point2D position, int32_t cursor, int32_t phase, bool active) {
  if (prims == nullptr) return;
  const float x = position.x;
  const float y = position.y;
  constexpr Point2D kPlateSize{178.0f, 52.0f};
  const float headerY[2] = {y, y + 100.0f};
  const int32_t captions[2] = {kAnimalPlaceCaption, kItemPlacesCaption};
  const float captionFit[2] = {72.0f, 144.0f};
  for (int32_t i = 0; i < 2; ++i) {
    SetSheetSprite(&prims->headerPlates[i], WINDOW_SHEET_COMMON, kHeaderPlateRecord, Point2D{x, headerY[i]}, 1.0f);
    Queue(&prims->headerPlates[i]);
    QueueFontText(&prims->headers[i], x + 12.0f, headerY[i] + 4.0f, 24.0f, 1, TEXT_ALIGN_LEFT,
                  GetSystemText(captions[i]), captionFit[i]);
  }
  for (int32_t place = 0; place < kEquipPlaceCount; ++place) {
    // Place 1 lies at y + 135 and place 6 at y + 135 + 38 * 5 = y + 325. The plates are 52 high
    // but only 38 apart, so neighbours overlap by 14.
    const float plateY = place == kEquipPlaceAnimal ? y + 30.0f : y + 135.0f + 38.0f * static_cast<float>(place - 1);
    EquipItemPlacePrims& p = prims->places[place];
    SetupSheetSprite142(&p.plate, Point2D{x, plateY}, kPlateSize);
    Queue(&p.plate);
    if (place == cursor) {
      // The frame reaches 4 beyond the plate on each side, hence the offset of -4 and the size of
      // 186 x 60.
      SetupCursorFramePair(prims->cursor, active ? phase : 0, Point2D{x - 4.0f, plateY - 4.0f},
                           Point2D{kPlateSize.x + 8.0f, kPlateSize.y + 8.0f});
      // The inactive cursor stays on its first, steady frame.
      prims->cursor[1].SetHidden(!active);
      PushDrawEntry(&prims->cursor[0], &prims->cursor[2], kLayer);
    }
    DrawPlaceItem(&p.name, &p.icon, GetEquippedItem(place), Point2D{x + 64.0f, plateY + 14.0f},
                  Point2D{x + 12.0f, plateY + 6.0f}, 0.8f, place == cursor ? 0 : 4);
  }
}

CEquipItemSelectWindow::CEquipItemSelectWindow() {
  width = 178.0f;
  // The top of the last plate, 135 + 190 = 325, plus its height of 52 gives 377. A change to the
  // plate layout in DrawEquipItemSlots has to be carried over here.
  height = 135.0f + 38.0f * 5.0f + 52.0f;
}

// The test comes first so that the base handles no input while the list has the focus; the
// selector itself stays open during that time.
bool CEquipItemSelectWindow::Input() { return cursorActive != 0 && CDominyWindowBase::Input(); }

// The count does not depend on cursorActive: an inactive cursor is drawn with phase 0 whatever
// this holds.
void CEquipItemSelectWindow::OnUpdate() { blink = StepPhase(blink, kBlinkTicks); }

void CEquipItemSelectWindow::DrawContents() {
  DrawEquipItemSlots(&prims, Point2D{x, y}, cursor, blink, cursorActive != 0);
}

// Returns whether the cursor moved: from place 0 a held button gives false and a fresh press goes
// to place 6.
bool CEquipItemSelectWindow::OnUp(bool fresh) {
  if (cursor > kEquipPlaceAnimal) {
    --cursor;
    return true;
  }
  if (!fresh) return false;
  cursor = kEquipPlaceCount - 1;
  return true;
}

bool CEquipItemSelectWindow::OnDown(bool fresh) {
  if (cursor < kEquipPlaceCount - 1) {
    ++cursor;
    return true;
  }
  if (!fresh) return false;
  cursor = kEquipPlaceAnimal;
  return true;
}

// ========================================================== the item list

void CEquipItemListLine::Draw() {
  if (!IsItem(item)) return;
  const bool equipped = IsDisableEquipItem(item);
  // The equipped colour wins over the cursor colour, so an equipped item under the cursor is drawn
  // in 5, not 0.
  const int32_t colour = equipped ? 5 : (cursor ? 0 : 4);
  LayFontText(&name, x + 77.0f, y + 14.0f, 24.0f, colour, TEXT_ALIGN_LEFT, GetEquipItemName(item), 96.0f);
  PlaceEquipItemIcon(&icon, item, Point2D{x + 36.0f, y + 6.0f}, 0.8f);
  if (equipped) {
    PlaceSheetSpriteScaled(&equippedMark, WINDOW_SHEET_COMMON, Point2D{x + 10.0f, y + 12.0f}, kEquippedMarkRecord,
                           1.0f);
  } else {
    // The mark is hidden rather than left out, because the single range pushed below takes it in
    // either way.
    equippedMark.SetHidden(true);
  }
  // The name, the icon and the mark lie back to back: one range.
  PushDrawEntry(&name, &equippedMark + 1, kLayer);
}

void CEquipItemListTab::Draw() {
  SetSheetSprite(&plate, WINDOW_SHEET_COMMON, kListTabRecord, Point2D{x, y}, 1.0f);
  Queue(&plate);
  QueueFontText(&label, x + 16.0f, y + 6.0f, 24.0f, 6, TEXT_ALIGN_LEFT, GetSystemText(kItemPlacesCaption), 144.0f);
}

void CEquipItemListWin::ShowItemsFor(int32_t place) {
  // The filter numbers follow the order of the template arguments in CEquipItemFiltering. Exactly
  // one of the two is switched on, and this must happen before RebuildList so that the new list is
  // built with it. A missing manager or filter is passed over and the list is rebuilt all the
  // same.
  CFilteringManagerBase* manager = GetListModelLinks(listObject).filtering;
  CFilter* items = manager != nullptr ? manager->GetFilter(0) : nullptr;
  CFilter* animals = manager != nullptr ? manager->GetFilter(1) : nullptr;
  const bool animalPlace = place == kEquipPlaceAnimal;
  if (items != nullptr) items->enabled = !animalPlace;
  if (animals != nullptr) animals->enabled = animalPlace;
  RebuildList();
}

// ===================================================== the status panel

const char* GetAnimalTypeShownName(int32_t type, char* buffer, int32_t bufferBytes) {
  if (!IsAnimalType(type)) return "";
  if (type >= kFirstEditAnimal && type <= kLastEditAnimal) {
    EditWorkBlockView block;
    // A name found here is written into the caller's buffer and that pointer is returned, so the
    // result lasts no longer than the buffer. Without a usable buffer, with an unused slot or when
    // GetHorseName returns a negative value, the default name is given instead.
    if (GetEditWorkBlock(&block) && buffer != nullptr && bufferBytes > 0) {
      // Type 30 is slot 0 and type 229 is slot 199.
      const EditHorseRecord* slot = &block.horses[type - kFirstEditAnimal];
      if (IsEditHorseInUse(slot) && GetHorseName(&slot->look, buffer, bufferBytes) >= 0) return buffer;
    }
    // An unnamed slot shows the edit data's default animal name.
    return GetEditDataRowText(GetEditDataTextTable(), kUnnamedEditAnimalRow);
  }
  const AnimalRecord* record = GetAnimalRecord(GetAnimalTable(), type);
  return record != nullptr ? GetAnimalNameOf(GetAnimalField(record, ANIMAL_INDEX)) : "";
}

void DrawSupportAnimalStatusWin(SupportAnimalStatusPrims* prims, Point2D position, int32_t animalType) {
  if (prims == nullptr) return;
  const float x = position.x;
  const float y = position.y;
  SetupSheetSprite152(&prims->frame, position, Point2D{230.0f, 346.0f});
  Queue(&prims->frame);
  for (int32_t i = 0; i < 3; ++i) {
    // The three small boxes start at 16, 56 and 96 below the top. The large one runs from 146 to
    // 330, which leaves 16 to the lower edge of the 346 high frame.
    SetupSheetSprite142(&prims->boxes[i], Point2D{x + 22.0f, y + 16.0f + 40.0f * static_cast<float>(i)},
                        Point2D{186.0f, 38.0f});
  }
  SetupSheetSprite142(&prims->boxes[3], Point2D{x + 22.0f, y + 146.0f}, Point2D{186.0f, 184.0f});
  PushDrawEntry(&prims->boxes[0], &prims->boxes[4], kLayer);
  DrawSupportAnimalStatus(prims, position, animalType);
}

void DrawSupportAnimalStatus(SupportAnimalStatusPrims* prims, Point2D position, int32_t animalType) {
  if (prims == nullptr) return;
  const float x = position.x;
  const float y = position.y;
  // The type is checked before the table is asked, so -1 for no animal never becomes a row number.
  // A null record is treated the same way.
  const AnimalRecord* record = IsAnimalType(animalType) ? GetAnimalRecord(GetAnimalTable(), animalType) : nullptr;
  if (record == nullptr) {
    prims->name.SetHidden(true);
    for (CPrimFont& label : prims->labels) label.SetHidden(true);
    for (CPrimFont& value : prims->values) value.SetHidden(true);
    return;
  }
  // This buffer ends with the function, so the code relies on QueueFontText having finished with
  // the text when it returns. The same goes for the number buffer below.
  char edited[32] = {};
  QueueFontText(&prims->name, x + 32.0f, y + 24.0f, 22.0f, 1, TEXT_ALIGN_LEFT,
                GetAnimalTypeShownName(animalType, edited, static_cast<int32_t>(sizeof edited)), 166.0f);
  for (int32_t i = 0; i < kStatusLabels; ++i) {
    // The rows lie at 62, 102 and 142. The first two fall inside the second and third small boxes;
    // the third stands above the ability rows, which begin at 186.
    const float rowY = y + 62.0f + 40.0f * static_cast<float>(i);
    QueueFontText(&prims->labels[i], x + 32.0f, rowY, 24.0f, 2, TEXT_ALIGN_LEFT,
                  GetSystemText(kStatusLabelFirst + i), 88.0f);
    // Only the first two labels have a number beside them, matching the two entries of `values`.
    if (i < 2) {
      char number[16];
      // Sixteen bytes hold any 32-bit number with its sign and end mark. The text is right-aligned
      // at x + 198, 10 inside the right edge of the box at x + 208.
      std::snprintf(number, sizeof number, "%4d", GetAnimalField(record, ANIMAL_STAT, i));
      QueueFontText(&prims->values[i], x + 198.0f, rowY, 24.0f, 1, TEXT_ALIGN_RIGHT, number, 0.0f);
    }
  }
  const WindowSheetEntry icon = GetWindowSheetEntry(WINDOW_SHEET_COMMON, kAbilityIconRecord);
  for (int32_t k = 0; k < 4; ++k) {
    ListIconLabelPrims& row = prims->abilities[k];
    const int32_t ability = GetAnimalField(record, ANIMAL_LINK, k);
    // A skipped ability leaves its row empty and the others do not move up: if entry 1 is out of
    // range, entry 2 is still drawn at y + 186 + 72 = y + 258.
    if (ability < 0 || ability >= kAbilityCount) continue;
    DrawListIconLabel(icon.context, icon.record, &row, ability,
                      Point2D{x + 26.0f, y + 186.0f + 36.0f * static_cast<float>(k)});
    PushDrawEntry(&row.icon, &row.icon + 1, kLayer);
    PushDrawEntry(&row.glyphs[0], &row.glyphs[kListIconLabelGlyphs], kLayer);
  }
}

CSupportAnimalStatusWin::CSupportAnimalStatusWin() {
  // Both sizes repeat the frame size in DrawSupportAnimalStatusWin and must change together with
  // it.
  width = 230.0f;
  height = 346.0f;
}

void CSupportAnimalStatusWin::DrawContents() { DrawSupportAnimalStatusWin(&prims, Point2D{x, y}, animalType); }

// ======================================================= the control window

void CEquipItemControlWindow::SetUp() {
  CDominyWindowBase* const children[] = {&select, &explain, &listExplain, &list, &status};
  for (CDominyWindowBase* child : children) {
    child->SetUp();
    AddChild(child);
  }
  // The handlers are static and get this pointer back as their first argument, and the children
  // are linked by address too, so the control window must not be moved once it is set up.
  select.eventTarget = this;
  select.eventHandler = &OnEquipItemSelectEvent;
  list.eventTarget = this;
  list.eventHandler = &OnEquipItemListEvent;
  status.x = kStatusPosition.x;
  status.y = kStatusPosition.y;
  SetInputChild(&select);
}

void CEquipItemControlWindow::Open(int32_t open, int32_t immediate, int32_t message) {
  if (message != 0) OnMessageState(open, 1);
  if (open != 0) {
    const int32_t kind = immediate != 0 ? kTransitionOpenAtOnce : kTransitionFadeIn;
    select.x = kSelectPosition.x;
    select.y = kSelectPosition.y;
    select.Activate(kind);
    // The selector's cursor survives closing, so this may be any place: after closing on place 3,
    // the page opens with the item of place 3 and the status panel hidden.
    explain.item = select.GetSelectedSlotItem();
    explain.x = kExplainPosition.x;
    explain.y = kExplainPosition.y;
    explain.Activate(kind);
    // Set whichever place the cursor is on, because a cursor move in the selector changes only
    // `hidden`.
    status.animalType = GetSupportAnimalType(GetEquippedItem(kEquipPlaceAnimal));
    status.Activate(kind);
    status.hidden = select.cursor != kEquipPlaceAnimal ? 1 : 0;
    // Needed on every opening: closing while the list has the focus does not change the input
    // child, which would still be the list.
    SetInputChild(&select);
    SetScreenGuide(equipEnabled != 0 ? kGuideChangeable : kGuideViewOnly, immediate, guidePad);
    if (message != 0) SetCurFrameMessageOwner(CanChangeEquipItems() ? kHelpChangeable : kHelpViewOnly, immediate != 0);
  } else {
    const int32_t kind = immediate != 0 ? kTransitionCloseAtOnce : kTransitionFadeOut;
    select.Deactivate(kind);
    explain.Deactivate(kind);
    status.Deactivate(kind);
    // An owner that closes the page while the list has the focus would
    // otherwise leave the list up and the selector deaf to every pad on
    // the next opening.
    if (select.cursorActive == 0) {
      select.SetCursorActive(true);
      list.Deactivate(kind);
      listExplain.Deactivate(kind);
    }
    if (message != 0) ReleaseCurFrameMessage(immediate != 0);
  }
}

void CEquipItemControlWindow::ShowAnimalOf(int32_t item) {
  // The panel takes an animal type, which is numbered differently from item ids, so the item has
  // to be converted first.
  status.animalType = select.cursor == kEquipPlaceAnimal ? GetSupportAnimalType(item) : -1;
}

void CEquipItemControlWindow::ReturnToSelector() {
  // The selector was never deactivated when the list opened, only cut off from input, so switching
  // its cursor on again is enough and no Activate is needed.
  select.SetCursorActive(true);
  list.Deactivate(kTransitionFadeOut);
  listExplain.Deactivate(kTransitionFadeOut);
  SetInputChild(&select);
}

void CEquipItemControlWindow::OnEquipItemSelectEvent(void* control, int32_t code) {
  // The cast is unchecked: eventTarget must be the control window that SetUp stored there.
  if (control != nullptr) static_cast<CEquipItemControlWindow*>(control)->SelectEvent(code);
}

void CEquipItemControlWindow::OnEquipItemListEvent(void* control, int32_t code) {
  if (control != nullptr) static_cast<CEquipItemControlWindow*>(control)->ListEvent(code);
}

void CEquipItemControlWindow::SelectEvent(int32_t code) {
  // Without a current frame the event is dropped as a whole, so nothing is equipped, removed or
  // opened.
  if (CurrentFrame() == nullptr) return;
  switch (code) {
    case kEventDecide: {
      SetCurFrameMessageOwner(kHelpChoosing, true);
      select.SetCursorActive(false);
      // The order matters from here on. The list is rebuilt for the place, then its cursor is sent
      // to the item now in that place, and only then is ListItem read for the explanation and the
      // status panel. Read earlier, it would give the line of the previous list.
      list.ShowItemsFor(select.cursor);
      list.x = kSelectPosition.x;
      list.y = kSelectPosition.y;
      list.Activate(kTransitionFadeIn);
      UiListBase::SelectId(list.Data(), select.GetSelectedSlotItem());
      listExplain.item = ListItem();
      listExplain.x = kListExplainPosition.x;
      listExplain.y = kListExplainPosition.y;
      listExplain.Activate(kTransitionFadeIn);
      SetInputChild(&list);
      ShowAnimalOf(ListItem());
      break;
    }
    case kEventCancel:
      // Nothing closes here. The callback tells the owner, through RelaySubMenuClose when the page
      // runs inside CItemEquipWin, and the windows go only when Open is called with 0.
      if (callback != nullptr) CallWindowCallback(this);
      break;
    case kEventRemove:
      SetEquippedItem(select.cursor, -1);
      // The explanation keeps its own item, so it is cleared by hand; the selector's plate empties
      // by itself on the next draw.
      explain.item = -1;
      // The panel would otherwise go on showing the animal just taken off.
      if (select.cursor == kEquipPlaceAnimal) status.animalType = -1;
      break;
    case kEventUp:
    case kEventDown:
      // Relies on the selector having moved its cursor before it sends the event.
      explain.item = select.GetSelectedSlotItem();
      status.hidden = select.cursor != kEquipPlaceAnimal ? 1 : 0;
      break;
    default:
      break;
  }
}

bool CEquipItemControlWindow::CanEquip(int32_t item) const {
  const bool animalPlace = select.cursor == kEquipPlaceAnimal;
  // Despite its name, IsEquipArmorID is the test for support animals, as in the list's second
  // filter.
  const bool ofKindAndOwned = animalPlace ? UiFilteringFunc::IsEquipArmorID(item, 0)
                                          : UiFilteringFunc::IsEquipItemID(item, 0);
  // An item already equipped is refused for every place, the one it is in included. To move it
  // from place 2 to place 5 the player has to remove it from place 2 first.
  return ofKindAndOwned && !IsDisableEquipItem(item);
}

void CEquipItemControlWindow::ListEvent(int32_t code) {
  if (CurrentFrame() == nullptr) return;
  if (code == kEventDecide) {
    // The list refuses these lines itself; a decide that reaches here
    // anyway (a list left over from before the owned set changed) must
    // neither empty the place nor equip what the player lacks.
    const int32_t item = ListItem();
    if (!CanEquip(item)) return;
    SetCurFrameMessageOwner(kHelpChangeable, false);
    if (equipEnabled == 0) return;
    // The status panel needs no update after this, since on the animal place it has been following
    // the list cursor and already shows the chosen animal.
    SetEquippedItem(select.cursor, item);
    ReturnToSelector();
    explain.item = item;
    return;
  }
  if (code == kEventCancel) {
    SetCurFrameMessageOwner(kHelpChangeable, false);
    ReturnToSelector();
    // Browsing the list has changed the status panel, so it goes back to the animal still
    // equipped. The selector's explanation needs no such step, because browsing writes only to
    // listExplain.
    ShowAnimalOf(GetEquippedItem(kEquipPlaceAnimal));
    return;
  }
  if (code >= kEventUp && code <= kEventPageDown) {
    listExplain.item = ListItem();
    ShowAnimalOf(ListItem());
  }
}

// ============================================================ the sub-menu

namespace {

// The control window's close goes on to the sub-menu's owner.
void RelaySubMenuClose(void* window) {
  CItemEquipWin* page = static_cast<CItemEquipWin*>(window);
  if (page != nullptr) CallWindowCallback(page);
}

}  // namespace

void CItemEquipWin::SetUp() {
  control.SetUp();
  // RelaySubMenuClose casts this pointer straight back to CItemEquipWin, so exactly that type must
  // be passed.
  SetWindowCallback(&control, this, &RelaySubMenuClose);
}

void CItemEquipWin::Open(int32_t open, int32_t immediate, int32_t message) {
  if (open != 0) {
    const CInfoMenuWin* menu = GetInfoMenuWin();
    // Set before control.Open, which hands it on to the screen guide. With one pad in use the
    // guide gets -1, for any pad.
    control.guidePad = menu != nullptr && menu->twoPads != 0 ? pad : -1;
  }
  control.Open(open, immediate, message);
  control.SetFocusWindow(open != 0);
  // With `pad` 1, only entry 1 of both arrays is on. Any other value than 0 or 1 leaves the
  // entries as they were.
  if (pad == 0 || pad == 1) {
    for (int32_t p = 0; p < kDominyPadCount; ++p) {
      const uint8_t on = p == pad ? 1 : 0;
      control.select.padEnabled[p] = on;
      control.list.padEnabled[p] = on;
    }
  }
  menuState = open != 0 ? kSubMenuOpen : kSubMenuClosed;
  // Cleared on opening only, so a value set while the page was open can still be read after it has
  // closed.
  if (open != 0) closeAll = 0;
}

// =========================================================== the summary

void DrawEquipItemInfo(EquipItemInfoPrims* prims, Point2D position) {
  if (prims == nullptr) return;
  const float x = position.x;
  const float y = position.y;
  SetupSheetSprite152(&prims->frame, position, Point2D{196.0f, 448.0f});
  Queue(&prims->frame);
  QueueFontText(&prims->labels[0], x + 16.0f, y + 12.0f, 24.0f, 1, TEXT_ALIGN_LEFT,
                GetSystemText(kAnimalPlaceCaption), 66.0f);
  QueueFontText(&prims->labels[1], x + 16.0f, y + 100.0f, 24.0f, 1, TEXT_ALIGN_LEFT,
                GetSystemText(kItemPlacesCaption), 132.0f);
  for (int32_t place = 0; place < kEquipPlaceCount; ++place) {
    // The item boxes start at 130 and the last one at 130 + 52 * 5 = 390. It ends at 438, 10 above
    // the lower edge of the 448 high frame.
    const float boxY = place == kEquipPlaceAnimal ? y + 42.0f : y + 130.0f + 52.0f * static_cast<float>(place - 1);
    SetupSheetSprite142(&prims->boxes[place], Point2D{x + 16.0f, boxY}, Point2D{164.0f, 48.0f});
    Queue(&prims->boxes[place]);
    const int32_t item = GetEquippedItem(place);
    // Handled here and not left to DrawPlaceItem, which would queue an empty name text for such a
    // place.
    if (!IsItem(item)) {
      // An empty place shows nothing at all.
      prims->names[place].SetHidden(true);
      prims->icons[place].SetHidden(true);
      continue;
    }
    DrawPlaceItem(&prims->names[place], &prims->icons[place], item, Point2D{x + 68.0f, boxY + 12.0f},
                  Point2D{x + 22.0f, boxY + 4.0f}, 1.0f, 1);
  }
}

CEquipItemInfo::CEquipItemInfo() {
  width = 196.0f;
  height = 448.0f;
}

void CEquipItemInfo::DrawContents() { DrawEquipItemInfo(&prims, Point2D{x, y}); }
