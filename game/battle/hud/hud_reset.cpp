/*
 * Puts the elements of the process-wide HUD object table into their battle-start state.
 * PrepareHudForBattle loads the team portraits and then runs ResetHudForBattle; ResetHudElements
 * first has the HUD sheets made and then resets what depends on them. The two resets share the
 * helpers of the unnamed namespace, settle once whether there are two views and hand that answer
 * down. Only ResetHudForBattle stores the split flag across the table and resets the info map, the
 * players' counters and the radars. Textures and sheets are made under the render lock, which is
 * released before the elements are touched.
 */
#include "game/battle/hud/hud_reset.h"

// Sections: views, portraits, the preparation's reset, the resource-load
// reset, element resets.

#include <algorithm>

#include "engine/core/memory/render_lock.h"
#include "engine/gfx/dx9_tex_context.h"
#include "game/app/game_system.h"
#include "game/battle/hud/battle_message_window.h"
#include "game/battle/hud/hud_object_table.h"
#include "game/battle/hud/hud_services.h"
#include "game/battle/hud/hud_sheets.h"
#include "game/battle/hud/hud_text_element.h"
#include "game/battle/hud/talk_line.h"
#include "game/battle/mode/battle_data_block.h"
#include "game/battle/mode/game_mode_state.h"
#include "game/data/state/battle_request.h"
#include "game/data/state/battle_setup.h"
#include "game/data/state/link_tex_set.h"
#include "game/data/state/state_services.h"

