/*
 * Decides which persons the free battle's officer lists show, under which tab, and how a line
 * looks. The filter functions sort persons into categories and drop those who cannot take part. A
 * line's Update looks up the name, and for army battles the mark, and stores them; Draw works from
 * the stored values, so a line must be updated after its item or the battle set-up changes.
 */
#include "game/modes/free/free_chara_select_list.h"

#include "game/data/state/battle_setup.h"
#include "game/data/state/edit_officer_table.h"
#include "game/data/state/game_progress_data.h"
#include "game/data/state/officer_record.h"
#include "game/data/state/officer_start_values.h"
#include "game/data/state/record_text_getters.h"
#include "game/data/tables/text_tables.h"
#include "game/modes/edit/edit_file_list_predicates.h"
#include "game/modes/free/free_text.h"
#include "game/ui/draw_list_2d.h"
#include "game/ui/prim_font.h"
#include "game/ui/window_sheet.h"

namespace {

constexpr int32_t kTypeTitleRow = 8;
constexpr int32_t kMainTitleRow = 71;
constexpr float kMarkX = 15.0f;
constexpr float kMarkY = 14.0f;
// The check mark of the common sheet, the one the edit file lines use.
constexpr int32_t kMarkRecord = 3;

bool IsCreatedOfficer(int32_t person) { return person >= kFreeCreatedFirst && person <= kFreeCreatedLast; }

}  // namespace

namespace UiFilteringFunc {
namespace FreeCaharacterSelect {

// The scenario editor's officer chooser takes its officers into the same
// 23 categories; one rule serves both.
bool IsFreeCharaCategory(int32_t person, int32_t category) {
  return ScenarioEdit::IsMatchCharaCategory(person, category);
}

// The second parameter is there because the list's filter template passes every filter function a
// person and a parameter.
bool IsSelectable(int32_t person, int32_t) { return IsPersonUsable(person); }

}  // namespace FreeCaharacterSelect
}  // namespace UiFilteringFunc

const char* GetFreeCharaCategoryTitle(int32_t category) {
  if (category >= 0 && category < kFreeCharaCategoryMain) return GetSystemText(category + kTypeTitleRow);
  if (category == kFreeCharaCategoryMain) return GetSystemText(kMainTitleRow);
  if (category > kFreeCharaCategoryMain && category < kFreeCharaCategories) {
    GameProgressData* progress = GetGameProgressData();
    if (progress == nullptr) return "";
    // The group index starts at 0 for the first created category: category 6 reads name 0 and
    // category 22 reads name 16.
    return GetProgressText(SelectProgressCopy(progress, false), category - kFreeCharaCategoryCreated);
  }
  return "";
}

bool IsInFreeBattleSetup(int32_t person) {
  const BattleSetup* setup = GetBattleSetup();
  // Negative ids must be turned away here: empty slots hold -1, so a search for -1 would otherwise
  // find one and report a match.
  if (setup == nullptr || person < 0 || person >= kFreeOfficerItems) return false;
  for (int32_t side = 0; side < kBattleSides; ++side) {
    for (int32_t slot = 0; slot < kBattleSideSlots; ++slot) {
      if (GetSlotOfficer(setup, side, slot) == person) return true;
    }
  }
  return false;
}

const char* GetFreeCharaLineName(int32_t person, char* buffer, int32_t bufferBytes) {
  // The result is either the officer's own name or `buffer`, and the buffer is left untouched in
  // the first case. Callers can compare pointers to learn which one they got.
  if (!IsCreatedOfficer(person)) return GetOfficerName(GetOfficerRecord(GetOfficerTable(), person));
  if (buffer == nullptr || bufferBytes <= 0) return "";
  // Ending the text up front makes a missing entry come out as an empty name rather than old
  // buffer contents.
  buffer[0] = '\0';
  const EditOfficerData* entry = GetEditOfficerEntry(GetEditOfficerTable(), person - kEditOfficerEntryPerson);
  if (entry != nullptr) GetEditOfficerName(entry, buffer, bufferBytes);
  return buffer;
}

void CUiSimpleTabFreeCharaSel::Update() {
  // A value the filter never takes keeps whatever label and width the tab
  // already had, rather than blanking the tab.
  const int32_t category = static_cast<int32_t>(value);
  if (category < 0 || category >= kFreeCharaCategories) return;
  title = GetFreeCharaCategoryTitle(category);
  width = kFreeCharaTabWidth;
}

void CFreeEventCharacterSelectLine::Update() {
  const char* text = GetFreeCharaLineName(item, name, static_cast<int32_t>(sizeof(name)));
  // A created officer's name is already in `name`. Any other name is copied in, cut to 31 bytes so
  // that the closing zero still fits in the 32.
  if (text != name) {
    int32_t i = 0;
    for (; text[i] != '\0' && i + 1 < static_cast<int32_t>(sizeof(name)); ++i) name[i] = text[i];
    name[i] = '\0';
  }
}

bool CFreeEventCharacterSelectLine::HasOfficer() const {
  return GetOfficerRecord(GetOfficerTable(), static_cast<int32_t>(item)) != nullptr;
}

void CFreeEventCharacterSelectLine::Draw() {
  if (!active || !HasOfficer()) return;
  QueueFreeLineName(&nameFont, x, y, cursor, name);
}

void CFreeCharacterSelectLine::Update() {
  CFreeEventCharacterSelectLine::Update();
  // The set-up's slots are searched here rather than in Draw, so an officer placed or removed
  // since then changes the mark at the next Update.
  markShown = IsInFreeBattleSetup(item);
}

void CFreeCharacterSelectLine::Draw() {
  // An id without an officer record draws nothing, mark included.
  if (!active || !HasOfficer()) return;
  if (markShown) {
    SetSheetSprite(&mark, WINDOW_SHEET_COMMON, kMarkRecord, {x + kMarkX, y + kMarkY}, 1.0f);
    mark.SetHidden(false);
    PushDrawEntry(&mark, &mark + 1, 0);
  } else {
    mark.SetHidden(true);
  }
  CFreeEventCharacterSelectLine::Draw();
}

int32_t GetFreeCharacterSelectOfficer(const CFreeCharacterSelectListWin* window) {
  if (window == nullptr) return -1;
  const int32_t item = GetListCursorItem(window->Data());
  // Created officers fall out through the upper bound: id 849 is returned, id 850 gives -1.
  return item >= 0 && item <= kFreeLastStockOfficer ? item : -1;
}
