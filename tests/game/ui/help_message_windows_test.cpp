// The one-line help windows: which text each kind shows, the frame sized
// to it, and the pair queued even while hidden.

#include "game/ui/help_message_windows.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <string>

#include "tests/game/ui/text_window_fixture.h"

namespace {

class HelpMessageWindowTest : public TextWindowFixture {};

struct Shown {
  bool hidden;
  std::string text;
  float frameWidth;
};

// The draw list is emptied first, so a later search of the queue sees only what this draw added.
// The window counts as hidden only when both its text and its frame are. A null string is turned
// into "" because a std::string must not be built from a null pointer.
Shown Draw(CHelpMessageWindowBase* window) {
  PlaceDominyWindow(window, 100.0f, 50.0f);
  Reset2DDrawList();
  window->DrawContents();
  const CPrimStretch9& frame = window->help.frame;
  return Shown{window->help.text.IsHidden() && frame.IsHidden(),
               window->help.text.string != nullptr ? window->help.text.string : "", frame.x1 - frame.x0};
}

TEST_F(HelpMessageWindowTest, EachKindShowsItsTextInAFrameSizedToIt) {
  Start();
  // In row and key, -2 marks a column the case does not use, because -1 is itself a value under
  // test. The first column that is not -2 picks the window kind, and the string help takes what
  // remains.
  struct Case {
    const char* what;
    int32_t row;       // one-line help: the row
    // Key k reads row 2590 + k: key 1095 gives 3685, the last row, and key 1096 gives 3686, one
    // past the table.
    int32_t key;       // key help: the key
    const char* str;   // string help: the text
    bool hidden;
    const char* text;
  } const cases[] = {
      {"row -1 shows nothing", -1, -2, nullptr, true, ""},
      {"row 12", 12, -2, nullptr, false, "S12"},
      {"the last row", 3685, -2, nullptr, false, "S3685"},
      {"past the table: an empty text", 3686, -2, nullptr, false, ""},
      {"key -1 shows nothing", -2, -1, nullptr, true, ""},
      {"key 0 reads row 2590", -2, 0, nullptr, false, "S2590"},
      {"key 1095 is the last with a text", -2, 1095, nullptr, false, "S3685"},
      {"key 1096: an empty text", -2, 1096, nullptr, false, ""},
      {"an empty string shows nothing", -2, -2, "", true, ""},
      {"a null string shows nothing", -2, -2, nullptr, true, ""},
      {"the screen's string", -2, -2, "Go", false, "Go"},
  };
  for (const Case& c : cases) {
    CSubOneLineHelpMessageWindow oneLine;
    CSubKeyHelpMessageWindow keyHelp;
    CSubStrKeyHelpMessageWindow strHelp;
    CHelpMessageWindowBase* window = &strHelp;
    if (c.row != -2) {
      oneLine.textId = c.row;
      window = &oneLine;
    } else if (c.key != -2) {
      keyHelp.key = c.key;
      window = &keyHelp;
    } else {
      strHelp.text = c.str;
    }
    const Shown shown = Draw(window);
    EXPECT_EQ(shown.hidden, c.hidden) << c.what;
    // This comes before the skip below, so the hidden cases are held to it too.
    EXPECT_TRUE(QueuedRange(&window->help.frame, &window->help + 1)) << c.what << ": queued hidden or not";
    if (c.hidden) continue;
    EXPECT_EQ(shown.text, c.text) << c.what;
    // Each character adds 22 to a margin of 14: "S12" gives 80, "S3685" gives 124 and an empty
    // text still gives 14.
    EXPECT_FLOAT_EQ(shown.frameWidth, 22.0f * static_cast<float>(std::string(c.text).size()) + 14.0f) << c.what;
    EXPECT_FLOAT_EQ(window->help.frame.x0, 100.0f) << c.what;
    EXPECT_FLOAT_EQ(window->help.frame.y1 - window->help.frame.y0, 36.0f) << c.what;
  }
}

TEST_F(HelpMessageWindowTest, AFullDrawListTakesNothingMore) {
  Start();
  // The same primitive is pushed over and over, since only the number of entries matters here.
  static const CPrimFont filler;
  while (!Is2DDrawListFull()) ASSERT_TRUE(PushDrawEntry(&filler, &filler + 1, kDrawLayerAll));
  CSubOneLineHelpMessageWindow window;
  window.textId = 5;
  window.DrawContents();
  EXPECT_EQ(Get2DDrawListCount(), kDrawListCapacity);
  EXPECT_EQ(Text(window.help.text), "S5") << "laid out all the same";
}

}  // namespace
