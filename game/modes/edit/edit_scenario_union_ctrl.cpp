/*
 * Runs the roster menu of the scenario editor and the three lists behind it: created officers to
 * add, scenario slots to remove, and officers to mark as selectable. The controller gives input to
 * the menu or to one list at a time, and each list or menu handler ignores events unless its own
 * window has the input and no question is pending. Replacing and removing an officer first store
 * their target, then ask, and OnMessageAnswer carries them out. Changes to the selectable flags
 * are instead covered by a snapshot that is taken on opening and dropped or restored on leaving.
 * The free functions work out the names, colours and tab titles that the lines and tabs draw.
 */
#include "game/modes/edit/edit_scenario_union_ctrl.h"

// Sections: the created-officer lists, the selectable-officer list, the
// controller.

#include <cstring>

#include "game/app/edit_table_access.h"
#include "game/app/frame.h"
#include "game/data/state/game_progress_data.h"
#include "game/data/state/character_record.h"
#include "game/data/state/edit_officer_table.h"
#include "game/data/state/record_text_getters.h"
#include "game/data/state/influence_record.h"
#include "game/data/state/officer_record.h"
#include "game/data/state/officer_start_values.h"
#include "game/data/tables/text_tables.h"
#include "game/modes/edit/edit_bushou_file_windows.h"
#include "game/modes/edit/edit_param_desc.h"
#include "game/modes/edit/edit_scenario_wandering.h"
#include "game/realm/realm_accessors.h"
#include "game/ui/draw_list_2d.h"
#include "game/ui/pad_event.h"
#include "game/ui/screen_message.h"
#include "game/ui/window_sheet.h"

namespace {

constexpr int32_t kSelectableGuidance = 160;
constexpr int32_t kAddGuidance = 161;

// The first visit ever of a roster list shows its guidance in place of
// the help line; the seen bit lives in the progress data, so a later run
// does not show it again.
void ShowFirstVisitGuidance(uint32_t seenBit, int32_t message) {
  GameProgressCopy* progress = SelectProgressCopy(GetGameProgressData(), false);
  // Without progress data there is nowhere to record the visit, so the guidance is skipped rather
  // than shown on each opening.
  if (progress == nullptr || (GetEditGuidanceWord(progress) & seenBit) != 0) return;
  SetFrameMessageOverride(CurrentFrame(), message);
  MarkEditGuidanceShown(progress, seenBit);
}

constexpr float kRosterWindowX = 97.0f;
constexpr float kRosterWindowY = 136.0f;
constexpr float kRosterChooserY = 138.0f;
constexpr float kRosterSheetX = 842.0f;
constexpr float kRosterSheetY = 122.0f;
constexpr float kRosterCardX = 905.0f;
constexpr float kRosterCardY = 200.0f;

constexpr float kOfficerLineGlyph = 24.0f;
constexpr float kLineFitWidth = 144.0f;
// Officer ids from here on stand for scenario slots: slot n is officer 850 + n, so officer 900 is
// slot 50 and the last id, 1699, is slot 849.
constexpr int32_t kRecommendFirstSlotOfficer = 850;
constexpr int32_t kRecommendLastSlotOfficer = 1699;
constexpr int32_t kLineCursorColour = 0;
constexpr int32_t kLineColour = 4;
constexpr int32_t kLineDisabledColour = 5;
constexpr int32_t kScenarioOfficerUnusedText = 272;
constexpr uint8_t kScenarioOfficerDimmedAlpha = 128;

constexpr int32_t kInfluenceMainText = 71;
constexpr int32_t kInfluenceSelectableText = 852;
constexpr int32_t kInfluenceAllText = 319;
constexpr int32_t kInfluenceBeyondText = 758;
constexpr int32_t kPositionAllText = 70;
constexpr int32_t kPositionTabs = 10;

// Edit-data texts ask by minus their row, so that they never meet a
// system text id in `question`.
constexpr int32_t kRemoveQuestion = -kEditTextRemoveCreatedOfficer;

// Both ends are inclusive, which is why callers that hold a count pass count - 1.
bool Within(int32_t v, int32_t first, int32_t last) { return v >= first && v <= last; }

// Disabled wins over the cursor, so a disabled line under the cursor still takes the disabled
// colour.
int32_t BaseLineColour(bool cursor, bool disabled) {
  if (disabled) return kLineDisabledColour;
  return cursor ? kLineCursorColour : kLineColour;
}

// Lays out an officer line's text and queues it; a line with no record hides it.
void DrawScenarioOfficerLine(CPrimFont& font, float x, float y, const EditOfficerData* record, bool cursor,
                             bool disabled, bool copy, char* name, int32_t nameBytes) {
  // The hidden primitive is also left out of the draw list, since the return comes before the
  // push.
  if (record == nullptr) {
    font.SetHidden(true);
    return;
  }
  SetupScenarioOfficerLinePrims(&font, x, y, record, cursor, disabled, copy, name, nameBytes);
  // The draw entry is a half-open range of primitives, here just the one font; a full list drops
  // the line for this draw.
  if (!Is2DDrawListFull()) PushDrawEntry(&font, &font + 1, 0);
}

}  // namespace

