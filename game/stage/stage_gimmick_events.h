#pragma once
// The gimmick event queues' records: the collision step notes the actors
// that touch a gimmick's part and the attacks that reach one; the stage
// delivers the notes to the gimmicks once the actors' collision phase is
// over, so a gimmick never changes its parts while the collision world is
// stepping. The gimmick library fills and delivers them
// (game/stage/gimmick/gimmick_events.h); StageRoot::UpdateObjects asks for
// the delivery through StageServices::deliverGimmickEvents.
//
// One queue per frame block (StageGimmickSet::events); the collision
// callbacks fill the block being written, and StageRoot::UpdateObjects
// delivers and empties it in the same frame. StageRoot::Update, which runs
// before the collision step, drops what an earlier step left (a paused
// step notes but does not deliver), so a gimmick hears only the step it
// moves in. The collision step's delivery pass runs on the stepping
// thread, between the two: one thread, no lock.

#include <cstdint>

#include "engine/core/math/vector4.h"

// One queue per frame block of the render queue.
inline constexpr int32_t kGimmickEventBlocks = 3;
inline constexpr int32_t kGimmickTouchCapacity = 128;
inline constexpr int32_t kGimmickAttackCapacity = 64;
// The only attack kind a gimmick is told of: an object actor's attack body
// passing through the part (collision kind index 4).
inline constexpr int32_t kGimmickAttackKind = 4;

// An actor touching entry `entry`: where it pushed (the push vector, zero
// for a plain meeting), the toucher's game id and the note's word.
struct GimmickTouchRequest {
  hxgl::S_VECTOR4 position{};
  int32_t entry = -1;
  int32_t value = -1;
  int32_t word = 0;
};

struct GimmickAttackRequest {
  int32_t entry = -1;
  int32_t value = -1;
  int32_t kind = 0;
};

// Fixed room per frame: a full queue drops further notes until delivered.
struct StageGimmickEventQueue {
  GimmickTouchRequest touches[kGimmickTouchCapacity];
  int32_t touchCount = 0;
  GimmickAttackRequest attacks[kGimmickAttackCapacity];
  int32_t attackCount = 0;
};

// The queue of the frame block being written in the active gimmick set;
// null without one.
StageGimmickEventQueue* GetFrameGimmickEventQueue();
// Every note dropped undelivered.
inline void EmptyGimmickEventQueue(StageGimmickEventQueue* queue) {
  if (queue != nullptr) queue->touchCount = queue->attackCount = 0;
}
