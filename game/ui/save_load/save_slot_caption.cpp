#include "game/ui/save_load/save_slot_caption.h"

#include <cstring>

#include "pf/os/codepage.h"

namespace {

// Copies `source` into the cleared field of `bytes` without its asterisks,
// stopping at the first character that would not leave room for the
// terminator; a double-byte character is copied whole or not at all.
void CopyWithoutAsterisks(char* field, int32_t bytes, const char* source) {
  std::memset(field, 0, static_cast<size_t>(bytes));
  if (source == nullptr) return;
  const int32_t room = bytes - 1;
  int32_t out = 0;
  for (const char* p = source; *p != '\0';) {
    const uint8_t byte = static_cast<uint8_t>(*p);
    const int32_t length = pf::os::IsTextLeadByte(byte) && p[1] != '\0' ? 2 : 1;
    if (length == 1 && *p == '*') {
      ++p;
      continue;
    }
    if (out + length > room) break;
    std::memcpy(field + out, p, static_cast<size_t>(length));
    out += length;
    p += length;
  }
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
