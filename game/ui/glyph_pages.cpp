/*
 * Finds which glyph page picture a double-byte character lies on, and requests that picture in the
 * one glyph page slot or tells whether it is there. The text's two bytes give a page, row and
 * column, and the page gives the sheet id that both the request and the ready check compute, so
 * the two agree. Since the slot is shared, requesting a character from another page replaces the
 * id it holds.
 */
#include "game/ui/glyph_pages.h"

#include <array>

#include "game/data/state/link_tex_set.h"
#include "game/ui/resource_slots.h"
#include "game/ui/texture_slots.h"

namespace {

constexpr int32_t kGroupLeadFirst = 0xA1;
constexpr int32_t kGroupLeadLast = 0xFA;

constexpr std::array<int16_t, kGlyphPageTableEntries> MakeGlyphPageTable() {
  std::array<int16_t, kGlyphPageTableEntries> table{};
  for (int32_t i = 0; i < kGlyphPageTableEntries; ++i) {
    const int32_t lead = kGlyphPageLeadFirst + i;
    table[static_cast<size_t>(i)] =
        static_cast<int16_t>(lead >= kGroupLeadFirst && lead <= kGroupLeadLast ? lead - kGroupLeadFirst : -1);
  }
  return table;
}
constexpr std::array<int16_t, kGlyphPageTableEntries> kGlyphPageTable = MakeGlyphPageTable();

}  // namespace

int16_t GetGlyphPageGroup(int32_t index) {
  if (index < 0 || index >= kGlyphPageTableEntries) return -1;
  return kGlyphPageTable[static_cast<size_t>(index)];
}

bool DecodeGlyphCell(const char* text, int32_t* page, int32_t* row, int32_t* column) {
  // Accepts exactly two bytes before the terminator, so longer strings and single characters are
  // refused and the outputs stay unwritten.
  if (text == nullptr || text[0] == '\0' || text[1] == '\0' || text[2] != '\0') return false;
  const int32_t lead = static_cast<uint8_t>(text[0]);
  const int32_t trail = static_cast<uint8_t>(text[1]);
  // Bytes 0xA4 0xA9 give page 4 x 35 + 2 + 1 = 143, row 2 and column 1.
  if (page != nullptr) *page = 4 * (lead - kGlyphPageLeadFirst) + 2 * (trail >> 7) + ((trail >> 3) & 1);
  if (row != nullptr) *row = (trail >> 4) & 7;
  if (column != nullptr) *column = trail & 7;
  return true;
}

int32_t GetGlyphPageSheetId(int32_t page) {
  // A lead below 0x81 gives a negative page: its group is outside the
  // table, and page & 3 still names one of the group's four pictures.
  const int32_t group = page >= 0 ? GetGlyphPageGroup(page >> 2) : -1;
  // Page 143 has index 35, group 3 and picture 3, so its id is the first id + 15. Leads without a
  // group use group 0.
  return kGlyphPageFirstId + 4 * (group < 0 ? 0 : group) + (page & 3);
}

bool IsGlyphPageReady(const TextureSlotTable* table, const char* text) {
  // Without a text, whatever page the slot holds will do.
  if (text == nullptr) return IsResourceSlotReady(table, kGlyphPageSlot);
  int32_t page = 0;
  if (!DecodeGlyphCell(text, &page, nullptr, nullptr)) return false;
  const int32_t id = GetGlyphPageSheetId(page);
  return IsResourceSlotHolding(table, kGlyphPageSlot, id) && IsResourceSlotReady(table, kGlyphPageSlot);
}

bool IsGlyphPageReady(const char* text) { return IsGlyphPageReady(GetTextureSlotTable(), text); }

void RequestGlyphPage(TextureSlotTable* table, const char* text) {
  // While link texture set 36 exists, no page is requested and the slot keeps what it has.
  if (GetLinkTexSet(LINK_TEX_SET_36) != nullptr) return;
  int32_t page = 0;
  if (!DecodeGlyphCell(text, &page, nullptr, nullptr)) return;
  // SetResourceSlot changes nothing for the id the slot holds already.
  SetResourceSlot(table, kGlyphPageSlot, GetGlyphPageSheetId(page));
}

void RequestGlyphPage(const char* text) { RequestGlyphPage(GetTextureSlotTable(), text); }

bool IsLinkTexSet36Ready() {
  const LinkTexSet* set = GetLinkTexSet(LINK_TEX_SET_36);
  return set != nullptr && set->textureA != nullptr;
}
