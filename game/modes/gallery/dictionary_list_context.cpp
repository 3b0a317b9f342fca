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

}  // namespace

DictionaryListContext& GetDictionaryListContext() {
  static DictionaryListContext context;
  return context;
}

namespace UiFilteringFunc {
namespace Dictionary {

bool IsValid(int32_t item, int32_t /*parameter*/) {
  if (!GetUiServices().currentScreenFlag(kDictRestrictedScreenFlag)) return true;
  DictionaryListContext& context = GetDictionaryListContext();
  if (context.entries == nullptr || item < 0 || item >= context.entryCount) return false;
  const DictCharaEntry* entry = &context.entries[item];
  if (entry->linkBlock == nullptr) return false;
  context.currentRecord = entry->linkBlock;
  context.currentEntry = entry;
  return IsUsablePerson(entry->linkBlock->personId);
}

}  // namespace Dictionary
}  // namespace UiFilteringFunc
