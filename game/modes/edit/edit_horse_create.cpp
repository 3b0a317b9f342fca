/*
 * Runs the horse designer as a small state machine, a page plus a focus, and keeps the rules for
 * storing a horse's name, look bytes and animal row. The owner passes events in; those that do not
 * fit the current page or focus are dropped, and the rest write straight into the current horse's
 * record in the edit table and call back to the owner for windows, guides and messages. Undo rests
 * on three nested copies of the record, for the whole visit, the page and the open list.
 * OpenEditHorseCreate must come first, as it takes the outer two, and UpdateEditHorseCreate must
 * be called repeatedly while a save runs.
 */
#include "game/modes/edit/edit_horse_create.h"

#include <algorithm>
#include <cstddef>
#include <cstring>

#include "game/app/edit_table.h"
#include "game/app/edit_table_access.h"
#include "game/app/edit_work_accessors.h"
#include "game/data/state/edit_work_block_hook.h"
#include "game/data/tables/text_tables.h"
#include "game/modes/edit/edit_bushou_name.h"
#include "game/modes/edit/edit_design_viewer.h"
#include "game/modes/edit/edit_param_desc.h"

namespace {

// Positions count from the start of the record, so 15..27 are the 13 look bytes, held at indexes
// 0..12 of look.bytes.
constexpr int32_t kFirstLookByte = 15;
constexpr int32_t kLastLookByte = 27;
constexpr int32_t kHorseModelWord = 1;  // the word at byte 30
constexpr int32_t kAbilityNameRow = 3617;
constexpr int32_t kLastAbilityNameRow = 3685;

constexpr int32_t kHorseMenuGuide = 124;
constexpr int32_t kHorseMenuOwner = 234;
constexpr int32_t kHorseNameGuide = 125;
constexpr int32_t kHorseNameOwner = 244;
constexpr int32_t kColorBodyGuide = 146;
constexpr int32_t kAbilityGuide = 100;
constexpr int32_t kPickOwner = 105;
constexpr int32_t kAbilityListOwner = 273;
constexpr int32_t kSaveFailedRow = 24;
constexpr int32_t kCancelRow = 27;
constexpr int32_t kAnswerYes = 2;

// The copies in the edit table's horse work slots.
constexpr int32_t kHorseEntryCopy = 0;
// Taken when the designer opens and again whenever a page is completed, so it holds the last state
// the menu accepted.
constexpr int32_t kHorsePageCopy = 1;
// Taken when a list or the palette opens, because moving the cursor there already changes the
// record.
constexpr int32_t kHorsePickCopy = 2;

// Looked up afresh on each call from the shared current selection, not from the slot kept in
// EditHorseCreate; callers must expect null.
EditHorseRecord* CurrentEditHorse() { return GetEditTableHorse(GetEditCurrent(EDIT_CURRENT_HORSE)); }

void TakeHorseCopy(int32_t copy) { CopyCurrentEditRecord(copy, EDIT_KIND_HORSE); }

// The animal row of the record (bytes 28..75) laid out as an animal
// record.
void WriteAnimalRow(EditHorseRecord* record, const AnimalRecord* row) {
  // The record's tail from words28 on must be exactly one AnimalRecord long, or the copy below
  // would miss fields or run past the record.
  static_assert(sizeof(EditHorseRecord) - offsetof(EditHorseRecord, words28) == sizeof(AnimalRecord));
  std::memcpy(&record->words28, row, sizeof *row);
}

// The model id of a type: the horse-model table's entry when it is one
// (below 2918) or -1; other entries keep the id the horse has.
void StoreModelOfType(EditHorseRecord* record, int32_t type) {
  // An entry of -1 is stored as the word 65535, while one such as 3000 is skipped and the former
  // model stays. A missing table or a type out of range changes nothing either.
  const int16_t* models = GetEditHorseModels();
  if (models == nullptr || type < 0 || type >= kEditHorseTypes) return;
  const int32_t model = models[type];
  if (model == -1 || (model >= 0 && model < kEditHorseModelLimit)) {
    record->words28[kHorseModelWord] = static_cast<uint16_t>(model);
  }
}

// The stored name through its checked copy: a loaded name field may lack
// its terminator, and the name is at most 12 bytes.
void FillKeyboardWithName(IEditHorseCreateOwner* owner, const EditHorseRecord* record) {
  // The buffer starts zeroed, so a null record fills the keyboard with an empty name.
  char name[kHorseNameBytes] = {};
  if (record != nullptr) (void)GetHorseName(&record->look, name, sizeof name);
  owner->FillHorseKeyboard(name);
}

// Closes nothing itself, so it serves both the first opening and the way back from a page.
void ShowHorseMenu(EditHorseCreate* horse, IEditHorseCreateOwner* owner) {
  horse->page = EDIT_HORSE_PAGE_MENU;
  horse->focus = EDIT_HORSE_FOCUS_WINDOW;
  owner->SetHorseGuide(kHorseMenuGuide);
  owner->SetHorseMessageOwner(kHorseMenuOwner);
}

// The page has to be closed first: ShowHorseMenu overwrites horse->page, which tells the owner
// what to close.
void ReturnToHorseMenu(EditHorseCreate* horse, IEditHorseCreateOwner* owner) {
  owner->CloseHorsePage(horse->page);
  ShowHorseMenu(horse, owner);
}

// Setting the page to closed makes later menu and page events fall through, and clearing the
// pending flag leaves no save start to retry. The record is not touched here; a caller that wants
// the edit undone reverts it beforehand.
void LeaveHorseDesigner(EditHorseCreate* horse, IEditHorseCreateOwner* owner) {
  horse->page = EDIT_HORSE_PAGE_CLOSED;
  horse->focus = EDIT_HORSE_FOCUS_WINDOW;
  horse->saveStartPending = false;
  owner->CloseHorseDesigner(horse->slot);
}

// Measures against the state at opening, so changes made over several pages count together. A
// record that cannot be found counts as changed.
bool IsHorseUnchanged() { return IsEditHorseUnchanged(CurrentEditHorse(), GetEditWorkHorse(kHorseEntryCopy)); }

// The state is set before the owner opens the page. The message owner starts on the page's first
// choice: 349 for the type item on the colour page, 365 for the preset item on the ability page,
// which is the default case.
void OpenHorsePageOf(EditHorseCreate* horse, IEditHorseCreateOwner* owner, int32_t page) {
  horse->page = page;
  horse->focus = EDIT_HORSE_FOCUS_WINDOW;
  owner->OpenHorsePage(page);
  switch (page) {
    case EDIT_HORSE_PAGE_NAME: {
      owner->SetHorseGuide(kHorseNameGuide);
      owner->SetHorseMessageOwner(kHorseNameOwner);
      const EditHorseRecord* record = CurrentEditHorse();
      // The keyboard is filled after the page is opened, from the record as it stands, so a name
      // changed earlier in this visit is shown.
      FillKeyboardWithName(owner, record);
      return;
    }
    case EDIT_HORSE_PAGE_COLOR_BODY:
      owner->SetHorseGuide(kColorBodyGuide);
      owner->SetHorseMessageOwner(GetEditHorseColorBodyMessageOwner(kEditHorseColorBodyType));
      return;
    default:
      owner->SetHorseGuide(kAbilityGuide);
      owner->SetHorseMessageOwner(GetEditHorseAbilityMessageOwner(kEditHorseAbilityPreset));
      owner->ShowHorseStatus();
      return;
  }
}

// With nothing changed the designer closes at once and no save is started.
void FinishHorse(EditHorseCreate* horse, IEditHorseCreateOwner* owner) {
  if (IsHorseUnchanged()) {
    LeaveHorseDesigner(horse, owner);
    return;
  }
  horse->focus = EDIT_HORSE_FOCUS_SAVING;
  // The start can be refused. The flag then makes UpdateEditHorseCreate ask again on its next
  // call, with the focus already on saving so that menu events are ignored.
  horse->saveStartPending = !owner->StartHorseSave();
}

// Only a changed horse leads to the question; its answer arrives later in OnEditHorseAnswer, and
// until then the record keeps the edit.
void CancelHorse(EditHorseCreate* horse, IEditHorseCreateOwner* owner) {
  if (IsHorseUnchanged()) {
    LeaveHorseDesigner(horse, owner);
    return;
  }
  horse->focus = EDIT_HORSE_FOCUS_CANCEL_ASKED;
  owner->AskHorseQuestion(kCancelRow);
}

// A page completed keeps its changes in the page copy; cancelled, the
// page copy comes back.
void EndHorsePage(EditHorseCreate* horse, IEditHorseCreateOwner* owner, bool decided) {
  if (decided) {
    TakeHorseCopy(kHorsePageCopy);
  } else {
    // The revert functions count the copies from 1, so this one belongs to copy index 1, the page
    // copy.
    RevertEditHorseToCopy2();
  }
  ReturnToHorseMenu(horse, owner);
}

// The copy must be taken before the list opens, since the first cursor move may already write to
// the record. Without a current horse nothing opens and the focus stays on the window.
void OpenHorsePick(EditHorseCreate* horse, IEditHorseCreateOwner* owner, int32_t focus) {
  const EditHorseRecord* record = CurrentEditHorse();
  if (record == nullptr) return;
  TakeHorseCopy(kHorsePickCopy);
  horse->focus = focus;
  switch (focus) {
    case EDIT_HORSE_FOCUS_TYPE_LIST:
      owner->OpenHorseTypeList(GetEditHorseByte(record, kHorseByteType));
      owner->SetHorseMessageOwner(kPickOwner);
      return;
    case EDIT_HORSE_FOCUS_PALETTE:
      // The record holds a colour value while the palette cursor needs a cell, hence the
      // conversion.
      owner->OpenHorsePalette(GetEditFlagPaletteCell(GetEditHorseByte(record, kHorseByteColour)));
      owner->SetHorseMessageOwner(kPickOwner);
      return;
    default:
      owner->OpenHorseAbilityList(GetEditHorseByte(record, kHorseByteAbility));
      owner->SetHorseMessageOwner(kAbilityListOwner);
      return;
  }
}

// Choosing type or colour opens a list over the page, and only the completion item or cancel ends
// it. A reset leaves the page copy alone, so cancelling the page afterwards still brings the
// former coat back.
void OnColorBodyEvent(EditHorseCreate* horse, IEditHorseCreateOwner* owner, int32_t event, int32_t item) {
  switch (event) {
    case kEditHorseEventDecide:
      if (item == kEditHorseColorBodyType) OpenHorsePick(horse, owner, EDIT_HORSE_FOCUS_TYPE_LIST);
      if (item == kEditHorseColorBodyColour) OpenHorsePick(horse, owner, EDIT_HORSE_FOCUS_PALETTE);
      if (item == kEditHorseColorBodyCompletion) EndHorsePage(horse, owner, true);
      return;
    case kEditHorseEventCancel: EndHorsePage(horse, owner, false); return;
    case kEditHorseEventReset: {
      // Written through the page's write-back, so the model follows; type
      // 0 takes every slider, the limited one too.
      int32_t sliders[kEditHorseCoatSliders];
      // The default table is indexed by a kind's distance from the first kind, not by slider
      // position: a kind 2 above the first takes entry 2 wherever it stands in the list.
      for (int32_t i = 0; i < kEditHorseCoatSliders; ++i) {
        sliders[i] = kEditHorseDefaultCoat[kEditHorseSliderKinds[i] - kEditHorseSliderKinds[0]];
      }
      (void)WriteBackEditHorseColorBody(horse, 0, 0, sliders);
      // The record was changed behind the page's controls, so they have to be filled again.
      owner->RefreshHorsePage();
      return;
    }
    case kEditHorseEventUp:
    case kEditHorseEventDown: owner->SetHorseMessageOwner(GetEditHorseColorBodyMessageOwner(item)); return;
    default: return;
  }
}

void OnAbilityEvent(EditHorseCreate* horse, IEditHorseCreateOwner* owner, int32_t event, int32_t item) {
  switch (event) {
    case kEditHorseEventDecide:
      if (item == kEditHorseAbilityPreset) OpenHorsePick(horse, owner, EDIT_HORSE_FOCUS_ABILITY_LIST);
      if (item == kEditHorseAbilityCompletion) EndHorsePage(horse, owner, true);
      return;
    case kEditHorseEventCancel: EndHorsePage(horse, owner, false); return;
    case kEditHorseEventDetail: OnEditHorseDetailKey(horse, owner); return;
    default:
      // Four consecutive event codes starting at kEditHorseEventUp count as cursor moves; the enum
      // values must stay adjacent for this test.
      if (event >= kEditHorseEventUp && event <= kEditHorseEventUp + 3) {
        owner->SetHorseMessageOwner(GetEditHorseAbilityMessageOwner(item));
      }
      return;
  }
}

}  // namespace