namespace {

// Battles 40..119 show no number boxes.
constexpr int32_t kNumberBoxHiddenFirst = 40;
// One past the last such battle: the test is half-open, so 119 hides the boxes and 120 does not.
constexpr int32_t kNumberBoxHiddenEnd = 120;
// Sheet B's member frames: entries 0..17.
constexpr int32_t kPortraitFrameKinds = 18;
// The count display's label: entry 5 of sheet A's second layout, and the
// digit strip entries after it.
constexpr int32_t kCountLabelEntry = 5;
// Ten entries start here, 23..32, read as two rows of five; entry 33 right after them fills
// sixthEntry.
constexpr int32_t kCountDigitEntry = 23;

// The array comes in by reference, so its length is deduced. Null elements are skipped here, which
// lets the lambdas below dereference without a test.
template <class T, int N, class F>
void ForEach(T* (&elements)[N], F f) {
  for (T* e : elements) {
    if (e != nullptr) f(e);
  }
}

// Works for an element type with a splitView member, so the elements need no common base.
template <class T, int N>
void StoreSplit(T* (&elements)[N], uint8_t split) {
  ForEach(elements, [split](T* e) { e->splitView = split; });
}
template <class T>
void StoreSplitOne(T* element, uint8_t split) {
  if (element != nullptr) element->splitView = split;
}

// The KO counters are not in this list: ResetPlayerCounters stores their flag.
void StoreSplitView(HudObjectTable& t, uint8_t split) {
  StoreSplit(t.statusPanels, split);
  StoreSplit(t.unitPanels, split);
  StoreSplit(t.scoreCounters, split);
  StoreSplit(t.countDisplays, split);
  StoreSplit(t.actionPrompts, split);
  StoreSplit(t.sliderMarkers, split);
  StoreSplit(t.titleBoxes, split);
  StoreSplit(t.numberBoxes, split);
  StoreSplit(t.fadingSprites, split);
  StoreSplit(t.threeSlotStrips, split);
  StoreSplit(t.timedBanners, split);
  StoreSplit(t.talkLineWindows, split);
  StoreSplitOne(t.titleWipe, split);
  StoreSplitOne(t.slidingPanel, split);
  StoreSplitOne(t.largeOverlay, split);
  StoreSplitOne(t.miniMapManager, split);
  StoreSplit(t.miniMaps, split);
  StoreSplit(t.namePlateAreas, split);
  StoreSplit(t.focusSprites, split);
  StoreSplit(t.fadeTimers, split);
  StoreSplitOne(t.resultBoxes, split);
  StoreSplitOne(t.pulsingPrompt, split);
}

// The players' KO and combo counters from the players' counts, and the
// radars placed for one or two views with nothing held.
void ResetPlayerCounters(HudObjectTable& t, bool two) {
  for (int32_t player = 0; player < kHudViews; ++player) {
    if (KoCounter* counter = t.koCounters[player]) {
      counter->splitView = two ? 1 : 0;
      ResetKoCounter(counter);
      // Cleared before the service is asked, so that without a service no sheet of an earlier
      // battle stays behind.
      counter->digitSheet = SpriteSheetRecord{};
      counter->digitTexture = nullptr;
      const auto sheet = GetHudServices().koDigitSheet;
      // A query that fails may still have written the pointer; it is nulled again so that a
      // texture is held only after a success.
      if (sheet != nullptr && !sheet(&counter->digitSheet, &counter->digitTexture)) counter->digitTexture = nullptr;
    }
    if (ComboCounter* combo = t.comboCounters[player]) combo->combo = ComboState{};
    if (Radar* radar = t.radars[player]) {
      radar->hold = 0;
      radar->released = 0;
      PlaceRadar(radar, two);
    }
  }
  if (t.radarRenderer != nullptr) t.radarRenderer->alertHold = 0;
}

// The camera slots are asked only in a two-player mode. cameraSlotHidden is called without a null
// test, so an installed service set must keep it filled.
bool TwoViews() {
  return TestGameModeFlags(kHudModeTwoPlayers, 0) && !GetHudServices().cameraSlotHidden();
}

void ResetFocusSprite(FocusSprite* focus) {
  focus->shown = 0;
  focus->countdown = 0;
  focus->screen[0] = focus->screen[1] = focus->screen[2] = 0.0f;
}

void ResetTimerWindow(HudObjectTable& t) {
  const HudElementOps& ops = GetHudServices().elements;
  if (t.timerWindow == nullptr) return;
  if (ops.resetTimerWindow != nullptr) ops.resetTimerWindow(t.timerWindow);
  // Applied after the reset, so that nothing the reset writes can override what the battle's kind
  // decides.
  if (ops.applyTimerBattleKind != nullptr) ops.applyTimerBattleKind(t.timerWindow, GetBattleSetupKind());
}

// The run both battle-start resets share, in their order: the action
// prompts, slider markers, three-slot strips, timed banners, title wipe,
// clock window and sliding panel.
void ResetPromptsBannersAndClock(HudObjectTable& t) {
  ForEach(t.actionPrompts, [](ActionPrompt* p) { p->shown = 0; });
  ForEach(t.sliderMarkers, [](SliderMarker* m) { ResetSliderMarker(m); });
  ForEach(t.threeSlotStrips, [](ThreeSlotStrip* s) { ResetThreeSlotStrip(s); });
  ForEach(t.timedBanners, [](TimedBanner* b) {
    b->active = 0;
    b->counters[0] = b->counters[1] = 0;
  });
  ResetTitleWipe(t.titleWipe);
  ResetTimerWindow(t);
  if (t.slidingPanel != nullptr) {
    t.slidingPanel->state = 3;
    t.slidingPanel->counter = 0;
  }
}

// The whole array is handed over, null banners included, so the operation has to cope with a
// missing view.
void ResetBannerQueues(HudObjectTable& t) {
  if (auto reset = GetHudServices().elements.resetNoticeQueues) reset(t.noticeBanners);
}

}  // namespace

int32_t GetHudViewCount() { return TwoViews() ? 2 : 1; }

// ------------------------------------------------------------ portraits ---

