#pragma once
// Spawning: a request record becomes a live, wired and started actor.
// Runs on the scene's stepping thread; requests from elsewhere go through
// the manager's queues.

#include <cstdint>

#include "engine/core/math/vector4.h"

class CActDataBase;
struct ActorManager;
struct ObjectSpawnRequest;
struct SpawnRequest;

// Wires the modules of a new actor: the Status module learns its actor,
// kind, index and category; Motion, Model, Action, Collision, Input, Effect
// and Behavior get the modules they work with; the Position module takes
// the position and the orientation words (word 1: the facing in radians).
void InitSpawnedActor(CActDataBase* actor, int32_t kind, int32_t index, int32_t category,
                      const float position[4], const uint32_t orientation[4]);

// Edit record types of ActorServices::isEditSlotUsed.
inline constexpr int32_t kEditSlotOfficer = 0;
inline constexpr int32_t kEditSlotSoldier = 1;
inline constexpr int32_t kEditSlotHorse = 2;

// Builds, wires and starts the request's actor. Zero when none was created:
// the pool had no free block, or the request's kind, index or index slot
// was refused before anything was taken. Before the start, vehicles (kinds
// 46-48) and units (all kinds but the clones and summons, 67-89) are bound
// to their edit appearance: vehicles by their vehicle id (parameter 1),
// the others by what their index is bound to (a battle unit, an event
// actor, the still actor).
int32_t SpawnActorFromRequest(const SpawnRequest& request, ActorManager* manager);
// The object request's form. Byte 1 of word 39 set: the actor is built and
// wired but neither set up nor started. The new actor's handle goes to the
// request's newHandleOut when it has one (also for a queued request, which
// the action phase spawns through here).
int32_t SpawnActorFromRequestB(const ObjectSpawnRequest& request, ActorManager* manager);

// The top of the world: no ground stands higher.
inline constexpr float kStageGroundTop = 30000.0f;

// The ground under a point, probed from 100 above it: inside the stage area
// the higher of the terrain and the collision surfaces, clamped to
// 0..kStageGroundTop; outside it 0.
float StageGroundHeight(const hxgl::S_VECTOR4* point);
// The ground under (x, z) sought from the top of the world down, so that
// no surface is missed for lying above a point's own height.
float StageGroundHeightAt(float x, float z);
// Grounds a request: y becomes the higher of the terrain and the collision
// surfaces under the point 100 above it, within 0..30,000, when that point
// is inside the stage area; 0 outside it.
void SnapSpawnToGround(SpawnRequest* request);
