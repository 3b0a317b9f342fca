// The army order handlers on the small map of ArmyStateFixture.

#include "game/battle/ai/army_orders.h"

#include <gtest/gtest.h>

TEST(ArmyOrdersPlaceholder, Builds) {}
