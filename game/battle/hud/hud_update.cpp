/*
 * Advances the HUD's clocks and gathers the values its elements show. UpdateHud reads the tick
 * count, view count and name plate options once, runs UpdateView for each view and then steps the
 * rest, all on the one HUD object table. Status panel, number box and mini-map values are reached
 * through hooks in the services' update member rather than by direct call, and the functions here
 * that fill them pull their input from source hooks in the same member. IsActionUsable stands
 * apart: it asks hooks for a verdict and changes no element.
 */
#include "game/battle/hud/hud_update.h"

#include <algorithm>
#include <cmath>

#include "game/battle/hud/fading_sprite.h"
#include "game/battle/hud/hud_draw_push.h"
#include "game/battle/hud/battle_message_window.h"
#include "game/battle/hud/hud_object_table.h"
#include "game/battle/hud/hud_reset.h"
#include "game/battle/hud/hud_services.h"
#include "game/battle/hud/hud_sheets.h"
#include "game/battle/hud/status_panel.h"
#include "game/battle/hud/talk_line.h"
#include "game/battle/mode/battle_data_block.h"
#include "game/battle/mode/battle_map_views.h"
#include "game/battle/mode/game_mode_state.h"
#include "game/data/state/battle_setup.h"
#include "game/ui/ui_state.h"

namespace {

constexpr int32_t kMiniMapBlinkCycle = 44;
// The sliding panel's fade: 1 showing, 3 shown, 2 hiding, 0 hidden.
constexpr int32_t kPanelShowing = 1;
constexpr int32_t kPanelHiding = 2;
constexpr int32_t kPanelShown = 3;
constexpr int32_t kPanelHidden = 0;
constexpr int32_t kPanelShowFrames = 11;
constexpr int32_t kPanelHideFrames = 7;
constexpr int32_t kActionSlots = 6;
constexpr int32_t kSetupEntries = 42;
constexpr int32_t kMaxActionArea = 20;
constexpr uint32_t kArmyPlainArea = 0x100u;
constexpr int32_t kControlMargin = 20;

int32_t CountDown(int32_t value, int32_t ticks) { return std::max(value - ticks, 0); }

bool Demo() { return TestGameModeFlags(kHudModeDemoBattle, 0); }

void UpdateHudTargets(MiniMapManager* manager, int32_t views, int32_t ticks) {
  const HudServices& services = GetHudServices();
  if (manager == nullptr || Demo()) return;
  if (services.appBusy != nullptr && services.appBusy()) return;
  if (GetHudSheetA() == nullptr) return;
  const BattleDataBlock* block = GetBattleDataBlock();
  // The event bits are stored before the hooks run, so the hudTargets hook is handed a manager
  // already holding this frame's word; without a battle data block it is 0.
  manager->targetWord = block != nullptr ? block->eventBits : 0u;
  if (services.update.hudTargets != nullptr) services.update.hudTargets(manager);
  if (services.update.miniMapPlayer != nullptr) {
    for (int32_t view = 0; view < views; ++view) services.update.miniMapPlayer(view, manager->maps[view]);
  }
  // The remainder carries surplus ticks into the next cycle: 43 plus 2 ticks gives 1, not 0.
  manager->blink = (manager->blink + ticks) % kMiniMapBlinkCycle;
}

void UpdateView(HudObjectTable& t, int32_t view, int32_t ticks, const int32_t options[2]) {
  const HudServices& services = GetHudServices();
  const HudUpdateOps& ops = services.update;
  StepNamePlateOptions(t.namePlateAreas[view], options);
  StepFocusSprite(t.focusSprites[view], ticks);
  StepFadeTimers(t.fadeTimers[view], ticks);
  // The hook runs first, so FinishStatusPanel gets a panel that already holds this frame's values.
  // Without the hook the panel is still finished, with the values it has.
  if (StatusPanel* panel = t.statusPanels[view]) {
    if (ops.statusPanelValues != nullptr) ops.statusPanelValues(view, panel);
    FinishStatusPanel(panel, ticks);
  }
  if (ops.unitPanelStep != nullptr && t.unitPanels[view] != nullptr) ops.unitPanelStep(view, t.unitPanels[view]);
  if (ScoreCounter* counter = t.scoreCounters[view]) {
    counter->number = HudCountValue(services.playerScore(view));
    RefreshScoreCounter(counter);
  }
  if (t.countDisplays[view] != nullptr) {
    const int32_t word = ops.playerSecondScore != nullptr ? ops.playerSecondScore(view) : 0;
    UpdateCountDisplay(t.countDisplays[view], HudCountValue(word), ticks);
  }
  StepSliderMarker(t.sliderMarkers[view]);
  StepTimedBanner(t.timedBanners[view], ticks);
  if (t.noticeBanners[view] != nullptr) services.elements.updateNoticeWin(t.noticeBanners[view]);
  if (ops.actionPalette != nullptr) ops.actionPalette(view);
  if (ops.baseInfoPanel != nullptr && t.numberBoxes[view] != nullptr) ops.baseInfoPanel(view, t.numberBoxes[view]);
  CountDownFadingSprite(t.fadingSprites[view], ticks);
  // The player's counters step once a frame here, whatever draws them.
  UpdateKoCounter(t.koCounters[view]);
  UpdateComboCounter(t.comboCounters[view]);
}

// The radars of the views take the frame's values and lay out their
// layers; their marks aged with the battle's systems this frame.
void UpdateRadars(HudObjectTable& t, int32_t views) {
  if (t.radarRenderer == nullptr) return;
  const auto values = GetHudServices().radarView;
  // Every view's radar is laid out from the same marks, those published under index 0, so they are
  // set before the loop.
  t.radarRenderer->marks = GetPublishedBattleMapView(0);
  for (int32_t view = 0; view < views; ++view) {
    Radar* radar = t.radars[view];
    if (radar == nullptr) continue;
    RadarViewValues frame;
    // Without a radarView service each radar keeps its values and still has its layers updated.
    if (values != nullptr) {
      // A player with no place this frame is not shown where it last was.
      if (values(view, &frame)) {
        ApplyRadarView(radar, frame);
      } else {
        radar->showPlayer = 0;
      }
    }
    UpdateRadarLayers(radar, *t.radarRenderer);
  }
  RenderRadarTexture(t.radarRenderer, GetGameModeState()->battleId.load());
}

}  // namespace

