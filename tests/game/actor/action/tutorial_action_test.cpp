#include <gtest/gtest.h>

#include <cstdint>

#include "game/actor/action/act_module_action_tutorial.h"
#include "tests/game/actor/action/action_fixture.h"

namespace {

using TutorialActor = CActDataTmpl<CActModuleActionTutorial, FakeCollision, RecordingInput, AnswerModel,
                                   RecordingMotion, FakePosition, FakeEffect, RecordingBehavior, AnswerStatus>;

class TutorialActionTest : public BasicActionTest<TutorialActor> {
 protected:
  void SetUp() override {
    BasicActionTest<TutorialActor>::SetUp();
    actor_ = Place(3, 0);
    ASSERT_NE(actor_, nullptr);
    action_ = &actor_->action;
  }
  TutorialActor* actor_ = nullptr;
  CActModuleActionTutorial* action_ = nullptr;
};

TEST(LessonOfStepTypeTest, StepTypesMapToTheirLessonsAndOthersToNone) {
  const int32_t expected[] = {1, 2, 4, 5, 6, 7, 8, 9, 10, 14, 15, 17, 18, 19, 20, 0, 16};
  for (int32_t type = 0; type < 17; ++type) EXPECT_EQ(LessonOfStepType(type), expected[type]) << type;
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
  EXPECT_EQ(action_->lessonEvents, 0u);
}

}  // namespace
