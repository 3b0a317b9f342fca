#pragma once
// The parallel actor passes: the action step of the category-0 actors and
// the post-collision step of every registered actor, spread over five
// lanes. Player-side actors step first and alone on the caller; the rest
// are dealt in turn into five buckets; lanes 1-4 are posted to the
// work-thread manager, lane 0 runs on the caller, and the caller then
// waits until every worker is idle.
//
// Each actor learns its lane (PassLane) before its step, so what its step
// records goes into that lane's tables and needs no lock. Lanes are
// consumed 0..4 in order by whoever reads those tables, which keeps the
// frame's outcome the same however the lanes were run.

#include <cstdint>

class CActDataBase;
struct ActorManager;

inline constexpr int32_t kPlayerSideTableSize = 20;
inline constexpr const char* kActionPassJobName = "UpdateActionMultiMain";
inline constexpr const char* kPostCollisionPassJobName = "UpdatePostCollisionMultiMain";

// Mode 0: the parallel action pass over the category-0 list; modes 1-3: the
// category-1..3 list stepped on the caller with lane k mod 5 for the k-th
// actor.
void UpdateActionMulti(int32_t mode, ActorManager* manager);
// The parallel post-collision pass over the registered list.
void UpdatePostCollisionMulti(ActorManager* manager);
// The job bodies; `job` is a lane's PassJobRecord.
void UpdateActionMultiMain(void* job);
void UpdatePostCollisionMultiMain(void* job);
// The post-collision step of one actor (after its collision hand-over).
void ActorPostCollisionStep(CActDataBase* actor);
// One actor's share of each pass, as the lanes and the serial paths run it:
// the action pre-step and main step; the collision's hand-over to the
// position (unless Status 0x1000 or 0x2000) and the post-collision step.
void StepActorAction(CActDataBase* actor);
void StepActorPostCollision(CActDataBase* actor);
// How many work-thread rows serve lanes 1-4 (1..4): lane k goes to row
// (k - 1) mod rows. 1, the default, runs them one after another on row 0.
void SetActorPassRows(ActorManager* manager, int32_t rows);
