#include "game/realm/chronology/chronology_slot_list.h"

#include "engine/core/format_text.h"
#include "game/data/state/game_progress_data.h"
#include "game/data/state/officer_record.h"
#include "game/data/state/player_block.h"
#include "game/data/tables/text_tables.h"
#include "game/ui/draw_list_2d.h"
#include "game/ui/font_system.h"

namespace {

constexpr int32_t kCountSuffixRow = 332;
constexpr int32_t kLineCursorColour = 0;
constexpr int32_t kLineOtherColour = 4;
constexpr int32_t kShadowColour = 14;
constexpr float kGlyph = 24.0f;
constexpr float kTextY = 14.0f;
constexpr float kNameX = 22.0f;
constexpr float kTitleX = 190.0f;
constexpr float kCountX = 478.0f;
constexpr uint32_t kCountBytes = 64;

void SetLineText(CPrimFont* font, float x, float y, int32_t colour, int32_t alignment, const char* text) {
  TextLayoutContext context{};
  SetTextStyle(&context, TextPoint{x, y}, TextPoint{kGlyph, kGlyph}, colour, 0, kShadowColour);
  context.alignment = alignment;
  font->SetString(&context, text != nullptr ? text : "", false, 0.0f);
  font->SetHidden(false);
}

}  // namespace

const PlayerBlock* GetChronologySlot(int32_t slot) {
  const GameProgressData* data = GetGameProgressData();
  if (data == nullptr || slot < 0 || slot >= kChronologySlotCount) return nullptr;
  return &data->copies[0].playerBlocks[slot];
}

bool IsChronologySlotInUse(int32_t slot) {
  const PlayerBlock* chronicle = GetChronologySlot(slot);
  if (!HasPlayerBlockOfficerD(chronicle)) return false;
  // A stored officer word past the officer table is no officer: the slot
  // counts as empty rather than showing a name from no one's record.
  return chronicle->officerD < kOfficerCount;
}

namespace UiFilteringFunc {
namespace Chronology {

bool IsMatchCategory(int32_t record, int32_t) { return record >= 0 && record < kChronologySlotCount; }

}  // namespace Chronology
}  // namespace UiFilteringFunc

void CUiLineChronology::Draw() {
  if (!IsChronologySlotInUse(item)) return;
  const PlayerBlock* chronicle = GetChronologySlot(item);
  const int32_t colour = cursor ? kLineCursorColour : kLineOtherColour;
  char count[kCountBytes];
  FormatText(count, sizeof count, "%w%s", static_cast<int32_t>(chronicle->valueD), GetSystemText(kCountSuffixRow));
  SetLineText(&texts[0], x + kNameX, y + kTextY, colour, TEXT_ALIGN_LEFT,
              GetPlayerBlockText(chronicle, PLAYER_BLOCK_NAME_D));
  SetLineText(&texts[1], x + kTitleX, y + kTextY, colour, TEXT_ALIGN_LEFT, GetMainTextRow22286(chronicle->valueE));
  SetLineText(&texts[2], x + kCountX, y + kTextY, colour, TEXT_ALIGN_RIGHT, count);
  PushDrawEntry(&texts[0], &texts[2] + 1, 0);
}

namespace {

struct ChronologyHeading {
  float x;
  int32_t row;
  int32_t alignment;
};
constexpr ChronologyHeading kChronologyHeadings[3] = {
    {55.0f, 232, TEXT_ALIGN_LEFT}, {224.0f, 577, TEXT_ALIGN_LEFT}, {493.0f, 913, TEXT_ALIGN_RIGHT}};

}  // namespace

void CUiIndexChronology::SetUp() {
  ListIndexEntry& box = entryStore[0];
  box.framed = true;
  box.width = 562.0f;
  // A framed entry takes its height from the glyph size.
  box.glyphSize = TextPoint{562.0f, 36.0f};
  for (int32_t i = 0; i < 3; ++i) {
    ListIndexEntry& entry = entryStore[i + 1];
    entry.x = kChronologyHeadings[i].x;
    entry.y = 7.0f;
    // The headings are short; they are laid out whole rather than squeezed.
    entry.width = 0.0f;
    entry.alignment = kChronologyHeadings[i].alignment;
    entry.glyphSize = TextPoint{kGlyph, kGlyph};
  }
}

// The text tables may be loaded, or reloaded, after the list is built: a
// heading read once would stay empty or point into a freed table.
void CUiIndexChronology::BeforeDraw() {
  for (int32_t i = 0; i < 3; ++i) entryStore[i + 1].text = GetSystemText(kChronologyHeadings[i].row);
}