// ========================================================= the record rules

uint8_t GetEditHorseByte(const EditHorseRecord* record, int32_t position) {
  // Position 20, for example, reads look.bytes[5]. A null record or a position outside 15..27
  // gives 0, which a caller cannot tell from a stored 0.
  if (record == nullptr || position < kFirstLookByte || position > kLastLookByte) return 0;
  return record->look.bytes[position - kFirstLookByte];
}

// Same mapping as GetEditHorseByte; a write outside the range is dropped without notice.
void SetEditHorseByte(EditHorseRecord* record, int32_t position, uint8_t value) {
  if (record == nullptr || position < kFirstLookByte || position > kLastLookByte) return;
  record->look.bytes[position - kFirstLookByte] = value;
}

// The type is clamped, so -5 becomes 0. When the clamped type is the one already stored the result
// is false and the model is not looked up again; ApplyEditHorseDerived does that for an unchanged
// type.
bool StoreEditHorseType(EditHorseRecord* record, int32_t type) {
  if (record == nullptr) return false;
  const int32_t clamped = std::clamp(type, 0, kEditHorseTypes - 1);
  if (clamped == GetEditHorseByte(record, kHorseByteType)) return false;
  SetEditHorseByte(record, kHorseByteType, static_cast<uint8_t>(clamped));
  StoreModelOfType(record, clamped);
  return true;
}

