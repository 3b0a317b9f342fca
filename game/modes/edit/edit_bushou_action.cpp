/*
 * Edits how the selected officer fights: his weapon type with its default weapon, his Ex type and
 * his moves. A choice comes from the window's own buttons, from a list opened on a button, or from
 * a set copied off a named officer, and all three end in the same officer row. Buttons and lists
 * write the row first and reload the model later, once the keys held at the change are released
 * and the viewer is idle; a recommended set delays write and reload together. Backup and revert
 * bracket an open list, commit and restore the whole page. The page controller hands input to one
 * child at a time.
 */
#include "game/modes/edit/edit_bushou_action.h"

// Sections: fighting values, the lists, the recommended sets, the action
// window, the page controller.

#include "engine/core/pad_state_block.h"
#include "game/app/edit_selection.h"
#include "game/app/edit_table_access.h"
#include "game/app/frame.h"
#include "game/data/state/character_record.h"
#include "game/data/state/ex_type_block.h"
#include "game/data/state/game_state_root.h"
#include "game/data/state/officer_record.h"
#include "game/data/state/param_block.h"
#include "game/data/state/record_text_getters.h"
#include "game/data/state/weapon_type_record.h"
#include "game/data/tables/text_tables.h"
#include "game/modes/edit/edit_items.h"
#include "game/modes/edit/edit_officer_look.h"
#include "game/modes/edit/edit_record_ops.h"
#include "game/modes/edit/model_viewer_context.h"
#include "game/ui/draw_list_2d.h"
#include "game/ui/list_data_base.h"
#include "game/ui/pad_event.h"
#include "game/ui/ui_services.h"

namespace {

constexpr int32_t kActionWeaponTypes = 125;
constexpr int32_t kActionMoves = 468;
constexpr int32_t kActionExTypes = 140;
constexpr int32_t kActionExSlots = 5;
constexpr int32_t kActionWeapons = 4944;
constexpr int32_t kNamedOfficers = 83;
constexpr int32_t kActionCameraPreset = 8;
constexpr int32_t kActionListHelp = 105;
constexpr int32_t kActionMoveListHelp = 379;
constexpr uint32_t kActionPadSides = kPadLeft | kPadRight;
// The keys whose release shows a list preview on the model.
constexpr uint32_t kActionPadMoves = kPadDirectionBits | kEditPadPageBack | kEditPadPageForward;
constexpr float kActionCompletionY = 377.0f;
constexpr float kRecommendListX = 91.0f;
constexpr float kRecommendListY = 123.0f;
constexpr float kActionInfoX = 97.0f;
constexpr float kActionInfoY = 462.0f;
constexpr float kActionInfoWidth = 466.0f;
constexpr float kActionInfoHeight = 130.0f;

// Both ends count as inside, so callers pass a count less one, and a low end of -1 where "none" is
// a legal value.
bool ActionInRange(int32_t value, int32_t low, int32_t high) { return value >= low && value <= high; }
// Turns a stored value into an index or -1. With limit 125, 124 stays 124 while 125 and -7 both
// become -1.
int32_t ActionValidOrNone(int32_t value, int32_t limit) { return ActionInRange(value, 0, limit - 1) ? value : -1; }

// Looked up afresh on each call, so it follows the selected officer. It can be null; callers test
// for that before they read or write.
CharacterRecord* ActionRow() { return GetEditOfficerRow(GetSelectedEditOfficer()); }

void SetActionHelp(int32_t id) { GetUiServices().setCurrentMessageOwner(id, false); }

// Greyed (colour 4) when the line is disabled.
void DrawActionLine(CPrimFont* font, float x, float y, bool disabled, const char* text) {
  DrawPageLineText(font, x + 120.0f, y + 14.0f, disabled ? 4 : 0, text);
}

// The row's weapon of weapon type t: word 0 of its entry, kept only when
// it names a weapon or none.
void SetRowWeaponOfType(CharacterRecord* row, int32_t type) {
  const int32_t weapon = GetEditDefaultWeapon(type);
  if (ActionInRange(weapon, -1, kActionWeapons - 1)) SetCharacterField(row, CHARACTER_WEAPON, weapon);
}

}  // namespace

// ========================================================= fighting values

int32_t GetActionPageHelp(int32_t button) {
  if (button == 0) return 354;
  return button == kActionCompletionButton ? 380 : 355;
}

// Indexed by item button, and by list id as well: OpenList passes the focused button's id as the
// list id, so the two numberings have to agree.
int32_t GetActionListGuide(int32_t button) {
  constexpr int32_t kGuides[kActionItemButtons] = {116, 112, 130, 132, 131, 133};
  return ActionInRange(button, 0, kActionItemButtons - 1) ? kGuides[button] : -1;
}

// The lists' order differs from the order of the row's look words: the middle two are crossed.
// List 1 is stored in word 2 and list 2 in word 1, while 0 and 3 keep their place. Code that
// starts from a list must come through here; code that copies words from row to row must not.
int32_t GetActionMoveWord(int32_t list) {
  constexpr int32_t kWords[kActionMoveLists] = {0, 2, 1, 3};
  return ActionInRange(list, 0, kActionMoveLists - 1) ? kWords[list] : -1;
}

