#pragma once
// Particle rotation: rotation nodes turn a particle's orientation (slot 7)
// by an angular velocity (constant, from a source or integrated from
// torques with an inertia), align an axis with the velocity or a
// direction, or compose the placed orientation (slot 5) from the
// orientation, the parent frame, the owner's frame and a pivot. Torque
// nodes supply the angular quantities. Both families are bound.
//
// Rotation layouts: 1, 13 +16 child count, +20 links to torque nodes;
// 2, 14 +16 scale offset (< 0 none), 3, 15 +16 axis (three floats), all
// four +32 a vector source; 4, 5 +28 a program; 6, 7 +16, +17, +18 the axis
// indices a, b, c; 8-12, 16-18 +16 an inner rotation node.
// Torque layouts: +16 F (kinds 0, 1, 2, 4, 5, 11); +32 a source (3, 4, 5,
// 6, 11); 7 and 8 as force kinds 9 and 15; 9 +16 lever arm, +32 count,
// +36 links to force nodes; 10 +16 scale offset, +32 an inner torque.

#include <cstdint>

#include "engine/core/math/matrix44.h"
#include "engine/core/math/vector4.h"
#include "engine/effect/particle_group.h"

namespace hxgl {

inline constexpr uint32_t kRotationNodeKinds = 19;
inline constexpr uint32_t kTorqueNodeKinds = 12;

struct RotationNodeRow {
  void (*Bind)(uint8_t* node);
  void (*Integrate)(const uint8_t* node, ParticleGroup* group, Particle* particle, float dt);
};
struct TorqueNodeRow {
  void (*Bind)(uint8_t* node);
  void (*Apply)(const uint8_t* node, ParticleGroup* group, Particle* particle, S_VECTOR4* acc, float dt);
};

extern const RotationNodeRow RotationNodeTable[kRotationNodeKinds];
extern const TorqueNodeRow TorqueNodeTable[kTorqueNodeKinds];

// Turns rows 0..2 of m (w kept) about omega by atan(|omega| h): the step
// of an angular velocity over h, exact for small angles and bounded below
// a quarter turn for large ones.
void RotateOrientation(const S_VECTOR4* omega, S_MATRIX44* m, float h);

inline bool IsRotationNodeSupported(int32_t kind) {
  return kind >= 0 && kind < static_cast<int32_t>(kRotationNodeKinds);
}
inline bool IsTorqueNodeSupported(int32_t kind) {
  return kind >= 0 && kind < static_cast<int32_t>(kTorqueNodeKinds);
}

void BindRotationNode(uint8_t* node);
void IntegrateRotationNode(const uint8_t* node, ParticleGroup* group, Particle* particle, float dt);
void BindTorqueNode(uint8_t* node);
void ApplyTorqueNode(const uint8_t* node, ParticleGroup* group, Particle* particle, S_VECTOR4* acc, float dt);

}  // namespace hxgl
