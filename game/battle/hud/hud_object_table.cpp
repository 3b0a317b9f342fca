/*
 * Makes and frees the one table that owns the battle HUD's elements. AllocHudParts fills it and
 * then gives the elements their view, side or player index; ReleaseHudParts takes it down in the
 * reverse order. Elements come from the program heap, except the notice banners and the timer
 * window, which go through the operations in HudElementOps. An element that could not be made
 * stays null, so each later use of a slot here tests it first.
 */
#include "game/battle/hud/hud_object_table.h"

// Sections: making, freeing.

#include "engine/core/memory/program_heap.h"
#include "engine/gfx/dx9_tex_context.h"
#include "game/battle/hud/battle_message_window.h"
#include "game/battle/hud/hud_services.h"
#include "game/battle/hud/hud_target_part.h"

namespace {

HudObjectTable* g_table = nullptr;

template <class T>
void Make(T** slot) {
  // A slot that is already filled is kept, so no element is overwritten and lost.
  if (*slot == nullptr) *slot = NewOnProgramHeap<T>();
}
template <class T, int N>
void MakeEach(T* (&slots)[N]) {
  for (T*& slot : slots) Make(&slot);
}
// The views' panels know their view (their player) for their layout.
template <class T, int N>
void MakeEachOfView(T* (&slots)[N]) {
  for (int32_t view = 0; view < N; ++view) {
    Make(&slots[view]);
    if (slots[view] != nullptr) slots[view]->view = view;
  }
}
template <class T>
void Free(T** slot) {
  DeleteOnProgramHeap(*slot);
  *slot = nullptr;
}
template <class T, int N>
void FreeEach(T* (&slots)[N]) {
  // The views' elements go in reverse order of their making.
  for (int32_t i = N - 1; i >= 0; --i) Free(&slots[i]);
}

}  // namespace

HudObjectTable* GetHudObjectTable() { return g_table; }

TalkLineWindow* GetTalkLineWindow(int32_t side) {
  // Only the low bit counts, so side 2 gives window 0 and side 3 or -1 gives window 1.
  return g_table != nullptr ? g_table->talkLineWindows[side & 1] : nullptr;
}

// --------------------------------------------------------------- making ---

bool AllocHudParts() {
  // A kept table is not topped up: an element that found no room the first time stays null until
  // the table is released and made again.
  if (g_table != nullptr) return true;
  // From here GetHudObjectTable already returns the table, although its elements are still being
  // made.
  g_table = NewOnProgramHeap<HudObjectTable>();
  if (g_table == nullptr) return false;
  HudObjectTable& t = *g_table;
  MakeEachOfView(t.statusPanels);
  MakeEachOfView(t.unitPanels);
  MakeEachOfView(t.scoreCounters);
  MakeEachOfView(t.countDisplays);
  MakeEach(t.actionPrompts);
  MakeEachOfView(t.sliderMarkers);
  MakeEachOfView(t.titleBoxes);
  MakeEachOfView(t.numberBoxes);
  MakeEach(t.fadingSprites);
  MakeEachOfView(t.threeSlotStrips);
  MakeEach(t.timedBanners);
  const HudElementOps& ops = GetHudServices().elements;
  if (ops.createNoticeWin != nullptr) {
    for (int32_t view = 0; view < kHudViews; ++view) t.noticeBanners[view] = ops.createNoticeWin(view);
  }
  if (ops.createTimerWindow != nullptr) t.timerWindow = ops.createTimerWindow();
  // The prompts were made by MakeEach, which sets no view, so they get it here.
  for (int32_t view = 0; view < kHudViews; ++view) {
    if (t.actionPrompts[view] != nullptr) t.actionPrompts[view]->view = view;
  }
  MakeEach(t.talkLineWindows);
  for (int32_t side = 0; side < 2; ++side) {
    if (t.talkLineWindows[side] != nullptr) t.talkLineWindows[side]->side = side;
  }
  Make(&t.messageWindow);
  Make(&t.titleWipe);
  Make(&t.slidingPanel);
  Make(&t.largeOverlay);
  Make(&t.miniMapManager);
  MakeEach(t.miniMaps);
  if (t.miniMapManager != nullptr) {
    for (int32_t view = 0; view < kHudViews; ++view) {
      // The manager only borrows these pointers: the table owns the mini-maps and frees them
      // itself. A map that could not be made is passed on as null.
      t.miniMapManager->maps[view] = t.miniMaps[view];
      if (t.miniMaps[view] != nullptr) t.miniMaps[view]->view = view;
    }
    // The battle maps' marks live with the mini-maps while the HUD exists.
    PublishMiniMapMarks(t.miniMapManager);
  }
  MakeEach(t.namePlateAreas);
  for (int32_t view = 0; view < kHudViews; ++view) {
    // The area and its label layer carry the same index, one as view and the other as player.
    if (NamePlateWorkArea* area = t.namePlateAreas[view]) area->view = area->labelLayer.player = view;
  }
  MakeEach(t.focusSprites);
  for (int32_t view = 0; view < kHudViews; ++view) {
    if (t.focusSprites[view] != nullptr) t.focusSprites[view]->view = view;
  }
  MakeEach(t.fadeTimers);
  Make(&t.resultBoxes);
  Make(&t.pulsingPrompt);
  Make(&t.portraitSlots);
  Make(&t.sceneBlock);
  Make(&t.infoMap);
  MakeEach(t.koCounters);
  MakeEach(t.comboCounters);
  Make(&t.radarRenderer);
  MakeEach(t.radars);
  MakeEach(t.playerHuds);
  Make(&t.countDownDisplays);
  Make(&t.targetPart);
  for (int32_t player = 0; player < kHudViews; ++player) {
    if (t.koCounters[player] != nullptr) t.koCounters[player]->player = player;
    if (t.comboCounters[player] != nullptr) t.comboCounters[player]->player = player;
    if (t.radars[player] != nullptr) {
      t.radars[player]->player = player;
      // Gives 1 for player 0 and 0 for player 1, which holds only while there are two players.
      t.radars[player]->otherPlayer = 1 - player;
      SetupRadarSprites(t.radars[player]);
    }
  }
  return true;
}

