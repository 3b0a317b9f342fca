// The recruit and release lines start as blank officer lines whose name
// text is a plain font primitive.

#include "game/realm/battle/ally_bushou_lines.h"

#include <gtest/gtest.h>

#include <cstdint>

namespace {

template <class Line>
void ExpectBlankLine(const Line& line) {
  EXPECT_EQ(line.name.header, 0x40300004u);
  EXPECT_EQ(line.name.alpha, 255);
  EXPECT_EQ(line.name.string, nullptr);
  EXPECT_EQ(line.positionIcon.header & kPrimKindMask, uint32_t{PRIM_SPRITE});
  EXPECT_EQ(line.next, nullptr);
  EXPECT_EQ(line.ticks, 0);
  EXPECT_FALSE(line.cursor || line.lastCursor || line.disabled || line.marked || line.active);
}

TEST(AllyBushouLines, BothStartBlankWithAPlainNameFont) {
  const CUiLineRecruitAllyBushou recruit;
  ExpectBlankLine(recruit);
  const CUiLineFireAllyBushouSelect release;
  ExpectBlankLine(release);
  EXPECT_EQ(release.checkMark.header & kPrimKindMask, uint32_t{PRIM_SPRITE});
}

}  // namespace