// OpenList uses this as the weapon list's filter, so the list shows the category of the weapon
// type the officer already has. An officer without a valid type gives -1.
int32_t GetWeaponTypeCategory(int32_t type) {
  if (!ActionInRange(type, 0, kActionWeaponTypes - 1)) return -1;
  return GetWeaponTypeByteB(GetWeaponTypeRecord(GetWeaponTypeTable(), type));
}

int32_t GetActionWeaponType() {
  const CharacterRecord* row = ActionRow();
  return row != nullptr ? ActionValidOrNone(row->weaponType, kActionWeaponTypes) : -1;
}

// The number is returned as stored, without the range test the weapon type and moves get; -1 is
// what a missing row gives.
int32_t GetActionExType() {
  const CharacterRecord* row = ActionRow();
  return row != nullptr ? row->value18 : -1;
}

int32_t GetActionMove(int32_t list) {
  const CharacterRecord* row = ActionRow();
  const int32_t word = GetActionMoveWord(list);
  return row != nullptr && word >= 0 ? ActionValidOrNone(row->lookWords[word], kActionMoves) : -1;
}

// Finds which of the weapon type's five slots holds the officer's Ex type, since the Ex list works
// in slots and not in Ex types. With slots 12, 40, -1, -1, -1 and a stored 40 the result is 1. The
// range test comes before the comparison so that a stored -1 does not match an empty slot. Without
// a match the first slot is taken, and among duplicates the lowest.
int32_t GetActionExTypeIndex() {
  const int32_t type = GetActionWeaponType();
  const int32_t ex = GetActionExType();
  for (int32_t i = 0; i < kActionExSlots; ++i) {
    if (ActionInRange(GetEditExType(type, i), 0, kActionExTypes - 1) && GetEditExType(type, i) == ex) return i;
  }
  return 0;
}

// Changes three values together, because the weapon and the Ex type both depend on the weapon
// type: the type itself, its default weapon, and the Ex type of its first slot. The moves are left
// alone. -1 is accepted and clears the type; a value outside the range changes nothing and gives
// false. True means accepted, even if the officer had this type before.
bool ApplyActionWeaponType(int32_t type) {
  CharacterRecord* row = ActionRow();
  if (row == nullptr || !ActionInRange(type, -1, kActionWeaponTypes - 1)) return false;
  SetPreviewNeutralStance();
  SetCharacterField(row, CHARACTER_WEAPON_TYPE, type);
  SetRowWeaponOfType(row, type);
  row->value18 = static_cast<int16_t>(GetEditExType(type, 0));
  return true;
}

// The slot is read under the weapon type now in the row, so a new weapon type has to be written
// before its Ex slot is applied. A negative index counts as slot 0. A slot without a valid Ex type
// is refused before the stance or the row is touched.
bool ApplyActionExTypeIndex(int32_t index) {
  CharacterRecord* row = ActionRow();
  if (row == nullptr) return false;
  const int32_t ex = GetEditExType(GetActionWeaponType(), index < 0 ? 0 : index);
  if (!ActionInRange(ex, 0, kActionExTypes - 1)) return false;
  SetPreviewNeutralStance();
  row->value18 = static_cast<int16_t>(ex);
  return true;
}

// Here `list` is the move list's number, not the look word; a move of -1 is accepted and empties
// the word.
bool ApplyActionMove(int32_t list, int32_t move) {
  CharacterRecord* row = ActionRow();
  const int32_t word = GetActionMoveWord(list);
  if (row == nullptr || word < 0 || !ActionInRange(move, -1, kActionMoves - 1)) return false;
  SetPreviewNeutralStance();
  SetCharacterField(row, CHARACTER_LOOK_WORD, move, word);
  return true;
}

// Only an Ex type of kind 2 has a second page. For other kinds the answer is 0 whatever page was
// passed in, which also drops a page left over from an earlier Ex type.
int32_t StepExTypeInfoPage(int32_t exType, int32_t page, bool) {
  // Two pages: back and forward both land on the other one.
  if (GetExTypeKind(GetExTypeBlock(), exType) != 2) return 0;
  return page == 0 ? 1 : 0;
}

// ================================================================ the lists

bool CUiExTypeListWin::HasSecondInfoPage() { return GetExTypeKind(GetExTypeBlock(), GetActionExType()) == 2; }

const char* GetWeaponTypeLineText(int32_t type) {
  return ActionInRange(type, 0, kActionWeaponTypes - 1) ? GetWeaponTypeNameOfRecord(type) : "";
}

const char* GetRanbuLineText(int32_t move) {
  return ActionInRange(move, 0, kActionMoves - 1) ? GetMainTextRow16665(move) : "";
}

