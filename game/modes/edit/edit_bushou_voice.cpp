/*
 * Runs two officer edit pages: one for voice, pitch and ability type, and a smaller one for voice
 * and pitch alone. Each page window turns pad input into a page event, and the controller
 * listening to it opens a list, plays a sample, or commits or restores the record. Lists apply a
 * choice as the cursor moves, so a backup is taken on opening for cancel to revert to. The voice
 * bank is found through the officer's row, so it must be released before the record is put back
 * and requested again afterwards. Both pages share the list handling in StepVoiceListEvent.
 */
#include "game/modes/edit/edit_bushou_voice.h"

// Sections: voice values, the lists, the page window, the page
// controller, the voice page.

#include "engine/core/pad_state_block.h"
#include "game/app/edit_selection.h"
#include "game/app/edit_table_access.h"
#include "game/app/frame.h"
#include "game/data/state/character_record.h"
#include "game/data/state/edit_officer_record.h"
#include "game/data/tables/text_tables.h"
#include "game/modes/edit/edit_items.h"
#include "game/modes/edit/edit_officer_look.h"
#include "game/modes/edit/edit_page_support.h"
#include "game/ui/list_data_base.h"
#include "game/ui/pad_event.h"
#include "game/ui/ui_services.h"
#include "sound/managers/se_manager.h"

namespace {

constexpr uint16_t kVoiceFemaleBit = 0x2;
constexpr int32_t kVoiceItems = 80;
constexpr int32_t kVoicesPerGender = 40;
constexpr int32_t kVoiceBlock = 10;
// This bound is inclusive, while the next one is exclusive. Banks 229 to 238 can therefore be
// found as an officer's voice, but these pages neither request nor release them.
constexpr int32_t kLastEditVoiceBank = 228;
constexpr int32_t kVoiceBankLimit = 239;
constexpr int32_t kVoiceTextBase = 247;
constexpr int32_t kStatusTextBase = 3341;
constexpr int32_t kSampleCues[kVoiceSampleCount] = {2, 3, 6, 7, 8, 9, 10, 11, 12, 17, 26, 27};
// The row tops run from the first button down; the voice page uses only the first two.
constexpr float kAbilityRowY[4] = {137.0f, 175.0f, 227.0f, 279.0f};
constexpr float kAbilityWindowX = 97.0f;
constexpr float kAbilityWindowY = 108.0f;
constexpr float kAbilityInfoY = 462.0f;
constexpr int32_t kVoiceListGuide = 145;
constexpr int32_t kVoiceListHelp = 369;
constexpr int32_t kTypeListGuide = 100;
constexpr int32_t kTypeListHelp = 105;

// Both ends are included, which is why callers with an exclusive limit pass limit - 1.
bool InRange(int32_t value, int32_t low, int32_t high) { return value >= low && value <= high; }
bool IsEditVoiceBank(int32_t bank) { return InRange(bank, kFirstVoiceListBank, kLastEditVoiceBank); }

EditOfficerRecord* VoiceRecord() { return GetEditTableOfficer(GetSelectedEditOfficer()); }
bool IsVoiceFemale() {
  const EditOfficerRecord* record = VoiceRecord();
  // Without a record the answer is false, so the male voices are used.
  return record != nullptr && (record->data.flags & kVoiceFemaleBit) != 0;
}

void SetVoiceHelp(int32_t id) { GetUiServices().setCurrentMessageOwner(id, false); }

void ReleaseEditVoiceBank(int32_t bank) {
  // Banks outside the edit range are left alone, as is everything when there is no sound manager,
  // so callers may pass the -1 that GetEditVoiceBank can give.
  if (GetSeManager() != nullptr && IsEditVoiceBank(bank)) (void)ReleaseVoiceTypeBank(bank);
}

// The item kind's value written as the page's items write it.
void ApplyVoiceIndex(int32_t index) {
  EditParamDesc item;
  (void)DescribeEditItem(&item, kAbilityVoiceKind);
  // Only the value is replaced, after the description has been filled from the kind; the other
  // order would let the description overwrite it.
  item.current = index;
  (void)ApplyEditItem(&item, false);
}

}  // namespace

// ============================================================ voice values

int32_t GetAbilityButtonKind(int32_t button) {
  // The table is indexed by button, and -1 marks the pitch slider, which has no item kind because
  // it is handled through its own slider description.
  constexpr int32_t kKinds[4] = {kAbilityVoiceKind, -1, kAbilityTypeKind, kEditCompletionItem};
  return InRange(button, 0, 3) ? kKinds[button] : -1;
}