int32_t HudCountValue(int32_t word) {
  // The unsigned reading makes a negative word huge, so -1 shows as 9,999 rather than 0; 12,000 is
  // cut to 9,999 as well.
  return static_cast<int32_t>(std::min<uint32_t>(static_cast<uint32_t>(word), kHudCountMax));
}

void StepNamePlateOptions(NamePlateWorkArea* area, const int32_t options[2]) {
  if (area == nullptr) return;
  area->update = 0;
  area->options[0] = std::clamp(options[0], 0, 2);
  area->options[1] = options[1] != 0 ? 1 : 0;
}

void StepFocusSprite(FocusSprite* focus, int32_t ticks) {
  if (focus == nullptr || focus->shown == 0) return;
  focus->countdown = CountDown(focus->countdown, ticks);
  if (focus->countdown == 0) focus->shown = 0;
}

void StepFadeTimers(FadeTimers* timers, int32_t ticks) {
  if (timers == nullptr) return;
  for (int32_t i = 0; i < kFadeTimerCount; ++i) {
    if (timers->on[i] == 0) continue;
    // Only the low 16 bits count as time left: 0x10003 less one tick leaves 2. The result is
    // written back, so the high bits are gone after the first step.
    timers->ticks[i] = CountDown(timers->ticks[i] & 0xFFFF, ticks);
    if (timers->ticks[i] == 0) timers->on[i] = 0;
  }
}

void StepSliderMarker(SliderMarker* marker) {
  if (marker == nullptr || marker->active == 0) return;
  // These clocks move by one per call, not by ticks. From age 0 the marker survives the first step
  // and turns inactive on the second, when age reaches 2.
  ++marker->age;
  ++marker->step;
  if (marker->remaining > 0) --marker->remaining;
  if (marker->age > 1) marker->active = 0;
}

void StepTimedBanner(TimedBanner* banner, int32_t ticks) {
  if (banner == nullptr || banner->active == 0) return;
  banner->counters[0] += ticks;
  // The test is strict: counted from 0 at one tick a frame, the banner is still active at 60 and
  // ends at 61.
  if (banner->counters[0] > kTimedBannerFrames) {
    banner->active = 0;
    banner->counters[0] = banner->counters[1] = 0;
  }
}