// The index is a slot of the officer's current weapon type, so the same line shows another name
// after the weapon type changes, without the list being rebuilt. Empty slots give an empty text.
const char* GetExTypeLineText(int32_t index) {
  if (!ActionInRange(index, 0, kActionExSlots - 1)) return "";
  const int32_t ex = GetEditExType(GetActionWeaponType(), index);
  return ActionInRange(ex, 0, kActionExTypes - 1) ? GetMainTextRow18069(ex) : "";
}

// A move's icon is that of the weapon type named in its parameter byte; -1 stands for a move or a
// type out of range.
int32_t GetRanbuLineIconType(int32_t move) {
  if (!ActionInRange(move, 0, kActionMoves - 1)) return -1;
  const int32_t type = GetRanbuParamByte(GetRanbuParamBlock(), move);
  return ActionInRange(type, 0, kActionWeaponTypes - 1) ? type : -1;
}

namespace {

// The three sprites are queued as one range whose end is one past the last, so the two unused ones
// must be hidden on each draw or they would be drawn along with the icon. With the draw list full
// the icon is left out for this draw.
void DrawActionLineIcon(CPrimSprt icons[3], float x, float y, int32_t type) {
  SetEditWeaponTypeIcon(&icons[0], type, Point2D{x + 42.0f, y + 10.0f});
  icons[1].SetHidden(true);
  icons[2].SetHidden(true);
  if (!Is2DDrawListFull()) PushDrawEntry(&icons[0], &icons[3], kDrawLayerAll);
}

}  // namespace

void CUiSimpleLineWeaponType::Draw() {
  if (!active) return;
  DrawActionLine(&name_, x, y, disabled, GetWeaponTypeLineText(item));
  DrawActionLineIcon(icons, x, y, item);
}
void CUiSimpleLineRanbu::Draw() {
  if (!active) return;
  DrawActionLine(&name_, x, y, disabled, GetRanbuLineText(item));
  DrawActionLineIcon(icons, x, y, GetRanbuLineIconType(item));
}
void CUiSimpleLineExType::Draw() {
  if (active) DrawActionLine(&name_, x, y, disabled, GetExTypeLineText(item));
}

// ==================================================== the recommended sets

bool ApplyRecommendedSet(int32_t officer) {
  // Copies the fighting values of one of the 83 named officers. Both checks come before the first
  // write, so a false return leaves the edited row as it was.
  CharacterRecord* row = ActionRow();
  if (row == nullptr || !ActionInRange(officer, 0, kNamedOfficers - 1)) return false;
  const CharacterRecord* named = GetCharacterRecord(GetCharacterTable(), GetRootOfficerCharacter(officer));
  if (named == nullptr) return false;
  const int32_t type = ActionValidOrNone(named->weaponType, kActionWeaponTypes);
  SetCharacterField(row, CHARACTER_WEAPON_TYPE, type);
  // The weapon is the default one of the copied weapon type, not the weapon the named officer
  // carries himself.
  SetRowWeaponOfType(row, type);
  row->value18 = named->value18;
  // Both sides are indexed by look word, so the crossed list order of GetActionMoveWord must not
  // be applied here. A move out of range is copied as -1.
  for (int32_t word = 0; word < kActionMoveLists; ++word) {
    SetCharacterField(row, CHARACTER_LOOK_WORD, ActionValidOrNone(named->lookWords[word], kActionMoves), word);
  }
  RefreshEditLook(EDIT_ITEM_FIGHTING, false);
  SetPreviewNeutralStance();
  return true;
}

void CUiSimpleLineBushou::Update() {
  // A line past the officers keeps what it showed; it has no item to show.
  if (!IsOfficer(item)) return;
  text = GetOfficerName(GetOfficerRecord(GetOfficerTable(), item));
  fitWidth = 0.0f;
}

// Can be run again on the same object: the child tests keep the windows from being added twice,
// and the state at the end goes back to "nothing previewed, nothing pending".
void CEditBushouRecommendCtrl::SetUp() {
  if (!IsChild(&list)) AddChild(&list);
  if (!IsChild(&infoWindow)) AddChild(&infoWindow);
  list.depth = kEditPageListLayer;
  infoWindow.depth = kEditPageListLayer;
  list.SetUp();
  infoWindow.SetUp();
  AttachDominyListener<CEditBushouRecommendCtrl, &CEditBushouRecommendCtrl::OnListEvent>(&list, this);
  PlaceDominyWindow(&list, kRecommendListX, kRecommendListY);
  PlaceDominyWindow(&infoWindow, kEditRecommendX, kEditRecommendY);
  shownOfficer = -1;
  pending = 0;
  heldAtMove = 0;
  result = 0;
  wait = EditModelWait{};
}

void CEditBushouRecommendCtrl::TearDown() {
  RemoveChild(&list);
  RemoveChild(&infoWindow);
  ClearInputChild();
}

