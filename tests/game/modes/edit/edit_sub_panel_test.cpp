// The child panel of an edit window: the cursor look per mode byte and
// what opening and closing do to the panel and the window's record of it.

#include "game/modes/edit/edit_sub_panel.h"

#include <gtest/gtest.h>

#include "game/ui/dominy_window.h"

namespace {

class RecordingSubPanel : public CDominyWindowBase {
 public:
  void OnActivate() override { ++activations; }
  void OnDeactivate() override { ++deactivations; }
  void SetFocusWindow(bool set) override { focused = set ? 1 : 0; }

  int32_t activations = 0;
  int32_t deactivations = 0;
  int32_t focused = -1;
};

struct LookCase {
  uint8_t mode;
  bool active;
  int32_t kind;
  uint16_t colour;
  uint8_t shown;
};

const LookCase kLookCases[] = {
    {1, true, 11, 0x0C0C, 1}, {1, false, 24, 0x0008, 0}, {0, true, 0, 0x0C00, 1},
    {0, false, 13, 0x0800, 1}, {7, false, 24, 0x0008, 0},
};

TEST(EditSubPanelTest, TheLookFollowsTheModeByte) {
  for (const LookCase& c : kLookCases) {
    const EditSubPanelLook look = GetEditSubPanelLook(c.mode, c.active);
    EXPECT_EQ(look.kind, c.kind) << int{c.mode} << c.active;
    EXPECT_EQ(look.colour, c.colour) << int{c.mode} << c.active;
    EXPECT_EQ(look.shown, c.shown) << int{c.mode} << c.active;
  }
}

// Opening clears the two words, runs the panel's own hook, starts the
// look's transition and focuses the panel; closing runs the other hook
// with the closed look's transition and marks the panel closed.
TEST(EditSubPanelTest, OpeningAndClosingDriveThePanel) {
  for (const uint8_t mode : {uint8_t{0}, uint8_t{1}}) {
    RecordingSubPanel panel;
    EditSubPanel host;
    host.panel = &panel;
    host.mode = mode;
    host.words[0] = 5;
    host.words[1] = -3;

    ActivateEditSubPanel(&host);
    EXPECT_EQ(host.words[0], 0);
    EXPECT_EQ(host.words[1], 0);
    EXPECT_EQ(panel.activations, 1);
    EXPECT_EQ(panel.deactivations, 0);
    EXPECT_EQ(panel.focused, 1);
    EXPECT_EQ(panel.showPart.kind, mode != 0 ? kTransitionOpenAtOnce : kTransitionFadeIn);
    EXPECT_TRUE(panel.IsShown());
    EXPECT_EQ(host.closed, 0);
    EXPECT_EQ(host.look.colour, mode != 0 ? 0x0C0C : 0x0C00);

    host.words[0] = 9;
    DeactivateEditSubPanel(&host);
    EXPECT_EQ(host.words[0], 9);  // only an opening starts them again
    EXPECT_EQ(panel.deactivations, 1);
    EXPECT_EQ(panel.showPart.kind, mode != 0 ? kTransitionCloseAtOnce : kTransitionFadeOut);
    EXPECT_EQ(host.closed, 1);
    EXPECT_EQ(host.look.shown, mode != 0 ? 0 : 1);
  }
}

TEST(EditSubPanelTest, AWindowWithoutAPanelIsLeftAlone) {
  EditSubPanel host;
  host.words[0] = 4;
  host.closed = 1;
  ActivateEditSubPanel(&host);
  EXPECT_EQ(host.words[0], 4);
  EXPECT_EQ(host.closed, 1);
  DeactivateEditSubPanel(&host);
  ActivateEditSubPanel(nullptr);
  DeactivateEditSubPanel(nullptr);
}

}  // namespace
