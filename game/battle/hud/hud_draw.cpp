#include "game/battle/hud/hud_draw.h"

// Sections: the demo test, the per-view elements, the draw order, the late
// pass, the scene's late step.

#include <atomic>

#include "game/actor/core/actor_manager.h"
#include "game/actor/resource/actor_rsc_release.h"
#include "game/actor/resource/chara_rsc_loader.h"
#include "game/app/scene_main.h"
#include "game/battle/hud/hud_object_table.h"
#include "game/battle/hud/hud_reset.h"
#include "game/battle/hud/hud_services.h"
#include "game/battle/mode/game_mode_state.h"
#include "game/stage/stage_model_set.h"
#include "game/stage/stage_root.h"

namespace {

// The late step does not wait for the stage worker under these flags.
constexpr uint32_t kNoLoaderWaitFlagsA = 0x180000u;
constexpr uint32_t kNoLoaderWaitFlagsB = 0x1000u;

bool Flag(uint32_t bits) { return TestGameModeFlags(bits, 0); }

// The views the last DrawHud drew for. The late pass runs on the drawing
// thread, which must not read the camera slots the stepping thread writes,
// and its picture is the one DrawHud filled.
std::atomic<int32_t> g_drawnViews{1};

// ---------------------------------------------------- the per-view elements ---

void DrawCommonElements(HudObjectTable& t, int32_t view) {
  DrawThreeSlotStrip(t.threeSlotStrips[view]);
  DrawTimedBanner(t.timedBanners[view]);
  if (t.noticeBanners[view] != nullptr) {
    if (auto draw = GetHudServices().elements.drawNoticeWin) draw(t.noticeBanners[view]);
  }
}

void DrawFullSet(HudObjectTable& t, int32_t view) {
  DrawStatusPanel(t.statusPanels[view]);
  DrawUnitPanel(t.unitPanels[view]);
  DrawScoreCounter(t.scoreCounters[view]);
  DrawCountDisplay(t.countDisplays[view]);
  DrawActionPrompt(t.actionPrompts[view]);
  DrawSliderMarker(t.sliderMarkers[view]);
  DrawTitleBox(t.titleBoxes[view]);
  DrawNumberBox(t.numberBoxes[view]);
  DrawFadingSprite(t.fadingSprites[view]);
  // The player's defeat count in the view's lower right corner, and the
  // milestone over the view while it is shown. Without its digit strip a
  // digit would draw with whatever texture was bound last.
  if (KoCounter* counter = t.koCounters[view]; counter != nullptr && counter->digitTexture != nullptr) {
    DrawKoDigits(counter);
    DrawMilestone(counter);
  }
}

// ---------------------------------------------------------- the draw order ---

void DrawHudElements(HudObjectTable& t) {
  const HudServices& services = GetHudServices();
  const bool info = services.infoMenuOpen();
  const bool special = Flag(kHudModeSpecialAll);
  const bool demo = Flag(kHudModeDemoBattle);
  const int32_t views = GetHudViewCount();
  g_drawnViews.store(views, std::memory_order_relaxed);
  for (int32_t view = 0; view < views; ++view) {
    if (services.circlingView(view)) continue;
    if (special) {
      if (info || Flag(kHudModeSpecial80000)) continue;
    } else {
      if (info) continue;
      if (!demo) DrawFullSet(t, view);
    }
    DrawCommonElements(t, view);
  }
  if (services.circlingView(0)) {
    if (!Flag(kHudModeSpecial8 | kHudModeSpecial4 | kHudModeSpecial60 | kHudModeSpecial80000) && !info) {
      DrawMiniMaps(t.miniMapManager);
    }
    return;
  }
  if (!special && !demo && !info && t.timerWindow != nullptr) {
    if (auto draw = services.elements.drawTimerWindow) draw(t.timerWindow);
  }
  // The second slot is tested whatever the number of views.
  const bool secondCircling = services.circlingView(1);
  if (!secondCircling) {
    if (!info && !Flag(kHudModeSpecial80000)) {
      DrawTalkLineWindow(t.talkLineWindows[0]);
      DrawTalkLineWindow(t.talkLineWindows[1]);
    }
    if (Flag(kHudModeSpecial8 | kHudModeSpecial4) && !demo) DrawTitleWipe(t.titleWipe);
    if (Flag(kHudModeEventCamera) && !info) DrawSlidingPanel(t.slidingPanel);
  }
  if (!Flag(kHudModeSpecial8)) {
    if (!Flag(kHudModeSpecial60) && !info) DrawLargeOverlay(t.largeOverlay);
    if (!Flag(kHudModeSpecial4 | kHudModeSpecial60 | kHudModeSpecial80000) && !info) {
      DrawMiniMaps(t.miniMapManager);
    }
  }
  if (!secondCircling) {
    if (!special && !info) {
      if (demo) {
        DrawPulsingPrompt(t.pulsingPrompt);
      } else {
        DrawResultBoxes(t.resultBoxes);
      }
    } else if (demo) {
      DrawPulsingPrompt(t.pulsingPrompt);
    }
  }
}

}  // namespace

bool IsHudDemoBattle() { return Flag(kHudModeDemoBattle); }

void DrawHud() {
  Set2DLayerOverride(kHudDrawLayer);
  if (HudObjectTable* table = GetHudObjectTable()) DrawHudElements(*table);
  // Every path leaves the override cleared, or later ranges of the frame
  // would land on the HUD's layer.
  Set2DLayerOverride(kDrawLayerAll);
}

// ------------------------------------------------------------ the late pass ---

void HudLatePass() {
  HudObjectTable* table = GetHudObjectTable();
  if (table != nullptr) {
    const auto lateDraw = GetHudServices().elements.lateDrawNoticeWin;
    const int32_t views = g_drawnViews.load(std::memory_order_relaxed);
    for (int32_t view = 0; view < views; ++view) {
      if (lateDraw != nullptr && table->noticeBanners[view] != nullptr) lateDraw(table->noticeBanners[view]);
    }
  }
  Flush2DDrawList(kHudDrawLayer);
}

// ---------------------------------------------------- the scene's late step ---

void RefreshCurStageObjectOwners() { (void)RefreshStageObjectOwners(GetCurStageSetSlot5()); }

void BattleSceneLateStep(CSceneMain* scene) {
  const HudServices& services = GetHudServices();
  if (services.sharedEffectStep != nullptr) services.sharedEffectStep();
  if (scene != nullptr && !TestGameModeFlags(kNoLoaderWaitFlagsA, kNoLoaderWaitFlagsB)) scene->stageWorker.WaitIdle();
  if (services.updatePlayerSides != nullptr) services.updatePlayerSides();
  if (services.hudOff == nullptr || !services.hudOff()) DrawHud();
  if (services.eventDemoStep != nullptr) services.eventDemoStep();
  if (services.drawScreenMarkers != nullptr) services.drawScreenMarkers();
  if (services.drawPlayerMarker != nullptr) services.drawPlayerMarker();
  if (services.refreshStageObjectOwners != nullptr) services.refreshStageObjectOwners();
  // The release queue is dated with the screen's frame count and what has
  // aged goes; the actors' own frame count is not the queue's.
  if (ActorManager* manager = GetActorManager()) {
    StepActorRscRelease(&manager->releaseQueue);
  } else {
    UpdateCharaRscLoader(GetCharaRscLoader());
  }
}
