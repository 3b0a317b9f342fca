#pragma once
// The HUD's per-frame update: once a running frame (after the actors'
// final phase, before the draw) it advances each element's clocks and
// hands the elements the values they draw. Steps whose data lie with
// other owners go through HudServices members (hud_services.h); a null
// one is skipped. Also the rule deciding whether a side's battle action
// can be used now.

#include <cstdint>

struct FadeTimers;
struct FadingSprite;
struct FocusSprite;
struct PulsingPrompt;
struct SliderMarker;
struct SlidingPanel;
struct TimedBanner;
struct TitleWipe;
struct NamePlateWorkArea;
struct NumberBox;
struct MiniMap;
struct StatusPanel;

// A timed banner ends once its counter passes this many frames.
inline constexpr int32_t kTimedBannerFrames = 60;
// The pulsing prompt's cycle and the mini-map blink's.
inline constexpr int32_t kPulsingPromptCycle = 180;
// Scores and counts shown are held to this.
inline constexpr int32_t kHudCountMax = 9999;

// The whole update (nothing without the HUD table).
void UpdateHud();

// The element steps the update runs, `ticks` the frame's ticks.
void StepNamePlateOptions(NamePlateWorkArea* area, const int32_t options[2]);
void StepFocusSprite(FocusSprite* focus, int32_t ticks);
void StepFadeTimers(FadeTimers* timers, int32_t ticks);
void StepSliderMarker(SliderMarker* marker);
void StepTimedBanner(TimedBanner* banner, int32_t ticks);
// A running fade's frames left fall by `ticks`, not below 0.
void CountDownFadingSprite(FadingSprite* fading, int32_t ticks);
void StepTitleWipe(TitleWipe* wipe, int32_t ticks);
void StepSlidingPanel(SlidingPanel* panel);
void StepPulsingPrompt(PulsingPrompt* prompt, int32_t ticks);

// A score word read unsigned and held to 0..9,999.
int32_t HudCountValue(int32_t word);

// The status module's ratio current / maximum (single precision) lies in
// the warning band: above 0.2 and at most 0.4. A maximum of 0 or less is
// never in it.
bool IsStatusInWarningBand(float current, float maximum);
// The danger flag: ratio 0.2 or less (a maximum of 0 or less reads as
// danger).
bool IsStatusInDanger(float current, float maximum);

// What a player's status panel values are worked out from: the player's
// unit strength, its value words (hundredths, read unsigned) and bytes,
// its side set-up entry's two count words and the battle parameter that
// divides them, and its actor's status module values.
struct StatusPanelSource {
  int32_t unit = 150;  // 150 or more: none
  int32_t unitMaximum = 0;
  int32_t unitCurrent = 0;
  float statusCurrent = 0.0f;
  float statusMaximum = 0.0f;
  uint32_t valueA = 0, valueACurrent = 0;
  uint8_t stockASlots = 0, stockAFilled = 0;
  uint32_t valueB = 0, valueBCurrent = 0;
  uint8_t level = 0;
  uint8_t flagByte = 0;
  uint32_t valueC = 0, valueCCurrent = 0;
  uint8_t stockCSlots = 0, stockCFilled = 0;
  int32_t counts[2] = {};
  int32_t countParameter = 0;  // per thousand
  int32_t state = 0;           // 1: active
  int32_t battleKind = 0;
  // The player's death-sequence word and the view's slot value, passed
  // through as they are.
  int32_t deathSequence = 0;
  int32_t slotValue = 0;
};

// A gauge or stock row's maximum and current value.
struct PanelGauge {
  int32_t maximum = 1;
  int32_t current = 0;
};

struct StatusPanelValues {
  PanelGauge strength;
  bool danger = false;
  bool warning = false;
  PanelGauge gaugeA;
  int32_t stockASlots = 0, stockAFilled = 0;
  PanelGauge stockA;
  PanelGauge gaugeB;
  int32_t level = 0;
  bool flag = false;
  PanelGauge gaugeC;
  int32_t stockCSlots = 0, stockCFilled = 0;
  PanelGauge stockC;
  int32_t counts[2] = {};
  bool active = false;
};

// The panel's values: every maximum at least 1 and every current within
// 0..its maximum; with no unit the strength shows 1 and 0. A count
// parameter below 1,000 leaves the counts undivided.
StatusPanelValues ComputeStatusPanelValues(const StatusPanelSource& source);

// View `view`'s status panel from its player (HudUpdateOps::
// statusPanelSource): the main gauge takes the strength, the colour bytes
// the danger and warning flags, stock row A gauge A's fraction with stock
// A's slots, stock row B gauge C's with stock C's, the fraction gauge
// gauge B; each stock's maximum and current go to the row's two update
// words. Without a source (no player this frame) the panel keeps what it
// showed. The finishing step is the caller's.
void UpdateStatusPanelValues(int32_t view, StatusPanel* panel);

// The parts of an action row that decide whether it can be used.
struct ActionRowRule {
  int32_t conditionKind = -1;  // -1, 0..14
  int32_t minimumValue = 0;
  int32_t area = 0;            // 0..20; 0 none
};

// Action slot `slot` (0..5) of side set-up entry `entry` (0..41) can be
// used now, at `position` (x, y, z) or, with none, at its army's
// position. Unknown data (a null answer, an index out of range) makes it
// not usable.
bool IsActionUsable(int32_t slot, int32_t entry, const float* position);

// The base under a view's player as its number box tells of it.
struct HudBaseInfo {
  int32_t base = 20;  // 0..19; anything else none
  // The base's place lies inside the battle world.
  bool inWorld = false;
  int32_t kindValue = 0;
  // The owning side's positive-control flag.
  bool positiveControl = false;
  int32_t value = 0;  // the base's value word: the number shown
};

// View `view`'s number box from the base under its player
// (HudUpdateOps::baseUnderPlayer), only while the battle set-up exists with
// a battle kind 0..11: no base, or a base outside the battle world, clears
// and hides the box.
void UpdateBaseInfoPanel(int32_t view, NumberBox* box);

// What a view's player answers for its mini-map.
struct HudMiniMapPlayer {
  // The view's pad pressed its map button (bit 0x40) this frame.
  bool mapButton = false;
  // The option that a press on a closed map opens the unit view.
  bool pressOpensUnitView = false;
  // The map record's mode word (2 holds the unit view).
  int32_t recordMode = 0;
  // The player's place (world x, z) and heading: its actor's, or the event
  // camera's when asked for it. False: no place this frame.
  bool placed = false;
  float x = 0.0f, z = 0.0f, heading = 0.0f;
  // The view camera's yaw, which the unit view turns with.
  float cameraYaw = 0.0f;
  bool onZoneTwo = false;
  bool armyHasTarget = false;
  bool hasOrderTarget = false;
  float orderTargetX = 0.0f, orderTargetZ = 0.0f;
  // The other player's place and heading (asked for with two players).
  bool otherPlaced = false;
  float otherX = 0.0f, otherZ = 0.0f, otherHeading = 0.0f;
};

// View `view`'s mini-map from its player (HudUpdateOps::miniMapPlayerSource):
// nothing in a demo battle, while busy, without the HUD sheets or while
// the HUD is off. Without the event camera a press of the map button turns
// the map between the group and the unit view (a closed map opens on the
// unit view when the option says so), and the map record's mode 2 holds
// the unit view; the player's place and heading are copied, the unit view
// turns against the camera's yaw, and the zone, target and order target
// values are kept; with two players the other's place too.
void UpdateMiniMapPlayer(int32_t view, MiniMap* map);
