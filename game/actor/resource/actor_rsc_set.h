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
class CDX9TexContext;
class CScene;
}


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
  CActMotionRscMgr motions;
  ActorStreamAllocatorBlock streams;
  ActorRscTables tables;
  // The first extra-motion index of every voice row, copied from the voice
  // table when the motion store is set up; the motion manager reads it.
  int32_t voiceFirstMotion[kVoiceIdCount] = {};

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
// Resets the running set, then gives it back to the program heap; nothing
// without one.
void DestroyActorRscSet();

// ------------------------------------------------------ budgets and reset
// The model manager (0..7: Vorda, Human, EditSoldier, Animal, Arms,
// Weapon, Item, Event) or texture manager of a category; null outside.
CActModelRscMgrBase* GetActorModelRscMgr(ActorRscSet* set, int32_t category);
CActTextureRscMgrBase* GetActorTextureRscMgr(ActorRscSet* set, int32_t category);
// Sets category's model manager up over the set's stream allocators.
void SetUpActorRscList(ActorRscSet* set, int32_t category, uint32_t plain, uint32_t groups);
// Sets category's texture manager up; `dropSharedBefore` first empties the
// shared texture references laid before it (those of the manager before).
void SetUpActorRscManager(ActorRscSet* set, int32_t category, uint32_t plain, uint32_t groups, uint32_t variants,
                          bool dropSharedBefore);
// Sets the motion manager up with the voice rows' first extra motions.
bool SetUpActorMotionStore(ActorRscSet* set, uint32_t entries, uint32_t bytes, uint32_t secondSize);
// Gives back everything the set-ups took: the motion manager, the texture
// managers (last first), the model managers (last first), the stream
// allocators, and the shared texture references. The tables stay.
void ResetActorRscSet(ActorRscSet* set);

// ------------------------------------------------------- the ready check
// Resolves the node ids of every created model of the list not yet marked
// Ready against `registry` and marks it Ready whatever the answer, so a
// failure is reported once. False when a resolution of this call failed.
bool CheckModelRscListReady(CActModelRscMgrBase* list, hxgl::CScene* registry);
// CheckModelRscListReady on all eight model managers (every one is run)
// against the actor node registry of the actor services.
bool IsActorRscSetLoaded(ActorRscSet* set);

// ------------------------------------------------------ shared textures
// Drops the texture manager's four shared texture references (texture
// contexts; the last reference destroys one) and empties them.
void DropSharedTextureRefs(CActTextureRscMgrBase* textureMgr);
// Makes the four shared texture references anew: each a texture context of
// five slots with a count of 1, from the graphics device's allocator (a
// reference held before is dropped first). With `fill` the slots take
// textures 0..4 of the manager's texture set 14955 (null past its count);
// without that set nothing is made. Without `fill` the slots stay empty.
// False when nothing could be made for want of the set, the device or room
// (the references made before a failure stay for DropSharedTextureRefs).
bool CreateTextureContexts(CActTextureRscMgrBase* textureMgr, bool fill);
// Binds the first texture of the shared texture `sharedTextureId` into the
// loaded texture set of `textureId`: the Vorda manager's sets take it in
// slot 5 (the later id ranges) or 3, the Human manager's in slots 4 and 5
// (a kind-2 slot only in slot 2). Nothing without the set, either texture
// set, or the shared texture.
void BindSharedCharaTexture(int32_t textureId, ActorRscSet* set, int32_t sharedTextureId);

// ------------------------------------------------------------- motions
// The extra motion (1,279..1,296) already loaded for a voice that shares
// `voiceId`'s first extra-motion index; -1 when none or for a voice id
// outside 0..238. Cell 0 (1,278) is never searched.
int32_t GetExtraMotionIdForVoice(int32_t voiceId, const CActMotionRscMgr* motions);
// Releases extra-motion pack `id` (1,278..1,296): its entries (waiting
// ones too), its block when it has one, the motion-index cells that show
// its motions, and its key.
void ReleaseExtraMotion(int32_t id, CActMotionRscMgr* motions);
// Pack `id` is complete in the manager: it has its block and every entry
// is made.
bool IsExtraMotionLoaded(int32_t id, const CActMotionRscMgr* motions);
// Everything a voice pack's failed load left: the pack as ReleaseExtraMotion
// gives it back, and the voice files still read for it.
void GiveBackExtraMotionLoad(int32_t id, CActMotionRscMgr* motions);
// Releases the held motion pack when it is `packId`, with its block.
void ReleaseMotionPack(CActMotionRscMgr* motions, int32_t packId);
// The special motion block 1,277 of pool A: opening holds the pool's
// compaction, closing releases the block and lets compaction go on.
CActMotionAllocatorEntity* OpenSpecialMotionBlock(CActMotionRscMgr* motions);
void CloseSpecialMotionBlock(CActMotionRscMgr* motions);
CActMotionAllocatorEntity* FindSpecialMotionBlock(const CActMotionRscMgr* motions);

// ------------------------------------------------------------- streams
// An allocator with blocks whose compaction is requested (flag bit 1) and
// not finished (bit 2).
bool IsActorStreamCompactionPending(const ActorStreamAllocatorBlock* streams);
// One compaction step on each allocator that counts (vertex 2i + 1, vertex
// 2i, index i for i = 0, 1); true when any step made progress.
bool StepActorStreamCompaction(ActorStreamAllocatorBlock* streams);
// Neither motion block pool is open or waits for compaction, and no
// stream allocator with blocks has an open region.
bool IsActorRscSetSettled(const ActorRscSet* set);

// -------------------------------------------------------- pending bits
// The pending bit of the seventeen managers' lists, all at once.
void SetActorRscPending(ActorRscSet* set, bool on);

// ------------------------------------------------------------ services
struct ActorServices;
// Fills the actor services' members that this library answers: the reset
// of the running set and the budgets' set-ups of its managers.
void InstallActorResourceServices(ActorServices* services);
