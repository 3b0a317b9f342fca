// The realm's prompts: each shows its own system text row as a choice
// message of the current screen and hands the answer to the owner's
// handler.

#include "game/realm/screens/realm_prompts.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <string>

#include "game/app/game_system.h"
#include "game/ui/free_win.h"
#include "tests/game/realm/screens/residence_panel_world.h"

namespace realm_prompts_test {

// One table drives the prompt functions through the same check: open the prompt, read the message
// from the current screen, then call its stored callback. Answer gets the fixture back through the
// owner pointer and sets answered_, proving that handler and owner were both passed on.
class RealmPromptsTest : public residence_panels::ResidencePanelWorld {
 protected:
  static void Answer(void* owner) { static_cast<RealmPromptsTest*>(owner)->answered_ = true; }
  bool answered_ = false;
};

TEST_F(RealmPromptsTest, EachPromptShowsItsRowAndInstallsTheHandler) {
  Start();
  struct Case {
    void (*open)(void*, CFrame::Callback);
    const char* text;
  };
  // The numbered text tables make system row n read "S" followed by n, so a prompt taking the
  // wrong row shows the wrong number.
  const Case cases[] = {
      {&OpenPrompt1312, "S1312"}, {&OpenPrompt1348, "S1348"}, {&OpenPrompt1353, "S1353"},
      {&OpenPrompt1354, "S1354"}, {&OpenPrompt1355, "S1355"}, {&OpenPrompt1359, "S1359"},
      {&OpenPrompt1360, "S1360"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.text);
    c.open(this, &Answer);
    const CFreeWin& message = screen_.CurrentMessageWindow();
    ASSERT_NE(message.text, nullptr);
    EXPECT_EQ(std::string(message.text), c.text);
    EXPECT_EQ(message.callback, &Answer);
    EXPECT_EQ(message.callbackObject, this);
    EXPECT_EQ(message.cancelAllowed, 0);
    message.callback(message.callbackObject);
    EXPECT_TRUE(answered_);
    // Cleared so the next prompt cannot pass on the answer of this one.
    answered_ = false;
  }
}

TEST_F(RealmPromptsTest, WithoutAScreenNothingIsShown) {
  Start();
  // Start registers the screen, so it is withdrawn afterwards; the prompt must then leave the
  // window's text and callback null.
  GetGameSystem()->currentFrame.store(nullptr);
  OpenPrompt1312(this, &Answer);
  EXPECT_EQ(screen_.CurrentMessageWindow().callback, nullptr);
  EXPECT_EQ(screen_.CurrentMessageWindow().text, nullptr);
}

}  // namespace realm_prompts_test
