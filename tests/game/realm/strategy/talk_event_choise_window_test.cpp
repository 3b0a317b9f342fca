// The talk events' question window: the answers each kind offers, the
// cursor's first press and wrap, the decide that closes it and the answer
// delivered only once the close has ended, the focus it borrows, and the
// one instance's operations.

#include "game/realm/strategy/talk_event_choise_window.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <vector>

#include "engine/core/pad_state_block.h"
#include "game/ui/ui_services.h"
#include "game/ui/window.h"
#include "tests/game/ui/text_window_fixture.h"
#include "tests/support/pad_press.h"

namespace {

// The service hook returns this variable's address, so the window reads and writes it as the
// screen's focus. A test puts the previous holder here and later sees who holds the focus.
CUIWindow* g_focus = nullptr;
uint32_t g_colours[40];

struct Answers {
  std::vector<int32_t> heard;
  // The window hands back the object it was opened with and the index of the answer. A list, and
  // not just the last value, shows a second delivery as a second entry.
  static void Hear(void* object, int32_t answer) { static_cast<Answers*>(object)->heard.push_back(answer); }
};

class TalkChoiceTest : public TextWindowFixture {
 protected:
  void SetUp() override {
    TextWindowFixture::SetUp();
    g_focus = nullptr;
    // Entry i differs from the others in its low byte, i * 5: 0, 5, 10 and so on up to 195, which
    // still fits the byte. The colour comparison in the drawing test relies on distinct entries.
    for (uint32_t i = 0; i < 40; ++i) g_colours[i] = 0xFF000000u | (i * 5u);
    ui_->currentFocusSlot = [] { return &g_focus; };
    ui_->textColours = []() -> const uint32_t* { return g_colours; };
    Start();
    ASSERT_NE(CreatePadStateBlock(), nullptr);
  }
  void TearDown() override {
    // The window goes first, while the pad block and the base fixture's state still exist. The
    // call is also made when a test has already destroyed the window.
    DestroyTalkEventChoiseWindow();
    DestroyPadStateBlock();
    TextWindowFixture::TearDown();
  }
  // Opened through `kind`'s opener and at rest.
  CTalkEventChoiseWindow* Open(int32_t kind, Answers* answers) {
    EXPECT_TRUE(CreateTalkEventChoiseWindow());
    CTalkEventChoiseWindow* window = GetTalkEventChoiseWindow();
    // The kind follows from the answer strings passed: none gives kind 0 with the answers S0 and
    // S1, two give kind 1, three give kind 2.
    if (kind == 0) OpenTalkEventChoise(answers, &Answers::Hear, "Q");
    if (kind == 1) OpenTalkEventChoise(answers, &Answers::Hear, "Q", "yes", "no");
    if (kind == 2) OpenTalkEventChoise(answers, &Answers::Hear, "Q", "a", "b", "c");
    for (int32_t i = 0; i < kTransitionOpenTicks; ++i) window->Update();
    return window;
  }
  static void Press(CTalkEventChoiseWindow* window, uint32_t bits) { RunWithPad0Pressed(*window, bits); }