// The result tells whether the record changed; OnEditHorsePickMoved redraws the status only then.
bool StoreEditHorseAbility(EditHorseRecord* record, int32_t preset) { return StoreEditHorseKind(record, preset); }

// Derives the model and ability data again from the type and ability bytes already in the record.
// Slots not in use are left alone.
void ApplyEditHorseDerived(int32_t slot) {
  EditHorseRecord* record = GetEditTableHorse(slot);
  if (record == nullptr || !IsEditHorseInUse(record)) return;
  StoreModelOfType(record, GetEditHorseByte(record, kHorseByteType));
  (void)StoreEditHorseAbility(record, GetEditHorseByte(record, kHorseByteAbility));
}

namespace {

// The new horse's animal row into the record and, when it exists, master
// row slot + 30.
void PutNewTypeEntry(EditHorseRecord* record, int32_t slot) {
  // Built in layers: zeroes, then animal row 0 as a whole, then ability preset 0 over the first
  // kAnimalMasterBytes. What lies beyond those bytes therefore comes from row 0, or stays zero
  // without it. The kind is set last so that neither layer can overwrite it.
  AnimalRecord row{};
  const AnimalRecord* first = GetAnimalRecord(GetAnimalTable(), 0);
  if (first != nullptr) row = *first;
  const HorseAbilityPreset* preset = GetTable9Record(GetTable9Table(), 0);
  if (preset != nullptr) std::memcpy(&row, preset, kAnimalMasterBytes);
  row.kind = static_cast<int16_t>(kEditHorseNewModel);
  WriteAnimalRow(record, &row);
  if (AnimalRecord* master = GetAnimalRecord(GetAnimalTable(), slot + kEditHorseAnimalRowBase)) *master = row;
}

}  // namespace

