// Captions: laid out for their text, 100 pixels above the bottom of the
// screen, parked off the screen without an anchor, and shown as a waiting
// message whose close reaches the owner.

#include "game/realm/screens/realm_captions.h"

#include <gtest/gtest.h>

#include <string>

#include "game/app/game_system.h"
#include "game/ui/sprite_text.h"
#include "tests/game/realm/screens/residence_panel_world.h"

namespace realm_captions_test {

// The tests compare PlaceCaption with the general message box layout, then open a message through
// ShowCenteredMessage and read it back from the current screen's message window. Closed receives
// the fixture as its owner pointer and counts calls, which shows that the callback and its object
// arrive as a pair.
class RealmCaptionsTest : public residence_panels::ResidencePanelWorld {
 protected:
  static void Closed(void* owner) { ++static_cast<RealmCaptionsTest*>(owner)->closed_; }
  int32_t closed_ = 0;
};

TEST_F(RealmCaptionsTest, ACaptionSitsAHundredPixelsAboveTheBottomOrOffTheScreen) {
  Start();
  // One line, two lines and no text give different heights. The bottom edge must stay at 720 - 100
  // = 620 for each, so a taller caption grows upwards.
  for (const char* text : {"one line", "a first line\nand a second, longer line of the caption", ""}) {
    SCOPED_TRACE(text);
    TextPoint centred{};
    TextPoint size{};
    CalcMessageBoxLayout(text, false, &centred, &size);
    FrameRect place;
    PlaceCaption(&screen_, text, &place);
    EXPECT_FLOAT_EQ(place.x, centred.x);
    EXPECT_FLOAT_EQ(place.y + place.height, 720.0f - 100.0f);
    EXPECT_FLOAT_EQ(place.width, size.x);
    EXPECT_FLOAT_EQ(place.height, size.y);
    // Without a screen the corner goes to (1280, 720), just past the visible area, but the size is
    // still computed.
    PlaceCaption(nullptr, text, &place);
    EXPECT_FLOAT_EQ(place.x, 1280.0f);
    EXPECT_FLOAT_EQ(place.y, 720.0f);
    EXPECT_FLOAT_EQ(place.width, size.x);
  }
  // Filled with other numbers first: left untouched, y + height would be 2 + 4 = 6, not 620.
  FrameRect place{1, 2, 3, 4};
  PlaceCaption(&screen_, nullptr, &place);
  EXPECT_FLOAT_EQ(place.y + place.height, 620.0f) << "a null text is laid out as the empty one";
  // A null result pointer must be tolerated; there is nothing to compare, only that the call
  // returns.
  PlaceCaption(&screen_, "x", nullptr);
}

TEST_F(RealmCaptionsTest, TheCentredMessageWaitsAtTheCaptionAndItsCloseReachesTheOwner) {
  Start();
  const char* text = "The land has fallen.";
  ASSERT_TRUE(ShowCenteredMessage(text, CaptionOwner{this, &Closed}));
  const CFreeWin& message = screen_.CurrentMessageWindow();
  ASSERT_NE(message.text, nullptr);
  EXPECT_EQ(std::string(message.text), text);
  FrameRect place;
  PlaceCaption(&screen_, text, &place);
  EXPECT_FLOAT_EQ(message.frame.y, place.y);
  EXPECT_FLOAT_EQ(message.frame.x, place.x);
  EXPECT_EQ(message.cancelAllowed, 0);
  ASSERT_EQ(message.callback, &Closed);
  // Invokes the stored callback by hand, standing in for the player closing the message.
  message.callback(message.callbackObject);
  EXPECT_EQ(closed_, 1);
}

TEST_F(RealmCaptionsTest, WithoutAScreenNothingOpensAndNoCloseIsRegistered) {
  Start();
  // Has to come after Start, which registers the screen. The screen object itself lives on, so its
  // message window can still be checked for staying empty.
  GetGameSystem()->currentFrame.store(nullptr);
  EXPECT_FALSE(ShowCenteredMessage("text", CaptionOwner{this, &Closed}));
  EXPECT_EQ(screen_.CurrentMessageWindow().text, nullptr);
  EXPECT_EQ(screen_.CurrentMessageWindow().callback, nullptr);
  EXPECT_EQ(closed_, 0);
}

}  // namespace realm_captions_test
