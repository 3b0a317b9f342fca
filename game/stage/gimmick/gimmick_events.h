#pragma once
// Filling and delivering the gimmick event queues (records in
// game/stage/stage_gimmick_events.h): the collision callbacks' notes of
// actors touching and attacks reaching a gimmick's part, handed to the
// gimmicks after the collision phase.

#include <cstdint>

#include "engine/core/math/vector4.h"
#include "game/stage/stage_gimmick_events.h"

// Notes an actor's touch of entry `entry` (of the active object set) when
// its object's gimmick wants actor contacts; a note with `skip` set is not
// taken. False only when the queue is full (or absent).
bool QueueGimmickTouch(StageGimmickEventQueue* queue, int32_t entry, int32_t value, bool skip,
                       const hxgl::S_VECTOR4* position);
// Notes an attack of kind 4 on entry `entry` when its object's gimmick can
// be attacked; other kinds are not noted. False only when the queue is full.
bool QueueGimmickAttack(StageGimmickEventQueue* queue, int32_t entry, int32_t value, int32_t kind);
// Every note whose entry's object still has a gimmick reaches it: a touch
// as OnActorTouch (the entry's part number in its object, the toucher's
// game id, the push), unless the note's word is set; an attack of kind 4
// as OnAttacked (the attacker's game id, the part number).
void DeliverGimmickTouches(StageGimmickEventQueue* queue);
void DeliverGimmickAttacks(StageGimmickEventQueue* queue);
// Delivers both lists, then empties the queue.
void ClearGimmickQueues(StageGimmickEventQueue* queue);

// The touch and attack notes of the collision callbacks into the queue of
// the frame block being written (GetFrameGimmickEventQueue): a touch whose
// toucher has a kind index other than 0 is skipped. The forms the shell
// installs in ActorServices.
void QueueFrameGimmickContact(int32_t entry, int32_t id, int32_t kindIndex, const hxgl::S_VECTOR4* vector);
void QueueFrameGimmickTrigger(int32_t entry, int32_t id, int32_t kindIndex);
