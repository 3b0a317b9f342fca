/*
 * Runs talk lines, unit voices and the subtitle window against a scripted voice channel.
 * StartTalkLine fills the record of one side, and StepTalkSystem moves it from start through
 * waiting and showing back to idle, asking the hooks in hud_->talk whether the channel is busy or
 * the voice is done. The hooks read and log to the fixture's Voice through g_voice, so a test
 * steers the line by changing voice_ and then compares the logged calls. Reaching the showing
 * state also starts the window's slide, which StepSubtitleWindow carries on separately. The later
 * tests call the layout, drawing and picture functions directly.
 */
#include "game/battle/hud/talk_line.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <string>
#include <vector>

#include "game/battle/hud/talk_line_window.h"
#include "game/ui/texture_slots.h"
#include "tests/support/hud_fixture.h"

namespace {

// A voice channel that starts busy once a voice is asked for and stays
// busy for `busyFrames` steps (-1: for ever), then plays until told done.
struct Voice {
  bool busy = false;
  int32_t busyFrames = 0;
  bool finished = false;
  uint32_t armyFlags = 0;
  // Requests in the order they came. Tests compare the whole list or its last entry, so it has to
  // be emptied between scenarios.
  std::vector<std::string> calls;
};
// The hooks are lambdas without captures and reach the running test's voice through this pointer,
// which is set from SetUp to TearDown.
Voice* g_voice = nullptr;

class TalkLineTest : public HudFixture {
 protected:
  void SetUp() override {
    HudFixture::SetUp();
    g_voice = &voice_;
    ResetTalkSystem(&talk_);
    HudTalkOps& ops = hud_->talk;
    ops.voiceChannelBusy = [] {
      // The poll that brings the count to 0 already answers false: with busyFrames 5, four polls
      // say busy and the fifth ends the wait. At -1 the count does not move and busy stays set.
      if (g_voice->busy && g_voice->busyFrames > 0 && --g_voice->busyFrames == 0) g_voice->busy = false;
      return g_voice->busy;
    };
    ops.voiceFinished = [] { return g_voice->finished; };
    ops.startVoice = [](int32_t id, int32_t bank, float pitch) {
      g_voice->busy = g_voice->busyFrames != 0;
      char call[48];
      // %g drops trailing zeros, so the expected strings read 0.25 and 0 for the pitch.
      std::snprintf(call, sizeof(call), "start %d %d %g", id, bank, static_cast<double>(pitch));
      g_voice->calls.push_back(call);
    };
    ops.markVoiceStop = [] { g_voice->calls.push_back("stop"); };
    // Row 90 plays edit officer person 900; every other row is its own
    // person.
    ops.rowPerson = [](int32_t row) { return row == 90 ? 900 : row; };
    // The speaker's own row is asked, not its person.
    ops.personVoice = [](int32_t row, float* pitch, int32_t* bank) {
      *pitch = row == 90 ? 0.25f : -1.0f;
      *bank = 2;
      return true;
    };
    ops.armyFlagsA = [](int32_t) { return g_voice->armyFlags; };
    ops.lineEnded = [](int32_t side) { g_voice->calls.push_back("end " + std::to_string(side)); };
    ops.unitMayCall = [](int32_t unit, int32_t) { return unit != 7; };
    // Unlike startVoice this leaves busy alone, so the unit voice test sets the channel busy
    // itself.
    ops.requestUnitVoice = [](int32_t unit, int32_t) { g_voice->calls.push_back("unit " + std::to_string(unit)); };
  }
  void TearDown() override {
    g_voice = nullptr;
    HudFixture::TearDown();
  }
  // Steps until the line of the current side leaves `state`; the steps taken.
  int32_t StepWhile(int32_t state, int32_t limit = 2000) {
    int32_t n = 0;
    // The limit ends the loop for a state that is not left. A result equal to the limit can also
    // mean the state was left on the very last step; a second call then returns 0, which is how
    // the tests that call twice tell the two apart.
    while (talk_.lines[talk_.currentSide].state == state && n < limit) {
      StepTalkSystem(&talk_);
      ++n;
    }
    return n;
  }

