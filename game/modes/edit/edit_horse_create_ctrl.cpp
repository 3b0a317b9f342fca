/*
 * Puts the horse designer on screen: its windows turn pad input into events, the controllers hand
 * these to the rule functions, and what the rules ask for comes back through the owner interface.
 * The menu controller is that owner and holds the one EditHorseCreate state; the page controllers
 * reach both through their menu pointer and drop events while it is null. A page's Open sets the
 * slot before it activates the window, because activation fills the rows from that slot's record.
 * Changed row values return to the record through WriteBack. Input belongs to one child at a time,
 * so the old holder is put away before the next is set.
 */
#include "game/modes/edit/edit_horse_create_ctrl.h"

#include "game/app/edit_table.h"
#include "game/app/edit_table_access.h"
#include "game/app/frame.h"
#include "game/data/tables/text_tables.h"
#include "game/modes/edit/edit_bushou_name.h"
#include "game/modes/edit/edit_record_ops.h"
#include "game/modes/edit/model_viewer_context.h"
#include "game/modes/gallery/keyboard_text.h"
#include "game/ui/pad_event.h"
#include "game/ui/ui_services.h"
#include "game/ui/ui_state.h"

namespace {

constexpr int32_t kHorseMenuLayer = 1;
// The skill bytes read from bytes46, and so the rows of the detail panel.
constexpr int32_t kSkillRows = 4;

const EditHorseRecord* CurrentHorseShown() { return GetEditTableHorse(GetEditCurrent(EDIT_CURRENT_HORSE)); }

// The panel keeps a pointer into the edit table, not a copy, so edits made in place show without
// another call. It must be pointed again when the current horse changes. The record may be null;
// the panel then draws no name.
void ShowHorseOn(CEditHorseInfoStatusWin* panel) {
  panel->slot = GetEditCurrent(EDIT_CURRENT_HORSE);
  panel->record = CurrentHorseShown();
}

// A range test: it relies on the four direction events being numbered without a gap from
// EDIT_PAGE_UP to EDIT_PAGE_RIGHT.
bool IsHorseListMove(int32_t event) { return event >= EDIT_PAGE_UP && event <= EDIT_PAGE_RIGHT; }

}  // namespace

// ================================================================ the panels

void CEditHorseInfoStatusWin::SetUp() {
  record = nullptr;
  slot = -1;
  blink = 0;
}

// Counts 0 to kEditHorseBlinkPeriod - 1 and wraps, so it cannot overflow however long the panel
// stays up.
void CEditHorseInfoStatusWin::OnUpdate() { blink = (blink + 1) % kEditHorseBlinkPeriod; }

void CEditHorseInfoStatusWin::DrawContents() {
  if (record != nullptr) DrawPageLineText(&name_, x + 40.0f, y + 30.0f, 0, ShownName());
}

// Three cases: no record gives the empty text, an unused slot the default name, a used one its own
// name. The own name lives in the member buffer shownName_, so that pointer holds only until the
// next call for a used slot.
const char* CEditHorseInfoStatusWin::ShownName() {
  if (record == nullptr) return "";
  if (!IsEditHorseInUse(record)) return GetEditDataText(kEditHorseDefaultNameRow);
  // Through the checked copy: a loaded name field may lack its terminator.
  (void)GetHorseName(&record->look, shownName_, sizeof shownName_);
  return shownName_;
}

void CEditHorseInfoStatusDetailWin::SetUp() {
  record = nullptr;
  blink = 0;
  backdrop = 0;
}

void CEditHorseInfoStatusDetailWin::OnUpdate() { blink = (blink + 1) % kEditHorseBlinkPeriod; }

// The row is bounds-checked before bytes46 is read, so a bad row never indexes the record. A skill
// counts up to 34; the stored "no skill" value 255 fails the same comparison, so it needs no test
// of its own.
bool CEditHorseInfoStatusDetailWin::IsSkillRowShown(int32_t row) const {
  return record != nullptr && row >= 0 && row < kSkillRows && record->bytes46[row] <= kEditHorseSkillMax;
}