int32_t GetAbilityPageHelp(int32_t button) {
  constexpr int32_t kHelp[4] = {357, 358, 356, 105};
  // A button out of range, such as the negative id when nothing has the focus, gets the first
  // button's help.
  return InRange(button, 0, 3) ? kHelp[button] : kHelp[0];
}

int32_t GetVoiceSampleCue(int32_t sample) {
  return InRange(sample, 0, kVoiceSampleCount - 1) ? kSampleCues[sample] : -1;
}

// The 80 items run in blocks of ten that alternate male and female, and each gender counts its own
// 40 from 0. Item 25 is in block 2, which is even and so male, and gives 2 / 2 * 10 + 5 = 15. Item
// 37 is in block 3, female, and gives 10 + 7 = 17.
int32_t GetVoiceListIndex(int32_t item, bool female) {
  if (!InRange(item, 0, kVoiceItems - 1)) return -1;
  const int32_t block = item / kVoiceBlock;
  // An item of the other gender gives -1, which callers take as "change nothing"; item 25 asked
  // for as female ends here.
  if ((block % 2 == 1) != female) return -1;
  return block / 2 * kVoiceBlock + item % kVoiceBlock;
}

// The bank is not stored on its own but read from the row's model each time, so the answer can
// differ before and after a record is restored. A missing row or a model outside 0 to 238 gives
// -1.
int32_t GetEditVoiceBank() {
  const CharacterRecord* row = GetEditOfficerRow(GetSelectedEditOfficer());
  return row != nullptr && InRange(row->model, 0, kVoiceBankLimit - 1) ? row->model : -1;
}

bool PlayEditVoiceSample(int32_t* sample) {
  if (sample == nullptr) return false;
  // The sample moves on before the bank is checked, so a press that cannot play still advances it.
  // A value of 3 picks cue 7 and becomes 4, the last sample wraps to 0, and a value out of range
  // picks the first cue and becomes 1.
  const int32_t cue = GetVoiceSampleCue(InRange(*sample, 0, kVoiceSampleCount - 1) ? *sample : 0);
  *sample = (InRange(*sample, 0, kVoiceSampleCount - 1) ? *sample + 1 : 1) % kVoiceSampleCount;
  const int32_t bank = GetEditVoiceBank();
  // While a switch waits or its load runs, the bank found may be the one
  // being given up.
  if (bank < 0 || IsVoiceTypeBankBusy() || !FindVoiceTypeBank(bank)) return false;
  return PlayOfficerSe(bank, cue, 1.0f, 0.0f, GetEditVoicePitch(), nullptr);
}

void RequestEditVoiceBank(int32_t bank) {
  if (IsEditVoiceBank(bank)) RequestVoiceTypeBank(bank);
}

bool PrepareVoiceList(CUiVoiceTypeListWinEnable3KAKU* list) {
  if (list == nullptr || VoiceRecord() == nullptr) return false;
  // The gender filter is set before the selection, so that the current voice is looked for among
  // the lines the list will show.
  list->SetFilterParam(IsVoiceFemale() ? 1 : 0);
  // List ids count from 0 at the first list bank, so the bank number is turned into an offset.
  UiListBase::SelectId(list->Data(), GetEditVoiceBank() - kFirstVoiceListBank);
  return true;
}

// The answer tells the caller whether to close the list: true for decide and cancel, false for
// everything else. The record is already updated by then, so the caller has only its windows to
// put back.
bool StepVoiceListEvent(CUiVoiceTypeListWinEnable3KAKU* list, int32_t event, int32_t* sample) {
  if (list == nullptr) return false;
  switch (event) {
    case EDIT_PAGE_UP:
    case EDIT_PAGE_DOWN:
    case EDIT_PAGE_LEFT:
    case EDIT_PAGE_RIGHT: {
      const int32_t index = GetVoiceListIndex(list->GetCurrentItem(), IsVoiceFemale());
      // A negative index means the item does not belong to the officer's gender, and the record
      // keeps its voice.
      if (index >= 0) ApplyVoiceIndex(index);
      return false;
    }
    case EDIT_PAGE_EXTRA:
      (void)PlayEditVoiceSample(sample);
      return false;
    case EDIT_PAGE_DECIDE:
      // The browsed voice is already in the record; taking a new backup makes it the state that a
      // later revert returns to.
      BackupEditRecord();
      return true;
    case EDIT_PAGE_CANCEL:
      // The browsed voice is given up before the one the list opened on
      // is asked for again.
      ReleaseEditVoiceBank(GetEditVoiceBank());
      // GetEditVoiceBank is called on both sides of this line because the revert can change its
      // answer: the browsed bank before it, the earlier one after it.
      RevertEditRecord();
      RequestEditVoiceBank(GetEditVoiceBank());
      return true;
    default:
      return false;
  }
}