bool LoadTeamPortraits() {
  HudObjectTable* table = GetHudObjectTable();
  const HudServices& services = GetHudServices();
  PortraitSlots* slots = table != nullptr ? table->portraitSlots : nullptr;
  // Not the same question as TwoViews: an online battle loads for player 0 alone, and a hidden
  // camera slot makes no difference here.
  const int32_t players =
      TestGameModeFlags(kHudModeTwoPlayers, 0) && !TestGameModeFlags(kHudModeOnlineTwoPlayers, 0) ? 2 : 1;
  const auto load = GetStateServices().textureHolders.loadTexture;
  for (int32_t player = 0; player < players; ++player) {
    const int32_t entry = services.playerSetupEntry(player);
    // Without the member query nothing is loaded or attached, and the function still returns true.
    if (entry < 0 || entry >= kBattleSideSetupEntries || services.teamMember == nullptr) continue;
    for (int32_t m = 0; m < kPortraitMembers; ++m) {
      HudTeamMember member;
      if (!services.teamMember(entry, m, &member)) continue;
      if (member.portrait < 0 || member.portrait >= kPortraitCount) continue;
      hxgl::CDX9TexContext* portrait = nullptr;
      if (slots != nullptr) {
        // A reference into the table, so the load below fills the slot itself. A filled slot is
        // kept, and a repeated call loads only what is still missing.
        hxgl::CDX9TexContext*& slot = slots->textures[player][m];
        if (slot == nullptr) {
          // The loads run on a background reader while the main thread
          // presents: the textures are made under the render lock.
          const RenderLockScope lock;
          // The file number is the base plus the portrait: portrait 5 is file 28481. A missing
          // loader counts as a failed load.
          slot = load != nullptr ? load(kPortraitFileBase + member.portrait) : nullptr;
          // The first failure ends the whole run: the members after it, and player 1 if not yet
          // reached, get neither a load nor an attachment. The slot stays null, so the next call
          // tries it again.
          if (slot == nullptr) return false;
        }
        portrait = slot;
      }
      // Also reached without a slot block; the portrait handed over is then null.
      if (services.attachMemberPortrait != nullptr) {
        SpriteSheetRecord frame;
        // A kind outside 0..17 takes frame entry 0, so 18 and -1 both give 0.
        const int32_t kind = member.frameKind >= 0 && member.frameKind < kPortraitFrameKinds ? member.frameKind : 0;
        GetHudSheetEntry(GetHudSheetB(), 0, kind, &frame);
        // The frame record is a local of this pass, so the receiver must copy it before it
        // returns.
        services.attachMemberPortrait(entry, m, portrait, &frame);
      }
    }
  }
  return true;
}

// ------------------------------------------------- the preparation's reset ---

void PrepareHudForBattle() {
  (void)LoadTeamPortraits();
  // Runs whatever the load returned: a missing portrait does not hold back the HUD's reset.
  ResetHudForBattle();
}

void ResetHudForBattle() {
  HudObjectTable* table = GetHudObjectTable();
  if (table == nullptr) return;
  HudObjectTable& t = *table;
  const bool two = TwoViews();
  // Stored ahead of the element resets, so that a reset which reads the flag finds this battle's
  // value.
  StoreSplitView(t, two ? 1 : 0);
  ResetMiniMaps(t.miniMapManager);
  ResetNamePlates(&t);
  ForEach(t.focusSprites, [](FocusSprite* f) { ResetFocusSprite(f); });
  ForEach(t.fadeTimers, [](FadeTimers* f) { ResetFadeTimers(f); });
  ForEach(t.talkLineWindows, [](TalkLineWindow* w) {
    // Only these three fields are written here, while the resource-load reset calls
    // ResetTalkLineWindow instead.
    w->state = 0;
    w->tick = 0;
    w->subtitle = 0;
  });
  ResetBattleMessageWindow(t.messageWindow);
  ResetTalkSystem(&GetTalkSystem());
  ResetStatusPanels(t.statusPanels, kHudViews);
  ForEach(t.unitPanels, [](UnitPanel* p) { ResetUnitPanel(p); });
  ResetScoreCounters(t.scoreCounters, kHudViews, two);
  ResetCountDisplays(t.countDisplays, kHudViews, two);
  ResetPromptsBannersAndClock(t);
  ResetBannerQueues(t);
  ForEach(t.fadingSprites, [](FadingSprite* f) { ResetFadingSprite(f); });
  const int32_t battle = GetBattleRequest()->battleId;
  // Battles 40 and 119 hide the boxes, 39 and 120 do not. Outside the range the shown flag is left
  // as it was, not set.
  if (battle >= kNumberBoxHiddenFirst && battle < kNumberBoxHiddenEnd) {
    ForEach(t.numberBoxes, [](NumberBox* b) { b->shown = 0; });
  }
  // The map window closed, its tiles taken from this battle's map.
  ResetInfoMap(t.infoMap, true);
  ResetPlayerCounters(t, two);
  ResetAllPlayerHuds();
}