// The information window follows the cursor on each update that is not waiting, while the set
// itself is applied only when the cursor has settled. The mask keeps keys that were down at the
// last move and still are: with Down held it is non-zero and the preview waits, on release it
// becomes 0 and the set goes onto the model. A key pressed after the move does not hold it back.
void CEditBushouRecommendCtrl::OnUpdate() {
  if (wait.Step()) return;
  shownOfficer = list.GetCurrentItem();
  infoWindow.SetShownOfficer(shownOfficer);
  if (pending == 0 || IsEditViewerBusy()) return;
  if ((heldAtMove & kActionPadMoves & GetEditPageHeldKeys()) != 0) return;
  (void)ApplyRecommendedSet(shownOfficer);
  pending = 0;
  wait.Start();
}

// Decide applies the set under the cursor and keeps it, cancel reverts
// to the kit the list opened on; a move is previewed by the update.
void CEditBushouRecommendCtrl::OnListEvent(int32_t event) {
  switch (event) {
    // The last cursor move may still have its preview pending, so the set is applied here too
    // instead of being taken as present. The backup must follow it, so that it holds the new kit
    // and not the old one.
    case EDIT_PAGE_DECIDE:
      if (wait.waiting != 0) return;
      (void)ApplyRecommendedSet(list.GetCurrentItem());
      BackupEditRecord();
      result = EDIT_PAGE_DECIDE;
      pending = 0;
      CallWindowCallback(this);
      return;
    case EDIT_PAGE_CANCEL:
      RevertEditRecord();
      result = EDIT_PAGE_CANCEL;
      // Left set, this would let the next OnUpdate put the set under the cursor over the kit just
      // reverted.
      pending = 0;
      CallWindowCallback(this);
      return;
    case EDIT_PAGE_BACK:
    case EDIT_PAGE_NEXT:
    case EDIT_PAGE_UP:
    case EDIT_PAGE_DOWN:
    case EDIT_PAGE_LEFT:
    case EDIT_PAGE_RIGHT:
      pending = 1;
      heldAtMove = GetEditPageHeldKeys();
      return;
    default:
      return;
  }
}

// ======================================================== the action window

CEditBushouActionWin::CEditBushouActionWin() {
  // The ids given here are what FocusedId is compared with: 0 for the weapon type, 1 for the Ex
  // type, 2 to 5 for the moves. They also serve as list ids and guide indices, so the order cannot
  // be changed in one place alone.
  for (int32_t b = 0; b < kActionItemButtons; ++b) itemButtons[b].Bind(&items[b], b, 0);
  completionButton.Bind(&completionItem, kActionCompletionButton, 0);
}

// The chain names members of this window; it goes before they do.
CEditBushouActionWin::~CEditBushouActionWin() { buttons.Clear(); }

// The button chain is built once, as a second pass would append the same buttons again. The focus
// goes back to the first row on every call.
void CEditBushouActionWin::SetUp() {
  if (laidOut == 0) {
    buttons.Init();
    for (int32_t b = 0; b < kActionItemButtons; ++b) {
      itemButtons[b].x = kEditPageRowX;
      itemButtons[b].y = kEditPageFirstRowY + kEditPageRowStep * static_cast<float>(b);
      (void)buttons.Append(&itemButtons[b]);
    }
    completionButton.x = kEditPageRowX;
    completionButton.y = kActionCompletionY;
    (void)buttons.Append(&completionButton);
    laidOut = 1;
  }
  buttons.SetFocus(&itemButtons[0], true);
}

// Reads the items anew from the officer, so changes made by a list or a recommended set show up
// when the window returns. The wait started at the end holds back both input and WriteBack.
void CEditBushouActionWin::OnActivate() {
  RunPageButtons(&buttons, true);
  for (int32_t b = 0; b < kActionItemButtons; ++b) (void)DescribeEditItem(&items[b], kActionFirstItemKind + b);
  DescribePageCompletion(&completionItem);
  pending = 0;
  wait.Start();
}

// With one Ex type or none there is nothing to choose. The count comes from the item's last
// description, so it follows the weapon type only once the item has been described again.
bool CEditBushouActionWin::ExTypeOpensList() const { return items[1].count > 1; }

// Reports at most one event per call, so the order of the tests is their priority: decide, cancel,
// the extra keys, paging, directions, then the jump. Steps use the repeating keys; decisions and
// jumps need a fresh press.
int32_t CEditBushouActionWin::ReadPageInput() {
  if (wait.Step() || buttons.locked != 0) return EDIT_PAGE_NONE;
  (void)DispatchWindowInput(&buttons);
  const EditPageKeys keys = ReadEditPageKeys();
  const uint32_t fresh = keys.fresh;
  const uint32_t repeat = keys.repeat;
  // Read after the chain has had its input, so the event and the help text that follows from it
  // belong to the button the focus has just moved to.
  const int32_t focus = FocusedId();
  if (keys.Decided()) {
    if (focus < 0) return EDIT_PAGE_NONE;
    if (focus == 1 && !ExTypeOpensList()) {
      PlayUiSe(kUiSeRefused);
      return EDIT_PAGE_NONE;
    }
    PlayUiSe(kUiSeDecide);
    return EDIT_PAGE_DECIDE;
  }
  if (keys.Cancelled()) {
    PlayUiSe(kUiSeCancel);
    return EDIT_PAGE_CANCEL;
  }
  if ((fresh & kEditPadExtra) != 0 && focus >= 1 && focus <= 5) return EDIT_PAGE_EXTRA;
  if ((fresh & kEditPadExtra2) != 0) return EDIT_PAGE_EXTRA2;
  if ((repeat & kEditPadPageBack) != 0) return EDIT_PAGE_BACK;
  if ((repeat & kEditPadPageForward) != 0) return EDIT_PAGE_NEXT;
  if ((repeat & kPadLeft) != 0) return EDIT_PAGE_LEFT;
  if ((repeat & kPadRight) != 0) return EDIT_PAGE_RIGHT;
  if ((repeat & kPadUp) != 0) return EDIT_PAGE_UP;
  if ((repeat & kPadDown) != 0) return EDIT_PAGE_DOWN;
  // Moves the focus to the completion without deciding it. The event returned lets the controller
  // change the help text; on the completion itself the key does nothing.
  if ((fresh & kEditPadJump) != 0 && focus != kActionCompletionButton) {
    buttons.SetFocus(&completionButton, true);
    PlayUiSe(kUiSeDecide);
    return EDIT_PAGE_START;
  }
  return EDIT_PAGE_NONE;
}

