#include "game/modes/gallery/dictionary_list_context.h"

#include "game/ui/ui_services.h"

namespace {

// Persons inside the usable ranges that the restricted list still leaves
// out.
constexpr int32_t kRestrictedPersons[] = {109, 110, 364, 369, 477, 561, 688, 833};

bool IsUsablePerson(int32_t id) {
  if (!((id >= 0 && id <= 82) || (id >= 100 && id <= 837))) return false;
  for (const int32_t refused : kRestrictedPersons) {
    if (id == refused) return false;
  }
  return true;
}

// Entry `item` made the current character pair; null, the pair kept, when
// there is none.
const DictLinkBlock* SelectChara(int32_t item) {
  DictionaryListContext& context = GetDictionaryListContext();
  if (context.entries == nullptr || item < 0 || item >= context.entryCount) return nullptr;
  const DictCharaEntry* entry = &context.entries[item];
  if (entry->linkBlock == nullptr) return nullptr;
  context.currentRecord = entry->linkBlock;
  context.currentEntry = entry;
  return entry->linkBlock;
}

// Category kDictCharaCategoryLast keeps the person ids below this.
constexpr uint32_t kPersonLimit = 100;

}  // namespace

DictionaryListContext& GetDictionaryListContext() {
  static DictionaryListContext context;
  return context;
}

int32_t FindDictEntry(int32_t key) {
  const DictionaryListContext& context = GetDictionaryListContext();
  if (context.entries == nullptr) return -1;
  // Never past the table the object owns, whatever the count says.
  const int32_t count = context.entryCount < kDictCharaEntryCount ? context.entryCount : kDictCharaEntryCount;
  for (int32_t i = 0; i < count; ++i) {
    const DictLinkBlock* block = context.entries[i].linkBlock;
    if (block != nullptr && block->personId == key) return i;
  }
  return -1;
}

namespace UiFilteringFunc {
namespace Dictionary {

bool IsValid(int32_t item, int32_t /*parameter*/) {
  if (!GetUiServices().currentScreenFlag(kDictRestrictedScreenFlag)) return true;
  const DictLinkBlock* block = SelectChara(item);
  return block != nullptr && IsUsablePerson(block->personId);
}

}  // namespace Dictionary

bool IsMatchDictCategory(int32_t item, int32_t parameter) {
  if (parameter == kDictCharaCategoryAll) return true;
  if (parameter < 0 || parameter > kDictCharaCategoryLast) return false;
  const DictLinkBlock* block = SelectChara(item);
  if (block == nullptr) return false;
  if (parameter == kDictCharaCategoryLast) return static_cast<uint32_t>(block->personId) < kPersonLimit;
  return block->category == parameter - 1;
}

bool IsMatchNameInitial(int32_t item, int32_t parameter) {
  if (parameter == kDictCharaInitialAll) return true;
  const DictLinkBlock* block = SelectChara(item);
  return block != nullptr && block->initial == parameter;
}

}  // namespace UiFilteringFunc