const char* CEditHorseInfoStatusDetailWin::SkillName(int32_t row) const {
  return IsSkillRowShown(row) ? GetMainText(kEditHorseSkillNameRow + record->bytes46[row]) : "";
}

// A row without a skill is skipped but keeps its place: with skills in rows 0 and 2 only, the
// second name is still drawn two steps below the first, leaving a gap at row 1.
void CEditHorseInfoStatusDetailWin::DrawContents() {
  for (int32_t row = 0; row < kSkillRows; ++row) {
    if (!IsSkillRowShown(row)) continue;
    DrawPageLineText(&names_[row], x + 80.0f, y + 40.0f + kEditHorseSkillRowStep * static_cast<float>(row), 0,
                     SkillName(row));
  }
}

// ================================================================= the lists

void CUiSimpleLineHorseType::Update() {
  text = GetHorseTypeName(item);
  fitWidth = 0.0f;
}

void CUiSimpleLineAbilityType::Update() {
  text = GetEditHorseAbilityName(item);
  fitWidth = 0.0f;
}

// ================================================== the type-and-coat window

CEditHorseColorBodyWin::CEditHorseColorBodyWin() {
  typeButton.Bind(&typeItem, kEditHorseColorBodyType, 0);
  colourButton.Bind(&colourItem, kEditHorseColorBodyColour, 0);
  for (int32_t i = 0; i < kEditHorseCoatSliders; ++i) {
    sliders[i].Bind(&sliderItems[i], kEditHorseColorBodyFirstSlider + i);
  }
  completionButton.Bind(&completionItem, kEditHorseColorBodyCompletion, 0);
}

// The chain names members of this window; it goes before they do.
CEditHorseColorBodyWin::~CEditHorseColorBodyWin() { buttons.Clear(); }

// Builds two parallel arrays, the rows from top to bottom and their heights. Index and item number
// agree: type 0, colour 1, slider i at i + 2, completion at 9. Only the first two entries are
// initialised; the loop and the completion lines must fill the rest before SetUpPageRows reads
// them.
void CEditHorseColorBodyWin::SetUp() {
  CButton* chain[kEditHorseCoatSliders + 3] = {&typeButton, &colourButton};
  float ys[kEditHorseCoatSliders + 3] = {kEditPageFirstRowY, kEditHorseColourY};
  for (int32_t i = 0; i < kEditHorseCoatSliders; ++i) {
    chain[i + 2] = &sliders[i];
    ys[i + 2] = kEditHorseFirstSliderY + kEditPageRowStep * static_cast<float>(i);
  }
  chain[kEditHorseCoatSliders + 2] = &completionButton;
  ys[kEditHorseCoatSliders + 2] = kEditHorseColorBodyCompletionY;
  SetUpPageRows(&buttons, &laidOut, chain, ys, kEditHorseCoatSliders + 3);
}

void CEditHorseColorBodyWin::OnActivate() {
  RunPageButtons(&buttons, true);
  Describe();
}

// Fills all ten rows from the record of `slot`, so it also serves to show values that were changed
// behind the window, as when a whole coat is put back.
void CEditHorseColorBodyWin::Describe() {
  BuildHorseParamDesc(slot, &typeItem, kEditHorseTypeKind);
  BuildHorseParamDesc(slot, &colourItem, kEditHorseColourKind);
  for (int32_t i = 0; i < kEditHorseCoatSliders; ++i) {
    BuildHorseSliderDesc(slot, &sliderItems[i], kEditHorseSliderKinds[i]);
  }
  DescribePageCompletion(&completionItem);
  UpdateLimitedSlider();
}

// The slider is found by its kind, not its place, so reordering kEditHorseSliderKinds needs no
// change here. Type 4 leaves it enabled and type 5 disables it. A missing record reads as type 0
// and so leaves it enabled.
void CEditHorseColorBodyWin::UpdateLimitedSlider() {
  const int32_t type = GetEditHorseByte(GetEditTableHorse(slot), kHorseByteType);
  for (int32_t i = 0; i < kEditHorseCoatSliders; ++i) {
    if (kEditHorseSliderKinds[i] != kEditHorseLimitedSliderKind) continue;
    SetPageRowEnabled(&sliders[i], IsEditHorseSliderEnabled(kEditHorseLimitedSliderKind, type));
  }
}