  Voice voice_;
  TalkSystem talk_;
};

TEST_F(TalkLineTest, LineCyclePerSide) {
  struct Case {
    const char* name;
    int32_t side;
    // For row 10 the personVoice hook would give pitch -1 and bank 2, yet the request has to carry
    // bank 0 and pitch 0. Row 90, whose person is 900, gets the hook's own bank 2 and pitch 0.25.
    int32_t row;        // the speaker's master row
    int32_t busyFrames;  // -1: the voice never starts
    const char* start;  // the voice request
    int32_t waited;     // steps in the waiting state
    uint8_t timed;
  } const cases[] = {
      {"a voice that plays, side 0", 0, 10, 5, "start 40 0 0", 5, 0},
      {"an edit officer's own voice, side 1", 1, 90, 3, "start 40 2 0.25", 3, 0},
      {"a voice that never starts shows after 601 ticks", 0, 10, -1, "start 40 0 0", 601, 1},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    ResetTalkSystem(&talk_);
    // A finished flag left over from the case before would end the next untimed line at once, and
    // old calls would spoil the comparison of the log.
    voice_ = Voice{};
    voice_.busyFrames = c.busyFrames;
    // StepWhile watches the line of the current side, so this has to match the side the line is
    // started on.
    talk_.currentSide = c.side;
    SubtitleWindow* window = Table().talkLineWindows[c.side];
    ResetTalkLineWindow(window);
    ASSERT_TRUE(StartTalkLine(&talk_, c.side, c.row, 3, 1, 40, "hello", 5));
    // The side is taken until its line ends, so a second start is refused.
    EXPECT_FALSE(StartTalkLine(&talk_, c.side, c.row, 3, 1, 40, "again", 5));
    StepTalkSystem(&talk_);
    ASSERT_EQ(voice_.calls, std::vector<std::string>{c.start});
    EXPECT_EQ(StepWhile(TALK_LINE_WAITING), c.waited);
    const TalkLineRecord& line = talk_.lines[c.side];
    ASSERT_EQ(line.state, TALK_LINE_SHOWING);
    EXPECT_EQ(line.timed, c.timed);
    EXPECT_EQ(window->state, SUBTITLE_SLIDING_IN);
    EXPECT_EQ(window->subtitle, 1);
    EXPECT_TRUE(IsTalkLineShowing(talk_));
    if (c.timed != 0) {
      // Giving up on a voice sends a stop. No voice will then report its end, so the line runs on
      // a count of its own and leaves after 181 steps.
      EXPECT_EQ(voice_.calls.back(), "stop");
      EXPECT_EQ(StepWhile(TALK_LINE_SHOWING), 181);
    } else {
      EXPECT_EQ(StepWhile(TALK_LINE_SHOWING, 50), 50) << "an untimed line waits for its voice";
      voice_.finished = true;
      EXPECT_EQ(StepWhile(TALK_LINE_SHOWING), 1);
    }
    EXPECT_EQ(voice_.calls.back(), "end " + std::to_string(c.side));
  }
}

TEST_F(TalkLineTest, SilentArmyBusyChannelAndSkip) {
  // A speaker whose army is silenced ends before any sound.
  voice_.armyFlags = 0x4;
  ASSERT_TRUE(StartTalkLine(&talk_, 0, 10, 3, 1, 40, "x", 5));
  StepTalkSystem(&talk_);
  EXPECT_EQ(talk_.lines[0].state, TALK_LINE_IDLE);
  // The end is reported although no voice was requested. The skip further down does the reverse:
  // it logs a stop and no end.
  EXPECT_EQ(voice_.calls, std::vector<std::string>{"end 0"});
  // Flags of an army of none are not asked.
  voice_.calls.clear();
  // armyFlags still holds 0x4, so it is army 250 that lets this line past the check.
  ASSERT_TRUE(StartTalkLine(&talk_, 0, 10, 3, 1, 40, "x", 250));
  voice_.busy = true;
  voice_.busyFrames = -1;
  StepTalkSystem(&talk_);
  EXPECT_EQ(talk_.lines[0].state, TALK_LINE_START) << "a busy channel holds the line back";
  EXPECT_TRUE(voice_.calls.empty());
  // A skip is handled even while a busy channel holds the line in its start state, before any
  // voice was requested.
  talk_.skip = 1;
  StepTalkSystem(&talk_);
  EXPECT_EQ(talk_.lines[0].state, TALK_LINE_IDLE);
  EXPECT_EQ(voice_.calls, std::vector<std::string>{"stop"});
}

// While the demo layer holds the talk back a voice that never starts is
// not given up.
TEST_F(TalkLineTest, APausedTalkKeepsItsLineWaiting) {
  static bool paused;
  paused = true;  // a repeated run finds it false
  hud_->talk.talkPaused = [] { return paused; };
  voice_.busyFrames = -1;
  ASSERT_TRUE(StartTalkLine(&talk_, 0, 10, 3, 1, 40, "x", 250));
  StepTalkSystem(&talk_);
  // 700 steps are more than the 601 that otherwise end the wait. The full 601 are needed again
  // after the pause, so paused steps do not count towards it.
  EXPECT_EQ(StepWhile(TALK_LINE_WAITING, 700), 700);
  paused = false;
  EXPECT_EQ(StepWhile(TALK_LINE_WAITING), 601);
}

TEST_F(TalkLineTest, UnitVoiceRestsTwoMinutesAndStopsUnderTheSubtitleOnlyFlag) {
  UnitVoiceRecord& rec = talk_.unitVoice;
  rec.state = TALK_LINE_START;
  rec.unit = 3;
  voice_.busyFrames = 2;
  voice_.busy = true;
  StepTalkSystem(&talk_);
  EXPECT_EQ(rec.state, TALK_LINE_WAITING);
  EXPECT_EQ(voice_.calls, std::vector<std::string>{"unit 3"});
  StepTalkSystem(&talk_);
  // busyFrames is 2, so the channel is free by the second of these steps.
  StepTalkSystem(&talk_);
  EXPECT_EQ(rec.state, TALK_LINE_SHOWING);
  voice_.finished = true;
  StepTalkSystem(&talk_);
  EXPECT_EQ(rec.state, TALK_LINE_IDLE);
  // The rest is counted from the frame in which the voice ended, not from its request.
  EXPECT_EQ(rec.nextAllowed, GetModeFrameCounter() + kUnitVoiceRest);

  // A unit that may not call goes back to idle; the flag stops the step.
  rec.state = TALK_LINE_START;
  rec.unit = 7;
  StepTalkSystem(&talk_);
  EXPECT_EQ(rec.state, TALK_LINE_IDLE);
  rec.state = TALK_LINE_START;
  rec.unit = 3;
  SetFlags(kHudModeSubtitleOnly, 0);
  StepTalkSystem(&talk_);
  EXPECT_EQ(rec.state, TALK_LINE_START);
}

TEST_F(TalkLineTest, SubtitleWindowSlidesStaysWhileItsLineShowsAndSlidesOut) {
  SubtitleWindow* w = Table().talkLineWindows[0];
  ShowSubtitle(w, 1, "line", 0);
  int32_t steps = 0;
  auto stepUntil = [&](int32_t state, bool showing) {
    steps = 0;
    while (w->state == state && steps < 1000) {
      // Passing 2 ticks tells the message kinds apart: a subtitle needs 8 steps for its slide, the
      // other kind 8 / 2 = 4.
      StepSubtitleWindow(w, showing, 2);
      ++steps;
    }
  };
  stepUntil(SUBTITLE_SLIDING_IN, true);
  EXPECT_EQ(steps, 8) << "a subtitle steps one a frame whatever the ticks";
  EXPECT_EQ(w->state, SUBTITLE_SHOWN);
  for (int32_t i = 0; i < 300; ++i) StepSubtitleWindow(w, true, 1);
  EXPECT_EQ(w->state, SUBTITLE_SHOWN) << "stays while its line shows";
  StepSubtitleWindow(w, false, 1);
  EXPECT_EQ(w->state, SUBTITLE_SLIDING_OUT);
  stepUntil(SUBTITLE_SLIDING_OUT, false);
  EXPECT_EQ(steps, 8);
  EXPECT_EQ(w->state, SUBTITLE_HIDDEN);

  // The other message kind steps by the frame's ticks.
  w->state = SUBTITLE_SLIDING_IN;
  w->tick = 0;
  w->subtitle = 0;
  stepUntil(SUBTITLE_SLIDING_IN, false);
  EXPECT_EQ(steps, 4);
}

TEST_F(TalkLineTest, SubtitleLayoutRules) {
  struct Width {
    // The layout is the text plus 76, but at least 230: a text of 154 just reaches that minimum
    // and one of 300 gives 376.
    float text, layout;
  } const widths[] = {{0.0f, 230.0f}, {100.0f, 230.0f}, {154.0f, 230.0f}, {300.0f, 376.0f}};
  for (const Width& c : widths) EXPECT_FLOAT_EQ(SubtitleLayoutWidth(c.text), c.layout) << c.text;

  struct Base {
    uint8_t split;
    uint32_t flags;
    // Split alone lifts the line by 75, from 371 to 296; with the subtitle-only flag it stays at
    // 371.
    float y;
  } const bases[] = {
      {0, 0, 371.0f}, {1, 0, 296.0f}, {1, kHudModeSubtitleOnly, 371.0f}, {0, kHudModeSubtitleOnly, 371.0f}};
  for (const Base& c : bases) {
    SetFlags(c.flags, 0);
    EXPECT_FLOAT_EQ(SubtitleBaseLine(c.split), c.y) << int(c.split) << " " << c.flags;
  }
  // The last case leaves the subtitle-only flag set.
  SetFlags(0, 0);

  struct Slide {
    int32_t state, tick;
    // How far the window has come out: from 0 to the layout width over 8 ticks, and back again.
    // While it is shown the tick has no effect, so 50 still gives 230.
    float x0;
  } const slides[] = {{SUBTITLE_SLIDING_IN, 0, 0.0f},  {SUBTITLE_SLIDING_IN, 8, 230.0f},
                      {SUBTITLE_SHOWN, 50, 230.0f},     {SUBTITLE_SLIDING_OUT, 0, 230.0f},
                      {SUBTITLE_SLIDING_OUT, 8, 0.0f}};
  for (const Slide& c : slides) {
    EXPECT_NEAR(SubtitleSlideOffset(c.state, c.tick, 230.0f), c.x0, 1e-3f) << c.state << " " << c.tick;
  }
}

TEST_F(TalkLineTest, DrawQueuesTheWindowFromItsLeftEdgeOnlyWhenShown) {
  SubtitleWindow* w = Table().talkLineWindows[1];
  DrawSubtitleWindow(w);
  EXPECT_EQ(Get2DDrawListCount(), 0);
  ShowSubtitle(w, 0, "", 0);
  DrawSubtitleWindow(w);
  ASSERT_EQ(Get2DDrawListCount(), 1);
  EXPECT_EQ(Get2DDrawEntry(0)->first, &w->frame);
  // The frame rests at 68 once the slide offset reaches 230; at offset 0 it starts at -162.
  EXPECT_FLOAT_EQ(w->frame.x0, 68.0f - 230.0f) << "off screen at the start of the slide";
  EXPECT_FLOAT_EQ(w->frame.x1 - w->frame.x0, 230.0f + 154.0f);
  EXPECT_FLOAT_EQ(w->cells[0].x0, w->frame.x0 + 159.0f);
  EXPECT_TRUE(w->picture.IsHidden()) << "no picture until its slot is ready";
  // A window of the other message kind is drawn by that code.
  w->subtitle = 0;
  DrawSubtitleWindow(w);
  EXPECT_EQ(Get2DDrawListCount(), 1);
}

TEST_F(TalkLineTest, SubtitleCellsDrawFromTheirStylesTexture) {
  // A texture list whose entry e is told by its address.
  static char list[16];
  // The array is static, so no capture is needed, and the same function serves as the hook and as
  // the source of the expected address. Entries have to stay below 16.
  auto at = [](int32_t entry) { return reinterpret_cast<const hxgl::S_DX9_GD_TEX_SLOT*>(&list[entry]); };
  hud_->talk.uiTexture = at;
  struct Case {
    // Styles out of range take the nearest one: 7 gets entry 13 like style 2, and -1 gets entry 3
    // like style 0.
    int32_t style, entry;
  } const cases[] = {{0, 3}, {1, 10}, {2, 13}, {7, 13}, {-1, 3}};
  SubtitleWindow* w = Table().talkLineWindows[0];
  for (const Case& c : cases) {
    ShowSubtitle(w, c.style, "line", 0);
    for (const CPrimSprt& cell : w->cells) EXPECT_EQ(cell.texture, at(c.entry)) << c.style;
  }
}

TEST_F(TalkLineTest, SpeakerPictureGoesToTheSidesSlot) {
  // The slot table has to exist before a picture is requested; the end of the test frees it.
  ASSERT_TRUE(CreateTextureSlotTableObject());
  static int32_t file = 0;
  hud_->talk.voicePicture = [](int32_t voice) { return voice == 40 ? 2 : -1; };
  hud_->talk.pictureFile = [](int32_t, int32_t picture) { return picture == 2 ? file : -1; };
  struct Case {
    int32_t side, voice, file;
    // One of the two is set and the other is -1. A voice without a picture, a negative file or
    // file 75607 falls back to the character passed in, 31, while 75606 is still accepted.
    int32_t resource, character;
  } const cases[] = {
      {0, 40, 500, 500, -1},     {1, 40, 75606, 75606, -1}, {0, 40, 75607, -1, 31},
      {1, 40, -3, -1, 31},       {0, 41, 500, -1, 31},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.file);
    file = c.file;
    ResetTalkLineWindow(Table().talkLineWindows[c.side]);
    RequestSpeakerPicture(Table().talkLineWindows[c.side], c.voice, 31);
    // Each side has its own slot, counted from kSubtitlePictureSlot, so a request for one side
    // does not replace the other's picture.
    const TextureSlot& slot = GetTextureSlotTable()->slots[kSubtitlePictureSlot + c.side];
    EXPECT_EQ(slot.resourceId, c.resource);
    EXPECT_EQ(slot.characterId, c.character);
  }
  FreeTextureSlotTableObject();
}

}  // namespace