// ================================================== the created-officer lists

const char* GetScenarioSlotLineName(int32_t slot, char* out, int32_t outBytes) {
  // Without a usable buffer the result is a literal; otherwise it is `out` itself, emptied first,
  // so a slot out of range or not in use reads as empty text.
  if (out == nullptr || outBytes <= 0) return "";
  out[0] = '\0';
  const EditOfficerData* data = Within(slot, 0, kScenarioCreatedSlots - 1)
                                    ? GetEditOfficerEntry(static_cast<const EditOfficerTable*>(GetEditOfficerTable()), slot)
                                    : nullptr;
  if (data != nullptr && IsEditOfficerInUse(data)) (void)CopyEditText(data->name, kEditNameBytes, out, outBytes);
  return out;
}

// The text returned may point into `name`, so the caller's buffer has to live as long as the look
// is used. The buffer is emptied first even when the text then comes from a character or system
// table.
ScenarioOfficerLineLook GetScenarioOfficerLineLook(const EditOfficerData* record, bool cursor, bool disabled, bool copy,
                                                   char* name, int32_t nameBytes) {
  ScenarioOfficerLineLook look{"", BaseLineColour(cursor, disabled), 255};
  if (name != nullptr && nameBytes > 0) name[0] = '\0';
  if (record == nullptr) return look;
  // The copy test comes before the in-use test, so with `copy` set a valid reference decides the
  // name by itself. A reference outside the character range falls through to the record's own
  // name.
  if (copy && Within(record->reference, 0, kCharacterCount - 1)) {
    look.text = GetCharacterPersonName(record->reference);
    look.colour = kRecommendCopyColour;
    look.alpha = disabled ? kScenarioOfficerDimmedAlpha : 255;
  } else if (IsEditOfficerInUse(record)) {
    if (name != nullptr && nameBytes > 0) {
      (void)CopyEditText(record->name, kEditNameBytes, name, nameBytes);
      look.text = name;
    }
  } else {
    look.text = GetSystemText(kScenarioOfficerUnusedText);
  }
  // Callers can pass the text on without a null check, even when a table lookup gave none.
  if (look.text == nullptr) look.text = "";
  return look;
}

void SetupScenarioOfficerLinePrims(CPrimFont* text, float x, float y, const EditOfficerData* record, bool cursor,
                                   bool disabled, bool copy, char* name, int32_t nameBytes) {
  if (text == nullptr) return;
  const ScenarioOfficerLineLook look = GetScenarioOfficerLineLook(record, cursor, disabled, copy, name, nameBytes);
  LayOutFileWindowLabel(text, x + 48.0f, y + 14.0f, look.colour, look.text);
  // Set after the layout, so the look's alpha is the one that stands.
  text->alpha = look.alpha;
}

// An inactive line or an item out of range ends up as a null record, which hides the text. The
// copy flag is false, so a created officer is listed under his own name even if his record refers
// to a master character.
void CUiLineEditScenarioBushouAdd::Draw() {
  const EditOfficerRecord* record =
      active && Within(item, 0, kEditOfficerLineSlots - 1) ? GetEditTableOfficer(item) : nullptr;
  DrawScenarioOfficerLine(font, x, y, record != nullptr ? &record->data : nullptr, cursor, disabled, false, name_,
                          sizeof name_);
}

// Reads the scenario's slot table rather than the created-officer table the add line uses, so the
// same item number means a different officer in the two lists.
void CUiLineEditScenarioBushouDel::Draw() {
  const EditOfficerData* record =
      active && Within(item, 0, kScenarioCreatedSlots - 1)
          ? GetEditOfficerEntry(static_cast<const EditOfficerTable*>(GetEditOfficerTable()), item)
          : nullptr;
  DrawScenarioOfficerLine(font, x, y, record, cursor, disabled, true, name_, sizeof name_);
}

