#pragma once
// What the two instance models share in instanced mode (flag bit 15, set
// when the model is loaded as an instance): the model hangs on its
// master's node and has no skeleton of its own, so the frame takes one
// 64-byte block for the node matrix it answers and no skeleton blocks or
// commands.

#include <cstdint>

#include "engine/core/math/matrix44.h"

class CActModuleModelCommon;
class CActModelObjectBase;
struct FrameArena;

inline constexpr uint32_t kModelInstanced = 0x8000;

inline bool IsInstancedModel(uint32_t flags) { return (flags & kModelInstanced) != 0; }

// The frame's 64-byte node block from `arena`; null when it does not fit
// (the instance then answers its hanging matrix this frame) or without one.
hxgl::S_MATRIX44* TakeInstanceNodeBlock(FrameArena* arena);
// `own` (the model's own node matrix) placed by the master's node matrix
// at the master node, or by the world matrix without a master, written
// into `block`, which is answered; without a block the master's node (or
// world) matrix itself, so the answer is never null.
const hxgl::S_MATRIX44* PlaceInstanceNode(CActModuleModelCommon* model, const hxgl::S_MATRIX44* own,
                                          hxgl::S_MATRIX44* block);
// Hangs `object` on the master's draw object at the master node (explicit
// parent matrix cleared, cloth re-attached); without a master the object
// hangs on the module's world matrix, parent node -1.
void HangInstanceObject(CActModuleModelCommon* model, CActModelObjectBase* object);