// ------------------------------------------------ the resource-load reset ---

void ResetHudElements() {
  HudObjectTable* table = GetHudObjectTable();
  if (GetGameSystem()->IsQuitting() || table == nullptr || table->sceneBlock == nullptr) return;
  {
    // On the stage load job's reader, beside the main thread's presents.
    const RenderLockScope lock;
    // The lock's block ends right after this call, so the main thread is not held up by the resets
    // that follow.
    EnsureHudSheets();
  }
  // Success is read off the sheets themselves, before any element is touched, so a failure leaves
  // the elements' earlier state whole.
  if (GetHudSheetA() == nullptr || GetHudSheetB() == nullptr) return;
  HudObjectTable& t = *table;
  const HudServices& services = GetHudServices();
  const bool two = TwoViews();
  HudMiniMapPictureWords words;
  // Without the words, or without a taker for the result, no choice is made. A choice of -1 is
  // still passed on, as "no picture".
  if (services.miniMapPictureWords != nullptr && services.miniMapPictureWords(&words) &&
      services.applyMiniMapPicture != nullptr) {
    services.applyMiniMapPicture(ChooseMiniMapPicture(words.modePicture, words.landPicture, words.recordPicture,
                                                      TestGameModeFlags(kHudModeRestored, 0)));
  }
  ResetMiniMaps(t.miniMapManager);
  ResetNamePlates(&t);
  ForEach(t.focusSprites, [](FocusSprite* f) { ResetFocusSprite(f); });
  ForEach(t.fadeTimers, [](FadeTimers* f) { ResetFadeTimers(f); });
  ForEach(t.talkLineWindows, [](TalkLineWindow* w) { ResetTalkLineWindow(w); });
  ResetBattleMessageWindow(t.messageWindow);
  ResetTalkSystem(&GetTalkSystem());
  // A demo battle keeps its panels' values through the reset.
  ResetStatusPanels(t.statusPanels, kHudViews);
  ForEach(t.unitPanels, [](UnitPanel* p) { ResetUnitPanel(p); });
  ResetScoreCounters(t.scoreCounters, kHudViews, two);
  // The view's index matters beyond the lookup: in split view it decides the height at which
  // ResetCountDisplay puts the label.
  for (int32_t view = 0; view < kHudViews; ++view) {
    if (t.countDisplays[view] != nullptr) ResetCountDisplay(t.countDisplays[view], view, two);
  }
  ResetPromptsBannersAndClock(t);
  if (LargeOverlay* o = t.largeOverlay) {
    o->shown = 0;
    o->ids[0] = o->ids[1] = -1;
    // The values are positional, so a change to the member order of HudTextSetup has to be carried
    // over here and to ResetHudTextElement.
    o->textSetups[0] = HudTextSetup{14, 24.0f, 24.0f, 415.0f, 70.0f, 7, 32, 384.0f, 0.0f, 0};
    o->textSetups[1] = HudTextSetup{14, 22.0f, 22.0f, 395.0f, 107.0f, 1, 256, 0.0f, 4.0f, 0};
  }
  ResetBannerQueues(t);
  if (t.pulsingPrompt != nullptr) t.pulsingPrompt->counter = 0;
  ForEach(t.titleBoxes, [](TitleBox* b) { ResetTitleBox(b); });
  ResetResultBoxes(t.resultBoxes);
  ForEach(t.numberBoxes, [](NumberBox* b) { ResetNumberBox(b); });
  ForEach(t.fadingSprites, [](FadingSprite* f) { ResetFadingSprite(f); });
}

