#pragma once
// CActModuleCollisionPrim: one collision body (capsule, sphere or box) that
// follows the actor: its kind and class come from the actor's kind code,
// its shape and size from the Status module, its place from the Position
// module. The pre-physics step creates the object on demand
// (ClearContacts) and places it (SyncBody). Actor kinds hold the module by
// value, so its size is part of their pool's block size.

#include <cstdint>

#include "game/actor/collision/collision_body.h"
#include "game/actor/core/act_module_collision_base.h"

class CActModuleCollisionPrim : public CActModuleCollisionBase {
 public:
  CActModuleCollisionPrim() = default;
  ~CActModuleCollisionPrim() override;

  void Setup() override;
  void Reset() override;
  void ClearContacts() override;
  void Rebuild() override;
  void SyncBody() override;
  // The class of body 0 (16); the flag is the PBPrim's question.
  virtual int32_t GetCollisionClass(bool second);

  CollisionBody body0;

 protected:
  // The centre body 0 is placed at: the actor's position with the Status
  // offsets turned by its yaw; `lift` is added to its height.
  hxgl::S_VECTOR4 BodyCentre(float lift);
  // Sends body 0's centre, and its rotation when it changed.
  void PlaceBody0(float lift);
};

// Whether the actor factory knows the kind code (0..90, 127..130).
bool IsFactoryKindCode(int32_t kind);
// Mounts: kind codes 46, 47, 48 and 90.
bool IsMountKindCode(int32_t kind);