void CountDownFadingSprite(FadingSprite* fading, int32_t ticks) {
  // Only the frames left change here: fadeState still reads kFadeRunning once they reach 0.
  if (fading != nullptr && fading->fadeState == kFadeRunning) fading->fadeLeft = CountDown(fading->fadeLeft, ticks);
}

void StepTitleWipe(TitleWipe* wipe, int32_t ticks) {
  if (wipe != nullptr && wipe->shown != 0) wipe->counter += ticks;
}

void StepSlidingPanel(SlidingPanel* panel) {
  if (panel == nullptr) return;
  // The increment sits behind the state test, so one call advances the counter at most once. From
  // 0 the panel is shown on the 12th call; hiding takes 8, since its limit is 7.
  if (panel->state == kPanelShowing && ++panel->counter > kPanelShowFrames) {
    panel->state = kPanelShown;
    panel->counter = 0;
  } else if (panel->state == kPanelHiding && ++panel->counter > kPanelHideFrames) {
    panel->state = kPanelHidden;
    panel->counter = 0;
  }
}

void StepPulsingPrompt(PulsingPrompt* prompt, int32_t ticks) {
  if (prompt != nullptr) prompt->counter = (prompt->counter + ticks) % kPulsingPromptCycle;
}

void UpdateHud() {
  HudObjectTable* table = GetHudObjectTable();
  if (table == nullptr) return;
  HudObjectTable& t = *table;
  const HudServices& services = GetHudServices();
  const int32_t ticks = GetStepTicks();
  const int32_t views = GetHudViewCount();
  int32_t options[2] = {0, 0};
  if (services.namePlateOptions != nullptr) services.namePlateOptions(options);
  for (int32_t view = 0; view < views; ++view) UpdateView(t, view, ticks, options);
  // The subtitle windows step here only, once a frame.
  const bool showing = IsTalkLineShowing(GetTalkSystem());
  for (TalkLineWindow* window : t.talkLineWindows) StepSubtitleWindow(window, showing, ticks);
  StepBattleMessageWindow(t.messageWindow);
  StepTitleWipe(t.titleWipe, ticks);
  if (t.timerWindow != nullptr) services.elements.updateTimerWindow(t.timerWindow);
  StepSlidingPanel(t.slidingPanel);
  UpdateHudTargets(t.miniMapManager, views, ticks);
  if (services.update.resultBoxesStep != nullptr && t.resultBoxes != nullptr) {
    services.update.resultBoxesStep(t.resultBoxes);
  }
  StepPulsingPrompt(t.pulsingPrompt, ticks);
  UpdateRadars(t, views);
  if (t.countDownDisplays != nullptr) {
    int32_t words[kCountDownDisplays] = {-1, -1, -1};
    // The service may have written some words before answering false, so all three are put back to
    // -1.
    if (services.stratagemCountDowns == nullptr || !services.stratagemCountDowns(words)) {
      words[0] = words[1] = words[2] = -1;
    }
    SetCountDownDisplays(t.countDownDisplays, words);
  }
  // The battle map window draws on every view's layer; its clocks step
  // here, once.
  if (t.infoMap != nullptr) t.infoMap->StepLayers();
}

