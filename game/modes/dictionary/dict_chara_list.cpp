/*
 * Fills the tabs and lines of the dictionary's character list and keeps its initial filter from
 * offering empty choices. Tabs turn their value into a title, and lines turn their item index into
 * a name and a mark that Draw then uses. Before the initial is stepped, every character is tested
 * against the other filters to find the initials that still have someone. The dictionary has one
 * current entry that lookups move, so an entry must be selected right before its name is read.
 */
#include "game/modes/dictionary/dict_chara_list.h"

#include <cstdint>
#include <cstring>

#include "game/data/tables/text_tables.h"
#include "game/ui/font_system.h"
#include "game/ui/list_data_base.h"
#include "game/ui/prim_font.h"

namespace {

constexpr float kNameX = 119.0f;
constexpr float kNameY = 14.0f;
constexpr float kNameGlyph = 24.0f;
constexpr float kNameWidth = 100.0f;
constexpr int32_t kMarkedColour = 11;
constexpr int32_t kCursorColour = 0;
constexpr int32_t kLineColour = 4;
// Indexed by category, from 319 for category 0 to 71 for category 6. It needs a row for every
// category up to kDictCharaCategoryLast, the only bound the title lookup checks.
constexpr int32_t kCategoryRows[] = {319, 2, 3, 4, 5, 6, 71};
constexpr int32_t kInitialAllRow = 70;
constexpr int32_t kInitialFirstRow = 73;

CFilteringManagerBase* CharaListFiltering(const CDictCharaListWindow& list) {
  return GetListModelLinks(list.listObject).filtering;
}

}  // namespace

// --------------------------------------------------------- the tabs and the line ---

const char* GetDictCategoryTabTitle(int32_t category) {
  if (category < 0 || category > kDictCharaCategoryLast) return "";
  return GetSystemText(kCategoryRows[category]);
}

const char* GetDictInitialTabTitle(int32_t initial) {
  // The value for all initials has its own row and is handled before the range check. The others
  // count up from row 73, so initial 3 reads row 76.
  if (initial == kDictCharaInitialAll) return GetSystemText(kInitialAllRow);
  if (initial < 0 || initial > kDictCharaInitialLast) return "";
  return GetSystemText(kInitialFirstRow + initial);
}

// A value outside the row keeps the tab as it was.
void CUiSimpleDictCategoryTab::Update() {
  const int32_t category = static_cast<int32_t>(value);
  if (category < kDictCharaCategoryAll || category > kDictCharaCategoryLast) return;
  title = GetDictCategoryTabTitle(category);
  width = kDictCharaTabWidth;
}

void CUiSimpleInitialNameTab::Update() {
  const int32_t initial = static_cast<int32_t>(value);
  // As with the category tab, a value out of range leaves title and width unchanged.
  if (initial < kDictCharaInitialAll || initial > kDictCharaInitialLast) return;
  title = GetDictInitialTabTitle(initial);
  width = kDictCharaTabWidth;
}

void CUiLineDictChara::Update() {
  const int32_t index = static_cast<int32_t>(item);
  // This also makes the entry current, which the name lookup below relies on. An unknown index
  // gives an empty name, no mark and a line that draws nothing.
  const bool known = SelectDictEntry(DICT_SECTION_CHARA, index) != nullptr;
  // The plain copy is one buffer for every caller: each line keeps its own.
  CopyDictTextPlain(known ? GetDictEntryNamePlain() : "", name, sizeof name);
  markedChara = known ? GetDictCharaMark(index) : 0;
  hasEntry = known;
}

void CUiLineDictChara::Draw() {
  if (!hasEntry) return;
  // The mark of a character the user's officers use wins over the cursor.
  const int32_t colour = markedChara != 0 ? kMarkedColour : cursor ? kCursorColour : kLineColour;
  QueueFontText(&font, x + kNameX, y + kNameY, kNameGlyph, colour, TEXT_ALIGN_CENTRE, name, kNameWidth);
}

// ------------------------------------------------------------ the list windows ---

void MarkEmptyDictInitials(CDictCharaListWindow* list) {
  if (list == nullptr) return;
  CFilteringManagerBase* filtering = CharaListFiltering(*list);
  CFilter* initial = filtering != nullptr ? filtering->GetFilter(kDictCharaInitialSlot) : nullptr;
  if (initial == nullptr) return;
  // Which characters the other filters keep, then which initials they
  // have; every predicate moves the current character as it looks.
  bool kept[kDictCharaEntryCount];
  for (int32_t item = 0; item < kDictCharaEntryCount; ++item) {
    bool pass = true;
    for (int32_t slot = 0; slot < kFilterSlotCount && pass; ++slot) {
      // The initial filter itself is left out; otherwise the initial chosen now would make all the
      // others look empty. An empty slot, a disabled filter or one without a predicate lets every
      // character pass.
      const CFilter* filter = slot == kDictCharaInitialSlot ? nullptr : filtering->GetFilter(slot);
      if (filter != nullptr && filter->enabled && filter->predicate != nullptr) pass = filter->Passes(item);
    }
    kept[item] = pass;
  }
  // Marks of an earlier call are dropped first, since the other filters may have changed since
  // then.
  std::memset(initial->skipValues, 0, sizeof initial->skipValues);
  // Starts after the value for all initials, so that choice is never marked.
  for (int32_t value = kDictCharaInitialAll + 1; value <= kDictCharaInitialLast; ++value) {
    bool any = false;
    for (int32_t item = 0; item < kDictCharaEntryCount && !any; ++item) {
      any = kept[item] && UiFilteringFunc::IsMatchNameInitial(item, value);
    }
    if (any) continue;
    // Bits count from the filter's minimum, 32 to a word: a value 35 above it sets bit 3 of word
    // 1. The array must reach as far as the last initial.
    const int32_t bit = value - initial->minimum;
    initial->skipValues[bit / 32] |= 1u << (bit % 32);
  }
}

bool CDictCharaListWindow::StepInitial(bool forward, bool wrap) {
  // The marks are rebuilt before each step, so the step works with what the other filters keep at
  // this moment.
  MarkEmptyDictInitials(this);
  return StepListFilterParam(Data(), kDictCharaInitialSlot, forward, wrap);
}