// ================================================================ the lists

const char* GetVoiceTypeLineText(int32_t item) {
  if (item < 0) return "";
  // Items 0 to 39, and those from 80 up, take their text from the edit data, so item 5 reads row
  // 252. Items 40 to 79 are named by their bank instead.
  if (item < kVoicesPerGender || item >= kVoiceItems) return GetEditDataText(item + kVoiceTextBase);
  return GetEditVoiceName(kFirstVoiceListBank + item);
}

const char* GetStatusTypeLineText(int32_t item) { return item >= 0 ? GetSystemText(kStatusTextBase + item) : ""; }

void CUiSimpleLineVoiceType::Draw() {
  // Inactive lines queue no text, so the item of an unused line does not matter.
  if (!active) return;
  DrawPageLineText(&name_, x + 24.0f, y + 14.0f, cursor ? 0 : 4, GetVoiceTypeLineText(item));
}

void CUiSimpleLineStatusType::Draw() {
  if (!active) return;
  DrawPageLineText(&name_, x + 24.0f, y + 14.0f, cursor ? 0 : 4, GetStatusTypeLineText(item));
}

// ========================================================= the page window

CEditBushouAbilityWin::CEditBushouAbilityWin() {
  // Each button is bound to a description that is still unfilled; OnActivate fills the same
  // members later, once an officer is selected.
  voiceButton.Bind(&voiceItem, kAbilityVoiceButton, 0);
  pitchSlider.Bind(&pitchValue, kAbilityPitchButton);
  abilityButton.Bind(&abilityItem, kAbilityTypeButton, 0);
  completionButton.Bind(&completionItem, kAbilityCompletionButton, 0);
}

// The chain names members of this window; it goes before they do.
CEditBushouAbilityWin::~CEditBushouAbilityWin() { buttons.Clear(); }

void CEditBushouAbilityWin::SetUp() {
  // The order must match kAbilityRowY, since each button gets the height at its own index: the
  // slider, second here, lands at 175.
  CButton* const rows[4] = {&voiceButton, &pitchSlider, &abilityButton, &completionButton};
  SetUpPageRows(&buttons, &laidOut, rows, kAbilityRowY, 4);
}

void CEditBushouAbilityWin::OnActivate() {
  // The values are read again on each activation, so the page shows the officer selected now and
  // what the record holds at that moment.
  RunPageButtons(&buttons, true);
  (void)DescribeEditItem(&voiceItem, kAbilityVoiceKind);
  FillAbilitySliderDesc(GetSelectedEditOfficer(), &pitchValue, kAbilityPitchSliderKind);
  (void)DescribeEditItem(&abilityItem, kAbilityTypeKind);
  DescribePageCompletion(&completionItem);
}

int32_t CEditBushouAbilityWin::ReadPageInput() {
  // While the buttons are locked no input is read at all and the help text stays as it is.
  if (buttons.locked != 0) return EDIT_PAGE_NONE;
  (void)DispatchWindowInput(&buttons);
  const EditPageKeys keys = ReadEditPageKeys();
  // The focus is read after the dispatch, so a move made by this same input already counts in the
  // tests below.
  const int32_t focus = FocusedId();
  int32_t event = EDIT_PAGE_NONE;
  // One call gives at most one event, and the first match wins: decide, cancel, sample, left,
  // right, then jump.
  if (keys.Decided()) {
    // Decide does nothing on the slider or without a focus, and makes no sound there.
    if (focus == kAbilityPitchButton || focus < 0) return EDIT_PAGE_NONE;
    PlayUiSe(kUiSeDecide);
    event = EDIT_PAGE_DECIDE;
  } else if (keys.Cancelled()) {
    PlayUiSe(kUiSeCancel);
    return EDIT_PAGE_CANCEL;
  } else if ((keys.fresh & kEditPadExtra) != 0) {
    event = EDIT_PAGE_EXTRA;
  } else if ((keys.repeat & kPadLeft) != 0 && focus != kAbilityCompletionButton) {
    // Left and right are tested on the repeat bits, so a held direction keeps giving events; the
    // sample and jump keys count only when fresh.
    event = EDIT_PAGE_LEFT;
  } else if ((keys.repeat & kPadRight) != 0 && focus != kAbilityCompletionButton) {
    event = EDIT_PAGE_RIGHT;
  } else if ((keys.fresh & kEditPadJump) != 0 && focus != kAbilityCompletionButton) {
    // The jump only moves the focus to the completion button and reports no event; the player
    // still has to decide there before anything is committed.
    buttons.SetFocus(&completionButton, true);
    PlayUiSe(kUiSeDecide);
  }
  // The focus is asked for again because the jump above may have moved it since focus was read.
  SetVoiceHelp(GetAbilityPageHelp(FocusedId()));
  return event;
}