namespace {

constexpr int32_t kStrengthMax = 3000;
constexpr int32_t kGaugeAMax = 500;
constexpr int32_t kGaugeBMax = 1000;
constexpr int32_t kGaugeCMax = 500;
constexpr int32_t kStockMax = 1500;
constexpr uint8_t kPanelFlagBit = 0x20;
constexpr int32_t kBattleKindNoPanel = 12;

// A value word in hundredths, divided in single precision and truncated.
int32_t Hundredths(uint32_t word) { return static_cast<int32_t>(static_cast<float>(word) / 100.0f); }

PanelGauge Gauge(uint32_t maximum, uint32_t current, int32_t cap) {
  PanelGauge g;
  // The maximum is settled first because it bounds the current value, and it is at least 1 so it
  // can serve as a denominator. With 25,000 and 30,000 and a cap of 500 the gauge reads 250 of
  // 250.
  g.maximum = std::clamp(Hundredths(maximum), 1, cap);
  g.current = std::clamp(Hundredths(current), 0, g.maximum);
  return g;
}

// A stock row: its slots of the gauge's whole value plus what the gauge
// holds now.
PanelGauge Stock(uint32_t value, uint32_t current, int32_t slots, int32_t filled, const PanelGauge& gauge) {
  // Kept in 64 bits because whole times slots can pass the 32-bit range before the clamp cuts it.
  const int64_t whole = Hundredths(value);
  PanelGauge g;
  // With value 20,000, current 5,000, 3 slots and 1 filled, whole is 200, the maximum 600 and the
  // current 200 + 50 = 250. With no slots the maximum falls back to the gauge's own, which must
  // not exceed kStockMax for the clamp to be valid; the caps of 500 on gauges A and C ensure that.
  g.maximum = static_cast<int32_t>(std::clamp<int64_t>(whole * slots, gauge.maximum, kStockMax));
  g.current = static_cast<int32_t>(std::clamp<int64_t>(whole * filled + Hundredths(current), 0, g.maximum));
  return g;
}

}  // namespace

StatusPanelValues ComputeStatusPanelValues(const StatusPanelSource& source) {
  StatusPanelValues v;
  if (source.unit >= 0 && source.unit < kBattleNoUnit) {
    v.strength.maximum = std::clamp(source.unitMaximum, 1, kStrengthMax);
    v.strength.current = std::clamp(source.unitCurrent, 0, v.strength.maximum);
  }
  v.danger = IsStatusInDanger(source.statusCurrent, source.statusMaximum);
  v.warning = IsStatusInWarningBand(source.statusCurrent, source.statusMaximum);
  // Each gauge must be worked out before its stock row, which takes the gauge's maximum as its
  // lower bound.
  v.gaugeA = Gauge(source.valueA, source.valueACurrent, kGaugeAMax);
  v.stockASlots = source.stockASlots;
  v.stockAFilled = source.stockAFilled;
  v.stockA = Stock(source.valueA, source.valueACurrent, v.stockASlots, v.stockAFilled, v.gaugeA);
  v.gaugeB = Gauge(source.valueB, source.valueBCurrent, kGaugeBMax);
  v.level = source.level;
  v.flag = (source.flagByte & kPanelFlagBit) != 0;
  v.gaugeC = Gauge(source.valueC, source.valueCCurrent, kGaugeCMax);
  v.stockCSlots = source.stockCSlots;
  v.stockCFilled = source.stockCFilled;
  v.stockC = Stock(source.valueC, source.valueCCurrent, v.stockCSlots, v.stockCFilled, v.gaugeC);
  // A parameter below a thousand would divide by zero; the counts then
  // show as they are.
  const int32_t divisor = std::max(source.countParameter / 1000, 1);
  for (int32_t i = 0; i < 2; ++i) v.counts[i] = source.counts[i] / divisor;
  v.active = source.state == 1 && source.battleKind != kBattleKindNoPanel;
  return v;
}

void UpdateStatusPanelValues(int32_t view, StatusPanel* panel) {
  const auto source = GetHudServices().update.statusPanelSource;
  StatusPanelSource in;
  if (panel == nullptr || source == nullptr || !source(view, &in)) return;
  const StatusPanelValues v = ComputeStatusPanelValues(in);
  panel->maximum = v.strength.maximum;
  panel->current = v.strength.current;
  panel->colourBytes[0] = v.danger ? 1 : 0;
  panel->colourBytes[1] = v.warning ? 1 : 0;
  // A stock row's partial place is its gauge's fill.
  panel->stockADenominator = v.gaugeA.maximum;
  panel->stockANumerator = v.gaugeA.current;
  panel->stockASlots = v.stockASlots;
  panel->stockAFilled = v.stockAFilled;
  panel->stockAWords[0] = v.stockA.maximum;
  panel->stockAWords[1] = v.stockA.current;
  panel->fractionDenominator = v.gaugeB.maximum;
  panel->fractionNumerator = v.gaugeB.current;
  panel->level = v.level;
  panel->updateFlags[0] = v.flag ? 1 : 0;
  panel->stockBDenominator = v.gaugeC.maximum;
  panel->stockBNumerator = v.gaugeC.current;
  panel->stockBSlots = v.stockCSlots;
  panel->stockBFilled = v.stockCFilled;
  panel->stockBWords[0] = v.stockC.maximum;
  panel->stockBWords[1] = v.stockC.current;
  panel->counts[0] = v.counts[0];
  panel->counts[1] = v.counts[1];
  panel->updateFlags[1] = v.active ? 1 : 0;
  panel->updateWord = in.deathSequence;
  panel->slotValue = in.slotValue;
}

