/*
 * Checks how the tutorial action turns a player's moves into tally calls. WatchTransition notes
 * moves as bits in lessonEvents and lessonMarks; CountLessonEvents holds those bits against the
 * watched lesson, calls the tally on a match and clears what is used up. Decide takes the lesson
 * from the battle's tally index, and AdvanceMotion runs the counting while a lesson is set.
 * Changing the lesson wipes both words, so a test has to choose the lesson before it plants
 * events.
 */
#include <gtest/gtest.h>

#include <cstdint>

#include "game/actor/action/act_module_action_tutorial.h"
#include "game/actor/action/mot_node_records.h"
#include "game/actor/core/act_module_position_base.h"
#include "game/battle/mode/game_mode_state.h"
#include "game/data/state/state_services.h"
#include "tests/game/actor/action/action_fixture.h"
#include "tests/support/scoped_services.h"

namespace {

// The battle's tally as the tutorial sees it: the lesson it counts for and
// how often it was counted.
struct TallyWorld {
  int32_t lesson = -1;
  int32_t counted = 0;
};
// Global because the hooks installed in SetUp capture nothing; SetUp resets it so counts do not
// carry over between tests.
TallyWorld g_tally;

// A position module standing on the ground surface a test names.
class TutorialGround : public CActModulePositionBase {
 public:
  int32_t GetGroundSurfaceId() override { return surface; }
  int32_t surface = -1;
};

using TutorialActor = CActDataTmpl<CActModuleActionTutorial, FakeCollision, RecordingInput, AnswerModel,
                                   RecordingMotion, FakePosition, FakeEffect, RecordingBehavior, AnswerStatus>;

class TutorialActionTest : public BasicActionTest<TutorialActor> {
 protected:
  void SetUp() override {
    BasicActionTest<TutorialActor>::SetUp();
    actor_ = Place(3, 0);
    ASSERT_NE(actor_, nullptr);
    action_ = &actor_->action;
    g_tally = TallyWorld{};
    state_->battleData.getTallyIndex = [] { return g_tally.lesson; };
    state_->battleData.incrementTally = [] { ++g_tally.counted; };
    // The mode flags are shared by the whole process and tests overwrite them, so TearDown puts
    // this value back.
    savedModeFlags_ = GetGameModeState()->flagsA.load();
  }
  void TearDown() override {
    GetGameModeState()->flagsA.store(savedModeFlags_);
    BasicActionTest<TutorialActor>::TearDown();
  }
  // Puts the action on lesson k with the given pending events and marks.
  void Pending(int32_t k, uint32_t events, uint32_t marks = 0) {
    // Has to come first: a change of lesson clears both words and would erase the values set
    // below.
    action_->WatchLesson(k);
    action_->lessonEvents = events;
    action_->lessonMarks = marks;
  }
  ScopedServices<&GetStateServices, &InstallStateServices> state_;
  uint32_t savedModeFlags_ = 0;
  TutorialActor* actor_ = nullptr;
  CActModuleActionTutorial* action_ = nullptr;
};

TEST(LessonOfStepTypeTest, StepTypesMapToTheirLessonsAndOthersToNone) {
  // Indexed by step type: type 2 gives lesson 4 and type 15 gives lesson 0. No type leads to
  // lessons 3, 11, 12 or 13.
  const int32_t expected[] = {1, 2, 4, 5, 6, 7, 8, 9, 10, 14, 15, 17, 18, 19, 20, 0, 16};
  for (int32_t type = 0; type < 17; ++type) EXPECT_EQ(LessonOfStepType(type), expected[type]) << type;
  // 28 is a valid lesson number but not a step type, so it maps to none here.
  for (int32_t type : {-1, 17, 28, 1000}) EXPECT_EQ(LessonOfStepType(type), -1) << type;
}

TEST_F(TutorialActionTest, StartsWithoutALessonAndResetForgetsLessonAndEvents) {
  CActModuleActionTutorial fresh;
  EXPECT_EQ(fresh.lesson, -1);
  EXPECT_EQ(fresh.lessonEvents, 0u);
  EXPECT_EQ(fresh.lessonMarks, 0u);

  action_->lesson = 7;
  action_->lessonEvents = 0x8000;
  action_->lessonMarks = 0x20;
  action_->Reset();
  EXPECT_EQ(action_->lesson, -1);
  EXPECT_EQ(action_->lessonEvents, 0u);
  EXPECT_EQ(action_->lessonMarks, 0u);
}

TEST_F(TutorialActionTest, ChangingTheLessonClearsPendingEventsAndKeepingItDoesNot) {
  action_->WatchLesson(4);
  action_->lessonEvents = 0x4;
  action_->lessonMarks = 0x8;
  // Watching the same lesson again must keep a half-finished set of moves.
  action_->WatchLesson(4);
  EXPECT_EQ(action_->lessonEvents, 0x4u);
  EXPECT_EQ(action_->lessonMarks, 0x8u);

  action_->WatchLesson(5);
  EXPECT_EQ(action_->lesson, 5);
  EXPECT_EQ(action_->lessonEvents, 0u);
  EXPECT_EQ(action_->lessonMarks, 0u);

  // Anything outside 0..28 is no lesson.
  action_->lessonEvents = 0x1;
  action_->WatchLesson(29);
  EXPECT_EQ(action_->lesson, -1);
  // The fall from lesson 5 to none is a change like any other, so the pending event goes too.
  EXPECT_EQ(action_->lessonEvents, 0u);
}

TEST_F(TutorialActionTest, DecideFollowsTheBattleLessonOnlyInTheTutorialMode) {
  g_tally.lesson = 6;
  GetGameModeState()->flagsA.store(0);
  action_->Decide(false);
  // Outside the tutorial mode the tally's lesson 6 is not even taken up.
  EXPECT_EQ(action_->lesson, -1);

  GetGameModeState()->flagsA.store(0x2000000);
  action_->Decide(false);
  EXPECT_EQ(action_->lesson, 6);

  // A tally index past the lessons is no lesson.
  g_tally.lesson = 29;
  // Planted while lesson 6 is watched, so that finding it gone proves the out-of-range index went
  // through the clearing change of lesson.
  action_->lessonEvents = 0x100;
  action_->Decide(false);
  EXPECT_EQ(action_->lesson, -1);
  EXPECT_EQ(action_->lessonEvents, 0u);
}

TEST_F(TutorialActionTest, EventsCountOnlyForTheWatchedLessonAndAreClearedEitherWay) {
  struct Case {
    uint32_t events;
    uint32_t marks;
    int32_t lesson;      // the lesson watched
    int32_t counts;      // tally calls expected
    uint32_t eventsAfter;
    uint32_t marksAfter;
  };
  // Bit 0x10000000 is the settling event. Lesson 6 leaves 0x100 pending until that bit arrives,
  // then consumes both. Lesson 5 needs all of 0xf0: with 0x10000070 the settling bit is used up,
  // nothing is counted and 0x70 stays for a later try. Lesson 20 likewise needs both 0x40000000
  // and 0x80000000, and keeps a lone half. Marks need no settling: 0x6 completes lesson 16, while
  // 0x2 alone waits.
  const Case cases[] = {
      {0x1, 0, 1, 1, 0, 0},
      {0x1, 0, 2, 0, 0, 0},  // another lesson: cleared, not counted
      {0x2, 0, 2, 1, 0, 0},
      // The settled moves wait for the settling event.
      {0x100, 0, 6, 0, 0x100, 0},
      {0x10000100, 0, 6, 1, 0, 0},
      {0x100000f0, 0, 5, 1, 0, 0},
      {0x10000070, 0, 5, 0, 0x70, 0},  // not all four steps
      {0x10008000, 0, 7, 1, 0, 0},
      {0x10010000, 0, 8, 1, 0, 0},
      {0x10800000, 0, 10, 1, 0, 0},
      {0x11000000, 0, 14, 1, 0, 0},
      {0x12000000, 0, 15, 1, 0, 0},
      {0x14000000, 0, 17, 1, 0, 0},
      {0x18000000, 0, 18, 1, 0, 0},
      {0xd0000000, 0, 20, 1, 0, 0},
      {0x50000000, 0, 20, 0, 0x40000000, 0},  // one half only
      // Marks: lesson 0 and the two halves of lesson 16.
      {0, 0x1, 0, 1, 0, 0},
      {0, 0x6, 16, 1, 0, 0},
      {0, 0x2, 16, 0, 0, 0x2},
  };
  for (const Case& c : cases) {
    g_tally.counted = 0;
    Pending(c.lesson, c.events, c.marks);
    action_->CountLessonEvents();
    EXPECT_EQ(g_tally.counted, c.counts) << std::hex << c.events << " lesson " << std::dec << c.lesson;
    EXPECT_EQ(action_->lessonEvents, c.eventsAfter) << std::hex << c.events;
    EXPECT_EQ(action_->lessonMarks, c.marksAfter) << std::hex << c.events;
  }
}

TEST_F(TutorialActionTest, EachFormOfLessonNineCountsOnceUntilAllThreeAreSeen) {
  Pending(9, 0x10020000);
  action_->CountLessonEvents();
  EXPECT_EQ(g_tally.counted, 1);
  // The form 0x20000 stays and gains its mark 0x100000, three bits higher; the settling bit is
  // consumed.
  EXPECT_EQ(action_->lessonEvents, 0x120000u);

  // The same form again does not count; a second form does.
  action_->lessonEvents |= 0x10040000;
  action_->CountLessonEvents();
  EXPECT_EQ(g_tally.counted, 2);
  // Both forms, 0x60000, plus both marks, 0x300000.
  EXPECT_EQ(action_->lessonEvents, 0x360000u);

  // The third form counts and all forms and their marks start over.
  action_->lessonEvents |= 0x10080000;
  action_->CountLessonEvents();
  EXPECT_EQ(g_tally.counted, 3);
  EXPECT_EQ(action_->lessonEvents, 0u);
}

TEST_F(TutorialActionTest, LessonFourCountsEachOfItsTwoMovesOnceBeforeBothReset) {
  Pending(4, 0x4);
  action_->CountLessonEvents();
  action_->CountLessonEvents();  // the same move again: already marked
  EXPECT_EQ(g_tally.counted, 1);
  // Mark 0x8 records that the first move, event 0x4, was counted. It is unrelated to event 0x8,
  // the second move, which lives in the other word.
  EXPECT_EQ(action_->lessonMarks, 0x8u);

  action_->lessonEvents |= 0x8;
  action_->CountLessonEvents();
  EXPECT_EQ(g_tally.counted, 2);
  // The second move completes the pair, so events and marks both start over and the lesson can be
  // counted again from either move.
  EXPECT_EQ(action_->lessonEvents, 0u);
  EXPECT_EQ(action_->lessonMarks, 0u);
}

TEST_F(TutorialActionTest, AdvanceMotionCountsOnlyWithALesson) {
  RecordingMotion motion;
  action_->lessonEvents = 0x1;  // no lesson: left pending
  action_->AdvanceMotion(&motion);
  EXPECT_EQ(action_->lessonEvents, 0x1u);

  Pending(1, 0x1);
  action_->AdvanceMotion(&motion);
  EXPECT_EQ(g_tally.counted, 1);
  EXPECT_EQ(action_->lessonEvents, 0u);
}

TEST_F(TutorialActionTest, TransitionsNoteTheMovesTheyMakeWhenABitIsGained) {
  struct Case {
    bool withPrevious;
    MotNodeAttributes previous;
    MotNodeAttributes current;
    uint8_t buttonA;
    uint8_t buttonB;
    bool keepFlag;
    int32_t surface;
    uint32_t events;
    uint32_t marks;
  };
  // Bit 0x200 needs both nodes and the keep flag. Most other rows need a bit the previous node
  // lacks, and having no previous node counts as lacking it. The 0x40000 row is the exception,
  // noted while both nodes have the bit. Gaining 0x2000 gives 0x4 for button 2 on input A, or 0x8
  // for button 10 on input B. Gaining 0x100000 raises the settling event, and on surface 3 also
  // mark 0x1.
  const Case cases[] = {
      {true, NodeAttributes(0x200), NodeAttributes(0x200), 255, 255, true, -1, 0x1, 0},
      {true, NodeAttributes(0x200), NodeAttributes(0x200), 255, 255, false, -1, 0, 0},
      {false, {}, NodeAttributes(0x200), 255, 255, true, -1, 0, 0},  // both nodes must have it
      {true, {}, NodeAttributes(0, 0x20000000), 255, 255, false, -1, 0x2, 0},
      {true, NodeAttributes(0, 0x20000000), NodeAttributes(0, 0x20000000), 255, 255, false, -1, 0, 0},
      {false, {}, NodeAttributes(0, 0x20000000), 255, 255, false, -1, 0x2, 0},
      {true, {}, NodeAttributes(0x2000), 2, 255, false, -1, 0x4, 0},
      {true, {}, NodeAttributes(0x2000), 255, 10, false, -1, 0x8, 0},
      {true, NodeAttributes(0x2000), NodeAttributes(0x2000), 2, 10, false, -1, 0, 0},
      {true, NodeAttributes(0, 0x40000), NodeAttributes(0, 0x40000), 255, 255, false, -1, 0x1000000, 0},
      {true, {}, NodeAttributes(0, 0x100000), 255, 255, false, -1, 0x10000000, 0},
      {true, {}, NodeAttributes(0, 0x100000), 255, 255, false, 3, 0x10000000, 0x1},
      {true, NodeAttributes(0, 0x100000), NodeAttributes(0, 0x100000), 255, 255, false, 3, 0, 0},
  };
  TutorialGround ground;
  // WatchTransition gets the ground surface through this pointer.
  action_->facingSource = &ground;
  for (size_t i = 0; i < sizeof(cases) / sizeof(cases[0]); ++i) {
    const Case& c = cases[i];
    MotNodeRecord previous;
    previous.attributes = &c.previous;
    MotNodeRecord current;
    current.attributes = &c.current;
    action_->previousNode = c.withPrevious ? &previous : nullptr;
    action_->currentNode = &current;
    ground.surface = c.surface;
    MotNodeTransition t;
    t.inputAButton = c.buttonA;
    t.inputBButton = c.buttonB;
    // The lesson is 3 in each row, so from the second row on WatchLesson clears nothing; the
    // explicit zeros remove the previous row's bits.
    Pending(3, 0, 0);
    action_->WatchTransition(&t, c.keepFlag);
    EXPECT_EQ(action_->lessonEvents, c.events) << i;
    EXPECT_EQ(action_->lessonMarks, c.marks) << i;
  }
  // The action outlives this test body, but the ground and the node records are locals, so its
  // pointers to them are dropped before TearDown runs.
  action_->facingSource = nullptr;
  action_->previousNode = nullptr;
  action_->currentNode = nullptr;
}

}  // namespace