void CEditBushouAbilityWin::WriteBack() {
  (void)ApplyEditItem(&abilityItem, true);
  (void)ApplyEditItem(&voiceItem, true);
  // The completion button is left out of the write-back, because it carries no value of the
  // officer.
  ApplyEditSliderItem(&pitchValue);
}

// ====================================================== the page controller

CEditBushouAbilityCtrl::CEditBushouAbilityCtrl() = default;
CEditBushouAbilityCtrl::~CEditBushouAbilityCtrl() = default;

void CEditBushouAbilityCtrl::SetUp() {
  if (!IsChild(&window)) AddChild(&window);
  if (!IsChild(&infoWindow)) AddChild(&infoWindow);
  if (!IsChild(&voiceList)) AddChild(&voiceList);
  if (!IsChild(&typeList)) AddChild(&typeList);
  window.depth = kEditPageLayer;
  infoWindow.depth = kEditPageLayer;
  voiceList.depth = kEditPageLayer;
  typeList.depth = kEditPageLayer;
  window.SetUp();
  infoWindow.SetUp();
  voiceList.SetUp();
  typeList.SetUp();
  // The information window gets no listener: it only displays, and OnUpdate drives it.
  AttachDominyListener<CEditBushouAbilityCtrl, &CEditBushouAbilityCtrl::OnWindowEvent>(&window, this);
  AttachDominyListener<CEditBushouAbilityCtrl, &CEditBushouAbilityCtrl::OnVoiceListEvent>(&voiceList, this);
  AttachDominyListener<CEditBushouAbilityCtrl, &CEditBushouAbilityCtrl::OnTypeListEvent>(&typeList, this);
  PlaceDominyWindow(&window, kAbilityWindowX, kAbilityWindowY);
  PlaceDominyWindow(&infoWindow, kAbilityWindowX, kAbilityInfoY);
  // Both lists may take the same place because openList holds a single id, so no more than one is
  // up at a time.
  PlaceDominyWindow(&voiceList, kEditPageListX, kEditPageListY);
  PlaceDominyWindow(&typeList, kEditPageListX, kEditPageListY);
  openList = EDIT_ABILITY_NO_LIST;
  sample = 0;
  infoShown = 0;
}

void CEditBushouAbilityCtrl::TearDown() {
  RemoveChild(&window);
  RemoveChild(&infoWindow);
  RemoveChild(&voiceList);
  RemoveChild(&typeList);
  ClearInputChild();
}

void CEditBushouAbilityCtrl::OnUpdate() {
  // The ability description shows only while its button has the focus and no list covers the page.
  // The window stays active and is switched by its hidden flag, so it returns without a new
  // transition.
  infoShown = openList == EDIT_ABILITY_NO_LIST && window.FocusedId() == kAbilityTypeButton ? 1 : 0;
  infoWindow.ShowAbilityType(window.abilityItem.current);
  infoWindow.hidden = infoShown != 0 ? 0 : 1;
}

void CEditBushouAbilityCtrl::OpenAbilityPage() {
  window.Activate(kTransitionFadeIn);
  infoWindow.Activate(kTransitionFadeIn);
  SetScreenGuide(kAbilityPageGuide, 0, -1);
  // The focus moves to the voice button unless the buttons are locked; the help is set afterwards
  // so that it fits whichever button ends up focused.
  if (window.buttons.locked == 0) window.buttons.SetFocus(&window.voiceButton, true);
  SetVoiceHelp(GetAbilityPageHelp(window.FocusedId()));
  // The bank is asked for on opening because PlayEditVoiceSample plays nothing until it is loaded.
  RequestEditVoiceBank(GetEditVoiceBank());
  SetInputChild(&window);
}