// Yields at most one event a frame, by priority: decide or cancel, the extra key, the jump, then
// the moves. The rows get the input first, so the focus read afterwards is the one they left
// behind.
int32_t CEditHorseColorBodyWin::ReadPageInput() {
  if (buttons.locked != 0) return EDIT_PAGE_NONE;
  (void)DispatchWindowInput(&buttons);
  const EditPageKeys keys = ReadEditPageKeys();
  const int32_t focus = FocusedId();
  // Only type, colour and completion have something to decide; on a slider the flag is false, as
  // its value is changed in place.
  const bool decidable = focus == kEditHorseColorBodyType || focus == kEditHorseColorBodyColour ||
                         focus == kEditHorseColorBodyCompletion;
  int32_t event = ReadPageDecideCancel(keys, decidable);
  if (event != EDIT_PAGE_NONE) return event;
  if ((keys.fresh & kEditPadExtra) != 0) {
    PlayUiSe(kUiSeDecide);
    return EDIT_PAGE_EXTRA;
  }
  event = ReadPageJump(keys, &buttons, &completionButton);
  return event != EDIT_PAGE_NONE ? event : ReadPageMoves(keys, false);
}

// The values of all rows go to the record together. The answer is true only for a changed type,
// and only then are the type row and the limited slider brought up to date: going from type 4 to
// 5, for example, must disable that slider at once.
void CEditHorseColorBodyWin::WriteBack() {
  int32_t values[kEditHorseCoatSliders];
  for (int32_t i = 0; i < kEditHorseCoatSliders; ++i) values[i] = sliderItems[i].value;
  if (!WriteBackEditHorseColorBody(designer, GetPageRowValue(typeItem), GetPageRowValue(colourItem), values)) return;
  BuildHorseParamDesc(slot, &typeItem, kEditHorseTypeKind);
  UpdateLimitedSlider();
}

// ======================================================== the ability window

CEditHorseAbilityWin::CEditHorseAbilityWin() {
  abilityButton.Bind(&abilityItem, kEditHorseAbilityPreset, 0);
  completionButton.Bind(&completionItem, kEditHorseAbilityCompletion, 0);
}

CEditHorseAbilityWin::~CEditHorseAbilityWin() { buttons.Clear(); }

// The rows are placed and appended only the first time, as SetUp runs again at each opening and
// would otherwise put the same buttons into the chain twice. The focus goes back to the preset row
// every time.
void CEditHorseAbilityWin::SetUp() {
  if (laidOut == 0) {
    buttons.Init();
    abilityButton.x = kEditPageRowX;
    abilityButton.y = kEditPageFirstRowY;
    completionButton.x = kEditPageRowX;
    completionButton.y = kEditHorseAbilityCompletionY;
    (void)buttons.Append(&abilityButton);
    (void)buttons.Append(&completionButton);
    laidOut = 1;
  }
  buttons.SetFocus(&abilityButton, true);
}

void CEditHorseAbilityWin::OnActivate() {
  RunPageButtons(&buttons, true);
  Describe();
}

void CEditHorseAbilityWin::Describe() {
  BuildHorseParamDesc(slot, &abilityItem, kEditHorseAbilityKind);
  DescribePageCompletion(&completionItem);
}

int32_t CEditHorseAbilityWin::ReadPageInput() {
  if (buttons.locked != 0) return EDIT_PAGE_NONE;
  (void)DispatchWindowInput(&buttons);
  const EditPageKeys keys = ReadEditPageKeys();
  // Both rows of this page can be decided, so having any focused row is enough.
  int32_t event = ReadPageDecideCancel(keys, FocusedId() >= 0);
  if (event != EDIT_PAGE_NONE) return event;
  if ((keys.fresh & kEditPadExtra2) != 0) {
    PlayUiSe(kUiSeDecide);
    return EDIT_PAGE_EXTRA2;
  }
  event = ReadPageJump(keys, &buttons, &completionButton);
  return event != EDIT_PAGE_NONE ? event : ReadPageMoves(keys, true);
}