// -------------------------------------------------------- element resets ---

int32_t ChooseMiniMapPicture(int32_t modePicture, int32_t landPicture, int32_t recordPicture, bool restored) {
  // Mode words 140..179 stand for "the battle land's own picture".
  constexpr int32_t kLandPictureFirst = 140;
  constexpr int32_t kLandPictureEnd = 180;
  constexpr int32_t kPictureCount = 300;
  // A word that names no picture picks none, rather than reach the
  // picture's user as an index.
  if (modePicture < kLandPictureFirst || modePicture >= kLandPictureEnd) {
    // Mode words 139 and 180 are taken as they are; 300 and -5 give -1.
    return modePicture >= 0 && modePicture < kPictureCount ? modePicture : -1;
  }
  // With mode word 150, land 7 and record 12, a restored battle gets 12 and any other gets 7. A
  // record word of 300 falls back to the land's 7, and a land word of 300 would give -1.
  if (restored && recordPicture >= 0 && recordPicture < kPictureCount) return recordPicture;
  return landPicture >= 0 && landPicture < kPictureCount ? landPicture : -1;
}

void ResetNamePlateArea(NamePlateWorkArea* area) {
  if (area == nullptr) return;
  area->listLengths[0] = area->listLengths[1] = 0;
  area->markerShown = 0;
  area->update = 0;
  area->head = 0;
  // Zeroed first, so a missing service leaves both options 0.
  int32_t options[2] = {};
  if (auto read = GetHudServices().namePlateOptions) read(options);
  // Out-of-range settings are pulled to the nearest bound, not dropped: 5 and -1 become 2 and 0.
  area->options[0] = std::clamp(options[0], 0, 2);
  area->options[1] = std::clamp(options[1], 0, 1);
  for (NamePlateLabel& label : area->labels) label = NamePlateLabel{};
  area->markerSuppressed = 0;
  BeginLabelFrame(&area->labelLayer);
  ClearGaugeMemory(&area->labelLayer);
}

void ResetNamePlates(HudObjectTable* table) {
  if (table != nullptr) ForEach(table->namePlateAreas, [](NamePlateWorkArea* a) { ResetNamePlateArea(a); });
}

void ResetCountDisplay(CountDisplay* display, int32_t view, bool twoViews) {
  if (display == nullptr) return;
  ClearCountDisplayCounters(display);
  const LinkTexSet* sheet = GetHudSheetA();
  // The texture that goes with layout 1, which the entry lookups below ask for; null without a
  // sheet.
  const hxgl::CDX9TexContext* texture = sheet != nullptr ? sheet->textureB : nullptr;
  SpriteSheetRecord label;
  GetHudSheetEntry(sheet, 1, kCountLabelEntry, &label);
  float x = 185.0f;
  float y = 316.0f;
  if (twoViews) {
    x = 221.0f;
    // In split view the second view's label sits 320 below the first's. With one view the index is
    // ignored and both displays use (185, 316).
    y = view == 0 ? 149.0f : 469.0f;
  }
  display->label.SetSprite(texture, label, x, y);
  for (int32_t row = 0; row < 2; ++row) {
    // Row 1, column 2 reads entry 23 + 5 + 2 = 30.
    for (int32_t i = 0; i < 5; ++i) GetHudSheetEntry(sheet, 1, kCountDigitEntry + row * 5 + i, &display->digitEntries[row][i]);
  }
  GetHudSheetEntry(sheet, 1, kCountDigitEntry + 10, &display->sixthEntry);
  // The display keeps the sheet's own pointer, so it needs another reset if that texture is
  // replaced.
  display->texture = texture;
}

// The two primitives are only hidden, not rebuilt; the stored setup goes back to its defaults with
// them.
void ResetHudTextElement(HudTextElement* element) {
  if (element == nullptr) return;
  element->prims[0].SetHidden(true);
  element->prims[1].SetHidden(true);
  element->setup = HudTextSetup{14, 22.0f, 22.0f, 0.0f, 0.0f, 1, 32, 0.0f, 0.0f, 0};
}