// Works in two steps over several calls. The first writes changed items into the row and sets
// `pending`; a later one reloads the model and starts the wait. While `pending` is set no item is
// applied, so values stepped through with the side key still held stay in the items until a call
// after the reload picks them up.
void CEditBushouActionWin::WriteBack() {
  if (enabled == 0 || wait.waiting != 0) return;
  const uint32_t held = GetEditPageHeldKeys();
  if (pending != 0) {
    // Holding a side key steps through values without reloading the model.
    if ((heldAtChange & kActionPadSides & held) != 0 || IsEditViewerBusy()) return;
    RefreshEditLook(EDIT_ITEM_FIGHTING, false);
    pending = 0;
    wait.Start();
    return;
  }
  // In the lines below the apply call stands left of the `||` on purpose: with `changed` first,
  // one changed item would keep the calls for the items after it from running. The weapon type
  // goes first because an Ex slot has its meaning only under the current type.
  bool changed = false;
  // The weapon type resets the Ex type item that follows it.
  changed = ApplyEditItem(&items[0], false, &items[1]) || changed;
  for (int32_t b = 1; b < kActionItemButtons; ++b) changed = ApplyEditItem(&items[b], false) || changed;
  if (!changed) return;
  pending = 1;
  heldAtChange = held;
}

// ====================================================== the page controller

CDominyWindowBase* CEditBushouActionCtrl::ListWindow(int32_t id) {
  // Any id outside the six lists gives null, the "no list" and recommended set values included.
  // CloseActionPage and CloseList rely on that when they pass `openList` unchecked.
  switch (id) {
    case EDIT_ACTION_WEAPON_LIST: return &weaponList;
    case EDIT_ACTION_EX_LIST: return &exList;
    case EDIT_ACTION_FIRST_MOVE_LIST: return &firstMoveList;
    case EDIT_ACTION_SECOND_MOVE_LIST: return &secondMoveList;
    case EDIT_ACTION_AIR_MOVE_LIST: return &airMoveList;
    case EDIT_ACTION_AWAKE_MOVE_LIST: return &awakeMoveList;
    default: return nullptr;
  }
}

// Must name the same list for an id as ListWindow does, or the events of one list would be
// answered with the cursor of another.
CUiListBase* CEditBushouActionCtrl::ListData(int32_t id) const {
  switch (id) {
    case EDIT_ACTION_WEAPON_LIST: return weaponList.Data();
    case EDIT_ACTION_EX_LIST: return exList.Data();
    case EDIT_ACTION_FIRST_MOVE_LIST: return firstMoveList.Data();
    case EDIT_ACTION_SECOND_MOVE_LIST: return secondMoveList.Data();
    case EDIT_ACTION_AIR_MOVE_LIST: return airMoveList.Data();
    case EDIT_ACTION_AWAKE_MOVE_LIST: return awakeMoveList.Data();
    default: return nullptr;
  }
}

int32_t CEditBushouActionCtrl::ListCursorItem(int32_t id) const {
  const CUiListBase* data = ListData(id);
  return data != nullptr ? GetListCursorItem(data) : -1;
}

CEditBushouActionCtrl::CEditBushouActionCtrl() = default;
CEditBushouActionCtrl::~CEditBushouActionCtrl() = default;