// The preset is compared with the stored byte first, so an unchanged row does not copy the
// preset's status values and skills over the record again. A preset outside 0 to 8 is refused by
// the store, and the row is then not rebuilt.
void CEditHorseAbilityWin::WriteBack() {
  EditHorseRecord* record = GetEditTableHorse(slot);
  const int32_t preset = GetPageRowValue(abilityItem);
  if (record == nullptr || preset == GetEditHorseByte(record, kHorseByteAbility)) return;
  if (StoreEditHorseAbility(record, preset)) BuildHorseParamDesc(slot, &abilityItem, kEditHorseAbilityKind);
}

// ================================================================ the name

void CEditHorseNameCtrl::SetUp() {
  keyboard.OpenKeyboard(kEditNameKeyboardKind);
  if (!IsChild(&keyboard)) AddCtrlChild(&keyboard);
  // The callback carries no result; OnKeyboardEnded reads it from the keyboard itself.
  SetWindowCallback(&keyboard.keyboard, this,
                    [](void* self) { static_cast<CEditHorseNameCtrl*>(self)->OnKeyboardEnded(); });
}

void CEditHorseNameCtrl::TearDown() {
  RemoveChild(&keyboard);
  ClearInputChild();
}

void CEditHorseNameCtrl::Open(int32_t open, int32_t, int32_t) {
  if (open == 0) {
    keyboard.Open(0, 0, 0);
    return;
  }
  keyboard.Open(1, 0, 0);
  SetInputChild(&keyboard);
}

// The text is held twice, by the keyboard being typed on and by the display beside it, and both
// must be set or they would disagree. Null counts as the empty text.
void CEditHorseNameCtrl::Fill(const char* text) {
  ClearKeyboardText(&keyboard.keyboard);
  (void)SetKeyboardText(&keyboard.keyboard, text != nullptr ? text : "");
  keyboard.display.SetText(text != nullptr ? text : "");
}

// A confirmed keyboard passes its text on even when it is empty, since an empty name is a decision
// that stores the default name. Only a cancel passes null, which tells the rules that nothing was
// decided. Other results are ignored.
void CEditHorseNameCtrl::OnKeyboardEnded() {
  if (menu == nullptr) return;
  if (keyboard.keyboard.result == kKeyboardConfirmed) {
    // Zeroed, so that it is a terminated empty text even if nothing is written into it.
    char typed[kEditNameTextBytes] = {};
    (void)GetKeyboardText(&keyboard.keyboard, sizeof typed, typed);
    OnEditHorseNameEnded(&menu->state, menu, typed);
  } else if (keyboard.keyboard.result == kKeyboardCancelled) {
    OnEditHorseNameEnded(&menu->state, menu, nullptr);
  }
}

// ======================================================== the type and coat

void CEditHorseColorBodyCtrl::SetUp() {
  AddPageWindow(this, &window, kEditPageLayer);
  AddPageWindow(this, &palette, kEditPageLayer);
  AddPageWindow(this, &typeList, kEditPageListLayer);
  AttachDominyListener<CEditHorseColorBodyCtrl, &CEditHorseColorBodyCtrl::OnWindowEvent>(&window, this);
  AttachDominyListener<CEditHorseColorBodyCtrl, &CEditHorseColorBodyCtrl::OnPaletteEvent>(&palette, this);
  AttachDominyListener<CEditHorseColorBodyCtrl, &CEditHorseColorBodyCtrl::OnTypeListEvent>(&typeList, this);
  PlaceDominyWindow(&palette, kEditHorseMenuX, kEditHorseMenuY);
  PlaceDominyWindow(&typeList, kEditPageListX, kEditPageListY);
  openPick = nullptr;
}

void CEditHorseColorBodyCtrl::TearDown() {
  RemoveChild(&window);
  RemoveChild(&palette);
  RemoveChild(&typeList);
  ClearInputChild();
}

