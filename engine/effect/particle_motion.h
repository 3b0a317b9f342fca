#pragma once
// Particle motion: the node a particle group runs once per step for every
// live particle. It integrates forces, follows a velocity source or a
// program, places the particle in a parent or owner frame, derives the
// velocity from the displacement, turns the orientation through a rotation
// node, or refreshes the inverse orientation. Several kinds run an inner
// motion node first (not while the particle is frozen, flag 0x10).
//
// Layouts (after the header): 0 +16 child count, +20 links to force nodes;
// 1 +16 a vector source; 2, 4 +28 a program; 3 none; 5-8, 10 +16 an inner
// motion node; 9 +16 a link to a rotation node, +32 an inner motion node.
//
// Bound dispatch: the group binds its node to the kind's row, or to the
// callback row when it has a motion callback, which runs the kind's step
// and then the callback.

#include <cstdint>

#include "engine/effect/effect_node.h"
#include "engine/effect/particle_group.h"

namespace hxgl {

// A motion node: the common node header, then its kind's fields at these
// bytes of the node.
struct MotionNode {
  EffectNodeHeader header;

  static constexpr uint32_t kForceCount = 16;     // kind 0: number of force nodes
  static constexpr uint32_t kForceLinks = 20;     // kind 0: their links
  static constexpr uint32_t kSource = 16;         // kind 1: the vector source
  static constexpr uint32_t kInner = 16;          // kinds 5-8, 10: the inner node
  static constexpr uint32_t kRotationLink = 16;   // kind 9: link to the rotation node
  static constexpr uint32_t kRotatingInner = 32;  // kind 9: the inner node
};
static_assert(sizeof(MotionNode) == 16);

inline constexpr uint32_t kMotionNodeKinds = 12;
// The callback row follows the kinds' rows.
inline constexpr uint32_t kMotionCallbackRow = kMotionNodeKinds;

struct MotionNodeRow {
  void (*Bind)(uint8_t* node);
  void (*Integrate)(const uint8_t* node, ParticleGroup* group, Particle* particle, float dt);
};

extern const MotionNodeRow MotionNodeTable[kMotionNodeKinds + 1];

// The last row has no behaviour of its own; the loader refuses it.
inline bool IsMotionNodeSupported(int32_t kind) {
  return kind >= 0 && kind < static_cast<int32_t>(kMotionNodeKinds) - 1;
}

// Binds the node (and its tree) to its kind's row, or with `callback` to
// the callback row.
void BindMotionNode(uint8_t* node, bool callback);
// Re-chooses the row only: the tree stays bound.
void RebindMotionNode(uint8_t* node, bool callback);
void IntegrateMotionNode(const uint8_t* node, ParticleGroup* group, Particle* particle, float dt);

}  // namespace hxgl
