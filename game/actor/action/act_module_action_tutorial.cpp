/*
 * Turns the moves of the player's officer into progress of the current tutorial lesson. Decide
 * picks up the battle's lesson, TakeTransition compares the nodes on both sides of a move and sets
 * event bits, and AdvanceMotion turns the collected bits into tally increments. The bits and marks
 * belong to one watched lesson and are wiped when it changes. Many moves count only once a
 * settling event has arrived, so their bits can stay pending over several frames.
 */
#include "game/actor/action/act_module_action_tutorial.h"

#include "game/actor/action/mot_node_shared.h"
#include "game/actor/core/act_module_position_base.h"
#include "game/battle/mode/game_mode_state.h"
#include "game/data/state/battle_data_hook.h"

namespace {

constexpr int32_t kLastLesson = 28;

// Move events (lessonEvents), named by the lesson they count for.
constexpr uint32_t kEvLesson1 = 0x1;
constexpr uint32_t kEvLesson2 = 0x2;
constexpr uint32_t kEvLesson4First = 0x4;
constexpr uint32_t kEvLesson4Second = 0x8;
constexpr uint32_t kEvLesson5All = 0xf0;  // four steps, all needed
constexpr uint32_t kEvLesson6 = 0x100;
constexpr uint32_t kEvLesson7 = 0x8000;
constexpr uint32_t kEvLesson8 = 0x10000;
constexpr uint32_t kEvLesson9Form = 0x20000;     // and 0x40000, 0x80000: three forms
// Each counted bit is its form's bit shifted left by 3: 0x20000 pairs with 0x100000, 0x80000 with
// 0x400000.
constexpr uint32_t kEvLesson9Counted = 0x100000;  // and 0x200000, 0x400000: one per form
constexpr uint32_t kEvLesson9Forms = 0xe0000;
constexpr uint32_t kEvLesson9All = 0x7e0000;
constexpr uint32_t kEvLesson10 = 0x800000;
constexpr uint32_t kEvLesson14 = 0x1000000;
constexpr uint32_t kEvLesson15 = 0x2000000;
constexpr uint32_t kEvLesson17 = 0x4000000;
constexpr uint32_t kEvLesson18 = 0x8000000;
constexpr uint32_t kEvSettled = 0x10000000;  // the moves of lessons 5-20 may count
constexpr uint32_t kEvLesson20First = 0x40000000;
constexpr uint32_t kEvLesson20Second = 0x80000000;

// Marks (lessonMarks).
constexpr uint32_t kMarkLesson0 = 0x1;
constexpr uint32_t kMarkLesson16First = 0x2;
constexpr uint32_t kMarkLesson16Second = 0x4;
constexpr uint32_t kMarkLesson4First = 0x8;
constexpr uint32_t kMarkLesson4Second = 0x10;

bool IsLesson(int32_t lesson) { return motnode::InRange(lesson, 0, kLastLesson); }

// The battle's current lesson inside the tutorial mode (game-mode bit 25);
// -1 outside it.
int32_t LessonNow() {
  if (!IsGameModeBit25Set()) return -1;
  const int32_t lesson = GetBattleTallyIndex();
  return IsLesson(lesson) ? lesson : -1;
}

}  // namespace