// On closing, an open list or palette is dropped at once while the page window fades, so no pick
// is left standing over a page that is going. On opening, slot and designer must be set before
// Activate, whose OnActivate describes the rows from the slot.
void CEditHorseColorBodyCtrl::Open(int32_t open, int32_t, int32_t) {
  if (open == 0) {
    if (openPick != nullptr) openPick->Deactivate(kTransitionCloseAtOnce);
    openPick = nullptr;
    window.Deactivate(kTransitionFadeOut);
    ClearInputChild();
    return;
  }
  window.slot = GetEditCurrent(EDIT_CURRENT_HORSE);
  window.designer = menu != nullptr ? &menu->state : nullptr;
  window.SetUp();
  window.Activate(kTransitionFadeIn);
  SetInputChild(&window);
}

void CEditHorseColorBodyCtrl::OnWindowEvent(int32_t event) {
  if (menu != nullptr) OnEditHorsePageEvent(&menu->state, menu, event, window.FocusedId());
}

// A move only previews the value under the cursor; decide or cancel ends the pick and tells the
// rules which it was. Other events do nothing here.
void CEditHorseColorBodyCtrl::OnTypeListEvent(int32_t event) {
  if (menu == nullptr) return;
  if (IsHorseListMove(event)) {
    OnEditHorsePickMoved(&menu->state, menu, typeList.GetCurrentItem());
  } else if (event == EDIT_PAGE_DECIDE || event == EDIT_PAGE_CANCEL) {
    OnEditHorsePickEnded(&menu->state, menu, event == EDIT_PAGE_DECIDE);
  }
}

void CEditHorseColorBodyCtrl::OnPaletteEvent(int32_t event) {
  if (menu == nullptr) return;
  if (IsHorseListMove(event)) {
    // The cell becomes one colour value, row times the side plus column: with a side of 16, row 2
    // and column 3 give 35.
    OnEditHorsePickMoved(&menu->state, menu, palette.column + kEditPlainPaletteSide * palette.row);
  } else if (event == EDIT_PAGE_DECIDE || event == EDIT_PAGE_CANCEL) {
    OnEditHorsePickEnded(&menu->state, menu, event == EDIT_PAGE_DECIDE);
  }
}

// ================================================================ the ability

void CEditHorseAbilityCtrl::SetUp() {
  AddPageWindow(this, &window, kEditPageLayer);
  AddPageWindow(this, &status, kEditPageLayer);
  AddPageWindow(this, &list, kEditPageListLayer);
  // One layer above the list, because the detail panel can be opened while the list is still up.
  AddPageWindow(this, &detail, kEditPageListLayer + 1);
  AttachDominyListener<CEditHorseAbilityCtrl, &CEditHorseAbilityCtrl::OnWindowEvent>(&window, this);
  AttachDominyListener<CEditHorseAbilityCtrl, &CEditHorseAbilityCtrl::OnListEvent>(&list, this);
  AttachDominyListener<CEditHorseAbilityCtrl, &CEditHorseAbilityCtrl::OnDetailEvent>(&detail, this);
  PlaceDominyWindow(&status, kEditHorseStatusX, kEditHorseStatusY);
  PlaceDominyWindow(&detail, kEditHorseDetailX, kEditHorseDetailY);
  PlaceDominyWindow(&list, kEditPageListX, kEditPageListY);
  openPick = nullptr;
  focusBeforeDetail = nullptr;
}

void CEditHorseAbilityCtrl::TearDown() {
  RemoveChild(&window);
  RemoveChild(&status);
  RemoveChild(&list);
  RemoveChild(&detail);
  ClearInputChild();
}

