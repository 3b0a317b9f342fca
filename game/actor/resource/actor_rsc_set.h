#pragma once
// The actor resource set: the one record that owns every resource manager
// of the actor system (eight model and eight texture managers, the motion
// manager, six stream allocators) and the resource tables that turn game
// ids into the ids those managers load. One set per process, created at
// start-up and destroyed at shutdown.

#include <cstdint>

#include "game/actor/resource/act_model_rsc_mgr.h"
#include "game/actor/resource/act_motion_rsc_mgr.h"
#include "game/actor/resource/act_stream_allocator.h"
#include "game/actor/resource/act_texture_rsc_mgr.h"
#include "game/actor/resource/actor_rsc_tables.h"

namespace hxgl {
class CResource;
}

inline constexpr int32_t kSharedTextureRefCount = 4;

struct ActorRscSet {
  CActVordaModelRscMgr vordaModels;
  CActHumanModelRscMgr humanModels;
  CActEditSoldierModelRscMgr editSoldierModels;
  CActAnimalModelRscMgr animalModels;
  CActArmsModelRscMgr armsModels;
  CActWeaponModelRscMgr weaponModels;
  CActItemModelRscMgr itemModels;
  CActEventModelRscMgr eventModels;
  CActVordaTextureRscMgr vordaTextures;
  CActHumanTextureRscMgr humanTextures;
  CActEditSoldierTextureRscMgr editSoldierTextures;
  CActAnimalTextureRscMgr animalTextures;
  CActArmsTextureRscMgr armsTextures;
  CActWeaponTextureRscMgr weaponTextures;
  CActItemTextureRscMgr itemTextures;
  CActEventTextureRscMgr eventTextures;
  // The shared texture references of the Human, EditSoldier and Weapon
  // texture managers; null when empty.
  hxgl::CResource* humanSharedTextures[kSharedTextureRefCount] = {};
  hxgl::CResource* editSoldierSharedTextures[kSharedTextureRefCount] = {};
  hxgl::CResource* weaponSharedTextures[kSharedTextureRefCount] = {};
  CActMotionRscMgr motions;
  ActorStreamAllocatorBlock streams;
  ActorRscTables tables;

  ActorRscSet();
};

// The running set; null before CreateActorRscSet and after
// DestroyActorRscSet.
ActorRscSet* GetActorRscSet();
// The running set's tables; null without a set.
const ActorRscTables* GetActorRscTables();

// Builds the set on the program heap (managers and allocators empty,
// tables at their start fill) and makes it the running set; false, no
// set, when the heap has no room. A running set is kept.
bool CreateActorRscSet();
// Gives the running set back to the program heap; nothing without one.
void DestroyActorRscSet();
