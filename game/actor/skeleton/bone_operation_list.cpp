#include "game/actor/skeleton/bone_operation_list.h"

void AppendBoneOperation(ActorBoneOpList* list, const hxgl::S_VECTOR4& value, int32_t bone, uint8_t kind) {
  if (list->count >= kBoneOpCapacity) return;
  ActorBoneOpDescriptor& entry = list->entries[list->count];
  entry.value = value;
  entry.bone = static_cast<int16_t>(bone);
  entry.kind = kind;
  ++list->count;
}
