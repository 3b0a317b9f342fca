#pragma once
// ActorBoneOpList: the bone operations the modules of one model object add
// in a frame (height corrections, eyelids, root lock, edit offsets) before
// the skeleton applies them; the model frame context owns one.
//
// An entry is a vector, the bone and the operation kind. `handed` counts
// the entries already queued for the skeleton, so each flush queues only
// the new ones.

#include <cstdint>

#include "engine/core/math/vector4.h"

inline constexpr uint32_t kBoneOpCapacity = 600;

// Operation kinds the motion modules write; the skeleton gives them their
// effect.
inline constexpr uint8_t kBoneOpSetTranslation = 1;
inline constexpr uint8_t kBoneOpAddVector = 2;
inline constexpr uint8_t kBoneOpScaleTranslation = 3;
inline constexpr uint8_t kBoneOpRotation = 9;

struct ActorBoneOpDescriptor {
  hxgl::S_VECTOR4 value;
  int16_t bone;
  uint8_t kind;
};

struct ActorBoneOpList {
  ActorBoneOpDescriptor entries[kBoneOpCapacity];
  uint32_t count = 0;
  uint32_t handed = 0;
};

// Appends {value, bone, kind}; a full list takes nothing.
void AppendBoneOperation(ActorBoneOpList* list, const hxgl::S_VECTOR4& value, int32_t bone, uint8_t kind);

// The per-bone edit offsets of an edit model (user-made characters), for
// bones 0-110: a translation (all 0: none) and a rotation quaternion
// ((0, 0, 0, 1): none). The model module holds them; the motion modules
// that carry them into the pose get a pointer from their owner.
inline constexpr int32_t kBoneEditOffsetCount = 111;
struct ActorBoneEditOffsets {
  hxgl::S_VECTOR4 translation[kBoneEditOffsetCount];
  hxgl::S_VECTOR4 rotation[kBoneEditOffsetCount];
};

// Appends each bone's translation offset (kind 2) and rotation offset
// (kind 9), in bone order, skipping those that change nothing.
void AppendBoneEditOffsets(ActorBoneOpList* list, const ActorBoneEditOffsets& offsets);