int32_t LessonOfStepType(int32_t stepType) {
  // Indexed by step type: type 3 gives lesson 5, type 15 gives lesson 0, and 17 is past the end
  // and gives -1.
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

void CActModuleActionTutorial::Decide(bool eventControl) {
  // Runs before the base decision, so a transition taken during that decision is noted under the
  // new lesson and not wiped afterwards.
  WatchLesson(LessonNow());
  CActModuleActionMotNode::Decide(eventControl);
}

void CActModuleActionTutorial::AdvanceMotion(CActModuleMotionBase* motion) {
  CActModuleActionMotNode::AdvanceMotion(motion);
  if (IsLesson(lesson)) CountLessonEvents();
}

void CActModuleActionTutorial::TakeTransition(const MotNodeTransition* t, bool keepFlag) {
  // The base goes first because WatchTransition reads currentNode and previousNode as they stand
  // after the move.
  CActModuleActionMotNode::TakeTransition(t, keepFlag);
  if (t != nullptr && IsLesson(lesson)) WatchTransition(t, keepFlag);
}

void CActModuleActionTutorial::WatchTransition(const MotNodeTransition* t, bool keepFlag) {
  using motnode::Any;
  const MotNodeAttributes& c = motnode::AttributesOf(currentNode);
  const MotNodeAttributes& p = motnode::AttributesOf(previousNode);
  const bool fromNothing = previousNode == nullptr;
  // A bit is gained when the current node has it and the previous one has
  // not (or there is no previous node).
  const auto gainedLo = [&](uint32_t bit) { return Any(c.nodeFlagsLo, bit) && (fromNothing || !Any(p.nodeFlagsLo, bit)); };
  const auto gainedHi = [&](uint32_t bit) { return Any(c.nodeFlagsHi, bit) && (fromNothing || !Any(p.nodeFlagsHi, bit)); };

  // Needs flag 0x200 on both nodes plus keepFlag, so entering the first such node from another
  // kind of node does not count.
  if (!fromNothing && Any(p.nodeFlagsLo, 0x200) && Any(c.nodeFlagsLo, 0x200) && keepFlag) lessonEvents |= kEvLesson1;
  if (gainedHi(0x20000000)) lessonEvents |= kEvLesson2;
  if (gainedLo(0x2000) && t != nullptr) {
    // Either input slot may hold the button, and a transition with 2 in one and 10 in the other
    // notes both moves.
    if (t->inputAButton == 2 || t->inputBButton == 2) lessonEvents |= kEvLesson4First;
    if (t->inputAButton == 10 || t->inputBButton == 10) lessonEvents |= kEvLesson4Second;
  }
  // Unlike the gained tests, this one ignores the previous node, so moving between two nodes that
  // both have the bit notes the event again.
  if (Any(c.nodeFlagsHi, 0x40000)) lessonEvents |= kEvLesson14;
  const bool settles = gainedHi(0x100000);
  CActModulePositionBase* active = motnode::FacingModule(this);
  // Lesson 0 also needs a ground surface under the actor; a negative surface id still settles the
  // other moves.
  if (settles && active != nullptr && active->GetGroundSurfaceId() >= 0) lessonMarks |= kMarkLesson0;
  if (settles) lessonEvents |= kEvSettled;
}

void CActModuleActionTutorial::WatchLesson(int32_t next) {
  // Folding invalid lessons into -1 first means that going from one to another is no change and
  // wipes nothing.
  if (!IsLesson(next)) next = -1;
  if (next == lesson) return;
  lessonEvents = 0;
  lessonMarks = 0;
  lesson = next;
}

void CActModuleActionTutorial::CountLessonEvents() {
  uint32_t& f = lessonEvents;
  uint32_t& g = lessonMarks;
  const auto count = [this](int32_t k) {
    // IncrementBattleTally takes no lesson, so this test keeps a move of another lesson from
    // raising the tally.
    if (lesson == k) IncrementBattleTally();
  };
  // Counts k and clears the event when it is pending.
  const auto take = [&](uint32_t bit, int32_t k) {
    if ((f & bit) == 0) return;
    count(k);
    // Cleared even when another lesson is watched, so an event that does not fit is used up rather
    // than kept.
    f &= ~bit;
  };

  // The moves that wait for the settling event.
  if ((f & kEvSettled) != 0) {
    // A partial set survives the settling: with 0x70 noted nothing happens, and adding 0x80 later
    // completes 0xf0 and counts once.
    if ((f & kEvLesson5All) == kEvLesson5All) {
      count(5);
      f &= ~kEvLesson5All;
    }
    take(kEvLesson6, 6);
    take(kEvLesson7, 7);
    take(kEvLesson8, 8);
    for (uint32_t form = 0; form < 3; ++form) {
      const uint32_t seen = kEvLesson9Form << form;
      const uint32_t counted = kEvLesson9Counted << form;
      // The counted bit stops a repeated form from counting again. Form 1 sets 0x200000 beside its
      // 0x40000, and later settlings skip it until the round is cleared.
      if ((f & seen) != 0 && (f & counted) == 0) {
        count(9);
        f |= counted;
      }
    }
    // Once all three forms are in, both groups of bits go and a new round can count them again.
    if ((f & kEvLesson9Forms) == kEvLesson9Forms) f &= ~kEvLesson9All;
    take(kEvLesson10, 10);
    take(kEvLesson14, 14);
    take(kEvLesson15, 15);
    take(kEvLesson17, 17);
    take(kEvLesson18, 18);
    if ((f & (kEvLesson20First | kEvLesson20Second)) == (kEvLesson20First | kEvLesson20Second)) {
      count(20);
      f &= ~(kEvLesson20First | kEvLesson20Second);
    }
    // Closes the gate, so moves noted from here on wait for the next settling event.
    f &= ~kEvSettled;
  }

  take(kEvLesson1, 1);
  take(kEvLesson2, 2);

  // Lesson 4 asks for two moves: each counts once until both have.
  if ((f & kEvLesson4First) != 0 && (g & kMarkLesson4First) == 0) {
    count(4);
    g |= kMarkLesson4First;
  }
  if ((f & kEvLesson4Second) != 0 && (g & kMarkLesson4Second) == 0) {
    count(4);
    g |= kMarkLesson4Second;
  }
  // A full round adds two to the tally; clearing events and marks together lets the next round
  // start from nothing.
  if ((g & (kMarkLesson4First | kMarkLesson4Second)) == (kMarkLesson4First | kMarkLesson4Second)) {
    f &= ~(kEvLesson4First | kEvLesson4Second);
    g &= ~(kMarkLesson4First | kMarkLesson4Second);
  }

  if ((g & kMarkLesson0) != 0) {
    count(0);
    g &= ~kMarkLesson0;
  }
  // One half alone stays marked and counts nothing until the other arrives.
  if ((g & (kMarkLesson16First | kMarkLesson16Second)) == (kMarkLesson16First | kMarkLesson16Second)) {
    count(16);
    g &= ~(kMarkLesson16First | kMarkLesson16Second);
  }
}
