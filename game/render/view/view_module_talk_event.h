#pragma once
// CViewModuleTalkEvent (view kind 11): frames the conversations and staged
// moments of battles and event scenes. The event code writes two shots
// (eye, target, field of view) with a move type into slot 0's talk-shot
// record; the camera moves from the first shot to the second over the
// first shot's duration, by straight interpolation (types 1..4), turning
// the eye about the target (5..8) or the target about the eye (9..12),
// orbiting the target about the eye (13..16) or the eye about the target
// (17..20), each with one of four timing curves; type 0, or a first shot
// of no duration, cuts. The event code asks IsTalkEventDone and may cut
// the move short (EndTalkEvent).

#include <cstdint>

#include "engine/core/math/vector4.h"
#include "game/render/view/talk_shot_record.h"
#include "game/render/view/view_module_base.h"
#include "game/render/view/view_module_helpers.h"

struct ViewModuleSlots;

class CViewModuleTalkEvent final : public CViewModuleBase {
 public:
  void Update() override;
  void Apply() override;
  void Commit() override;
  void Enter(uint8_t keepCamera) override;
  void Leave() override;

  // The camera jumps to the end of a running move.
  void EndMove();
  bool IsMoveRunning() const { return moveDuration > 0.0f || moveTime < 0.0f; }
  // The camera on the move's pose at time t, with the current shot's field
  // of view and the detail scale of its distance.
  void ShowMove(const TalkShotRecord& record, float t);

  hxgl::S_VECTOR4 startEye{0.0f, 0.0f, 0.0f, 1.0f};
  hxgl::S_VECTOR4 startTarget{0.0f, 0.0f, 0.0f, 1.0f};
  float moveTime = 0.0f;
  float moveDuration = 0.0f;
  // Set in every frame in which the move's time reached its duration.
  uint8_t done = 0;
};

// The record back to kEmptyTalkShotRecord.
void ResetTalkShotRecord(TalkShotRecord* record);
// A shot is in use when its eye x and z and target x and z are 0 or more.
bool IsTalkShotInUse(const TalkShot& shot);
// Fills the first shot not in use; a third shot is dropped.
void AddTalkShot(TalkShotRecord* record, const TalkShot& shot);
// Takes the shot at the cursor when there is one in use there: the cursor
// moves on and `duration` gets the shot's ticks. False, nothing changed,
// for a cursor past the shots or a shot not in use.
bool PopTalkShot(TalkShotRecord* record, float* duration);

// The right axis of a camera at `eye` looking at `target` with no roll, as
// the camera's own directions give it (the orbiting moves pitch about shot
// A's).
hxgl::S_VECTOR4 GetViewRightAxis(const hxgl::S_VECTOR4& eye, const hxgl::S_VECTOR4& target);

// The pose of the move from shot cursor - 1 to shot cursor (cursor 1 only)
// at time t; false, nothing written, for any other cursor, a shot not in
// use or a type above 20.
bool EvaluateTalkMove(const TalkShotRecord& record, float t, hxgl::S_VECTOR4* eye, hxgl::S_VECTOR4* target);

// Slot 0's shots: the first (eye1, target1) for `duration` ticks, the second
// (eye2, target2) where the move stops; both with the move type, turn
// direction (0 forces the negative way round, 1 the positive, others the
// plain difference) and field of view. Then the talk event on slot 0
// unless it runs already.
void RequestTalkEventShots(ViewModuleSlots* slots, uint16_t duration, const hxgl::S_VECTOR4& eye1,
                           const hxgl::S_VECTOR4& target1, const hxgl::S_VECTOR4& eye2,
                           const hxgl::S_VECTOR4& target2, uint16_t moveType, uint16_t turnDirection,
                           float fovDegrees);
// The talk event on slot 0 (keeping the camera) unless it runs already.
void RequestTalkEvent(ViewModuleSlots* slots);
// A shake (0..5) the talk event starts at its next Apply.
void RequestTalkEventShake(ViewModuleSlots* slots, int32_t shakeKind);
// True unless slot 0 runs the talk event and its move has not reached its
// end this frame.
bool IsTalkEventDone();
// Slot 0's talk event, when it runs, jumps to the end of its move.
void EndTalkEvent();
