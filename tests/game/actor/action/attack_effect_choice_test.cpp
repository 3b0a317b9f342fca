/*
 * Checks which effect number an attack gets from its weapon class, flag, type and loaded state,
 * one table row per combination.
 */
#include "game/actor/action/attack_effect_choice.h"

#include <gtest/gtest.h>

namespace {

struct EffectCase {
  const char* name;
  int32_t weaponClass;
  bool flagged;
  bool typed;
  bool loaded;
  int32_t want;
};

TEST(ChooseAttackEffect, PicksKindFromLoadFlagClassAndType) {
  // Loaded: 99 needs the flag and a class below 3, otherwise 98. Loose: class 3 and up gives 96
  // typed or 94 plain, lower classes 97 or 95, flagged or not.
  const EffectCase cases[] = {
      {"loaded flagged low class", 2, true, false, true, 99},
      {"loaded flagged class 0", 0, true, true, true, 99},
      {"loaded flagged class 3", 3, true, false, true, 98},
      {"loaded unflagged low class", 1, false, true, true, 98},
      {"loaded ignores type", 0, false, false, true, 98},
      {"loose class 3 typed", 3, true, true, false, 96},
      {"loose class 3 plain", 3, false, false, false, 94},
      {"loose class 200 typed", 200, false, true, false, 96},
      {"loose class 2 typed", 2, false, true, false, 97},
      {"loose class 2 plain", 2, true, false, false, 95},
      {"loose class 0 plain", 0, false, false, false, 95},
  };
  for (const EffectCase& c : cases) {
    EXPECT_EQ(ChooseAttackEffect(c.weaponClass, c.flagged, c.typed, c.loaded), c.want) << c.name;
  }
}

}  // namespace