void CEditScenarioBushouAddListWin::SetUp() {
  CListWindow::SetUp();
  RebuildList();
}

void CEditScenarioBushouDelListWin::SetUp() {
  CListWindow::SetUp();
  RebuildList();
}

// ============================================== the selectable-officer list

const char* GetRecommendInfluenceName(int32_t influence) {
  InfluenceTable* table = GetInfluenceTable();
  const InfluenceRecord* record = table != nullptr ? GetInfluenceRecord(table, influence) : nullptr;
  // A realm whose leader is not an officer gets the empty text even if it has a valid name id,
  // because this test comes first.
  if (record == nullptr || !IsOfficer(record->leader)) return "";
  if (Within(record->nameId, 0, kInfluenceNameIdLimit - 1)) return GetInfluenceName(record->nameId);
  // A ruler with no person names nothing; a created ruler goes by his
  // scenario slot's name, not by the realm row he stands in.
  const OfficerRecord* ruler = GetRealmOfficer(record->leader);
  if (ruler == nullptr || !OfficerHasPerson(ruler)) return "";
  return GetScenarioOfficerName(record->leader);
}

// Null and empty text differ for the caller: the tab's Update keeps its present title on null, but
// an empty name from GetRecommendInfluenceName is assigned and blanks it. The special tabs are
// matched before the range test, so just the realm numbers reach the name lookup.
const char* GetRecommendInfluenceTabTitle(int32_t tab) {
  switch (tab) {
    case kInfluenceTabMain: return GetSystemText(kInfluenceMainText);
    case kInfluenceTabMarked: return GetSystemText(kInfluenceSelectableText);
    case kInfluenceTabAll: return GetSystemText(kInfluenceAllText);
    case kInfluenceTabLast + 1: return GetSystemText(kInfluenceBeyondText);
    default: return Within(tab, 0, kInfluenceTabLast) ? GetRecommendInfluenceName(tab) : nullptr;
  }
}

// Three ranges share one tab number. Tab 3 asks for position 2, while tab 13 is block 2 because
// the blocks start at tab 11. Block names are written into `buffer`, which must therefore outlive
// the title; the tab class passes its own caption_ member.
const char* GetRecommendPositionTabTitle(int32_t tab, char* buffer, int32_t bytes) {
  if (tab == kPositionTabAll) return GetSystemText(kPositionAllText);
  if (Within(tab, 1, kPositionTabs)) return GetPositionName(tab - 1);
  if (!Within(tab, kPositionTabFirstPage, kPositionTabLast)) return nullptr;
  if (buffer == nullptr || bytes <= 0) return "";
  buffer[0] = '\0';
  GetEditFileCategoryName(tab - kPositionTabFirstPage, buffer, bytes);
  return buffer;
}

// A slot that copies a master character keeps the copy colour whatever the cursor and disabled
// state. Officer 900, for example, is looked up as slot 50, and if its reference is a valid
// character the result is 11. Other officers fall back to the shared line colours.
int32_t GetEditOfficerLineColour(int32_t officer, bool cursor, bool disabled) {
  if (Within(officer, kRecommendFirstSlotOfficer, kRecommendLastSlotOfficer)) {
    const EditOfficerData* data = GetEditOfficerEntry(static_cast<const EditOfficerTable*>(GetEditOfficerTable()),
                                                      officer - kRecommendFirstSlotOfficer);
    if (data != nullptr && Within(data->reference, 0, kCharacterCount - 1)) return kRecommendCopyColour;
  }
  return BaseLineColour(cursor, disabled);
}

int32_t CEditRecommendBushouSelectLine::NameColour() const {
  return GetEditOfficerLineColour(static_cast<int32_t>(item), cursor, disabled);
}

void CEditRecommendBushouSelectLine::Draw() {
  if (!active || !Within(item, 0, kEditRecommendBushouItems - 1)) {
    marker.SetHidden(true);
    font.SetHidden(true);
    return;
  }
  // The flag is read at each draw, so the marker follows a toggle without the list being rebuilt.
  if (IsOfficerSelectable(item)) {
    SetSheetSprite(&marker, WINDOW_SHEET_COMMON, kRecommendMarkRecord, Point2D{x + 15.0f, y + 14.0f}, 1.0f);
  } else {
    marker.SetHidden(true);
  }
  LayFontText(&font, x + 47.0f, y + 14.0f, kOfficerLineGlyph, NameColour(), TEXT_ALIGN_LEFT, GetScenarioOfficerName(item),
              kLineFitWidth);
  // One range covers both primitives, from the marker to just past the font, so it depends on the
  // two members staying adjacent in the class. The marker is queued even when hidden, which keeps
  // the range the same for all officers.
  if (!Is2DDrawListFull()) PushDrawEntry(&marker, &font + 1, 0);
}