// -------------------------------------------------------------- freeing ---

void ReleaseHudParts() {
  if (g_table == nullptr) return;
  HudObjectTable& t = *g_table;
  // Reversing the making order means the radars go before the renderer they share, and the
  // mini-maps before the manager that points at them.
  Free(&t.targetPart);
  Free(&t.countDownDisplays);
  FreeEach(t.playerHuds);
  FreeEach(t.radars);
  Free(&t.radarRenderer);
  FreeEach(t.comboCounters);
  FreeEach(t.koCounters);
  Free(&t.infoMap);
  if (t.portraitSlots != nullptr) {
    // The portrait textures are let go while the slots holding them still exist; the slots
    // themselves are freed a few steps below.
    for (auto& player : t.portraitSlots->textures) {
      for (hxgl::CDX9TexContext*& texture : player) hxgl::HoldTexContext(&texture, nullptr);
    }
  }
  // The published marks belong to the manager, so they are withdrawn before it is freed and nobody
  // is left with a dangling pointer.
  if (t.miniMapManager != nullptr) PublishMiniMapMarks(nullptr);
  Free(&t.sceneBlock);
  Free(&t.portraitSlots);
  Free(&t.pulsingPrompt);
  Free(&t.resultBoxes);
  FreeEach(t.fadeTimers);
  FreeEach(t.focusSprites);
  FreeEach(t.namePlateAreas);
  FreeEach(t.miniMaps);
  Free(&t.miniMapManager);
  Free(&t.largeOverlay);
  Free(&t.slidingPanel);
  Free(&t.titleWipe);
  Free(&t.messageWindow);
  FreeEach(t.talkLineWindows);
  const HudElementOps& ops = GetHudServices().elements;
  // Without their operations the banners and the window were never made.
  if (ops.destroyTimerWindow != nullptr && t.timerWindow != nullptr) ops.destroyTimerWindow(t.timerWindow);
  t.timerWindow = nullptr;
  for (int32_t view = kHudViews - 1; view >= 0; --view) {
    if (ops.destroyNoticeWin != nullptr && t.noticeBanners[view] != nullptr) {
      ops.destroyNoticeWin(t.noticeBanners[view]);
    }
    t.noticeBanners[view] = nullptr;
  }
  FreeEach(t.timedBanners);
  FreeEach(t.threeSlotStrips);
  FreeEach(t.fadingSprites);
  FreeEach(t.numberBoxes);
  FreeEach(t.titleBoxes);
  FreeEach(t.sliderMarkers);
  FreeEach(t.actionPrompts);
  FreeEach(t.countDisplays);
  FreeEach(t.scoreCounters);
  FreeEach(t.unitPanels);
  FreeEach(t.statusPanels);
  // The table goes last because t refers to it throughout, and clearing g_table lets the next
  // AllocHudParts start afresh.
  DeleteOnProgramHeap(g_table);
  g_table = nullptr;
}
