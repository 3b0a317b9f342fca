// The realm screens' plain officer line: what an officer line queues, the
// name's colour by the line's state, the position icon only for positions
// 0..9, and nothing at all for an item that is no officer.

#include "game/realm/screens/line_dominy_bushou.h"

#include <gtest/gtest.h>

#include <cstdint>

#include "game/realm/realm_accessors.h"
#include "game/ui/draw_list_2d.h"
#include "tests/game/realm/screens/command_draw_world.h"

namespace line_dominy_bushou_test {

class LineDominyBushouTest : public command_world::CommandDrawWorld {
 protected:
  void SetUp() override {
    CommandDrawWorld::SetUp();
    Officer(7, 2, 2, 5);
    Officer(8, 2, 10, 5);
  }
};

TEST_F(LineDominyBushouTest, TheNameColourFollowsRefusalFirstThenTheCursor) {
  struct Case {
    bool disabled, cursor;
    int32_t colour;
  };
  const Case cases[] = {{false, false, 4}, {false, true, 0}, {true, true, 5}, {true, false, 5}};
  CUiLineDominyBushou line;
  for (const Case& c : cases) {
    line.disabled = c.disabled;
    line.cursor = c.cursor;
    EXPECT_EQ(line.NameColour(), c.colour) << c.disabled << c.cursor;
  }
}

TEST_F(LineDominyBushouTest, AnOfficerQueuesNameAndIconAndOtherItemsQueueNothing) {
  struct Case {
    int32_t item;
    int32_t queued;
    bool iconShown;
  };
  // Officer 8 holds position 10, which has no icon.
  const Case cases[] = {{7, 1, true}, {8, 1, false}, {2103, 0, false}, {-1, 0, false}, {INT32_MAX, 0, false}};
  for (const Case& c : cases) {
    CUiLineDominyBushou line;
    line.item = static_cast<BUSHOU_ID>(c.item);
    line.x = 100.0f;
    line.y = 200.0f;
    line.position.SetHidden(true);
    const int32_t before = Get2DDrawListCount();
    line.Draw();
    EXPECT_EQ(Get2DDrawListCount() - before, c.queued) << c.item;
    EXPECT_EQ(!line.position.IsHidden(), c.iconShown) << c.item;
  }
  EXPECT_EQ(GetOfficerPosition(8), 10);
}

TEST_F(LineDominyBushouTest, ALineStartsOnItemZeroUnlinkedAndInactive) {
  CUiLineDominyBushou line;
  EXPECT_EQ(static_cast<int32_t>(line.item), 0);
  EXPECT_EQ(line.next, nullptr);
  EXPECT_FALSE(line.active);
}

}  // namespace line_dominy_bushou_test