void CEditBushouAbilityCtrl::CloseAbilityPage() {
  CloseCurFrameScreenGuide(false);
  SetVoiceHelp(-1);
  window.Deactivate(kTransitionCloseAtOnce);
  infoWindow.Deactivate(kTransitionCloseAtOnce);
  // The page can be closed with a list still up, so openList is checked here before it is reset
  // below.
  if (openList == EDIT_ABILITY_VOICE_LIST) voiceList.Deactivate(kTransitionCloseAtOnce);
  if (openList == EDIT_ABILITY_TYPE_LIST) typeList.Deactivate(kTransitionCloseAtOnce);
  openList = EDIT_ABILITY_NO_LIST;
  // This gives back the bank that OpenAbilityPage, or a later cancel, asked for.
  ReleaseEditVoiceBank(GetEditVoiceBank());
  ClearInputChild();
}

// Decide on the voice or the ability type opens its list with the page
// backup taken, on the completion commits and ends the page; cancel
// restores the committed copy, the voice with it, and ends the page; the
// sample key plays a line of the voice on the voice and pitch buttons.
void CEditBushouAbilityCtrl::OnWindowEvent(int32_t event) {
  const int32_t focus = window.FocusedId();
  switch (event) {
    case EDIT_PAGE_DECIDE:
      if (focus == kAbilityVoiceButton) {
        // Without an edited record the list is not opened and the page stays as it was.
        if (!PrepareVoiceList(&voiceList)) return;
        OpenList(&voiceList, EDIT_ABILITY_VOICE_LIST, kVoiceListGuide, kVoiceListHelp);
      } else if (focus == kAbilityTypeButton) {
        const EditOfficerRecord* record = VoiceRecord();
        if (record == nullptr) return;
        // The cursor is put on the officer's present class before the list appears, so closing it
        // without a move changes nothing.
        UiListBase::SelectId(typeList.Data(), record->data.officerClass);
        OpenList(&typeList, EDIT_ABILITY_TYPE_LIST, kTypeListGuide, kTypeListHelp);
      } else if (focus == kAbilityCompletionButton) {
        // The commit comes before the callback, so the owner finds the finished record when it is
        // told.
        CommitEditRecord();
        CallWindowCallback(this);
      }
      return;
    case EDIT_PAGE_CANCEL: {
      // The voice browsed since the commit is given up before the
      // committed one is asked for again.
      ReleaseEditVoiceBank(GetEditVoiceBank());
      RestoreCommittedEditRecord();
      RequestEditVoiceBank(GetEditVoiceBank());
      CallWindowCallback(this);
      return;
    }
    case EDIT_PAGE_EXTRA:
      // The pitch button also plays a sample, since the sample is played at the officer's current
      // pitch; the other two buttons ignore the key.
      if (focus == kAbilityVoiceButton || focus == kAbilityPitchButton) (void)PlayEditVoiceSample(&sample);
      return;
    default:
      return;
  }
}

// A cursor move applies the voice under the cursor at once; the sample
// key plays a line of it. Decide keeps it as the page backup, cancel
// reverts to the voice the list opened on.
void CEditBushouAbilityCtrl::OnVoiceListEvent(int32_t event) {
  if (openList != EDIT_ABILITY_VOICE_LIST) return;
  // The sample counter is the page's own, so playing in the list carries on from the last line
  // heard on the page.
  if (StepVoiceListEvent(&voiceList, event, &sample)) CloseList(&voiceList, GetAbilityPageHelp(kAbilityVoiceButton));
}

// A cursor move applies the ability type under the cursor at once.
void CEditBushouAbilityCtrl::OnTypeListEvent(int32_t event) {
  if (openList != EDIT_ABILITY_TYPE_LIST) return;
  switch (event) {
    case EDIT_PAGE_UP:
    case EDIT_PAGE_DOWN:
    case EDIT_PAGE_LEFT:
    case EDIT_PAGE_RIGHT: {
      EditParamDesc item;
      (void)DescribeEditItem(&item, kAbilityTypeKind);
      // The list's item is the ability type itself, so it needs none of the gender mapping that
      // voices go through.
      item.current = typeList.GetCurrentItem();
      (void)ApplyEditItem(&item, false);
      return;
    }
    case EDIT_PAGE_DECIDE:
    case EDIT_PAGE_CANCEL:
      if (event == EDIT_PAGE_DECIDE) {
        // Decide makes the present type the new backup, while cancel goes back to the one OpenList
        // took; the list closes the same way after either.
        BackupEditRecord();
      } else {
        RevertEditRecord();
      }
      CloseList(&typeList, GetAbilityPageHelp(kAbilityTypeButton));
      return;
    default:
      return;
  }
}