// Refuses a slot already in use, so opening an existing horse keeps its name and data. The default
// name is stored because no typed text is passed.
bool InitEditHorse(EditHorseRecord* record, int32_t slot, const char* defaultName) {
  if (record == nullptr || IsEditHorseInUse(record)) return false;
  SetEditHorseInUse(record, true);
  (void)StoreEditHorseName(record, nullptr, defaultName);
  PutNewTypeEntry(record, slot);
  return true;
}

// Writes only the animal row; unlike InitEditHorse it neither marks the slot as used nor names it.
// The master row is checked first, so false means nothing was written.
bool CopyTypeEntryToEditSlot(int32_t slot) {
  EditHorseRecord* record = GetEditTableHorse(slot);
  if (record == nullptr || GetAnimalRecord(GetAnimalTable(), slot + kEditHorseAnimalRowBase) == nullptr) return false;
  PutNewTypeEntry(record, slot);
  return true;
}

// An unused slot first gets the new horse's row and then takes the same path as a used one. For a
// used slot the result is true even when there is no master row to write.
bool ApplyEditRowToMaster(int32_t slot) {
  EditHorseRecord* record = GetEditTableHorse(slot);
  const bool result = IsEditHorseInUse(record) || CopyTypeEntryToEditSlot(slot);
  AnimalRecord* master = GetAnimalRecord(GetAnimalTable(), slot + kEditHorseAnimalRowBase);
  if (record == nullptr || master == nullptr) return result;
  // Only the master bytes: the master row's state words stay the battle's.
  AnimalRecord row;
  std::memcpy(&row, &record->words28, sizeof row);
  std::memcpy(master, &row, kAnimalMasterBytes);
  // Set after the copy so that an index held by the record does not survive: slot 2 gives 32. The
  // record then gets the same index, which keeps both rows in agreement.
  master->index = slot + kEditHorseAnimalRowBase;
  row.index = master->index;
  WriteAnimalRow(record, &row);
  return result;
}

