/*
 * Collects bone operations in a model's list, one at a time or from a whole table of edit offsets.
 */
#include "game/actor/skeleton/bone_operation_list.h"

void AppendBoneOperation(ActorBoneOpList* list, const hxgl::S_VECTOR4& value, int32_t bone, uint8_t kind) {
  if (list->count >= kBoneOpCapacity) return;
  ActorBoneOpDescriptor& entry = list->entries[list->count];
  entry.value = value;
  entry.bone = static_cast<int16_t>(bone);
  entry.kind = kind;
  ++list->count;
}

void AppendBoneEditOffsets(ActorBoneOpList* list, const ActorBoneEditOffsets& offsets) {
  for (int32_t bone = 0; bone < kBoneEditOffsetCount; ++bone) {
    const hxgl::S_VECTOR4& t = offsets.translation[bone];
    if (t.x != 0.0f || t.y != 0.0f || t.z != 0.0f || t.w != 0.0f) {
      AppendBoneOperation(list, t, bone, kBoneOpAddVector);
    }
    const hxgl::S_VECTOR4& q = offsets.rotation[bone];
    // The neutral rotation has w = 1, unlike the translation's w = 0, so an all-zero quaternion
    // counts as a change and is appended.
    if (q.x != 0.0f || q.y != 0.0f || q.z != 0.0f || q.w != 1.0f) {
      AppendBoneOperation(list, q, bone, kBoneOpRotation);
    }
  }
}
