#include "game/actor/action/act_module_action_tutorial.h"

int32_t LessonOfStepType(int32_t stepType) {
  static constexpr int32_t kLessons[] = {1, 2, 4, 5, 6, 7, 8, 9, 10, 14, 15, 17, 18, 19, 20, 0, 16};
  if (stepType < 0 || stepType >= static_cast<int32_t>(sizeof(kLessons) / sizeof(kLessons[0]))) return -1;
  return kLessons[stepType];
}

// The destructor out of line keeps the class's virtual table in this file.
CActModuleActionTutorial::~CActModuleActionTutorial() = default;

void CActModuleActionTutorial::Reset() {
  lesson = -1;
  lessonEvents = 0;
  lessonMarks = 0;
  CActModuleActionMotNode::Reset();
}

void CActModuleActionTutorial::WatchLesson(int32_t next) {
  if (next < 0 || next > 28) next = -1;
  if (next == lesson) return;
  lessonEvents = 0;
  lessonMarks = 0;
  lesson = next;
}