// Covers unused slots too, so their master rows return to the new horse's data instead of keeping
// an earlier horse's.
void StoreAllEditHorses() {
  for (int32_t slot = 0; slot < kEditWorkHorseCount; ++slot) (void)ApplyEditRowToMaster(slot);
}

// Compares the look word, the name up to its terminator and the bytes from type to ability. The
// animal row is left out, so a difference there alone does not count as an edit. A null on either
// side gives false, which sends callers down the save or question path.
bool IsEditHorseUnchanged(const EditHorseRecord* record, const EditHorseRecord* entry) {
  if (record == nullptr || entry == nullptr) return false;
  if (record->look.word != entry->look.word) return false;
  if (std::strncmp(record->look.name, entry->look.name, sizeof record->look.name) != 0) return false;
  for (int32_t position = kHorseByteType; position <= kHorseByteAbility; ++position) {
    if (GetEditHorseByte(record, position) != GetEditHorseByte(entry, position)) return false;
  }
  return true;
}

// An empty typed name falls back to the default. The result is the length of the name stored, 0
// when both texts are empty and the field is blanked. The whole field is rewritten, not just the
// text's length.
int32_t StoreEditHorseName(EditHorseRecord* record, const char* typed, const char* defaultName) {
  if (record == nullptr) return 0;
  // Cut into a copy first: the text may be the field itself.
  char name[sizeof record->look.name] = {};
  int32_t length = CopyNameTextWhole(typed, name, sizeof name);
  if (length == 0) length = CopyNameTextWhole(defaultName, name, sizeof name);
  std::memcpy(record->look.name, name, sizeof name);
  return length;
}

// Only the limited kind depends on the type, needing 0..kEditHorseLastLimitedType; other kinds are
// enabled even for a type out of range.
bool IsEditHorseSliderEnabled(int32_t kind, int32_t type) {
  return kind != kEditHorseLimitedSliderKind || (type >= 0 && type <= kEditHorseLastLimitedType);
}

