/*
 * Checks the record that tracks one system message at a time, from opening through closing to the
 * stored answer. OpenSystemMessageOnce passes the text to the installed opener and marks the
 * record open; OnSystemMessageClosed later stores whether the first button was chosen and marks it
 * closed. Callers poll the record, so a second message is refused until the first has closed. The
 * opener is replaced by a recorder, and the record is cleared around each test because it is
 * shared.
 */
#include "engine/core/system_message_answer.h"

#include <gtest/gtest.h>

#include <atomic>
#include <string>
#include <thread>

#include "engine/core/engine_core_services.h"
#include "tests/support/scoped_services.h"

namespace {

// A stand-in for the shell's message window: remembers what it was asked to
// show and lets the test close the box later.
struct RecordingOpener {
  // These are static because the service slot takes a plain function pointer, which carries no
  // object; SetUp therefore has to reset them.
  static inline int calls = 0;
  static inline std::string lastText;
  static int32_t Open(const char* text) {
    ++calls;
    lastText = text;
    return 0;
  }
};

class SystemMessageAnswerTest : public ::testing::Test {
 protected:
  void SetUp() override {
    RecordingOpener::calls = 0;
    RecordingOpener::lastText.clear();
    ClearSystemMessageAnswer();
    services_->openSystemMessage = &RecordingOpener::Open;
  }
  void TearDown() override { ClearSystemMessageAnswer(); }
  SystemMessageAnswer* answer_ = GetSystemMessageAnswer();
  ScopedServices<&GetEngineCoreServices, &InstallEngineCoreServices> services_;
};

TEST_F(SystemMessageAnswerTest, OpensOnceUntilClosed) {
  for (int32_t kind : {0, 1, 2}) {
    ASSERT_TRUE(OpenSystemMessageOnce("save failed", answer_, kind)) << kind;
    EXPECT_EQ(answer_->open, 1);
    EXPECT_EQ(answer_->answeredFirst, 0);
    // A second message while the first is up shows nothing.
    EXPECT_FALSE(OpenSystemMessageOnce("other", answer_, kind));
    EXPECT_EQ(RecordingOpener::calls, 1);
    EXPECT_EQ(RecordingOpener::lastText, "save failed");
    EXPECT_EQ(answer_->open, 1);

    // Button 1 counts as the first answer and returns true, button 2 returns false; kind 0 is
    // closed with the former here, kinds 1 and 2 with the latter.
    EXPECT_EQ(OnSystemMessageClosed(kind == 0 ? 1 : 2), kind == 0);
    EXPECT_EQ(answer_->open, 0);
    EXPECT_EQ(answer_->answeredFirst, kind == 0 ? 1 : 0);
    RecordingOpener::calls = 0;
  }
}

TEST_F(SystemMessageAnswerTest, WithoutAMessageWindowTheFirstButtonAnswersAtOnce) {
  // A default-constructed service table supplies the opener used when no window is installed.
  services_->openSystemMessage = EngineCoreServices{}.openSystemMessage;
  EXPECT_TRUE(OpenSystemMessageOnce("text", answer_, 0));
  // The call still reports success, but the record is already closed, so a caller polling it goes
  // on without waiting for a close.
  EXPECT_EQ(answer_->open, 0);
  EXPECT_EQ(answer_->answeredFirst, 1);
  ClearSystemMessageAnswer();
  EXPECT_EQ(answer_->answeredFirst, 0);
}

TEST_F(SystemMessageAnswerTest, RefusedInputChangesNothing) {
  // Kinds run from 0 to 2, so 3 and -1 lie just outside either end.
  EXPECT_FALSE(OpenSystemMessageOnce("text", answer_, 3));
  EXPECT_FALSE(OpenSystemMessageOnce("text", answer_, -1));
  EXPECT_FALSE(OpenSystemMessageOnce(nullptr, answer_, 0));
  EXPECT_FALSE(OpenSystemMessageOnce("text", nullptr, 0));
  EXPECT_EQ(answer_->open, 0);
  EXPECT_EQ(RecordingOpener::calls, 0);
}

TEST_F(SystemMessageAnswerTest, LongTextIsCutTo511Bytes) {
  const std::string text(700, 'm');
  ASSERT_TRUE(OpenSystemMessageOnce(text.c_str(), answer_, 1));
  EXPECT_EQ(RecordingOpener::lastText, std::string(511, 'm'));
}

// The window code closes the box on the main thread while the stepping
// thread polls the record and opens the next message.
TEST_F(SystemMessageAnswerTest, CloseFromAnotherThread) {
  constexpr int kRounds = 2000;
  std::atomic<int> opened{0};
  std::thread closer([&] {
    // The count moves on only after a close, and a close happens only when more boxes were opened
    // than closed, so each one matches a real message.
    for (int closed = 0; closed < kRounds;) {
      if (opened.load() > closed) {
        OnSystemMessageClosed(1);
        ++closed;
      }
    }
  });
  for (int i = 0; i < kRounds; ++i) {
    ASSERT_TRUE(OpenSystemMessageOnce("ask", answer_, 0));
    opened.fetch_add(1);
    // The answer is read only after open is seen as 0 with acquire order, which is why the relaxed
    // load below is enough: the closing side has to store the answer before it clears open.
    while (__atomic_load_n(&answer_->open, __ATOMIC_ACQUIRE) != 0) {
    }
    EXPECT_EQ(__atomic_load_n(&answer_->answeredFirst, __ATOMIC_RELAXED), 1);
  }
  closer.join();
  EXPECT_EQ(RecordingOpener::calls, kRounds);
}

}  // namespace