// The detail panel is closed on its own line because openPick never names it: openPick holds only
// the list. The status panel is pointed at the current horse on every opening, before it is
// activated.
void CEditHorseAbilityCtrl::Open(int32_t open, int32_t, int32_t) {
  if (open == 0) {
    if (openPick != nullptr) openPick->Deactivate(kTransitionCloseAtOnce);
    detail.Deactivate(kTransitionCloseAtOnce);
    openPick = nullptr;
    window.Deactivate(kTransitionFadeOut);
    status.Deactivate(kTransitionFadeOut);
    ClearInputChild();
    return;
  }
  window.slot = GetEditCurrent(EDIT_CURRENT_HORSE);
  window.SetUp();
  window.Activate(kTransitionFadeIn);
  ShowHorseOn(&status);
  status.Activate(kTransitionFadeIn);
  SetInputChild(&window);
}

void CEditHorseAbilityCtrl::OnWindowEvent(int32_t event) {
  if (menu == nullptr) return;
  // Noted before the event is passed on, since handling it may open the detail panel at once, and
  // OpenHorseDetail reads this pointer.
  if (event == EDIT_PAGE_EXTRA2) focusBeforeDetail = &window;
  OnEditHorsePageEvent(&menu->state, menu, event, window.FocusedId());
}

// Besides moves and endings the list takes the detail key. That goes straight to
// OnEditHorseDetailKey, not through the page event, because the list and not the page window has
// the focus and must get it back.
void CEditHorseAbilityCtrl::OnListEvent(int32_t event) {
  if (menu == nullptr) return;
  if (IsHorseListMove(event)) {
    OnEditHorsePickMoved(&menu->state, menu, list.GetCurrentItem());
  } else if (event == EDIT_PAGE_DECIDE || event == EDIT_PAGE_CANCEL) {
    OnEditHorsePickEnded(&menu->state, menu, event == EDIT_PAGE_DECIDE);
  } else if (event == EDIT_PAGE_EXTRA2) {
    focusBeforeDetail = &list;
    OnEditHorseDetailKey(&menu->state, menu);
  }
}

void CEditHorseAbilityCtrl::OnDetailEvent(int32_t event) {
  if (menu != nullptr && (event == EDIT_PAGE_DECIDE || event == EDIT_PAGE_CANCEL)) {
    OnEditHorsePickEnded(&menu->state, menu, event == EDIT_PAGE_DECIDE);
  }
}

// ================================================================ the menu

void CEditHorseMenuCtrl::SetUp() {
  state = EditHorseCreate{};
  saving = 0;
  saved = 0;
  AddPageWindow(this, &menu, kHorseMenuLayer);
  AddPageWindow(this, &status, kHorseMenuLayer);
  CCtrlWindow* pages[] = {&name, &colorBody, &ability};
  for (CCtrlWindow* page : pages) {
    if (!IsChild(page)) AddCtrlChild(page);
    page->SetUp();
  }
  name.menu = this;
  colorBody.menu = this;
  ability.menu = this;
  PlaceDominyWindow(&menu, kEditHorseMenuX, kEditHorseMenuY);
  PlaceDominyWindow(&status, kEditHorseStatusX, kEditHorseStatusY);
  menu.eventTarget = this;
  menu.eventHandler = [](void* target, int32_t event) { static_cast<CEditHorseMenuCtrl*>(target)->OnMenuEvent(event); };
}

// A page takes down its own windows before it is removed itself, the reverse of the order in
// SetUp.
void CEditHorseMenuCtrl::TearDown() {
  CCtrlWindow* pages[] = {&name, &colorBody, &ability};
  for (CCtrlWindow* page : pages) {
    page->TearDown();
    RemoveChild(page);
  }
  RemoveChild(&menu);
  RemoveChild(&status);
  ClearInputChild();
}

// Shows or hides the menu together with its status panel and moves the input with them. Hiding
// clears the input child, so a caller that opens a page must hide the menu first and set the page
// as input child afterwards; the other order would leave the page without input.
void CEditHorseMenuCtrl::MenuInFront(bool shown) {
  menu.SetFocusWindow(shown);
  menu.SetCursorLook(shown);
  if (shown) {
    // The viewer is turned on here too because StartHorseSave turns it off, and the menu can come
    // back after a save.
    GetModelViewerContext()->visible = 1;
    menu.Activate(kTransitionOpenAtOnce);
    ShowHorseOn(&status);
    status.Activate(kTransitionOpenAtOnce);
    SetInputChild(&menu);
  } else {
    menu.Deactivate(kTransitionCloseAtOnce);
    status.Deactivate(kTransitionCloseAtOnce);
    ClearInputChild();
  }
}

