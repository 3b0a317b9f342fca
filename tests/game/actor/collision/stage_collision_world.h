#pragma once
// A game collision world with stage objects in it, for the query and
// camera tests: axis-aligned boxes registered in the world as stage
// objects (kind 2 unless told otherwise) whose parameters a table gives,
// answered through the actor services' stage object query. The program
// heap must have room for the world's arena (about 5 MB).

#include <gtest/gtest.h>

#include <optional>

#include "engine/collision/pairs/geometry_records.h"
#include "engine/core/math/shape_records.h"
#include "game/actor/collision/collision_world_context.h"
#include "game/actor/core/actor_services.h"
#include "tests/support/scoped_services.h"

class StageCollisionWorld {
 public:
  static constexpr int32_t kMaxStageObjects = 16;

  // Answers the stage object query in `services` (a set the test already
  // installed), or in a set of its own when null.
  explicit StageCollisionWorld(ActorServices* services = nullptr) {
    if (services == nullptr) {
      own_.emplace();
      services = &**own_;
    }
    Table().count = 0;
    services->stageObjectParameters = [](int32_t n, StageObjectParameters* out) {
      if (n < 0 || n >= Table().count) return false;
      *out = Table().entries[n];
      return true;
    };
    CreateCollisionWorldContext();
  }
  ~StageCollisionWorld() {
    DestroyCollisionWorldContext();
    Table().count = 0;
  }
  StageCollisionWorld(const StageCollisionWorld&) = delete;
  StageCollisionWorld& operator=(const StageCollisionWorld&) = delete;

  bool Ready() const { return GetCollisionWorld() != nullptr; }

  // A box from `lo` to `hi` as the next stage object with `params`; its
  // collision id, or -1.
  int32_t AddBox(const hxgl::S_VECTOR4& lo, const hxgl::S_VECTOR4& hi, const StageObjectParameters& params,
                 int32_t kind = 2) {
    if (Table().count >= kMaxStageObjects) return -1;
    const int32_t n = Table().count++;
    Table().entries[n] = params;
    const int32_t id = AddCollisionBox(Box(lo, hi), kind);
    if (id >= 0) SetCollisionOwner(id, static_cast<uint32_t>(n));
    return id;
  }
  // A box that stops camera lines (camera-block value 1).
  int32_t AddCameraWall(const hxgl::S_VECTOR4& lo, const hxgl::S_VECTOR4& hi) {
    StageObjectParameters params;
    params.cameraBlock = 1;
    return AddBox(lo, hi, params);
  }
  // A cube of half size `half` around the middle of the segment from `a` to
  // `b`: a wall that stops camera lines between them.
  int32_t AddCameraWallAcross(const hxgl::S_VECTOR4& a, const hxgl::S_VECTOR4& b, float half = 20.0f) {
    const hxgl::S_VECTOR4 m{(a.x + b.x) * 0.5f, (a.y + b.y) * 0.5f, (a.z + b.z) * 0.5f, 1.0f};
    return AddCameraWall({m.x - half, m.y - half, m.z - half, 1.0f}, {m.x + half, m.y + half, m.z + half, 1.0f});
  }
  // A sphere that stops camera lines; seen from inside, a line meets it
  // `radius` from its centre in every direction.
  int32_t AddCameraSphere(const hxgl::S_VECTOR4& centre, float radius) {
    if (Table().count >= kMaxStageObjects) return -1;
    const int32_t n = Table().count++;
    Table().entries[n] = StageObjectParameters{};
    Table().entries[n].cameraBlock = 1;
    const hxgl::S_CE_SPHERE sphere = {{centre.x, centre.y, centre.z, 0.0f}, radius};
    const int32_t id = ::AddCollisionSphere(&sphere, 2, 0);
    if (id >= 0) SetCollisionOwner(id, static_cast<uint32_t>(n));
    return id;
  }
  // A box registered with no stage object behind it (owner 0xffff).
  static int32_t AddCollisionBox(const hxgl::S_ORIENTED_BOX& box, int32_t kind) {
    return ::AddCollisionBox(&box, kind, 0);
  }
  static hxgl::S_ORIENTED_BOX Box(const hxgl::S_VECTOR4& lo, const hxgl::S_VECTOR4& hi) {
    hxgl::S_ORIENTED_BOX box{};
    box.centre = {(lo.x + hi.x) * 0.5f, (lo.y + hi.y) * 0.5f, (lo.z + hi.z) * 0.5f, 0.0f};
    box.axis_x = {1, 0, 0, 0};
    box.axis_y = {0, 1, 0, 0};
    box.axis_z = {0, 0, 1, 0};
    box.half_extents = {(hi.x - lo.x) * 0.5f, (hi.y - lo.y) * 0.5f, (hi.z - lo.z) * 0.5f, 0.0f};
    return box;
  }
  // The collision step: the world's bounds follow the objects added.
  static void Step() { BeginCollisionWorldUpdate(); }

 private:
  struct ParameterTable {
    StageObjectParameters entries[kMaxStageObjects];
    int32_t count = 0;
  };
  static ParameterTable& Table() {
    static ParameterTable table;
    return table;
  }

  std::optional<ScopedServices<&GetActorServices, &InstallActorServices>> own_;
};