bool IsStatusInWarningBand(float current, float maximum) {
  // The negated test also refuses a NaN maximum, before it can reach the division.
  if (!(maximum > 0.0f)) return false;
  const float ratio = current / maximum;
  // The band meets IsStatusInDanger without overlap: a ratio of exactly 0.2f is danger, not
  // warning, and 30 of 100 is warning only.
  return ratio > 0.2f && ratio <= 0.4f;
}

bool IsStatusInDanger(float current, float maximum) {
  if (!(maximum > 0.0f)) return true;
  return current / maximum <= 0.2f;
}

bool IsActionUsable(int32_t slot, int32_t entry, const float* position) {
  const HudUpdateOps& ops = GetHudServices().update;
  if (slot < 0 || slot >= kActionSlots || entry < 0 || entry >= kSetupEntries) return false;
  if (ops.actionRow == nullptr || ops.entryArmy == nullptr || ops.armyActionValue == nullptr) return false;
  ActionRowRule row;
  if (!ops.actionRow(entry, slot, &row)) return false;
  const int32_t army = ops.entryArmy(entry);
  if (army < 0 || army >= kBattleNoArmy) return false;
  float at[3] = {};
  // A given position feeds only the node and condition lookups below; the area tests take the
  // army, so they ignore it.
  if (position != nullptr) {
    std::copy(position, position + 3, at);
  } else if (ops.armyPosition == nullptr || !ops.armyPosition(army, at)) {
    return false;
  }
  if (ops.armyActionValue(army) < row.minimumValue) return false;
  if (row.area != 0) {
    if (row.area < 0 || row.area > kMaxActionArea || ops.armyAreaTest == nullptr) return false;
    const uint32_t flags = ops.armyFlags != nullptr ? ops.armyFlags(army) : 0u;
    const float n = static_cast<float>(row.area);
    // An army with the 0x100 flag is tested with the area as it stands, others with 2.5 times it:
    // area 8 gives 8.0 or 20.0. Without armyFlags the flags read 0, so the larger size applies.
    if (!ops.armyAreaTest(army, (flags & kArmyPlainArea) != 0 ? n : 2.5f * n)) return false;
  }
  // A row that asks for a positive value is also refused in a demo battle, and when
  // armyInNodeActionArea answers true or is missing.
  if (row.minimumValue > 0) {
    if (Demo() || ops.armyInNodeActionArea == nullptr || ops.armyInNodeActionArea(army)) return false;
  }
  // A missing armySide hook gives -1, which fails the ownership, control and kind 3 cases but not
  // the rest.
  const int32_t side = ops.armySide != nullptr ? ops.armySide(army) : -1;
  const auto condition = [&](int32_t kind) {
    return ops.armyCondition != nullptr && ops.armyCondition(kind, army, at);
  };
  switch (row.conditionKind) {
    case -1:
      return true;
    case 0:
    case 1: {
      if (ops.nodeBaseOwner == nullptr || side < 0) return false;
      const int32_t owner = ops.nodeBaseOwner(at);
      // Without this test a negative owner would differ from side and pass kind 1 as if another
      // side held the base.
      if (owner < 0) return false;
      return row.conditionKind == 0 ? owner == side : owner != side;
    }
    case 4:
    case 5: {
      if (ops.nodeControl == nullptr || ops.sidePositiveControl == nullptr || side < 0) return false;
      const int32_t control = ops.nodeControl(at);
      const bool positive = ops.sidePositiveControl(side);
      // Control is signed: at 20 or more it counts for the positive side, at -20 or less for the
      // other. A value such as 15 satisfies neither kind 4 nor kind 5.
      const bool ours = positive ? control >= kControlMargin : control <= -kControlMargin;
      const bool theirs = positive ? control <= -kControlMargin : control >= kControlMargin;
      return row.conditionKind == 4 ? ours : theirs;
    }
    case 2:
      return !Demo() && condition(2);
    case 3:
      return (side == 0 || side == 1) && condition(3);
    case 6:
    case 8:
    case 9:
    case 11:
    case 12:
    case 13:
    case 14:
      return condition(row.conditionKind);
    // Kinds 7 and 10 end here along with unknown values.
    default:
      return false;
  }
}