void CEditBushouAbilityCtrl::OpenList(CDominyWindowBase* list, int32_t id, int32_t guide, int32_t help) {
  ShowPageList(this, &window, list);
  openList = id;
  SetScreenGuide(guide, 0, -1);
  SetVoiceHelp(help);
  // The backup follows ShowPageList, so it includes whatever that call leaves in the record, and
  // it comes before any cursor move can apply a new value. Cancelling the list then undoes the
  // browsing alone.
  BackupEditRecord();
}

void CEditBushouAbilityCtrl::CloseList(CDominyWindowBase* list, int32_t help) {
  // The window's items follow the record, so the write-back keeps what
  // the list left.
  HidePageList(this, &window, list);
  openList = EDIT_ABILITY_NO_LIST;
  SetScreenGuide(kAbilityPageGuide, 0, -1);
  SetVoiceHelp(help);
}

// ======================================================= the voice page

int32_t GetVoicePageHelp(int32_t button) {
  // The voice page has its own button ids, so they are mapped to the ability page's. Any id other
  // than pitch, including a negative one, gives the voice help.
  return GetAbilityPageHelp(button == kVoicePagePitchButton ? kAbilityPitchButton : kAbilityVoiceButton);
}

CEditBushouVoiceWin::CEditBushouVoiceWin() {
  voiceButton.Bind(&voiceItem, kVoicePageVoiceButton, 0);
  pitchSlider.Bind(&pitchValue, kVoicePagePitchButton);
}

// The chain names members of this window; it goes before they do.
CEditBushouVoiceWin::~CEditBushouVoiceWin() { buttons.Clear(); }

void CEditBushouVoiceWin::SetUp() {
  // Two rows take the first two heights, so voice and pitch sit where they do on the ability page.
  CButton* const rows[2] = {&voiceButton, &pitchSlider};
  SetUpPageRows(&buttons, &laidOut, rows, kAbilityRowY, 2);
}

void CEditBushouVoiceWin::OnActivate() {
  RunPageButtons(&buttons, true);
  (void)DescribeEditItem(&voiceItem, kAbilityVoiceKind);
  FillAbilitySliderDesc(GetSelectedEditOfficer(), &pitchValue, kAbilityPitchSliderKind);
}

int32_t CEditBushouVoiceWin::ReadPageInput() {
  if (buttons.locked != 0) return EDIT_PAGE_NONE;
  (void)DispatchWindowInput(&buttons);
  const EditPageKeys keys = ReadEditPageKeys();
  const int32_t focus = FocusedId();
  int32_t event = EDIT_PAGE_NONE;
  if (keys.Decided()) {
    // Only the voice button answers to decide; the slider and a missing focus give no event and no
    // sound.
    if (focus != kVoicePageVoiceButton) return EDIT_PAGE_NONE;
    PlayUiSe(kUiSeDecide);
    event = EDIT_PAGE_DECIDE;
  } else if (keys.Cancelled()) {
    PlayUiSe(kUiSeCancel);
    return EDIT_PAGE_CANCEL;
  } else if ((keys.fresh & kEditPadExtra) != 0) {
    event = EDIT_PAGE_EXTRA;
  } else if ((keys.repeat & kPadLeft) != 0) {
    event = EDIT_PAGE_LEFT;
  } else if ((keys.repeat & kPadRight) != 0) {
    event = EDIT_PAGE_RIGHT;
  } else if ((keys.fresh & kEditPadJump) != 0) {
    // There is no completion button on this page, so the jump key reports a start event, which
    // commits at once instead of moving the focus.
    PlayUiSe(kUiSeDecide);
    event = EDIT_PAGE_START;
  }
  SetVoiceHelp(GetVoicePageHelp(FocusedId()));
  return event;
}

void CEditBushouVoiceWin::WriteBack() {
  (void)ApplyEditItem(&voiceItem, true);
  ApplyEditSliderItem(&pitchValue);
}