// Presets 0..68 map to rows 3617..3685, so preset 68 reads the last row and 69 gives an empty
// text.
const char* GetEditHorseAbilityName(int32_t preset) {
  if (preset < 0 || preset > kLastAbilityNameRow - kAbilityNameRow) return "";
  return GetSystemText(kAbilityNameRow + preset);
}

// Items other than type, colour and completion share message 351, so an unknown item gets it as
// well.
int32_t GetEditHorseColorBodyMessageOwner(int32_t item) {
  if (item == kEditHorseColorBodyType) return 349;
  if (item == kEditHorseColorBodyColour) return 352;
  if (item == kEditHorseColorBodyCompletion) return 348;
  return 351;
}

int32_t GetEditHorseAbilityMessageOwner(int32_t item) { return item == kEditHorseAbilityPreset ? 365 : 364; }

// ============================================================== the designer

bool OpenEditHorseCreate(EditHorseCreate* horse, IEditHorseCreateOwner* owner, const char* defaultName) {
  // Every check comes before the first write, so a refused opening leaves both the designer state
  // and the record untouched.
  const int32_t slot = GetEditCurrent(EDIT_CURRENT_HORSE);
  EditHorseRecord* record = GetEditTableHorse(slot);
  if (horse == nullptr || owner == nullptr || record == nullptr || slot >= kEditHorseSlots) return false;
  *horse = EditHorseCreate{};
  horse->slot = slot;
  // The pointer is kept, not the text: the caller's string must stay valid as long as the designer
  // is open, because an empty typed name falls back to it later.
  horse->defaultName = defaultName != nullptr ? defaultName : "";
  // The entry copy is taken first, so a new horse counts as a change.
  TakeHorseCopy(kHorseEntryCopy);
  (void)InitEditHorse(record, slot, horse->defaultName);
  // Taken after the set-up, so cancelling the first page returns to the initialised horse and not
  // to the unused slot.
  TakeHorseCopy(kHorsePageCopy);
  ShowEditHorseModel(slot);
  ShowHorseMenu(horse, owner);
  return true;
}

// Requires the window focus as well as the menu page, since the page is still the menu while a
// question is open or a save runs.
void OnEditHorseMenuEvent(EditHorseCreate* horse, IEditHorseCreateOwner* owner, int32_t event, int32_t item) {
  if (horse == nullptr || owner == nullptr || horse->page != EDIT_HORSE_PAGE_MENU ||
      horse->focus != EDIT_HORSE_FOCUS_WINDOW) {
    return;
  }
  // Start only moves the cursor to the finish item; a separate decide on it is needed to save.
  if (event == kEditHorseEventStart) {
    owner->SetHorseMenuCursor(kEditHorseMenuFinish);
  } else if (event == kEditHorseEventCancel) {
    CancelHorse(horse, owner);
  } else if (event == kEditHorseEventDecide) {
    switch (item) {
      case kEditHorseMenuName: OpenHorsePageOf(horse, owner, EDIT_HORSE_PAGE_NAME); return;
      case kEditHorseMenuColorBody: OpenHorsePageOf(horse, owner, EDIT_HORSE_PAGE_COLOR_BODY); return;
      case kEditHorseMenuAbility: OpenHorsePageOf(horse, owner, EDIT_HORSE_PAGE_ABILITY); return;
      case kEditHorseMenuFinish: FinishHorse(horse, owner); return;
      default: return;
    }
  }
}

// A null text means the entry was cancelled, while an empty one is accepted and becomes the
// default name.
void OnEditHorseNameEnded(EditHorseCreate* horse, IEditHorseCreateOwner* owner, const char* typed) {
  if (horse == nullptr || owner == nullptr || horse->page != EDIT_HORSE_PAGE_NAME) return;
  EditHorseRecord* record = CurrentEditHorse();
  if (typed != nullptr) {
    (void)StoreEditHorseName(record, typed, horse->defaultName);
    TakeHorseCopy(kHorsePageCopy);
  } else {
    RevertEditHorseToCopy2();
    // Filled after the revert, so the keyboard drops the abandoned text and shows the restored
    // name.
    FillKeyboardWithName(owner, record);
  }
  ReturnToHorseMenu(horse, owner);
}