void CEditHorseMenuCtrl::Open(int32_t open, int32_t, int32_t) {
  if (open == 0) {
    MenuInFront(false);
    GetModelViewerContext()->visible = 0;
    state.page = EDIT_HORSE_PAGE_CLOSED;
    return;
  }
  saving = 0;
  saved = 0;
  // The rules call back into this object while this runs, for the guide and the message owner, so
  // the pages and their pointers must already be set up.
  if (!OpenEditHorseCreate(&state, this, GetEditDataText(kEditHorseDefaultNameRow))) {
    // Nothing to design: the list that opened the designer takes control
    // back rather than waiting on a designer that never shows.
    CallWindowCallback(this);
    return;
  }
  // Both cursor entries are set, as in SetHorseMenuCursor, so that the menu starts on the name
  // item and not where it was last left.
  menu.m_cursor[0] = kEditHorseMenuName;
  menu.m_cursor[1] = kEditHorseMenuName;
  GetModelViewerContext()->visible = 1;
  MenuInFront(true);
}

// The save advances only through this per-frame call.
void CEditHorseMenuCtrl::OnUpdate() { UpdateEditHorseCreate(&state, this); }

void CEditHorseMenuCtrl::OnMenuEvent(int32_t event) {
  OnEditHorseMenuEvent(&state, this, event, menu.GetCurrentItem());
}

void CEditHorseMenuCtrl::OnMessageAnswer(int32_t answer) { OnEditHorseAnswer(&state, this, answer); }

void CEditHorseMenuCtrl::SetHorseGuide(int32_t guide) { SetScreenGuide(guide, 0, -1); }

void CEditHorseMenuCtrl::SetHorseMessageOwner(int32_t owner) { GetUiServices().setCurrentMessageOwner(owner, false); }

void CEditHorseMenuCtrl::AskHorseQuestion(int32_t row) { AskDesignerQuestion(this, row); }

void CEditHorseMenuCtrl::OpenHorsePage(int32_t page) {
  MenuInFront(false);
  switch (page) {
    case EDIT_HORSE_PAGE_NAME:
      name.Open(1, 0, 0);
      SetInputChild(&name);
      return;
    case EDIT_HORSE_PAGE_COLOR_BODY:
      colorBody.Open(1, 0, 0);
      SetInputChild(&colorBody);
      return;
    case EDIT_HORSE_PAGE_ABILITY:
      ability.Open(1, 0, 0);
      SetInputChild(&ability);
      return;
    default: return;
  }
}

// Only the page named is closed, but the menu comes back whatever the value. The menu page matches
// none of the three tests, which is how the menu is shown again after a save without closing
// anything.
void CEditHorseMenuCtrl::CloseHorsePage(int32_t page) {
  if (page == EDIT_HORSE_PAGE_NAME) name.Open(0, 0, 0);
  if (page == EDIT_HORSE_PAGE_COLOR_BODY) colorBody.Open(0, 0, 0);
  if (page == EDIT_HORSE_PAGE_ABILITY) ability.Open(0, 0, 0);
  MenuInFront(true);
}

void CEditHorseMenuCtrl::SetHorseMenuCursor(int32_t item) {
  menu.m_cursor[0] = item;
  menu.m_cursor[1] = item;
}

void CEditHorseMenuCtrl::FillHorseKeyboard(const char* text) { name.Fill(text); }

// Only the page that is open is filled again; with the menu or the name page up this does nothing.
void CEditHorseMenuCtrl::RefreshHorsePage() {
  if (state.page == EDIT_HORSE_PAGE_COLOR_BODY) colorBody.window.Describe();
  if (state.page == EDIT_HORSE_PAGE_ABILITY) ability.window.Describe();
}

