#include <gtest/gtest.h>
#include "game/battle/ai/group_ai.h"
TEST(GroupAiBuild, Compiles) { EXPECT_EQ(kGroupStates, 11); }