// The page is tested again after the first handler, but that handler can only leave it as it is or
// go to the menu, so one event never reaches both.
void OnEditHorsePageEvent(EditHorseCreate* horse, IEditHorseCreateOwner* owner, int32_t event, int32_t item) {
  if (horse == nullptr || owner == nullptr || horse->focus != EDIT_HORSE_FOCUS_WINDOW) return;
  if (horse->page == EDIT_HORSE_PAGE_COLOR_BODY) OnColorBodyEvent(horse, owner, event, item);
  if (horse->page == EDIT_HORSE_PAGE_ABILITY) OnAbilityEvent(horse, owner, event, item);
}

// Writes the page's type, colour and sliders into the current horse. The result reports only a
// changed type, not a changed colour or slider.
bool WriteBackEditHorseColorBody(const EditHorseCreate* horse, int32_t type, int32_t colour,
                                 const int32_t (&sliders)[kEditHorseCoatSliders]) {
  if (horse == nullptr) return false;
  const int32_t slot = GetEditCurrent(EDIT_CURRENT_HORSE);
  EditHorseRecord* record = GetEditTableHorse(slot);
  if (record == nullptr) return false;
  const uint8_t before = GetEditHorseByte(record, kHorseByteType);
  SetEditHorseType(slot, type);
  // Read back because the stored type can differ from the one asked for. Which sliders are enabled
  // follows the stored type, so the type has to be written before the loop.
  const uint8_t stored = GetEditHorseByte(record, kHorseByteType);
  SetEditHorseByte(record, kHorseByteColour, static_cast<uint8_t>(std::clamp(colour, 0, 255)));
  EditSliderDesc slider;
  for (int32_t i = 0; i < kEditHorseCoatSliders; ++i) {
    slider.code = kEditHorseSliderKinds[i];
    // A disabled slider is skipped, not zeroed, so the horse keeps its former value for it.
    if (!IsEditHorseSliderEnabled(slider.code, stored)) continue;
    slider.value = std::clamp(sliders[i], 0, kEditHorseCoatMax);
    ApplyEditHorseSlider(&slider, slot);
  }
  return stored != before;
}

void OnEditHorseDetailKey(EditHorseCreate* horse, IEditHorseCreateOwner* owner) {
  if (horse == nullptr || owner == nullptr || horse->page != EDIT_HORSE_PAGE_ABILITY) return;
  if (horse->focus != EDIT_HORSE_FOCUS_WINDOW && horse->focus != EDIT_HORSE_FOCUS_ABILITY_LIST) return;
  // The detail can open over the page or over the ability list; the focus is remembered before it
  // is replaced so that closing returns to the right one.
  horse->detailFrom = horse->focus;
  horse->focus = EDIT_HORSE_FOCUS_DETAIL;
  owner->OpenHorseDetail();
}

// Applies the entry under the cursor at once, before anything is decided; OnEditHorsePickEnded
// keeps or undoes it.
void OnEditHorsePickMoved(EditHorseCreate* horse, IEditHorseCreateOwner* owner, int32_t value) {
  if (horse == nullptr || owner == nullptr) return;
  const int32_t slot = GetEditCurrent(EDIT_CURRENT_HORSE);
  switch (horse->focus) {
    case EDIT_HORSE_FOCUS_TYPE_LIST: SetEditHorseType(slot, value); return;
    case EDIT_HORSE_FOCUS_PALETTE:
      // Out-of-range values are ignored here, whereas WriteBackEditHorseColorBody clamps them: 300
      // leaves the colour as it is instead of giving 255.
      if (value >= 0 && value <= 255) SetEditHorseByte(CurrentEditHorse(), kHorseByteColour, static_cast<uint8_t>(value));
      return;
    case EDIT_HORSE_FOCUS_ABILITY_LIST:
      if (StoreEditHorseAbility(CurrentEditHorse(), value)) owner->ShowHorseStatus();
      return;
    default: return;
  }
}