namespace {

constexpr int32_t kBaseInfoKinds = 12;

}  // namespace

void UpdateBaseInfoPanel(int32_t view, NumberBox* box) {
  if (box == nullptr) return;
  const int32_t kind = GetBattleSetupKind();
  // Leaving here keeps the box's previous contents, unlike a missing base, which clears it.
  if (kind < 0 || kind >= kBaseInfoKinds) return;
  const auto under = GetHudServices().update.baseUnderPlayer;
  HudBaseInfo info;
  const bool known = under != nullptr && under(view, &info);
  if (!known || info.base < 0 || info.base >= kBattleNoBase || !info.inWorld) {
    box->shown = 0;
    // The cleared count cannot equal a valid base number, so the next base found sets changed.
    box->count = kBattleNoBase;
    box->id = -1;
    box->value = 0;
    box->changed = 0;
    box->positiveControl = 0;
    return;
  }
  const uint8_t positive = info.positiveControl ? 1 : 0;
  // Compared before the fields below are overwritten. A new value alone does not set changed: it
  // tells of another base, kind value or control flag.
  box->changed = box->count != info.base || box->id != info.kindValue || box->positiveControl != positive ? 1 : 0;
  box->shown = 1;
  box->count = info.base;
  box->id = info.kindValue;
  box->positiveControl = positive;
  box->value = info.value;
}

void UpdateMiniMapPlayer(int32_t view, MiniMap* map) {
  const HudServices& services = GetHudServices();
  if (map == nullptr || Demo()) return;
  if (services.appBusy != nullptr && services.appBusy()) return;
  if (GetHudSheetA() == nullptr || (services.hudOff != nullptr && services.hudOff())) return;
  const bool eventCamera = TestGameModeFlags(kHudModeEventCamera, 0);
  HudMiniMapPlayer player;
  const auto source = services.update.miniMapPlayerSource;
  if (source == nullptr || !source(view, eventCamera, &player)) return;
  if (!eventCamera) {
    if (player.mapButton) {
      // On a hidden map with the option set, a press picks the unit view whatever the mode was.
      // Otherwise it toggles: group to unit, unit to group.
      const bool opens = player.pressOpensUnitView && map->hideMap != 0;
      const bool toUnitView = opens || map->mapMode == kMiniMapGroupView;
      map->mapMode = toUnitView ? kMiniMapUnitView : kMiniMapGroupView;
    }
    // Tested after the button, so mode 2 overrides a press in the same frame.
    if (player.recordMode == 2) map->mapMode = kMiniMapUnitView;
  }
  MiniMapTransform& t = map->transform;
  // The map's Y is the world z. With no place this frame, the last one stays.
  if (player.placed) {
    t.player1X = player.x;
    t.player1Y = player.z;
    t.heading1 = player.heading;
  }
  // The mode is read after the button has changed it, so a switch to the unit view turns the map
  // in the same frame. In the group view the last rotation stays.
  if (map->mapMode == kMiniMapUnitView) {
    t.rotation = -player.cameraYaw;
    map->rotationSin = std::sin(t.rotation);
    map->rotationCos = std::cos(t.rotation);
  }
  map->onZoneTwo = player.onZoneTwo ? 1 : 0;
  map->armyHasTarget = player.armyHasTarget ? 1 : 0;
  map->hasOrderTarget = player.hasOrderTarget ? 1 : 0;
  if (player.hasOrderTarget) {
    map->orderTargetX = player.orderTargetX;
    map->orderTargetY = player.orderTargetZ;
  }
  if (TestGameModeFlags(kHudModeTwoPlayers, 0) && player.otherPlaced) {
    t.player2X = player.otherX;
    t.player2Y = player.otherZ;
    t.heading2 = player.otherHeading;
  }
}
