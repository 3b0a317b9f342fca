#pragma once
// The texture resource managers: they turn "GT1G" texture containers the
// loader read into hxgl::CDX9TexContext objects.
//
// Sections: the read set, the manager base, the kinds, the operations.
//
// A plain entry gets a context the engine builds from the file. A variant
// group owns, per variant, a context whose texture objects exist from
// set-up on; loading a file into a variant slot creates one managed
// Direct3D texture per file texture, at the size the "Texture" setting
// allows, fills it and binds it to the prepared object; unloading releases
// those textures and empties the objects again.

#include <cstdint>

#include "game/actor/resource/act_rsc_data.h"
#include "game/actor/resource/act_rsc_list.h"
#include "game/actor/resource/act_texture_layouts.h"

namespace hxgl {
class CDX9TexContext;
struct S_DX9_GD_TEX_SLOT;
}  // namespace hxgl
namespace pf::gfx {
class CTexture9;
}

// ------------------------------------------------------------ the read set

inline constexpr uint32_t kTextureReadSetTextures = 12;

struct CActTextureRscReadSet {
  hxgl::CDX9TexContext* context = nullptr;   // made at set-up with N objects
  hxgl::S_DX9_GD_TEX_SLOT** objects = nullptr;  // the N objects the context holds
  uint32_t word = 0;
  pf::gfx::CTexture9* created[kTextureReadSetTextures] = {};  // made by the load
  uint32_t createdCount = 0;
  uint32_t workBytes = 0;
  uint32_t textureCount = 0;  // N, or the last file's count (Human, EditSoldier)
};

using ActTextureRscSlot = CActRscDataTmpl<hxgl::CDX9TexContext, CActTextureRscReadSet>;

// ---------------------------------------------------------- the manager base

class CActTextureRscMgrBase : public CActRscListTmpl<ActTextureRscSlot, ACT_TEXTURE_RSC_ID> {
 public:
  explicit CActTextureRscMgrBase(ActTextureRscKind kind) : kind_(kind) {}
  // Gives back every context, texture and the block.
  ~CActTextureRscMgrBase() override;
  static void operator delete(void* memory) { GetProgramHeap().heap.Free(memory); }

  // Slot 1: the slot, or null when no slot is free or no context could be
  // had (the entry waits).
  void* CreateResource(void* data, uint32_t size, int32_t id, int32_t createKind,
                       const ActRscReadKey* readKey) override;
  // Slot 2.
  void ReleaseCreated(void* data, int32_t id, int32_t ownerId) override;
  void ReleaseUncreated(void*) override {}
  // Slot 3.
  virtual void OnResourceCreated(void*) {}
  // Slot 4.
  bool GetCreateKind(int32_t id) override;
  // Slot 5: groups whose variant-0 slot holds no context.
  uint32_t CountFreeGroups() const;
  // Slot 6.
  hxgl::CDX9TexContext* FindTexContext(int32_t id, int32_t ownerId) const;
  // Slots 7 and 8.
  bool RequestLoads() { return RequestRscEntryLoads(this); }
  void Release(int32_t id, int32_t ownerId) { ReleaseRscEntry(this, id, ownerId); }
  // Slot 9: N of a variant (negative: the base), with its descriptors.
  uint32_t GetVariantLayout(TextureDescriptor* descriptors, uint32_t* count, int32_t variant) const;
  // Slot 10.
  uint32_t GetExtraWorkBytes() const { return 0; }
  // Slot 11: loads a file into a variant slot; the slot then holds the
  // read set's context.
  virtual void LoadVariantTextures(ActTextureRscSlot* slot, void* data, uint32_t size, int32_t variant);
  // Slot 12: releases what the load made and empties the objects.
  void UnloadVariantTextures(ActTextureRscSlot* slot);

  ActTextureRscKind GetKind() const { return kind_; }

  uint8_t* block = nullptr;
  ActTextureRscSlot*** groupSlots = nullptr;          // [group][variant]
  CActTextureRscReadSet*** groupReadSets = nullptr;   // [group][variant]
  ActTextureRscSlot** plainSlots = nullptr;
  uint32_t groupCount = 0;
  uint32_t plainCount = 0;
  uint32_t workBytes = 0;
  uint32_t descriptorTotal = 0;
  uint32_t variantCount = 1;
  // Human, EditSoldier and Weapon: shared texture references the actor
  // resource set clears and drops; nothing here reads them.
  void* sharedTextureRefs[4] = {};

 protected:
  void LoadHumanStyle(ActTextureRscSlot* slot, void* data, uint32_t size);
  void LoadVorda(ActTextureRscSlot* slot, void* data, uint32_t size, int32_t variant);

 private:
  ActTextureRscKind kind_;
};

// --------------------------------------------------------------- the kinds

template <ActTextureRscKind Kind>
class CActTextureRscMgrOfKind : public CActTextureRscMgrBase {
 public:
  CActTextureRscMgrOfKind() : CActTextureRscMgrBase(Kind) {}
};

using CActVordaTextureRscMgr = CActTextureRscMgrOfKind<kActTextureRscVorda>;
using CActHumanTextureRscMgr = CActTextureRscMgrOfKind<kActTextureRscHuman>;
using CActEditSoldierTextureRscMgr = CActTextureRscMgrOfKind<kActTextureRscEditSoldier>;
using CActAnimalTextureRscMgr = CActTextureRscMgrOfKind<kActTextureRscAnimal>;
using CActArmsTextureRscMgr = CActTextureRscMgrOfKind<kActTextureRscArms>;
using CActWeaponTextureRscMgr = CActTextureRscMgrOfKind<kActTextureRscWeapon>;
using CActItemTextureRscMgr = CActTextureRscMgrOfKind<kActTextureRscItem>;
using CActEventTextureRscMgr = CActTextureRscMgrOfKind<kActTextureRscEvent>;

// ----------------------------------------------------------- the operations

// Lays the manager out: the list of variants x (plain + groups) entries,
// every variant slot's context with its texture objects, the plain slots.
// False when the block or a context could not be had.
bool SetupTextureRscMgr(CActTextureRscMgrBase* manager, uint32_t plain, uint32_t groups, uint32_t variants);
// Makes variant `variant`'s context and its N texture objects; N.
uint32_t PrepareVariantTexSet(int32_t variant, CActTextureRscMgrBase* manager, ActTextureRscSlot* slot,
                              hxgl::S_DX9_GD_TEX_SLOT** objects);
// Unloads the slot and gives its context and objects back.
void DestroyVariantTexSet(ActTextureRscSlot* slot);
// Drops one reference of a texture context; the last destroys it.
void DropTexContext(hxgl::CDX9TexContext* context);
// Every entry released, every variant set destroyed, the block and list
// given back.
void ResetTextureRscMgr(CActTextureRscMgrBase* manager);
// The Direct3D texture for file texture `index`, at the reduced size; null
// when it cannot or must not be made (no size, no format, 12 made).
pf::gfx::CTexture9* CreateReducedTexture(void* data, uint32_t size, CActTextureRscReadSet* readSet, uint32_t index);
