/*
 * Turns the ids in an actor's status into a texture file id, then hands the loaded list for such
 * an id to a model object. The two steps are separate: finding an id only reads tables, while the
 * hand-over needs the texture to be held by a manager. A missing texture travels through both as
 * -1 and ends as a null list.
 */
#include "game/actor/model/model_texture_selection.h"

#include "engine/gfx/dx9_tex_context.h"
#include "game/actor/core/act_module_status_base.h"
#include "game/actor/core/model_object_release_queue.h"
#include "game/actor/core/status_kind_sets.h"
#include "game/actor/resource/act_texture_rsc_mgr.h"
#include "game/actor/resource/actor_rsc_set.h"
#include "game/actor/resource/actor_rsc_tables.h"
#include "game/actor/resource/chara_rsc_lookups.h"

namespace {

constexpr int32_t kTextureRowsOwnPair = -1;

int32_t PairTexture(int32_t pair) {
  int32_t texture = -1;
  // The other half of the pair is not wanted, hence the null. A failed lookup gives -1 whatever it
  // left in the local.
  return ResolveRscPair(GetActorRscTables(), pair, nullptr, &texture) ? texture : -1;
}

int32_t IndexTableTexture(int32_t table, int32_t id) {
  return id < 0 ? -1 : PairTexture(ReadActorRscTableValue(GetActorRscTables(), table, id));
}

int32_t ObjectTexture(CActModuleStatusBase* status, int32_t objectId) {
  if (objectId < 0) return -1;
  // The costume is passed for every object; whether it matters is decided by the lookup.
  return PairTexture(GetWeaponPartPairWithVariant(GetActorRscTables(), objectId, status->GetCostumeId()));
}

}  // namespace

int32_t CharacterRowTextureFileId(CActModuleStatusBase* status, int32_t row, bool editedRecord) {
  if (status == nullptr || row < 0 || row >= kAppearanceRowCount) return -1;
  // Only kinds in the set use their spawn parameter as an edit index; the rest pass -1 and get the
  // row's own pair.
  const int32_t editIndex = IsKindInSubSet(status->kind) ? status->GetSpawnParam() : kTextureRowsOwnPair;
  return LookupCharaRscTableB(row, editIndex, status->GetCostumeId(), editedRecord);
}

int32_t ModelTextureFileId(CActModuleStatusBase* status, int32_t category) {
  if (status == nullptr) return -1;
  switch (category) {
    case 0:
    case 1:
    case 2:
      return CharacterRowTextureFileId(status, status->GetModelId(), false);
    case 3:
      return ObjectTexture(status, status->GetResourceId());
    case 4:
      return IndexTableTexture(ItemRscPairTable, status->GetItemType());
    case 5:
      return IndexTableTexture(ExtraRscPairTable, status->GetObjectParam());
    default:
      return -1;
  }
}

int32_t PartTextureFileId(CActModuleStatusBase* status, int32_t category, int32_t part) {
  if (status == nullptr) return -1;
  if (category >= 0 && category <= 2) return CharacterRowTextureFileId(status, status->GetModelPartId(part), false);
  if (category == 3) return ObjectTexture(status, status->GetSubResourceId(part));
  return -1;
}

hxgl::CDX9TexContext* GiveModelObjectTextures(CActModelObjectBase* object, int32_t textureId, int32_t group) {
  if (object == nullptr) return nullptr;
  hxgl::CDX9TexContext* list = nullptr;
  if (textureId >= 0) {
    if (const CActTextureRscMgrBase* manager = MapIdToRscSlotA(GetActorRscSet(), textureId)) {
      list = manager->FindTexContext(textureId, group);
    }
  }
  // Runs with a null list too, so a list the object had from an earlier call does not stay on it.
  hxgl::HoldTexContext(&object->textureSet, list);
  return list;
}
