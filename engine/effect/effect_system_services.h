#pragma once
// EffectSystemServices: the process-wide collision objects the effect
// system hands its particles to: the particle collision registry and the
// effect collision handler. No code of the program makes either, so
// production installs none and particles never collide; the first live
// effect system holds a reference on each installed object and the last
// one drops it. Tests install objects through ScopedServices
// (tests/support/scoped_services.h).
//
// Sections: the registry, the handler, the set.

#include <atomic>
#include <cstdint>

#include "engine/core/math/matrix44.h"
#include "engine/core/memory/resource.h"

namespace hxgl {

// ---------------------------------------------------------- the registry ---

// 256 particle-group slots and a count of pending collision requests.
class CEffectParticleManagerTable : public CSafeResource {
 public:
  static constexpr int32_t kSlotCount = 256;

  // The slot that holds `group`, else the first empty slot it now holds;
  // -1 when all are taken.
  int32_t RegisterParticleGroup(void* group);
  void UnregisterParticleGroup(void* group);
  std::atomic<int32_t>& PendingRequests() { return pending_; }

 protected:
  CEffectParticleManagerTable() { SetRefCount(1); }

 private:
  void* groups_[kSlotCount] = {};
  std::atomic<int32_t> pending_{0};
};

// ----------------------------------------------------------- the handler ---

// Makes, places and removes one collision proxy per particle. Plain count.
// Proxies are named by 32-bit handles: a particle keeps its handle in a
// 4-byte slot.
class CEffectCollisionHandler : public CResource {
 public:
  int32_t AddRef() { return ++refCount_; }
  int32_t Release() {
    const int32_t count = --refCount_;
    if (count == 0) Destroy();
    return count;
  }
  // Sets up the proxy that a collision shape's Register made (one of the
  // Register... operations below) for the particle, with the group's two
  // collision arguments.
  virtual void InitProxy(uint32_t proxy, void* particle, uint64_t argA, uint64_t argB) = 0;
  // Moves the proxy to the pose's translation, turned as its rotation rows.
  virtual void PlaceProxy(uint32_t proxy, const S_MATRIX44& pose) = 0;
  virtual void DestroyProxy(uint32_t proxy) = 0;
  // Registers a particle collision shape from its transform record (a
  // box, a sphere, or one of two capsules; see collision_shape.h) and
  // answers its handle; 0 when the handler keeps no such shapes.
  virtual uint32_t RegisterBox(const void* /*transform*/) { return 0; }
  virtual uint32_t RegisterSphere(const void* /*transform*/) { return 0; }
  virtual uint32_t RegisterCapsule(const void* /*transform*/) { return 0; }
  virtual uint32_t RegisterCapsuleB(const void* /*transform*/) { return 0; }

 protected:
  CEffectCollisionHandler() { refCount_ = 1; }
};

// What a particle group collides with: it holds the group's proxies while
// they exist. Counted by its users (plain count); Destroy runs at 0.
class CEffectCollisionResource : public CResource {
 public:
  int32_t AddUse() { return ++refCount_; }
  int32_t DropUse() {
    const int32_t count = --refCount_;
    if (count == 0) Destroy();
    return count;
  }
  virtual void AttachProxy(uint32_t proxy) = 0;
  virtual void DetachProxy(uint32_t proxy) = 0;

 protected:
  CEffectCollisionResource() = default;
};

// --------------------------------------------------------------- the set ---

struct EffectSystemServices {
  // Production: none.
  CEffectParticleManagerTable* particleTable = nullptr;
  // Production: none.
  CEffectCollisionHandler* collisionHandler = nullptr;
  // The four external vectors that particle vector sources read: each a
  // function called with (out, position, context); a null function copies
  // the plain external vector (SetExternalVector). Production: none.
  struct ExternalVectorProvider {
    void (*read)(S_VECTOR4* out, const S_VECTOR4* position, void* context) = nullptr;
    void* context = nullptr;
  };
  ExternalVectorProvider externalVectors[4];
  // The two integers an attached-point shape takes when its emitter binds
  // a resource without giving its six words. They belong to the engine's
  // system object, which holds no such words yet: production keeps {1, 1},
  // the values a binding without any resource takes, until the engine core
  // gives them.
  uint32_t attachedPointDefaults[2] = {1, 1};
};

// The set in place: the installed one, else the defaults.
const EffectSystemServices& GetEffectSystemServices();
// Installs `services` (null: back to the defaults); not copied. Installed
// while no effect system lives.
void InstallEffectSystemServices(const EffectSystemServices* services);

}  // namespace hxgl