// Sets up the children and their listeners, and returns the page to "no list open, no reload
// pending". The child tests allow it to run more than once.
void CEditBushouActionCtrl::SetUp() {
  if (!IsChild(&window)) AddChild(&window);
  if (!IsChild(&infoWindow)) AddChild(&infoWindow);
  window.depth = kEditPageLayer;
  infoWindow.depth = kEditPageLayer;
  window.SetUp();
  infoWindow.SetUp();
  AttachDominyListener<CEditBushouActionCtrl, &CEditBushouActionCtrl::OnWindowEvent>(&window, this);
  PlaceDominyWindow(&infoWindow, kActionInfoX, kActionInfoY);
  infoWindow.width = kActionInfoWidth;
  infoWindow.height = kActionInfoHeight;
  // Relies on the six list ids being consecutive, from the weapon list to the awake move list; a
  // new list has to be added inside that run and to both lookups.
  for (int32_t id = EDIT_ACTION_WEAPON_LIST; id <= EDIT_ACTION_AWAKE_MOVE_LIST; ++id) {
    CDominyWindowBase* list = ListWindow(id);
    if (!IsChild(list)) AddChild(list);
    list->depth = kEditPageLayer;
    list->SetUp();
    AttachDominyListener<CEditBushouActionCtrl, &CEditBushouActionCtrl::OnListEvent>(list, this);
    PlaceDominyWindow(list, kEditPageListX, kEditPageListY);
  }
  if (!IsChild(&recommend)) AddCtrlChild(&recommend);
  recommend.SetUp();
  SetWindowCallback(&recommend, this,
                    [](void* owner) { static_cast<CEditBushouActionCtrl*>(owner)->OnRecommendEnded(); });
  openList = EDIT_ACTION_NO_LIST;
  // -1 means no reload is due. A value of 0 or more is the item code that OnUpdate hands to
  // RefreshEditLook.
  pendingCode = -1;
  heldAtChange = 0;
  wait = EditModelWait{};
  info = ActionInfoRequest{};
}

void CEditBushouActionCtrl::TearDown() {
  RemoveChild(&window);
  RemoveChild(&infoWindow);
  for (int32_t id = EDIT_ACTION_WEAPON_LIST; id <= EDIT_ACTION_AWAKE_MOVE_LIST; ++id) RemoveChild(ListWindow(id));
  RemoveChild(&recommend);
  ClearInputChild();
}

// Carries out the reload a list preview has asked for. The wait is stepped first in the condition
// so that it advances on every update, with or without a reload pending. The keys compared are the
// controller's own snapshot, not the one the window keeps for its buttons.
void CEditBushouActionCtrl::OnUpdate() {
  if (!wait.Step() && pendingCode >= 0 && !IsEditViewerBusy() &&
      (heldAtChange & kActionPadMoves & GetEditPageHeldKeys()) == 0) {
    RefreshEditLook(pendingCode, false);
    pendingCode = -1;
    wait.Start();
  }
  // WriteBack does nothing while this is 0, so the buttons cannot write to the row while the
  // viewer is busy or a list preview's wait is running.
  window.enabled = !IsEditViewerBusy() && wait.waiting == 0 ? 1 : 0;
  FollowFocusInInfo(window.enabled != 0);
}

// Builds a request from the focused button, then shows it. With the focus on the completion or on
// nothing the request keeps its last mode and value, and on the completion the window is hidden as
// well. Button 5 updates the request but is hidden too.
void CEditBushouActionCtrl::FollowFocusInInfo(bool ready) {
  const int32_t focus = window.FocusedId();
  // The focus stays on the button whose list is open, so the description
  // follows the list's preview in the row while the window is away.
  info.shown = focus != 5 && focus != kActionCompletionButton ? 1 : 0;
  if (focus == 0) {
    info.mode = 0;
    info.value = GetActionWeaponType();
  } else if (focus == 1) {
    const int32_t ex = GetActionExType();
    // A description page belongs to one Ex type, so another type, or coming from another kind of
    // description, starts again on page 0. With neither changed the page the user turned to is
    // kept.
    if (info.mode != 1 || info.value != ex) info.page = 0;
    info.mode = 1;
    info.value = ex;
  } else if (focus >= 2 && focus <= 5) {
    info.mode = 2;
    // Buttons 2 to 5 are move lists 0 to 3. Button 3 gives list 1, whose value sits in look word
    // 2.
    info.kind = GetActionMoveWord(focus - 2);
    info.value = GetActionMove(focus - 2);
  }
  switch (info.mode) {
    case EDIT_ACTION_INFO_WEAPON_TYPE: infoWindow.ShowWeaponType(info.value); break;
    case EDIT_ACTION_INFO_EX_TYPE:
      infoWindow.ShowExType(info.value);
      infoWindow.SetPage(info.page);
      break;
    case EDIT_ACTION_INFO_MOVE: infoWindow.ShowMove(info.value, info.kind); break;
    default: break;
  }
  infoWindow.displayFlag = ready ? 1 : 0;
  infoWindow.hidden = info.shown != 0 ? 0 : 1;
}

// The focus is set before the description and the help text are chosen, since both depend on it. A
// locked button chain keeps the focus it has.
void CEditBushouActionCtrl::OpenActionPage() {
  infoWindow.Activate(kTransitionFadeIn);
  window.Activate(kTransitionFadeIn);
  if (window.buttons.locked == 0) window.buttons.SetFocus(&window.itemButtons[0], true);
  FollowFocusInInfo(!IsEditViewerBusy());
  ModelViewerContext* viewer = GetModelViewerContext();
  SetViewerCamera(viewer, kActionCameraPreset, 0);
  viewer->visible = 1;
  SetScreenGuide(kActionGuide, 0, -1);
  SetActionHelp(GetActionPageHelp(window.FocusedId()));
  openList = EDIT_ACTION_NO_LIST;
  SetInputChild(&window);
}