CEditBushouVoiceCtrl::CEditBushouVoiceCtrl() = default;
CEditBushouVoiceCtrl::~CEditBushouVoiceCtrl() = default;

void CEditBushouVoiceCtrl::SetUp() {
  if (!IsChild(&window)) AddChild(&window);
  if (!IsChild(&voiceList)) AddChild(&voiceList);
  window.depth = kEditPageLayer;
  voiceList.depth = kEditPageLayer;
  window.SetUp();
  voiceList.SetUp();
  AttachDominyListener<CEditBushouVoiceCtrl, &CEditBushouVoiceCtrl::OnWindowEvent>(&window, this);
  AttachDominyListener<CEditBushouVoiceCtrl, &CEditBushouVoiceCtrl::OnVoiceListEvent>(&voiceList, this);
  PlaceDominyWindow(&window, kAbilityWindowX, kAbilityWindowY);
  PlaceDominyWindow(&voiceList, kEditPageListX, kEditPageListY);
  // A single flag is enough here, where the ability page needs an id to tell its two lists apart.
  listOpen = false;
  sample = 0;
}

void CEditBushouVoiceCtrl::TearDown() {
  RemoveChild(&window);
  RemoveChild(&voiceList);
  ClearInputChild();
}

void CEditBushouVoiceCtrl::OpenVoicePage() {
  window.Activate(kTransitionFadeIn);
  SetScreenGuide(kAbilityPageGuide, 0, -1);
  if (window.buttons.locked == 0) window.buttons.SetFocus(&window.voiceButton, true);
  SetVoiceHelp(GetVoicePageHelp(window.FocusedId()));
  // The bank is asked for early so that the sample key has something to play once the load is
  // done.
  RequestEditVoiceBank(GetEditVoiceBank());
  SetInputChild(&window);
}

void CEditBushouVoiceCtrl::CloseVoicePage() {
  CloseCurFrameScreenGuide(false);
  SetVoiceHelp(-1);
  window.Deactivate(kTransitionCloseAtOnce);
  // A list left open is taken down with the page; the flag is read before the next line clears it.
  if (listOpen) voiceList.Deactivate(kTransitionCloseAtOnce);
  listOpen = false;
  ReleaseEditVoiceBank(GetEditVoiceBank());
  ClearInputChild();
}

// Decide on the voice opens its list with the page backup taken; start
// commits and ends the page; cancel restores the committed copy, the
// voice with it, and ends the page; the sample key plays a line.
void CEditBushouVoiceCtrl::OnWindowEvent(int32_t event) {
  switch (event) {
    case EDIT_PAGE_DECIDE:
      // The list opens only from the voice button and only if it could be prepared, so listOpen is
      // not set without a record.
      if (window.FocusedId() != kVoicePageVoiceButton || !PrepareVoiceList(&voiceList)) return;
      ShowPageList(this, &window, &voiceList);
      listOpen = true;
      SetScreenGuide(kVoiceListGuide, 0, -1);
      SetVoiceHelp(kVoiceListHelp);
      // Taken once the list is shown and before its first cursor move, this is the state that
      // cancelling the list returns to.
      BackupEditRecord();
      return;
    case EDIT_PAGE_START:
      CommitEditRecord();
      CallWindowCallback(this);
      return;
    case EDIT_PAGE_CANCEL:
      ReleaseEditVoiceBank(GetEditVoiceBank());
      // With voice A committed and B browsed since, B is released above, the record goes back to
      // A, and A is then requested. Reading the bank only after this line would release A and
      // leave B held.
      RestoreCommittedEditRecord();
      RequestEditVoiceBank(GetEditVoiceBank());
      CallWindowCallback(this);
      return;
    case EDIT_PAGE_EXTRA:
      (void)PlayEditVoiceSample(&sample);
      return;
    default:
      return;
  }
}

void CEditBushouVoiceCtrl::OnVoiceListEvent(int32_t event) {
  // The test order matters: with the list closed, the event is dropped before it can change the
  // record. After that, only decide and cancel get past this line.
  if (!listOpen || !StepVoiceListEvent(&voiceList, event, &sample)) return;
  HidePageList(this, &window, &voiceList);
  listOpen = false;
  SetScreenGuide(kAbilityPageGuide, 0, -1);
  SetVoiceHelp(GetVoicePageHelp(kVoicePageVoiceButton));
}
