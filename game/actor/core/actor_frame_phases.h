#pragma once
// The actor frame: five phases called once a frame by the scene's step, in
// this order: UpdateActorsAction, UpdateActorsModel,
// UpdateActorsPrePhysics, (the collision world and physics step),
// UpdateActorsPostCollision, UpdateActorsFinish. Within a phase the actors
// step by category (0, 1, 2, 3), each category followed by its level of
// pairs. Menu and model-viewer scenes use the two-call form
// (UpdateActorsActionSimple, UpdateActorsRestSimple) over the registered
// list instead.
//
// Sections: the phases, the simple form, the per-actor steps, frame
// bookkeeping.
//
// Everything runs on the scene's stepping thread except the actor steps of
// the two parallel passes (actor_passes.h).

#include <cstdint>

class CActDataBase;
struct ActorManager;

inline constexpr float kActorClockLimit = 2160000.0f;

// ----------------------------------------------------------------- the phases

void UpdateActorsAction();
void UpdateActorsModel();
void UpdateActorsPrePhysics();
void UpdateActorsPostCollision();
void UpdateActorsFinish();

// ------------------------------------------------------------ the simple form

void UpdateActorsActionSimple();
void UpdateActorsRestSimple();

// ----------------------------------------------------------- per-actor steps

// Always called as a pair, pre-step first.
void ActorActionPreStep(CActDataBase* actor);
void ActorActionMainStep(CActDataBase* actor);
void ActorCollisionPreStep(CActDataBase* actor);
void ActorFrameEndStep(CActDataBase* actor);

// -------------------------------------------------------- frame bookkeeping

// Spawns the actors of both spawn queues, resetting each request; both
// counts end at 0.
void RunQueuedSpawns(ActorManager* manager);
// The end of the frame: each registered actor's end step, the stage ids'
// timers, the blow counter and the trace records.
void EndActorFrame(ActorManager* manager);
// The actor clock advances by the step factor, stopping at 2,160,000; the
// frame counter counts one more frame.
void AdvanceActorClock();
// Joins the real-time rig worker when it was kicked this frame.
void JoinRtRigWorker(ActorManager* manager);
// The frame phases' block of the manager to its start state.
void ResetActorFrameBlock(ActorManager* manager);
