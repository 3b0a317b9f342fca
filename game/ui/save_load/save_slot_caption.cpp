#include "game/ui/save_load/save_slot_caption.h"

#include <cstring>

#include "pf/os/codepage.h"

namespace {

// Copies `source` into the cleared field of `bytes` without its asterisks,
// stopping at the first character that would not leave room for the
// terminator; a double-byte character is copied whole or not at all.
void CopyWithoutAsterisks(char* field, int32_t bytes, const char* source) {
  std::memset(field, 0, static_cast<size_t>(bytes));
  pf::os::CopyTextChars(field, static_cast<size_t>(bytes - 1), source, '*');
}

}  // namespace

bool CopySaveSlotCaption(SaveSlotCaptionTable* table, int32_t n, const SaveHeaderRecord* source) {
  if (table == nullptr || source == nullptr || n < 0 || n >= kSaveSlotCount) return false;
  SaveSlotCaptionRecord& slot = table->slots[n];
  CopyWithoutAsterisks(slot.caption, kSlotCaptionBytes, source->caption);
  std::memset(slot.subtitle, 0, sizeof slot.subtitle);
  std::memcpy(slot.subtitle, source->subtitle, strnlen(source->subtitle, sizeof source->subtitle));
  CopyWithoutAsterisks(slot.text, kSlotTextBytes, source->text);
  std::memcpy(slot.header, source->values, sizeof slot.header);
  return true;
}