void CEditRecommendBushouSelectListWin::SetUp() {
  CListWindow::SetUp();
  RebuildList();
}

// ================================================================ the controller

void CEditScenarioUnionMenuCtrl::SetUp() {
  // The child check lets SetUp run again without registering a window twice.
  for (CDominyWindowBase* window : Windows()) {
    if (!IsChild(window)) AddChild(window);
  }
  menu.SetUp();
  addList.SetUp();
  removeList.SetUp();
  selectableList.SetUp();
  // The menu and the first two lists share one position and the third list is two units lower, so
  // they would overlap if shown together; ListInFront closes the menu for that reason.
  PlaceDominyWindow(&menu, kRosterWindowX, kRosterWindowY);
  PlaceDominyWindow(&addList, kRosterWindowX, kRosterWindowY);
  PlaceDominyWindow(&removeList, kRosterWindowX, kRosterWindowY);
  PlaceDominyWindow(&selectableList, kRosterWindowX, kRosterChooserY);
  PlaceDominyWindow(&sheet, kRosterSheetX, kRosterSheetY);
  PlaceDominyWindow(&card, kRosterCardX, kRosterCardY);
  Listen<CEditScenarioUnionMenuCtrl, &CEditScenarioUnionMenuCtrl::OnRosterMenuEvent>(&menu);
  Listen<CEditScenarioUnionMenuCtrl, &CEditScenarioUnionMenuCtrl::OnAddCreatedOfficerEvent>(&addList);
  Listen<CEditScenarioUnionMenuCtrl, &CEditScenarioUnionMenuCtrl::OnRemoveCreatedOfficerEvent>(&removeList);
  Listen<CEditScenarioUnionMenuCtrl, &CEditScenarioUnionMenuCtrl::OnSelectableOfficerEvent>(&selectableList);
  question = 0;
  addingOfficer = -1;
  targetSlot = -1;
}

void CEditScenarioUnionMenuCtrl::TearDown() {
  for (CDominyWindowBase* window : Windows()) RemoveChild(window);
  ClearInputChild();
}

// Clears any pending question and old snapshot before the menu takes the input, so nothing left
// from an earlier visit can be answered or restored.
void CEditScenarioUnionMenuCtrl::OpenScenarioUnionMenu() {
  ClearSelectableSnapshot(&snapshot);
  question = 0;
  addingOfficer = -1;
  targetSlot = -1;
  MenuInFront();
  ShowScreenMessage(kRosterMenuMessage, kRosterMenuMessageResource);
}

// The menu is closed separately because CloseLists passes over it. A pending question is forgotten
// here, and any selectable flags already changed stay as they are.
void CEditScenarioUnionMenuCtrl::CloseScenarioUnionMenu() {
  question = 0;
  ResetScreenMessage();
  CloseLists();
  menu.SetCursorLook(false);
  if (menu.IsShown()) menu.Deactivate(kTransitionCloseAtOnce);
  ClearInputChild();
}

void CEditScenarioUnionMenuCtrl::CloseLists() {
  for (CDominyWindowBase* window : Windows()) {
    if (window != &menu && window->IsShown()) window->Deactivate(kTransitionCloseAtOnce);
  }
}

// The way back from each list. Moving the input child to the menu also silences the list handlers,
// as they compare inputChild with their own window.
void CEditScenarioUnionMenuCtrl::MenuInFront() {
  CloseLists();
  menu.Activate(kTransitionOpenAtOnce);
  menu.SetCursorLook(true);
  SetInputChild(&menu);
  SetScenarioHelp(kHelpRosterMenu);
}

void CEditScenarioUnionMenuCtrl::ListInFront(CDominyWindowBase* list, CDominyWindowBase* beside) {
  // The lists stand where the menu does: it is closed while one is open.
  menu.SetCursorLook(false);
  menu.Deactivate(kTransitionCloseAtOnce);
  list->Activate(kTransitionOpenAtOnce);
  beside->Activate(kTransitionOpenAtOnce);
  // Input goes to the list alone; the window beside it just displays and is updated by the list's
  // event handler.
  SetInputChild(list);
}

