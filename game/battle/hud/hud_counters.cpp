/*
 * Steps and fills the small records behind a player's HUD: gauges, timers, count-downs, panel
 * positions and marker blocks. The functions mostly work on the record passed in and return early
 * when it is null. Colours, scale and sheet entries come from the HUD services and sheet lookups,
 * with white and a scale of 1 standing in for a missing colour or scale service.
 * ResetAllPlayerHuds reaches its records through the HUD object table and runs the single-record
 * reset on each.
 */
#include "game/battle/hud/hud_counters.h"

// Sections: gauges and timers, count-down displays, panel layout, player
// HUD records, sheet sprites, side lists.

#include <algorithm>

#include "game/battle/hud/hud_object_table.h"
#include "game/battle/hud/hud_services.h"
#include "game/battle/hud/hud_sheets.h"
#include "game/battle/hud/scene_block.h"
#include "game/data/state/link_tex_set.h"
#include "game/ui/prim_sprt.h"

namespace {

constexpr int32_t kLagDrainPerTick = 2;
constexpr int32_t kHighlightBelow = 6;
constexpr int32_t kHighlightEvery = 30;
constexpr float kPanelCentreX = 1049.0f;
constexpr float kPanelTop = 81.0f;
constexpr float kPanelRow = 317.0f;
constexpr float kPanelSplitRow = 310.0f;
constexpr float kMarkerWidth = 320.0f;
constexpr float kMarkerHeight = 4.0f;
constexpr int32_t kMarkerHeightWord = 52;

PrimColor SecondColour() {
  PrimColor colour{255, 255, 255, 255};
  const auto read = GetHudServices().battleSecondColour;
  // White is restored after a failed read, in case the call had already written to `colour`.
  if (read != nullptr && !read(&colour)) colour = PrimColor{255, 255, 255, 255};
  return colour;
}

}  // namespace

// ------------------------------------------------------- gauges and timers ---

void StepLaggingGauge(LaggingGauge* gauge, int32_t ticks) {
  if (gauge == nullptr) return;
  ticks = std::max(ticks, 0);
  // A rise takes back what it covers of the lag; a lag below 0 would hide
  // the next drop.
  if (gauge->newValue != gauge->shownValue) {
    gauge->lag = std::max(gauge->lag + (gauge->shownValue - gauge->newValue), 0);
  }
  // The drain runs in the same call that adds the drop: 100 to 70 with one tick leaves a lag of
  // 28, and 14 more single ticks empty it.
  if (gauge->lag > 0) gauge->lag = std::max(gauge->lag - kLagDrainPerTick * ticks, 0);
  // Taken over only after the lag has used the old value; earlier, the difference would be 0 and
  // no drop would show.
  gauge->shownValue = gauge->newValue;
  for (int32_t& phase : gauge->phases) phase = (phase + ticks) % kLaggingGaugePhases;
}

void StepFlagTimers(FlagTimers* timers, int32_t ticks) {
  if (timers == nullptr) return;
  ticks = std::max(ticks, 0);
  for (int32_t i = 0; i < kFlagTimerCount; ++i) {
    if (timers->active[i] == 0) continue;
    // The subtraction is done in 32 bits and held at 0 before narrowing: 3 less 5 ticks gives 0,
    // where a 16-bit wrap would give 65,534.
    timers->count[i] = static_cast<uint16_t>(std::max<int32_t>(timers->count[i] - ticks, 0));
    if (timers->count[i] == 0) timers->active[i] = 0;
  }
}

// ------------------------------------------------------ count-down displays ---

void SetCountDownDisplays(CountDownDisplays* displays, const int32_t words[kCountDownDisplays]) {
  if (displays == nullptr || words == nullptr) return;
  for (int32_t i = 0; i < kCountDownDisplays; ++i) {
    CountDownDisplay& entry = displays->entries[i];
    const int32_t word = words[i];
    if (word == -1 || word == 0) {
      // `highlight` is not touched for a hidden entry, so it means something only while `visible`
      // is set.
      entry.visible = 0;
      entry.value = 0;
      continue;
    }
    entry.visible = 1;
    entry.value = word;
    // 90 and 5 are highlighted, 45 is not.
    entry.highlight = word < kHighlightBelow || word % kHighlightEvery == 0 ? 1 : 0;
  }
}