  ScopedServices<&GetUiServices, &InstallUiServices> ui_;
};

TEST_F(TalkChoiceTest, TheCursorStartsOnNoAnswerAndWrapsOnlyOnAFreshPress) {
  // `down` picks OnDown or OnUp and `fresh` is its argument; `moved` and `cursor` are what that
  // call must return and leave behind.
  struct Step {
    bool down;
    bool fresh;
    bool moved;
    int32_t cursor;
  };
  struct Case {
    const char* what;
    int32_t kind;
    // The steps run on one window, so each starts from the cursor the one before left. In the
    // fourth case it goes from -1 to 0 and 1, then a held down is refused at 1 and a fresh one
    // wraps to 0.
    std::vector<Step> steps;
  } const cases[] = {
      {"the first down highlights answer 0", 1, {{true, true, true, 0}}},
      {"the first up highlights answer 0", 2, {{false, false, true, 0}}},
      {"two answers: held up on 0 stays, a fresh one wraps",
       1, {{true, true, true, 0}, {false, false, false, 0}, {false, true, true, 1}}},
      {"two answers: held down on 1 stays, a fresh one wraps",
       0, {{true, true, true, 0}, {true, false, true, 1}, {true, false, false, 1}, {true, true, true, 0}}},
      {"three answers step one by one",
       2, {{true, true, true, 0}, {true, false, true, 1}, {true, false, true, 2}, {false, false, true, 1}}},
      {"three answers wrap up to the last", 2, {{false, true, true, 0}, {false, true, true, 2}}},
      {"no answers: nothing moves", 7, {{true, true, false, -1}, {false, true, false, -1}}},
  };
  for (const Case& c : cases) {
    CTalkEventChoiseWindow window;
    // The kind decides how many answers the cursor can reach, so it is set before the activation.
    // Kind 7 has none, which keeps the cursor at -1.
    window.kind = c.kind;
    window.OnActivate();
    for (const Step& s : c.steps) {
      const bool moved = s.down ? window.OnDown(s.fresh) : window.OnUp(s.fresh);
      EXPECT_EQ(moved, s.moved) << c.what;
      EXPECT_EQ(window.cursor, s.cursor) << c.what;
    }
  }
}

TEST_F(TalkChoiceTest, TheAnswerIsDeliveredOnceTheCloseHasEndedAndTheFocusGoesBack) {
  CUIWindow before;
  // Set before opening, because the window saves the slot's holder when it takes the focus and
  // gives that one back.
  g_focus = &before;
  Answers answers;
  CTalkEventChoiseWindow* window = Open(1, &answers);
  EXPECT_EQ(g_focus, window) << "the question takes the focus";
  EXPECT_EQ(window->cursor, -1);

  const uint32_t decide = GetButtonMaskA(GetPadStateBlock());
  const uint32_t cancel = GetButtonMaskB(GetPadStateBlock());
  Press(window, decide);
  Press(window, cancel);
  EXPECT_EQ(window->decided, 0) << "neither a decide without an answer nor a cancel is taken";
  EXPECT_EQ(window->showPart.kind, kTalkChoiceOpenKind);

  // From -1 the first down reaches answer 0, the second answer 1.
  Press(window, kPadDown);
  Press(window, kPadDown);
  ASSERT_EQ(window->cursor, 1);
  Press(window, decide);
  EXPECT_EQ(window->showPart.kind, kTalkChoiceCloseKind);
  EXPECT_TRUE(answers.heard.empty()) << "not in the step of the decide";
  // Stops one tick short of the end: a close of 8 ticks gets 7 passes. A down taken here would
  // wrap the cursor from 1 to 0.
  for (int32_t i = 0; i + 1 < kTransitionCloseTicks; ++i) {
    window->Update();
    Press(window, kPadDown);
    EXPECT_TRUE(window->IsInputLocked()) << "locked while it closes";
  }
  EXPECT_EQ(window->cursor, 1) << "the closing window takes no input";
  EXPECT_TRUE(answers.heard.empty());
  window->Update();
  // This query is not a plain read: it gives true here and false two lines below with no step
  // between. Another call added in front of it would change what the later checks see.
  EXPECT_TRUE(window->IsInputLocked()) << "the close has ended: delivered, still locked in that step";
  EXPECT_EQ(answers.heard, std::vector<int32_t>{1});
  EXPECT_FALSE(window->IsInputLocked()) << "open again after the delivery";
  EXPECT_EQ(g_focus, &before);
  window->Input();
  EXPECT_EQ(answers.heard.size(), 1u) << "heard once";
}

// The step in which the close ends delivers the answer and takes no press:
// a decide in that step would close the closed window again and deliver a
// second answer.
TEST_F(TalkChoiceTest, ADecideInTheStepOfTheDeliveryIsNotASecondAnswer) {
  Answers answers;
  CTalkEventChoiseWindow* window = Open(1, &answers);
  const uint32_t decide = GetButtonMaskA(GetPadStateBlock());
  Press(window, kPadDown);
  Press(window, decide);
  // Ends the close without an input step, so the decide below falls exactly in the step that
  // delivers.
  for (int32_t i = 0; i < kTransitionCloseTicks; ++i) window->Update();
  Press(window, decide);
  EXPECT_EQ(answers.heard, std::vector<int32_t>{0});
  EXPECT_EQ(window->decided, 0) << "the delivered window stays closed";
  // A close wrongly started by that decide would end within these ticks and deliver a second 0 at
  // the next input.
  for (int32_t i = 0; i < kTransitionCloseTicks; ++i) window->Update();
  window->Input();
  EXPECT_EQ(answers.heard, std::vector<int32_t>{0}) << "heard once";
}

// The focus is back before the listener hears the answer: a listener that
// asks the next question at once leaves the question focused, and its
// answer then returns the focus to the window before both.
TEST_F(TalkChoiceTest, AListenerThatAsksAgainKeepsTheFocusForTheNextQuestion) {
  CUIWindow before;
  g_focus = &before;
  struct Chain {
    int32_t heard = 0;
    static void Hear(void* object, int32_t) {
      auto* chain = static_cast<Chain*>(object);
      // Counted before asking, so the second answer finds 2 and the chain ends. The new question
      // is opened from inside the delivery of the first one.
      if (++chain->heard == 1) OpenTalkEventChoise(chain, &Chain::Hear, "again", "x", "y");
    }
  } chain;
  ASSERT_TRUE(CreateTalkEventChoiseWindow());
  CTalkEventChoiseWindow* window = GetTalkEventChoiseWindow();
  const uint32_t decide = GetButtonMaskA(GetPadStateBlock());
  OpenTalkEventChoise(&chain, &Chain::Hear, "Q");
  for (int32_t question = 1; question <= 2; ++question) {
    for (int32_t i = 0; i < kTransitionOpenTicks; ++i) window->Update();
    Press(window, kPadDown);
    Press(window, decide);
    for (int32_t i = 0; i < kTransitionCloseTicks; ++i) window->Update();
    // Delivers the answer. In the first pass the listener reopens the window during this call,
    // which is why the next pass starts with the opening ticks and no opener.
    window->Input();
    EXPECT_EQ(chain.heard, question);
    EXPECT_EQ(g_focus, question == 1 ? static_cast<CUIWindow*>(window) : &before) << question;
  }
}

// A question asked over one still open (or still closing) keeps the focus
// the first one saved: the window must not save itself and, once answered,
// leave the screen's focus on a closed window.
TEST_F(TalkChoiceTest, AQuestionAskedOverAnOpenOneGivesTheFocusBackToTheWindowBefore) {
  const uint32_t decide = GetButtonMaskA(GetPadStateBlock());
  // The first pass asks again over a question at rest, the second over one that is already decided
  // and closing.
  for (const bool closing : {false, true}) {
    CUIWindow before;
    g_focus = &before;
    Answers answers;
    CTalkEventChoiseWindow* window = Open(1, &answers);
    if (closing) {
      Press(window, kPadDown);
      Press(window, decide);
    }
    // Replaces the first question. In the closing pass its decided answer 0 is dropped, or the
    // list below would hold two zeros.
    OpenTalkEventChoise(&answers, &Answers::Hear, "again", "x", "y");
    for (int32_t i = 0; i < kTransitionOpenTicks; ++i) window->Update();
    Press(window, kPadDown);
    Press(window, decide);
    for (int32_t i = 0; i < kTransitionCloseTicks; ++i) window->Update();
    window->Input();
    EXPECT_EQ(answers.heard, std::vector<int32_t>{0}) << closing;
    EXPECT_EQ(g_focus, &before) << closing;
    // Ends the window before this pass's `before` and `answers` leave scope, since it was given
    // pointers to both.
    DestroyTalkEventChoiseWindow();
  }
}

TEST_F(TalkChoiceTest, TheKindsShowTheirAnswersWithTheCursorsInItsColour) {
  struct Case {
    int32_t kind;
    const char* answers[3];
  } const cases[] = {{0, {"S0", "S1", ""}}, {1, {"yes", "no", ""}}, {2, {"a", "b", "c"}}};
  for (const Case& c : cases) {
    Answers answers;
    CTalkEventChoiseWindow* window = Open(c.kind, &answers);
    Press(window, kPadDown);
    Reset2DDrawList();
    window->DrawContents();
    // The question and the three answers are expected as one range that ends just past the last
    // answer, so their order and adjacency in the window matter.
    EXPECT_TRUE(QueuedRange(&window->questionFont, &window->answerFonts[2] + 1)) << c.kind;
    EXPECT_EQ(Text(window->questionFont), "Q");
    ASSERT_NE(window->questionFont.quads, nullptr);
    EXPECT_FLOAT_EQ(window->questionFont.quads[0].y0, kTalkChoiceY);
    const PrimColor plain = window->questionFont.quads[0].colour;
    for (int32_t i = 0; i < 3; ++i) {
      const CPrimFont& font = window->answerFonts[i];
      EXPECT_EQ(Text(font), c.answers[i]) << c.kind << " answer " << i;
      // An empty answer has no quads to look at: the third one of kinds 0 and 1.
      if (font.quads == nullptr) continue;
      EXPECT_FLOAT_EQ(font.quads[0].x0, kTalkChoiceX + 40.0f);
      // The lines are 24 apart below the question: answer 0 at +24, answer 1 at +48, answer 2 at
      // +72.
      EXPECT_FLOAT_EQ(font.quads[0].y0, kTalkChoiceY + 24.0f * static_cast<float>(i + 1));
      EXPECT_EQ(font.quads[0].colour.r == plain.r, i != 0) << c.kind << ": only answer 0 is highlighted";
    }
    DestroyTalkEventChoiseWindow();
  }
}

TEST_F(TalkChoiceTest, TheOneInstanceIsMadeOnceAndItsOperationsNeedIt) {
  CCtrlWindow control;
  Answers answers;
  // With no instance the opener does nothing; in particular it does not make one.
  OpenTalkEventChoise(&answers, &Answers::Hear, "Q");
  EXPECT_FALSE(HasTalkEventChoiseWindow());
  EXPECT_FALSE(AddTalkEventChoiseWindowTo(&control));
  EXPECT_FALSE(AttachTalkEventChoiseWindowToFrame());
  DestroyTalkEventChoiseWindow();

  ASSERT_TRUE(CreateTalkEventChoiseWindow());
  CTalkEventChoiseWindow* window = GetTalkEventChoiseWindow();
  ASSERT_TRUE(CreateTalkEventChoiseWindow());
  EXPECT_EQ(GetTalkEventChoiseWindow(), window) << "one instance";
  EXPECT_FLOAT_EQ(window->x, kTalkChoiceX);
  EXPECT_FLOAT_EQ(window->showPart.pivotY, kTalkChoiceY);
  EXPECT_TRUE(AddTalkEventChoiseWindowTo(&control));
  EXPECT_TRUE(control.IsChild(window));
  // Taken out again because the window is deleted below while `control` lives on to the end of the
  // test.
  control.RemoveChild(window);

  OpenTalkEventChoise(&answers, &Answers::Hear, "Q");
  EXPECT_EQ(g_focus, window);
  DestroyTalkEventChoiseWindow();
  EXPECT_FALSE(HasTalkEventChoiseWindow());
  EXPECT_EQ(g_focus, nullptr) << "a deleted window is not left the focus";
}

}  // namespace