void CEditBushouActionCtrl::CloseActionPage() {
  CloseCurFrameScreenGuide(false);
  SetActionHelp(-1);
  // The menu the page returns to shows the officer, so the viewer's shown
  // byte stays set.
  SetPreviewNeutralStance();
  window.Deactivate(kTransitionCloseAtOnce);
  infoWindow.Deactivate(kTransitionCloseAtOnce);
  if (CDominyWindowBase* list = ListWindow(openList)) list->Deactivate(kTransitionCloseAtOnce);
  // The recommended sets have no entry in ListWindow, so the lookup above has passed them by and
  // their two windows are closed here.
  if (openList == EDIT_ACTION_RECOMMEND) {
    recommend.list.Deactivate(kTransitionCloseAtOnce);
    recommend.infoWindow.Deactivate(kTransitionCloseAtOnce);
    recommend.ClearInputChild();
  }
  openList = EDIT_ACTION_NO_LIST;
  pendingCode = -1;
  ClearInputChild();
}

// Decide on buttons 0..5 opens the button's list on the officer's value
// with the page backup taken; on the completion it commits and ends the
// page, as cancel does after restoring the committed copy. The Ex type's
// page keys turn its description page; the recommended sets open on
// their key.
void CEditBushouActionCtrl::OnWindowEvent(int32_t event) {
  // Events that arrive while the model is being reloaded are dropped, not queued, so the user has
  // to press again.
  if (wait.waiting != 0 || IsEditViewerBusy()) return;
  const int32_t focus = window.FocusedId();
  switch (event) {
    case EDIT_PAGE_DECIDE:
      if (focus == kActionCompletionButton) {
        CommitEditRecord();
        RefreshEditLook(EDIT_ITEM_FIGHTING, false);
        CallWindowCallback(this);
        return;
      }
      if (focus == 1 && !window.ExTypeOpensList()) return;
      if (focus >= 0 && focus < kActionItemButtons) OpenList(focus);
      return;
    case EDIT_PAGE_CANCEL:
      // The restore shows the committed officer again.
      RestoreCommittedEditRecord();
      CallWindowCallback(this);
      return;
    case EDIT_PAGE_EXTRA2:
      PlayUiSe(kUiSeDecide);
      // Taken before the sets can change the row: this is the kit a cancel in the recommended sets
      // goes back to.
      BackupEditRecord();
      window.Deactivate(kTransitionFadeOut);
      infoWindow.Deactivate(kTransitionFadeOut);
      recommend.list.Activate(kTransitionFadeIn);
      recommend.infoWindow.SetShownOfficer(recommend.list.GetCurrentItem());
      recommend.infoWindow.Activate(kTransitionFadeIn);
      recommend.result = 0;
      openList = EDIT_ACTION_RECOMMEND;
      SetInputChild(&recommend);
      recommend.SetInputChild(&recommend.list);
      SetViewerCamera(GetModelViewerContext(), 0, 0);
      SetPreviewNeutralStance();
      SetActionHelp(kActionListHelp);
      return;
    case EDIT_PAGE_BACK:
    case EDIT_PAGE_NEXT:
      if (focus == 1) TurnInfoPage(event == EDIT_PAGE_NEXT);
      return;
    case EDIT_PAGE_START:
    case EDIT_PAGE_UP:
    case EDIT_PAGE_DOWN:
      SetActionHelp(GetActionPageHelp(focus));
      return;
    default:
      return;
  }
}

