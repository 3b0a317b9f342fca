// The battle's end sequence: the first step's choices by result kind, the
// dimming, the skip and the close, each once and in order.

#include "game/battle/mode/battle_end_sequence.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <vector>

namespace {

// The tests need only the stored values and no ordering between threads, so relaxed access is
// enough.
constexpr auto kEndRelaxed = std::memory_order_relaxed;

// The recording callbacks capture nothing and cannot reach the fixture, so the log is shared by
// the whole file and cleared in SetUp.
std::vector<std::string> g_endCalls;

void Note(const std::string& s) { g_endCalls.push_back(s); }

// The callbacks are matched to the output slots by position, so their order must follow the
// struct. The float argument of the two sound calls is not recorded.
const BattleEndSequenceOutputs kRecordingOutputs{
    [](int32_t t, bool loop, float) { Note("music " + std::to_string(t) + (loop ? " loop" : "")); },
    [](int32_t t, bool loop, float) { Note("jingle " + std::to_string(t) + (loop ? " loop" : "")); },
    [] { Note("stop music"); },
    [](int32_t frames) { Note("fade music " + std::to_string(frames)); },
    [] { Note("stop effects"); },
    [](int32_t player) { Note("stop pad " + std::to_string(player)); },
    [] { Note("stop voices"); },
    [](int32_t kind) { Note("fade " + std::to_string(kind)); },
    [] { Note("resume"); },
};

class BattleEndSequenceTest : public ::testing::Test {
 protected:
  void SetUp() override {
    state_ = InitGameModeState();
    g_endCalls.clear();
  }
  // Runs frames until the end byte or `limit` frames; returns the frames
  // run. `pressAt` presses confirm on that frame (counted from 0).
  int32_t Run(BattleEndSequenceInputs in, int32_t limit, int32_t pressAt = -1) {
    for (int32_t frame = 0; frame < limit; ++frame) {
      // The press lasts one frame only. It is rewritten on each pass, so a value the caller put in
      // padPressed has no effect here.
      in.padPressed = frame == pressAt ? 0x200000u : 0u;
      if (RunBattleEndSequence(&seq_, &banner_, in, kRecordingOutputs)) return frame + 1;
    }
    // A result equal to the limit can also mean that the sequence ended on the very last frame
    // allowed.
    return limit;
  }
  GameModeState* state_ = nullptr;
  BattleEndSequence seq_;
  ResultBannerRecord banner_;
};

TEST_F(BattleEndSequenceTest, FirstStepChoosesByResultKind) {
  struct Case {
    int32_t kind;
    int32_t selection;
    const char* sound;
    int32_t length;
    int32_t banner;  // -1 none shown
    uint8_t resultFlag;
  };
  // Kinds 2 and 5 are the only ones here that play music and set the result flag, with length 420.
  // For kind 6 the selection picks between a looped jingle and one played once; kind 7 shows no
  // banner.
  const Case cases[] = {
      {2, 0, "music 412 loop", 420, 0, 1},   {5, 2, "music 59", 420, 2, 1},
      {0, 0, "jingle 61", 300, 1, 0},        {1, 2, "jingle 61", 300, 1, 0},
      {6, 0, "jingle 413 loop", 660, 3, 0},  {6, 2, "jingle 60", 660, 3, 0},
      {7, 0, "jingle 61", 180, -1, 0},       {3, 0, "jingle 413 loop", 660, 1, 0},
      {4, 2, "jingle 60", 660, 1, 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.kind);
    g_endCalls.clear();
    // Sequence and banner start fresh for each case, because the first step runs only on a
    // sequence that has not advanced yet.
    seq_ = {};
    banner_ = {};
    state_->outcome.store(c.kind, kEndRelaxed);
    BattleEndSequenceInputs in;
    in.soundSelection = c.selection;
    EXPECT_FALSE(RunBattleEndSequence(&seq_, &banner_, in, kRecordingOutputs));
    // The whole list is compared, so the order counts too: the result sound starts first and the
    // stops follow.
    EXPECT_EQ(g_endCalls, (std::vector<std::string>{c.sound,
        "stop effects", "stop pad 0", "stop pad 1", "stop voices"}));
    EXPECT_EQ(seq_.length, c.length);
    EXPECT_EQ(seq_.resultFlag, c.resultFlag);
    EXPECT_EQ(seq_.elapsed, 1);
    EXPECT_EQ(banner_.shown, c.banner >= 0 ? 1 : 0);
    if (c.banner >= 0) {
      EXPECT_EQ(banner_.value, c.banner);
    }
  }
}

// The blocked victory returns true from its first step. No sound, stop or banner comes out, yet
// the request to leave the battle is still made.
TEST_F(BattleEndSequenceTest, AVictoryThatCannotPlayEndsAtOnce) {
  state_->outcome.store(2, kEndRelaxed);
  BattleEndSequenceInputs in;
  in.victoryBlocked = true;
  EXPECT_TRUE(RunBattleEndSequence(&seq_, &banner_, in, kRecordingOutputs));
  EXPECT_TRUE(g_endCalls.empty());
  EXPECT_EQ(banner_.shown, 0);
  EXPECT_EQ(state_->setRequestA.load(kEndRelaxed) & kGameFlagBattleLeave, kGameFlagBattleLeave);
}

TEST_F(BattleEndSequenceTest, UnskippedSequenceDimsThenClosesOnceEach) {
  for (uint32_t step : {1u, 2u}) {
    SCOPED_TRACE(step);
    g_endCalls.clear();
    seq_ = {};
    // The request is cleared between passes, so the leave flag checked below comes from this pass.
    state_->setRequestA.store(0, kEndRelaxed);
    state_->outcome.store(0, kEndRelaxed);  // length 300
    BattleEndSequenceInputs in;
    in.fadeScreenExists = true;
    in.frameStep = step;
    // The close comes at length plus 180, here 480, and the comparison is strict. With step 1 the
    // frame that sees 481 is the 482nd; with step 2 the one that sees 482 is the 242nd. The limit
    // of 1000 is never reached.
    const int32_t frames = Run(in, 1000);
    // The dimming once e passes 300, the close once e passes 480.
    EXPECT_EQ(frames, static_cast<int32_t>(480 / step + 2));
    EXPECT_EQ(g_endCalls, (std::vector<std::string>{"jingle 61",
        "stop effects", "stop pad 0", "stop pad 1", "stop voices", "fade 3", "fade 0"}));
    EXPECT_EQ(seq_.flags, kEndSequenceClosing | kEndSequenceClosed);
    EXPECT_EQ(state_->setRequestA.load(kEndRelaxed) & kGameFlagBattleLeave, kGameFlagBattleLeave);
  }
}

TEST_F(BattleEndSequenceTest, OnePressAfter61FramesOfVictorySkipsAndClosesAtOnce) {
  state_->outcome.store(2, kEndRelaxed);
  BattleEndSequenceInputs in;
  in.soundSelection = kBattleSecondMusicSet;
  // The press on frame 61 (e = 61) is the frame that ends the sequence:
  // the skip to d + 121 and the close in the same step, with the music
  // stopped (second music set) and the closing fade, never the dimming.
  EXPECT_EQ(Run(in, 1000, 61), 62);
  // The skip sets the elapsed time to 541, and the same step then adds its one frame, which gives
  // 542.
  EXPECT_EQ(seq_.elapsed, 420 + 121 + 1);
  EXPECT_EQ(seq_.flags, kEndSequenceClosing | kEndSequenceClosed);
  EXPECT_EQ(seq_.endByte, 1);
  EXPECT_EQ(g_endCalls, (std::vector<std::string>{"music 59",
      "stop effects", "stop pad 0", "stop pad 1", "stop voices", "stop music", "fade 0"}));
  EXPECT_EQ(state_->setRequestA.load(kEndRelaxed) & kGameFlagBattleLeave, kGameFlagBattleLeave);

  // Presses too early do nothing: 60 frames into a victory, 120 into any
  // other end.
  struct Case {
    uint8_t resultFlag;
    int32_t elapsed;
    bool skips;
  };
  // The result flag stored in the sequence picks the waiting time, not the outcome, which stays 2
  // in these four cases. Both limits are strict: 60 is too early and 61 skips.
  for (const Case& c : {Case{1, 60, false}, Case{1, 61, true}, Case{0, 120, false}, Case{0, 121, true}}) {
    SCOPED_TRACE(c.elapsed);
    BattleEndSequence early;
    early.elapsed = c.elapsed;
    early.length = 420;
    early.resultFlag = c.resultFlag;
    // This is a different bit from the press used above, and it skips just the same.
    in.padPressed = 0x400000u;
    EXPECT_EQ(RunBattleEndSequence(&early, &banner_, in, kRecordingOutputs), c.skips);
    EXPECT_EQ(early.elapsed, c.skips ? 420 + 121 + 1 : c.elapsed + 1);
    EXPECT_EQ(early.flags, c.skips ? kEndSequenceClosing | kEndSequenceClosed : 0u);
  }
}

TEST_F(BattleEndSequenceTest, ContinuedBattleIgnoresPressesAndResumesOnce) {
  state_->outcome.store(1, kEndRelaxed);  // length 300
  BattleEndSequenceInputs in;
  in.continued = true;
  // The input is not changed in the loop, so the button counts as pressed on every frame.
  in.padPressed = 0x200000u;
  int32_t frames = 0;
  for (; frames < 1000; ++frames) {
    if (RunBattleEndSequence(&seq_, &banner_, in, kRecordingOutputs)) break;
  }
  // The press at e = 121 skips to 421; later presses do not close.
  EXPECT_EQ(frames, 121 + 60);
  EXPECT_EQ(g_endCalls, (std::vector<std::string>{"jingle 61",
      "stop effects", "stop pad 0", "stop pad 1", "stop voices", "fade 0", "resume"}));
  // A further step after the end must not repeat the fade or the resume, so the log stays at seven
  // entries.
  RunBattleEndSequence(&seq_, &banner_, in, kRecordingOutputs);
  EXPECT_EQ(g_endCalls.back(), "resume");
  EXPECT_EQ(g_endCalls.size(), 7u);
}

TEST_F(BattleEndSequenceTest, HeldSequenceStartsOverWithoutAJingle) {
  state_->outcome.store(3, kEndRelaxed);
  state_->flagsA.store(kModeEndSequenceHeld, kEndRelaxed);
  // A sequence far past its length and already closing shows that the held flag throws all of that
  // away.
  seq_.elapsed = 800;
  seq_.length = 660;
  seq_.flags = kEndSequenceClosing;
  RunBattleEndSequence(&seq_, &banner_, {}, kRecordingOutputs);
  // The restarting step leaves the time at 0 and does not count its own frame. The first step's
  // choices therefore wait for the next call, which makes the stops but plays no result sound.
  EXPECT_EQ(seq_.elapsed, 0);
  EXPECT_EQ(seq_.length, 0);
  EXPECT_EQ(seq_.flags, 0u);
  RunBattleEndSequence(&seq_, &banner_, {}, kRecordingOutputs);
  EXPECT_EQ(g_endCalls, (std::vector<std::string>{"stop effects", "stop pad 0", "stop pad 1", "stop voices"}));
  // The held bit is cleared again so that it does not stay set in the mode state after this test.
  state_->flagsA.store(0, kEndRelaxed);
}

}  // namespace