// The list is put on the current type before it is shown. openPick records which window is up, as
// CloseHorsePick and the page's own closing have no other way to know.
void CEditHorseMenuCtrl::OpenHorseTypeList(int32_t type) {
  UiListBase::SelectId(colorBody.typeList.Data(), type);
  colorBody.openPick = &colorBody.typeList;
  ShowPageList(&colorBody, &colorBody.window, &colorBody.typeList);
}

void CEditHorseMenuCtrl::OpenHorsePalette(EditFlagPaletteCell cell) {
  // SetUp goes first, so that nothing it resets can undo the cell written below it.
  colorBody.palette.SetUp();
  colorBody.palette.paletteNumber = 0;
  colorBody.palette.column = cell.column;
  colorBody.palette.row = cell.row;
  colorBody.openPick = &colorBody.palette;
  ShowPageList(&colorBody, &colorBody.window, &colorBody.palette);
}

void CEditHorseMenuCtrl::OpenHorseAbilityList(int32_t preset) {
  UiListBase::SelectId(ability.list.Data(), preset);
  ability.openPick = &ability.list;
  ShowPageList(&ability, &ability.window, &ability.list);
}

void CEditHorseMenuCtrl::OpenHorseDetail() {
  // With no note of where the detail key was pressed, the focus will go back to the page window.
  if (ability.focusBeforeDetail == nullptr) ability.focusBeforeDetail = &ability.window;
  // This pointer doubles as the sign that the panel is open: CloseHorsePick tests it to decide
  // what to close.
  ability.detail.record = CurrentHorseShown();
  ability.detail.Activate(kTransitionFadeIn);
  ability.SetInputChild(&ability.detail);
}

// Closes one level per call. With the detail panel opened from the ability list, the first call
// closes the panel and gives the list the input again; the list stays up, and a second call closes
// it and returns to the page window.
void CEditHorseMenuCtrl::CloseHorsePick() {
  if (ability.detail.record != nullptr) {
    // The detail panel closes first: the focus back where it was.
    ability.detail.Deactivate(kTransitionFadeOut);
    ability.detail.record = nullptr;
    ability.SetInputChild(ability.focusBeforeDetail != nullptr ? ability.focusBeforeDetail : &ability.window);
    ability.focusBeforeDetail = nullptr;
    return;
  }
  CEditHorseColorBodyCtrl& page = colorBody;
  if (page.openPick != nullptr) {
    HidePageList(&page, &page.window, page.openPick);
    page.openPick = nullptr;
  }
  if (ability.openPick != nullptr) {
    HidePageList(&ability, &ability.window, ability.openPick);
    ability.openPick = nullptr;
  }
}

// Both panels are pointed again, the ability page's and the menu's, so the hidden one is right
// when it is next shown.
void CEditHorseMenuCtrl::ShowHorseStatus() {
  ShowHorseOn(&ability.status);
  ShowHorseOn(&status);
}

// False means the save could not start yet, so this may be called again on a later frame. Hiding
// the menu and the viewer twice changes nothing, and `saving` stays 1 in between.
bool CEditHorseMenuCtrl::StartHorseSave() {
  saving = 1;
  MenuInFront(false);
  GetModelViewerContext()->visible = 0;
  return StartEditFlagSave();
}

// `saving` falls on success and on failure alike, but `saved` rises only on success. The step is
// passed on unchanged for the rules to act on.
int32_t CEditHorseMenuCtrl::StepHorseSave() {
  const int32_t step = StepEditFlagSave();
  if (step == EDIT_FLAG_SAVE_DONE) saved = 1;
  if (step != EDIT_FLAG_SAVE_RUNNING) saving = 0;
  return step;
}

void CEditHorseMenuCtrl::CloseHorseDesigner(int32_t) {
  MenuInFront(false);
  CloseCurFrameScreenGuide(false);
  SetHorseMessageOwner(-1);
  GetModelViewerContext()->visible = 0;
  // The callback comes last, after menu, guide, message owner and viewer are put away, because it
  // hands control back to the list that opened the designer.
  CallWindowCallback(this);
}
