/*
 * Turns a battle message's three parameters into short texts and formats the message row with
 * them. ExpandMessageTags clears three buffers, has ExpandMessageTag fill one per usable
 * parameter, then hands the three to the formatter in order. ExpandMessageTag chooses a lookup by
 * kind and copies the answer through CopyTagText, except for numbers, which are formatted straight
 * into the buffer. Nothing is kept between calls; the texts come from the battle records and the
 * text tables.
 */
#include "game/battle/hud/battle_message_tags.h"

#include "engine/core/format_text.h"
#include "game/battle/mode/battle_data_block.h"
#include "game/battle/mode/battle_setup_queries.h"
#include "game/data/state/table30_record.h"
#include "game/data/tables/text_tables.h"
#include "pf/os/codepage.h"

namespace {

constexpr int32_t kBaseKindRows = 6;   // main rows 22734..22739
constexpr int32_t kNameTableRow = 20584;
constexpr int32_t kNameTableOtherRow = 20583;

// Copies `text` (null: the empty text) into the tag buffer; a double-byte
// character that would not fit whole is left out with everything after it.
void CopyTagText(const char* text, char* buffer) { pf::os::CopyTextChars(buffer, kMessageTagBytes - 1, text); }

const char* BaseKindName(int32_t kind) {
  return kind >= 0 && kind < kBaseKindRows ? GetMainTextRow22734(kind) : "";
}

const char* NameTableText(uint32_t row) {
  if (row >= static_cast<uint32_t>(kTable30RecordCount)) return "";
  const Table30Table* table = GetTable30Table();
  const Table30Record* record = table != nullptr ? GetTable30Record(table, static_cast<int32_t>(row)) : nullptr;
  if (record == nullptr) return "";
  // The text follows the record's own index, not the row asked for: index 4 gives main row 20588,
  // while a negative index or one past the table gives 20583.
  const int32_t number = record->index;
  return GetMainText(number >= 0 && number < kTable30RecordCount ? kNameTableRow + number : kNameTableOtherRow);
}

// The side whose id word is `value` (side 0 first); -1 for neither.
int32_t SideOfId(int32_t value) {
  for (int32_t side = 0; side < 2; ++side) {
    // Matches the id stored in the record, not the slot: if slot 0 holds id 1 and slot 1 holds id
    // 0, value 1 answers 0.
    const BattleSideRecord* record = GetSideRecord(side);
    if (record != nullptr && record->sideIndex == value) return side;
  }
  return -1;
}

}  // namespace

void ExpandMessageTag(uint32_t value, int32_t kind, char* buffer) {
  if (buffer == nullptr) return;
  switch (kind) {
    case kTagPerson:
      CopyTagText(GetPersonName(static_cast<int32_t>(value)), buffer);
      return;
    case kTagBaseKindOfBase: {
      const BattleBaseRecord* base = value < static_cast<uint32_t>(kBattleBases)
                                         ? GetBaseRecord(static_cast<int32_t>(value))
                                         : nullptr;
      CopyTagText(base != nullptr ? BaseKindName(base->kind) : "", buffer);
      return;
    }
    case kTagSide: {
      const int32_t side = SideOfId(static_cast<int32_t>(value));
      // With no matching side nothing is written, so a direct caller needs a buffer that already
      // holds a terminated text.
      if (side >= 0) CopyTagText(GetSideName(side), buffer);
      return;
    }
    case kTagNameTableRow:
      CopyTagText(NameTableText(value), buffer);
      return;
    case kTagNumber:
      FormatText(buffer, kMessageTagBytes, "%w", value);
      return;
    case kTagSystemText:
      CopyTagText(GetSystemText(static_cast<int32_t>(value)), buffer);
      return;
    case kTagStratagem:
      CopyTagText(GetStratagemName(static_cast<int32_t>(value)), buffer);
      return;
    case kTagSystemRow874:
      // The value is unsigned, so the upper bound alone keeps the row within 0..6.
      CopyTagText(value <= 6 ? GetSystemTextRow874(static_cast<int32_t>(value)) : "", buffer);
      return;
    case kTagSystemRow853:
      CopyTagText(value <= 20 ? GetSystemTextRow853(static_cast<int32_t>(value)) : "", buffer);
      return;
    case kTagBaseKind:
      CopyTagText(value < static_cast<uint32_t>(kBaseKindRows) ? BaseKindName(static_cast<int32_t>(value)) : "",
                  buffer);
      return;
    default:
      return;
  }
}

void ExpandMessageTags(const char* text, const int32_t kinds[3], const int32_t values[3], char* out,
                       uint32_t outBytes) {
  if (out == nullptr || outBytes == 0) return;
  // Cleared because some paths of ExpandMessageTag write nothing; such a parameter then reads as
  // the empty text.
  char parts[3][kMessageTagBytes] = {};
  const char* texts[3] = {parts[0], parts[1], parts[2]};
  for (int32_t i = 0; i < 3; ++i) {
    if (kinds == nullptr || values == nullptr || kinds[i] < kTagPerson || kinds[i] >= kTagNone) continue;
    // The values are 16-bit words of the message record.
    ExpandMessageTag(static_cast<uint16_t>(values[i]), kinds[i], parts[i]);
  }
  // Three texts go in whatever the kinds were, so an unused parameter keeps its place and the
  // later ones do not move up.
  FormatTextWithTexts(out, outBytes, text, texts, 3);
}