void CEditScenarioUnionMenuCtrl::OnRosterMenuEvent(int32_t event) {
  if (question != 0 || inputChild != &menu) return;
  if (event == 2) {
    // Leaving is handed to the owner through the callback; nothing is closed here.
    CallWindowCallback(this);
    return;
  }
  if (event != 1) return;
  switch (menu.GetCurrentItem()) {
    case kRosterItemAdd:
      ShowFirstVisitGuidance(kEditGuidanceAddCreatedOfficer, kAddGuidance);
      // The list is rebuilt before the sheet is filled, so the current item read below belongs to
      // the list as it now stands.
      addList.RebuildList();
      ListInFront(&addList, &sheet);
      ShowCreatedOfficer(addList.GetCurrentItem());
      return;
    case kRosterItemRemove:
      removeList.RebuildList();
      ListInFront(&removeList, &sheet);
      ShowScenarioSlot(removeList.GetCurrentItem());
      return;
    case kRosterItemSelectable:
      OpenSelectableList();
      return;
    default:
      return;
  }
}

void CEditScenarioUnionMenuCtrl::OpenSelectableList() {
  ShowFirstVisitGuidance(kEditGuidanceSelectableOfficers, kSelectableGuidance);
  // Has to be taken before the first toggle, since toggles change the flags directly and
  // cancelling goes back to this state.
  TakeSelectableSnapshot(&snapshot);
  selectableList.SetFilterParamAt(kRecommendInfluenceSlot, kInfluenceTabMarked);
  selectableList.SetFilterParamAt(kRecommendPositionSlot, 0);
  const bool anySelectable = CountSelectableOfficers() > 0;
  // The tab of selectable officers is hidden while there are none, and the filter then moves to
  // the tab of all officers so that the list does not open on a hidden tab. Visibility is set both
  // ways, so the tab returns once an officer is marked and the list is opened again.
  selectableList.SetTabHidden(kRecommendInfluenceSlot, kInfluenceTabMarked, !anySelectable);
  if (!anySelectable) selectableList.SetFilterParamAt(kRecommendInfluenceSlot, kInfluenceTabAll);
  // Realms without an officer as ruler lose their tab. This is worked out on each opening because
  // the list window is reused.
  for (int32_t influence = 0; influence <= kInfluenceTabLast; ++influence) {
    selectableList.SetTabHidden(kRecommendInfluenceSlot, influence, !IsOfficer(GetInfluenceRuler(influence)));
  }
  // Comes after the filters and hidden tabs are set, so the rows and the current item shown on the
  // card reflect them.
  selectableList.RebuildList();
  ListInFront(&selectableList, &card);
  card.Show(selectableList.GetCurrentItem(), -1, -1, -1);
  SetScenarioHelp(kHelpSelectableOfficers);
}

// An item that is out of range or has no record clears the sheet instead of leaving the previous
// officer on it.
void CEditScenarioUnionMenuCtrl::ShowCreatedOfficer(int32_t created) {
  const EditOfficerRecord* record = Within(created, 0, kScenarioCreatedSlots - 1) ? GetEditTableOfficer(created) : nullptr;
  if (record == nullptr) {
    sheet.SetShownOfficer(nullptr, nullptr);
    return;
  }
  // In the scenario character row 850 + n is slot n's look, so the sheet
  // reads the created officer's own look instead. The realm officer that
  // look names is slot n's too: no title is better than another's.
  shownLook_ = CharacterRecord{};
  // Overlays the look on the start of a character row, so the appearance block must match the
  // row's layout from its first byte and be no larger than it. The row is a member, so the pointer
  // given to the sheet stays valid after this returns.
  std::memcpy(&shownLook_, &record->appearance, sizeof record->appearance);
  shownLook_.officer = -1;
  sheet.SetShownOfficer(record, &shownLook_);
}

void CEditScenarioUnionMenuCtrl::ShowScenarioSlot(int32_t slot) {
  const EditOfficerData* data =
      Within(slot, 0, kScenarioCreatedSlots - 1) ? GetEditOfficerEntry(GetEditOfficerTable(), slot) : nullptr;
  if (data == nullptr) {
    sheet.SetShownOfficer(nullptr, nullptr);
    return;
  }
  // The sheet takes a whole created-officer record while a slot holds just the data part, so that
  // part is copied into a member record that outlives the call.
  shownSlot_.data = *data;
  // A negative reference means the slot copies no master character, and the sheet then gets no
  // character row.
  const CharacterRecord* master = data->reference >= 0 ? GetCharacterRecord(GetCharacterTable(), data->reference) : nullptr;
  sheet.SetShownOfficer(&shownSlot_, master);
}