// ----------------------------------------------------------- panel layout ---

void SetPanelLayout(PanelLayout* panel, float width, const SpriteSheetRecord& record, bool splitView) {
  if (panel == nullptr) return;
  const auto scale = GetHudServices().hudScale;
  panel->panelWidth = width;
  panel->scaledWidth = width * (scale != nullptr ? scale() : 1.0f);
  panel->sheetWidth = static_cast<float>(record.width);
  panel->sheetHeight = static_cast<float>(record.height);
  panel->sheetX = static_cast<float>(record.x);
  panel->sheetY = static_cast<float>(record.y);
  // Centred by the sheet record's width, not by `width`: a record 200 wide puts the left edge at
  // 949.
  panel->panelX = kPanelCentreX - panel->sheetWidth / 2.0f;
  // `player` must be set beforehand: player 0 gets 81 in either layout, player 1 gets 398, or 391
  // in split view.
  panel->panelY = kPanelTop + (splitView ? kPanelSplitRow : kPanelRow) * static_cast<float>(panel->player);
}

// -------------------------------------------------------- player HUD records ---

void InitPlayerHudBlocks(PlayerHudRecord* record) {
  if (record == nullptr) return;
  SpriteSheetRecord sheet;
  (void)GetHudSheetEntry(GetHudSheetA(), 0, 0, &sheet);
  // Read once, so the blocks all take the same colour.
  const PrimColor colour = SecondColour();
  for (PlayerHudBlock& block : record->blocks) {
    block.person = kPlayerHudNoPerson;
    block.mode = 3;
    block.words[0] = block.words[1] = 0;
    for (PlayerHudMarker& marker : block.markers) {
      marker.x = static_cast<float>(sheet.width);
      marker.y = static_cast<float>(sheet.height);
      marker.width = kMarkerWidth;
      marker.height = kMarkerHeight;
      marker.heightWord = kMarkerHeightWord;
      marker.flag = 1;
    }
    for (PrimColor& c : block.colours) c = colour;
  }
}

void ResetPlayerHud(PlayerHudRecord* record) {
  if (record == nullptr) return;
  for (int32_t& word : record->words) word = 0;
  record->pending = 0;
  InitPlayerHudBlocks(record);
}

void ResetAllPlayerHuds() {
  HudObjectTable* table = GetHudObjectTable();
  if (table == nullptr) return;
  // An empty slot needs no test here because ResetPlayerHud returns on null.
  for (PlayerHudRecord* record : table->playerHuds) ResetPlayerHud(record);
}

// ---------------------------------------------------------- sheet sprites ---

void PlaceSheetSprite(CPrimSprt* sprite, const hxgl::CDX9TexContext* context, const SpriteSheetRecord& record,
                      Point2D position, float extent, bool vertical) {
  if (sprite == nullptr) return;
  sprite->texture = SheetTexture(context, record);
  CalcSpriteUV(record, sprite);
  sprite->x0 = position.x;
  sprite->y0 = position.y;
  // `vertical` puts the extent on the x axis: a 64 by 16 record at (10, 20) with extent 100 ends
  // at (110, 36), and without the flag at (74, 120).
  sprite->x1 = position.x + (vertical ? extent : static_cast<float>(record.width));
  sprite->y1 = position.y + (vertical ? static_cast<float>(record.height) : extent);
}

void SetupSceneSprite(HudSceneBlock* block) {
  if (block == nullptr) return;
  // Cleared before the lookup, so the pending flag goes even when the sheet or entry is absent and
  // the sprite ends up hidden.
  block->flags = static_cast<uint8_t>(block->flags & ~kSceneBlockPending);
  const LinkTexSet* sheet = GetHudSheetA();
  SpriteSheetRecord record;
  if (sheet == nullptr || !GetHudSheetEntry(sheet, 0, kSceneSpriteEntry, &record)) {
    block->sprite.SetHidden(true);
    return;
  }
  block->sprite.SetSprite(sheet->textureA, record, 0.0f, 0.0f);
}

// -------------------------------------------------------------- side lists ---

int32_t AddKeyToSideList(uint32_t key, HudSideLists* record, bool first) {
  if (record == nullptr) return -1;
  // `first` picks lists[0]; otherwise the key goes into lists[1], and the other list is left as it
  // was.
  return InsertKey(&record->lists[first ? 0 : 1], key);
}
