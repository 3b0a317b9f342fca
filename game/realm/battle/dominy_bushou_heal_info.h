#pragma once
// CDominyBushouHealInfo: the passive panel of the officer steps whose
// command changes an officer's injury value. For each of the officer's
// five effective abilities it shows the value now (with the injury value
// as it is) on the left and after the change on the right, each gauge
// marked with the ability of the uninjured officer. The owner sets the
// officer and the change; the panel takes no input and reports nothing.
//
// What the panel shows is worked out first (GetBushouHealValues), then
// laid into the member primitives and queued as one range.
//
// Sections: the shown values, the panel.
//
// Threads: the thread that steps the screen.

#include <cstdint>

#include "game/realm/battle/dominy_bushou_info.h"

// ---------------------------------------------------------- the shown values

inline constexpr int32_t kHealInfoWidth = 554;
inline constexpr int32_t kHealInfoHeight = 278;
inline constexpr int32_t kHealInfoAbilities = 5;
inline constexpr int32_t kHealInfoLastInjury = 255;
// Value colours: unchanged from the uninjured officer, lowered.
inline constexpr int32_t kHealColourFull = 1;
inline constexpr int32_t kHealColourLowered = 10;

struct BushouHealValues {
  bool shown = false;
  // Window sheet entry of the relationship plate (60 a partner, 61 the
  // partner word's officer, else 59), the gender icon (22, 23; -1 hidden)
  // and the mark sheet's position icon (6 + position; -1 hidden).
  int32_t plate = 59;
  int32_t genderIcon = -1;
  int32_t positionIcon = -1;
  const char* name = "";
  int32_t level = 1;  // the level byte + 1
  int32_t experience = 0;
  float experienceFill = 0.0f;
  // The injury value now and after the change, both 0..255.
  int32_t injuryNow = 0;
  int32_t injuryAfter = 0;
  // Per ability: uninjured, now and after; the colours of now and after;
  // the gauges' fills and the uninjured marker, all 0..1.
  int32_t base[kHealInfoAbilities] = {};
  int32_t now[kHealInfoAbilities] = {};
  int32_t after[kHealInfoAbilities] = {};
  int32_t nowColour[kHealInfoAbilities] = {};
  int32_t afterColour[kHealInfoAbilities] = {};
  float nowFill[kHealInfoAbilities] = {};
  float afterFill[kHealInfoAbilities] = {};
  float marker[kHealInfoAbilities] = {};
};
// Nothing shown for an officer outside 0..2102 or without a record. The
// change is added to the injury value and the sum held within 0..255.
BushouHealValues GetBushouHealValues(int32_t officer, int32_t change);

// ---------------------------------------------------------------- the panel

class CDominyBushouHealInfo : public CDominyWindowBase {
 public:
  CDominyBushouHealInfo() : CDominyWindowBase(false) {}
  ~CDominyBushouHealInfo() override;

  // Both words stored as given: a bad officer draws nothing, a change past
  // the injury value's range is held within it when drawn.
  void SetOfficerAndChange(int32_t shownOfficer, int32_t injuryChange) {
    officer = shownOfficer;
    change = injuryChange;
  }
  // Nothing, not even the frame, unless the officer is 0..2102.
  void DrawContents() override;

  using Gauge = BushouInfoGauge;
  struct Prims {
    CPrimStretch9 frame;
    CPrimStretch9 panels[2];
    CPrimSprt levelMark;
    CPrimSprt plate;
    CPrimSprt gender;
    CPrimSprt position;
    CPrimSprt arrow;
    // The header: name, level, experience label and value.
    CPrimFont name;
    CPrimFont level;
    CPrimFont experienceLabel;
    CPrimFont experience;
    Gauge experienceGauge;
    CPrimFont labels[2][kHealInfoAbilities];
    CPrimFont values[2][kHealInfoAbilities];
    Gauge gauges[2][kHealInfoAbilities];
  };

  // What the last DrawContents laid out.
  const Prims& GetPrims() const { return prims_; }

  int32_t officer = -1;
  int32_t change = 0;

 private:
  Prims prims_;
};