void OnEditHorsePickEnded(EditHorseCreate* horse, IEditHorseCreateOwner* owner, bool decided) {
  if (horse == nullptr || owner == nullptr) return;
  // Closing the detail neither keeps nor reverts anything, whatever decided says. Opened from the
  // ability list it hands the focus back to that list, which still needs its own ending call.
  if (horse->focus == EDIT_HORSE_FOCUS_DETAIL) {
    horse->focus = horse->detailFrom;
    owner->CloseHorsePick();
    return;
  }
  // The range test relies on the type list, palette and ability list being neighbours in the focus
  // enum.
  if (horse->focus < EDIT_HORSE_FOCUS_TYPE_LIST || horse->focus > EDIT_HORSE_FOCUS_ABILITY_LIST) return;
  if (decided) {
    // Only the pick copy is renewed; the page copy stays older, so cancelling the page still
    // undoes a decided pick.
    TakeHorseCopy(kHorsePickCopy);
  } else {
    RevertEditHorseToCopy3();
  }
  // Noted before the focus is overwritten, as the steps below differ for the ability list.
  const bool ability = horse->focus == EDIT_HORSE_FOCUS_ABILITY_LIST;
  horse->focus = EDIT_HORSE_FOCUS_WINDOW;
  owner->CloseHorsePick();
  owner->RefreshHorsePage();
  if (ability) {
    owner->ShowHorseStatus();
    owner->SetHorseMessageOwner(GetEditHorseAbilityMessageOwner(kEditHorseAbilityCompletion));
    // This second call decides the outcome: 364 is set first and 365, the preset item's message,
    // remains.
    owner->SetHorseMessageOwner(GetEditHorseAbilityMessageOwner(kEditHorseAbilityPreset));
  } else {
    owner->SetHorseGuide(kColorBodyGuide);
  }
}

void OnEditHorseAnswer(EditHorseCreate* horse, IEditHorseCreateOwner* owner, int32_t answer) {
  if (horse == nullptr || owner == nullptr) return;
  if (horse->focus == EDIT_HORSE_FOCUS_CANCEL_ASKED) {
    if (answer == kAnswerYes) {
      // Goes back to the copy taken before a new horse was set up, so abandoning one also undoes
      // its set-up.
      RevertEditHorseToCopy1();
      LeaveHorseDesigner(horse, owner);
    } else {
      // Declined or closed with cancel: the edit stays and the menu is
      // heard again.
      horse->focus = EDIT_HORSE_FOCUS_WINDOW;
    }
  } else if (horse->focus == EDIT_HORSE_FOCUS_SAVE_FAILED) {
    if (answer == kAnswerYes) {
      // Leaves without a revert: the edit stays in the table and horse->saved stays false.
      LeaveHorseDesigner(horse, owner);
    } else {
      // The save put the menu away; it takes the focus back as after a
      // page, also when the question closed with cancel.
      ReturnToHorseMenu(horse, owner);
    }
  }
}

// Does nothing unless a save is under way. A step result that is neither done nor failed leaves
// the state as it is, and the next call steps again.
void UpdateEditHorseCreate(EditHorseCreate* horse, IEditHorseCreateOwner* owner) {
  if (horse == nullptr || owner == nullptr || horse->focus != EDIT_HORSE_FOCUS_SAVING) return;
  if (horse->saveStartPending) {
    // A start that succeeds here is stepped only from the next call on.
    horse->saveStartPending = !owner->StartHorseSave();
    return;
  }
  const int32_t step = owner->StepHorseSave();
  if (step == EDIT_FLAG_SAVE_DONE) {
    // Set before leaving, so it is already true when the owner's CloseHorseDesigner runs.
    horse->saved = true;
    LeaveHorseDesigner(horse, owner);
  } else if (step == EDIT_FLAG_SAVE_FAILED) {
    // The focus is what lets OnEditHorseAnswer tell this question from the cancel question, so it
    // is set before asking.
    horse->focus = EDIT_HORSE_FOCUS_SAVE_FAILED;
    owner->AskHorseQuestion(kSaveFailedRow);
  }
}