void CEditScenarioUnionMenuCtrl::OnAddCreatedOfficerEvent(int32_t event) {
  if (question != 0 || inputChild != &addList) return;
  const int32_t created = addList.GetCurrentItem();
  switch (event) {
    case 1: {
      // The decision has four outcomes: a replacement to confirm, a positive text to show as a
      // notice, a negative value that just plays the refusal sound, and zero, which needs no
      // message.
      const CreatedOfficerAddition addition = DecideCreatedOfficer(created);
      if (addition.replaces) {
        addingOfficer = created;
        targetSlot = addition.slot;
        Ask(kTextReplaceCreatedOfficer);
        // If no question came up, no answer will follow, so the stored officer and slot are
        // dropped again.
        if (question == 0) addingOfficer = targetSlot = -1;
      } else if (addition.text > 0) {
        ShowScenarioNotice(addition.text);
      } else if (addition.text < 0) {
        PlayUiSe(kUiSeRefused);
      }
      ShowCreatedOfficer(created);
      return;
    }
    case 2:
      MenuInFront();
      return;
    case 5: case 6: case 13: case 14: case 15: case 16:
      ShowCreatedOfficer(created);
      return;
    default:
      return;
  }
}

void CEditScenarioUnionMenuCtrl::OnRemoveCreatedOfficerEvent(int32_t event) {
  if (question != 0 || inputChild != &removeList) return;
  const int32_t slot = removeList.GetCurrentItem();
  switch (event) {
    case 1: {
      // Zero means removal is allowed and leads to the question. A positive result is the notice's
      // text, and a negative one is refused with the sound alone.
      const int32_t refusal = CheckRemoveCreatedOfficer(slot);
      if (refusal > 0) {
        ShowScenarioNotice(refusal);
      } else if (refusal < 0) {
        PlayUiSe(kUiSeRefused);
      } else {
        targetSlot = slot;
        // The question goes by -6, the negated text row, and OnMessageAnswer compares against the
        // same value to tell it from the replacement question.
        AskText(kRemoveQuestion, GetEditDataText(kEditTextRemoveCreatedOfficer));
        if (question == 0) targetSlot = -1;
      }
      return;
    }
    case 2:
      MenuInFront();
      return;
    case 5: case 6: case 13: case 14: case 15: case 16:
      ShowScenarioSlot(slot);
      return;
    default:
      return;
  }
}

void CEditScenarioUnionMenuCtrl::OnSelectableOfficerEvent(int32_t event) {
  if (question != 0 || inputChild != &selectableList) return;
  const int32_t officer = selectableList.GetCurrentItem();
  switch (event) {
    case 1:
      // The flag changes at once and the list is not rebuilt here, so this handler does not drop
      // an officer from the marked tab when his mark is taken off.
      if (!ToggleSelectableOfficer(officer)) PlayUiSe(kUiSeRefused);
      return;
    case 11:
      // Dropping the snapshot is what keeps the changes; event 2 restores it instead.
      ClearSelectableSnapshot(&snapshot);
      MenuInFront();
      return;
    case 2:
      (void)RestoreSelectableSnapshot(&snapshot);
      MenuInFront();
      return;
    default:
      card.Show(officer, -1, -1, -1);
      return;
  }
}

void CEditScenarioUnionMenuCtrl::OnMessageAnswer(int32_t answer) {
  // The pending state is copied and cleared before anything else, so a refusal leaves nothing
  // behind and the handlers accept events again. The work below must use these copies, as the
  // members are already reset.
  const int32_t asked = question;
  const int32_t created = addingOfficer;
  const int32_t slot = targetSlot;
  question = 0;
  addingOfficer = -1;
  targetSlot = -1;
  if (answer != kScenarioAnswerYes) return;
  if (asked == kTextReplaceCreatedOfficer) {
    (void)ConfirmReplaceCreatedOfficer(created, slot);
    ShowCreatedOfficer(addList.GetCurrentItem());
  } else if (asked == kRemoveQuestion && ConfirmRemoveCreatedOfficer(slot)) {
    // Rebuilt only after a removal that succeeded. The cursor may then stand on another slot, so
    // the sheet is filled from the new current item and not from the removed one.
    removeList.RebuildList();
    ShowScenarioSlot(removeList.GetCurrentItem());
  }
}
