#pragma once
// The steps of a realm event scene: a step is every step entry with one
// key; it may open a talk, give a move and start a camera move. A step ends
// when its time runs out or the player presses decide (holding decide
// fast-forwards); its link then names the next step or a choice whose
// answer picks it.
//
// Sections: play states, the per-frame step, steps, talks, choices, the
// per-frame scene update.
//
// Threads: the thread that steps the scene frame.

#include <cstdint>

struct DemoRequest;
struct RealmEventRecord;

// ------------------------------------------------------------- play states
// EventPlayState.
enum : int32_t {
  kEventPlayNotStarted = 0,
  kEventPlayTalkChainEnded = 1,
  kEventPlayStep = 2,
  kEventPlayStepTimeOver = 3,
  kEventPlayFastForward = 4,
  kEventPlayChoosing = 5,
  kEventPlayEnded = 6,
};

// Ticks a step lasts when its link gives no duration.
inline constexpr float kEventStepDefaultTicks = 480.0f;
// Ticks decide must be held to fast-forward.
inline constexpr float kEventHoldTicks = 60.0f;
// Talk text numbers: a talk shown at once, and one shown after its delay.
inline constexpr int32_t kEventTalkTextBase = 20085;
inline constexpr int32_t kEventDelayedTalkTextBase = 6643;
// Link branches 0..127 name a choice.
inline constexpr int32_t kEventLastChoice = 127;

// ------------------------------------------------------- the per-frame step
// One frame of the current record's scene (state 7); moves the player to
// state 8 while a choice waits and takes a requested scene. Reports still
// playing.
bool PlayRealmEventStep(DemoRequest* request);

// ------------------------------------------------------------------- steps
// Starts every step entry with key `key`; play state 6 when none has it.
void StartEventStep(RealmEventRecord* record, int32_t key);
// Ends the running step: delayed talks, moves and camera moves happen at
// once (a fast-forward that flushed something stays in the step), walks
// end at their targets, then the next step or the choice. False when a
// flush kept the step.
bool EndEventStep(RealmEventRecord* record);

// ------------------------------------------------------------------- talks
// The talk part of a frame; true when the talk chain ended the step.
bool UpdateEventTalk(RealmEventRecord* record);
// Result of AdvanceTalk.
enum : int32_t {
  kTalkNothing = 0,
  kTalkNextStarted = 1,
  kTalkInProgress = 2,
  kTalkChainEnded = 3,
};
int32_t AdvanceTalk(RealmEventRecord* record);
void OpenEventTalk(RealmEventRecord* record, int32_t talk);
// Counts a pending talk down by `ticks`; true when it was shown now.
bool CountDownEventTalk(RealmEventRecord* record, float ticks);
// Shows a pending talk at once; true when there was one.
bool FlushEventTalk(RealmEventRecord* record);
void CloseEventTalk(RealmEventRecord* record);

// ----------------------------------------------------------------- choices
// Opens choice `choice` of the request's choice table.
void OpenEventChoice(DemoRequest* request, int32_t choice);
// The answer of the choice window (0..2; others end the event).
void AnswerEventChoice(DemoRequest* request, int32_t answer);
// The step that answer `answer` leads to from the link of the current
// step key (0 the link's next step, 1 and 2 its answer targets; -1 for any
// other answer or a key outside the links) becomes the current step key
// and starts. Null record: nothing.
void FollowEventAnswer(RealmEventRecord* record, int32_t answer);

// -------------------------------------------------- the per-frame scene update
// Cast upkeep, walks, delayed talks, moves and camera moves of one frame,
// then the scene's focus unless it already holds.
void UpdateEventCast(RealmEventRecord* record);
// The post-effect parameters (when a block is installed) refreshed for the
// scene: override 1 when enabled, the quality of level 1 item 1, and the
// stored focus when enabled and above 0, else 0.1.
void RefreshEventFocus();
// A pending delayed talk counted down by the frame's ticks; true when it
// showed now (the talk's shown byte then set). False without one.
bool TickPendingEventTalk(RealmEventRecord* record);
// A pending camera move counted down by the frame's ticks; true when it
// started now. False without one.
bool TickPendingEventCamera(RealmEventRecord* record);
// Nothing waits: no delayed talk, queued move, pending or running camera
// move, or walk.
bool IsEventCastIdle(const RealmEventRecord* record);