// A list move previews the choice under the cursor at once (the model
// follows once the keys are released); decide keeps it as the page
// backup, cancel reverts to the backup the list opened on.
void CEditBushouActionCtrl::OnListEvent(int32_t event) {
  // The recommended sets report to their own controller; this handler serves only the six lists.
  if (openList < EDIT_ACTION_WEAPON_LIST || openList > EDIT_ACTION_AWAKE_MOVE_LIST) return;
  if (wait.waiting != 0 || IsEditViewerBusy()) {
    // The list moved its cursor before it told us: a move not taken puts
    // it back on the officer's value, so that a decide keeps what the
    // cursor shows.
    if (event != EDIT_PAGE_DECIDE && event != EDIT_PAGE_CANCEL) CursorOnOfficersValue(openList);
    return;
  }
  // What the item means depends on the list: a weapon type, a slot of the current weapon type, or
  // a move.
  const int32_t f = ListCursorItem(openList);
  switch (event) {
    case EDIT_PAGE_DECIDE:
    case EDIT_PAGE_CANCEL:
      if (event == EDIT_PAGE_DECIDE) {
        // Nothing is applied on decide, because the accepted cursor moves are in the row already.
        // Making the row the new backup is what keeps the choice.
        BackupEditRecord();
      } else {
        RevertEditRecord();
        // The row is back but the model may still show the preview, so a reload is queued.
        // Clearing the held keys lets it go ahead without waiting for a release.
        pendingCode = EDIT_ITEM_FIGHTING;
        heldAtChange = 0;
      }
      CloseList();
      return;
    case EDIT_PAGE_BACK:
    case EDIT_PAGE_NEXT:
      // The Ex list uses the page keys for its description; in the other lists they move the
      // cursor and are handled like the directions.
      if (openList == EDIT_ACTION_EX_LIST) {
        TurnInfoPage(event == EDIT_PAGE_NEXT);
        return;
      }
      [[fallthrough]];
    case EDIT_PAGE_UP:
    case EDIT_PAGE_DOWN:
    case EDIT_PAGE_LEFT:
    case EDIT_PAGE_RIGHT: {
      // An empty list has no item under its cursor.
      if (f < 0) return;
      bool applied = false;
      if (openList == EDIT_ACTION_WEAPON_LIST) {
        applied = ApplyActionWeaponType(f);
      } else if (openList == EDIT_ACTION_EX_LIST) {
        applied = ApplyActionExTypeIndex(f);
        info.page = 0;
      } else {
        applied = ApplyActionMove(openList - EDIT_ACTION_FIRST_MOVE_LIST, f);
      }
      // A refused choice, such as an empty Ex slot, leaves the row unchanged, so no reload is
      // queued.
      if (!applied) return;
      pendingCode = EDIT_ITEM_FIGHTING;
      heldAtChange = GetEditPageHeldKeys();
      return;
    }
    default:
      return;
  }
}

void CEditBushouActionCtrl::OnRecommendEnded() {
  // Runs after decide and cancel alike. The recommended controller has by then kept or reverted
  // the kit, so only the windows, the camera, the input and the help text are put back.
  recommend.list.Deactivate(kTransitionFadeOut);
  recommend.infoWindow.Deactivate(kTransitionFadeOut);
  recommend.ClearInputChild();
  openList = EDIT_ACTION_NO_LIST;
  SetViewerCamera(GetModelViewerContext(), kActionCameraPreset, 0);
  window.Activate(kTransitionFadeIn);
  infoWindow.Activate(kTransitionFadeIn);
  // The window describes its items anew; the set is on the model already.
  window.wait = EditModelWait{};
  SetInputChild(&window);
  SetActionHelp(GetActionPageHelp(window.FocusedId()));
}

void CEditBushouActionCtrl::OpenList(int32_t id) {
  CDominyWindowBase* list = ListWindow(id);
  if (list == nullptr) return;
  // The filter is set before the cursor is placed, so that the officer's own weapon type is looked
  // for in the list as it will be shown.
  if (id == EDIT_ACTION_WEAPON_LIST) weaponList.SetFilterParam(GetWeaponTypeCategory(GetActionWeaponType()));
  if (id == EDIT_ACTION_EX_LIST) exList.ResetFilterParam();
  CursorOnOfficersValue(id);
  // Cancel in the list reverts to this copy, so it has to be taken before the first preview
  // changes the row.
  BackupEditRecord();
  ShowPageList(this, &window, list);
  openList = id;
  SetScreenGuide(GetActionListGuide(id), 0, -1);
  SetActionHelp(id == EDIT_ACTION_WEAPON_LIST ? kActionListHelp : kActionMoveListHelp);
}

void CEditBushouActionCtrl::TurnInfoPage(bool forward) {
  const int32_t page = StepExTypeInfoPage(GetActionExType(), info.page, forward);
  // The sound is tied to a real change of page, so an Ex type with a single page stays silent.
  if (page != info.page) PlayUiSe(kUiSeCursor);
  info.page = page;
}

// Puts the cursor on what the row holds now, both when a list opens and when a move is turned
// down. The Ex list is given the slot index and not the Ex type, the move lists the move itself.
void CEditBushouActionCtrl::CursorOnOfficersValue(int32_t id) {
  if (id == EDIT_ACTION_WEAPON_LIST) {
    UiListBase::SelectId(weaponList.Data(), GetActionWeaponType());
  } else if (id == EDIT_ACTION_EX_LIST) {
    UiListBase::SelectId(exList.Data(), GetActionExTypeIndex());
  } else if (CUiListBase* data = ListData(id)) {
    UiListBase::SelectId(data, GetActionMove(id - EDIT_ACTION_FIRST_MOVE_LIST));
  }
}

void CEditBushouActionCtrl::CloseList() {
  // Read before HidePageList brings the window back, so that the same button can be focused again
  // below. `openList` is cleared only after it has been used to find the list.
  const int32_t focus = window.FocusedId();
  if (CDominyWindowBase* list = ListWindow(openList)) HidePageList(this, &window, list);
  openList = EDIT_ACTION_NO_LIST;
  // The focus stays where it was.
  if (focus >= 0 && focus < kActionItemButtons) window.buttons.SetFocus(&window.itemButtons[focus], true);
  SetScreenGuide(kActionGuide, 0, -1);
  SetActionHelp(GetActionPageHelp(focus));
}
