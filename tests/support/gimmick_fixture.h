/*
 * Puts three stage parts of one owner into a real collision world and answers the gimmick code's
 * service calls from a plain struct. SetUp builds from the bottom up: heap, collision world,
 * physics bodies, the shared box template, the services, then the parts and their owner. Code
 * under test calls a service, the service lambda reaches the current world through W(), and that
 * world either records the call or hands back a field the test has set. The parts, definitions and
 * owner point into members of the fixture, so none of them may outlive it.
 */
#pragma once
// GimmickFixture: a stage object with a few parts, a gimmick attached to
// it, the game collision world with its physics scene on a program heap of
// the test's own (the parts' collision objects and debris bodies are made
// there), and a recording world behind GimmickServices (effects, sounds,
// camera, attacks), installed for the test and put back afterwards. Debris
// records are cleared before and after.

#include <gtest/gtest.h>

#include <map>
#include <vector>

#include "engine/collision/pairs/geometry_records.h"
#include "engine/core/math/shape_records.h"
#include "engine/core/memory/program_heap.h"
#include "game/actor/collision/collision_world_context.h"
#include "game/actor/collision/physics_body_table.h"
#include "game/stage/gimmick/gimmick_basic.h"
#include "game/stage/gimmick/gimmick_debris.h"
#include "game/stage/gimmick/gimmick_services.h"
#include "game/stage/stage_object_set.h"
#include "tests/support/scoped_services.h"

// What the fake world remembers.
struct GimmickWorldFake {
  std::vector<int32_t> startedEffects;  // slot of each start
  std::vector<int32_t> effectOwners;
  // The placement each start was given (w 0: none given).
  std::vector<hxgl::S_VECTOR4> effectPositions;
  std::vector<int32_t> stoppedHandles;
  // Handles count up from 0, so unless a test changes this, a handle is also the index of its
  // start in startedEffects, effectOwners and effectPositions.
  int32_t nextHandle = 0;
  std::vector<std::pair<int32_t, hxgl::S_VECTOR4>> sounds;
  std::vector<int32_t> hitEffects;

  bool cameraExists[2] = {true, true};
  hxgl::S_VECTOR4 cameras[2] = {{0, 0, 0, 1}, {0, 0, 0, 1}};
  bool secondCamera = false;
  bool visible[2] = {true, true};
  float drawDistance = 1000.0f;
  bool demo6 = false;
  struct Shake {
    int32_t kind;
    int32_t frames;
    float strength;
  };
  std::vector<Shake> shakes;

  bool attackExists = true;
  GimmickAttackFacts attack;
  struct Attack {
    int32_t id;
    int32_t side;
  };
  std::vector<Attack> attacks;
  std::vector<std::pair<int32_t, int32_t>> playerLinks;
  std::vector<std::pair<bool, hxgl::S_VECTOR4>> passages;

  // The service lambdas capture nothing, so this static pointer is their only way to the test's
  // world. It is null outside SetUp to TearDown, and W() dereferences it unchecked.
  static GimmickWorldFake*& Current() {
    static GimmickWorldFake* current = nullptr;
    return current;
  }
};

class GimmickFixture : public ::testing::Test {
 protected:
  static constexpr int32_t kParts = 3;
  // Collision slots of each part.
  static constexpr int32_t kSlots = 12;

  // Room for the collision world's 5 MB arena and the physics bodies' one.
  static constexpr uint32_t kHeapBytes = 12u << 20;

  void SetUp() override {
    // Static because 12 MB would not fit on a usual stack. Every test of the program shares the
    // buffer, and Init starts the heap over on it.
    alignas(16) static uint8_t arena[kHeapBytes];
    ASSERT_TRUE(GetProgramHeap().heap.Init(arena, kHeapBytes));
    CreateCollisionWorldContext();
    ASSERT_NE(GetCollisionWorld(), nullptr);
    CreatePhysicsBodyTable();
    ASSERT_NE(GetPhysicsBodyTable(), nullptr);
    // The shapes' template: a box kept in the id table alone (mode 3).
    hxgl::S_ORIENTED_BOX box{};
    box.centre = hxgl::S_VECTOR4{0.0f, 0.0f, 0.0f, 1.0f};
    box.axis_x = hxgl::S_VECTOR4{1, 0, 0, 0};
    box.axis_y = hxgl::S_VECTOR4{0, 1, 0, 0};
    box.axis_z = hxgl::S_VECTOR4{0, 0, 1, 0};
    box.half_extents = hxgl::S_VECTOR4{10, 10, 10, 0};
    templateId_ = AddCollisionBox(&box, 1, 3);
    ASSERT_NE(templateId_, -1);
    // Both entries of shapes_ share this one object, so it has to stay alive as long as any part
    // uses them.
    shapeTemplate_ = GetCollisionObject(templateId_);
    GimmickWorldFake::Current() = &world_;
    ClearGimmickDebris();
    InstallWorld();
    for (int32_t i = 0; i < kParts; ++i) {
      StageObjectPart& p = parts_[i];
      p.owner = &owner_;
      p.definition = &partDefinitions_[i];
      p.effectDefinition = &effects_;
      p.collisionData = &collision_;
      p.objectId = static_cast<uint16_t>(40 + i);
      p.collisionGroup = 3;
      // -1 is also what a failed Add call returns, so an untouched slot can't be taken for id 0.
      for (int32_t k = 0; k < kSlots; ++k) collisionIds_[i][k] = -1;
      p.collisionIds = collisionIds_[i];
      p.collisionLocal = collisionLocal_[i];
      p.collisionSlots = kSlots;
      p.position = hxgl::S_VECTOR4{100.0f * i, 0.0f, 0.0f, 1.0f};
      // The matrix translation has to agree with position. Parts stand at x = 0, 100 and 200 with
      // radius 10, so part 1 spans 90 to 110 and touches neither neighbour.
      p.worldMatrix.m[3][0] = 100.0f * i;
      p.centre = p.position;
      p.radius = 10.0f;
    }
    shapes_[0] = StagePartShape{shapeTemplate_, 1, {1.0f, 2.0f, 3.0f, 1.0f}};
    shapes_[1] = StagePartShape{shapeTemplate_, 1, {0.0f, 0.0f, 0.0f, 1.0f}};
    collision_.shapes = shapes_;
    collision_.shapeCount = 2;
    boxes_[0] = StagePartBox{{0.0f, 0.0f, 0.0f, 1.0f}, {4.0f, 20.0f, 30.0f, 0.0f}};
    boxes_[1] = StagePartBox{{0.0f, 10.0f, 0.0f, 1.0f}, {40.0f, 40.0f, 40.0f, 0.0f}};
    collision_.boxes = boxes_;
    collision_.boxCount = 2;
    effects_.effectSlotCount = 2;
    owner_.definition = &definition_;
    owner_.firstEntry = parts_;
    owner_.entryCount = kParts;
    owner_.id = 7;
    owner_.centre = hxgl::S_VECTOR4{0.0f, 0.0f, 0.0f, 1.0f};
  }
  void TearDown() override {
    // Debris goes first, while the physics bodies and the collision world still exist. Those two
    // then go in reverse order of their making, and the heap they live on is dropped last.
    ClearGimmickDebris();
    GimmickWorldFake::Current() = nullptr;
    DestroyPhysicsBodyTable();
    DestroyCollisionWorldContext();
    // A later test finds no heap rather than this fixture's.
    GetProgramHeap().heap.Init(nullptr, 0);
  }

  // The ids of the collision world that hold an object not queued for
  // release, the template's aside.
  int32_t LiveObjects() const {
    const CollisionWorldContext* context = GetCollisionWorldContext();
    int32_t live = 0;
    for (int32_t id = 0; id < kCollisionIdCount; ++id) {
      if (id == templateId_ || context->objects[id] == nullptr) continue;
      bool queued = false;
      // An object queued for release still fills its table entry, so the queue is searched for
      // each id. With five objects, one of them the template and another queued, the result is 3.
      for (uint32_t i = 0; i < context->releaseCount; ++i) queued = queued || context->releaseIds[i] == id;
      live += !queued;
    }
    return live;
  }
  static uint32_t QueuedReleases() { return GetCollisionWorldContext()->releaseCount; }
  // Fills the collision world's id table until `free` ids are left.
  static void FillCollisionIds(int32_t free) {
    const hxgl::S_CE_SPHERE sphere = {{0.0f, 0.0f, 0.0f, 1.0f}, 1.0f};
    int32_t left = 0;
    // Counts the empty entries first. With 10 empty and `free` 2, eight spheres are added; with
    // fewer empty than asked for, nothing happens.
    for (const hxgl::S_CE_OBJECT* object : GetCollisionWorldContext()->objects) left += object == nullptr;
    // A failed assertion leaves only this helper, not the calling test. The spheres count in
    // LiveObjects, so take a baseline after filling.
    for (; left > free; --left) ASSERT_NE(AddCollisionSphere(&sphere, 0, 3), -1);
  }

  static GimmickWorldFake& W() { return *GimmickWorldFake::Current(); }

  void InstallWorld() {
    // The three lists grow together, so one index describes one start. A null position is stored
    // with w 0, which tells it from a real point at the origin with w 1.
    services_->startStageEffect = [](const StageObjectEntry*, int32_t slot, int32_t ownerId,
                                     const hxgl::S_VECTOR4* position, const hxgl::S_VECTOR4*) {
      W().startedEffects.push_back(slot);
      W().effectPositions.push_back(position != nullptr ? *position : hxgl::S_VECTOR4{0, 0, 0, 0});
      W().effectOwners.push_back(ownerId);
      return W().nextHandle++;
    };
    services_->stopStageEffect = [](int32_t handle) { W().stoppedHandles.push_back(handle); };
    services_->playEffectAt = [](int32_t id, const hxgl::S_MATRIX44*) { W().hitEffects.push_back(id); };
    // The position is copied at once, so the caller's vector may change later, but it must not be
    // null.
    services_->playSeAt = [](int32_t id, const hxgl::S_VECTOR4* at) { W().sounds.emplace_back(id, *at); };
    // For an index other than 0 or 1, or a camera switched off by cameraExists, the answer is
    // false and *out keeps its old value.
    services_->cameraPosition = [](int32_t c, hxgl::S_VECTOR4* out) {
      if (c < 0 || c > 1 || !W().cameraExists[c]) return false;
      *out = W().cameras[c];
      return true;
    };
    services_->secondCameraInUse = [] { return W().secondCamera; };
    services_->objectVisible = [](int32_t c, int32_t) { return c >= 0 && c < 2 && W().visible[c]; };
    services_->drawDistance = [](int32_t) { return W().drawDistance; };
    services_->isDemoEventType6 = [] { return W().demo6; };
    services_->shakeCamera = [](int32_t kind, int32_t frames, float strength) {
      W().shakes.push_back({kind, frames, strength});
      return true;
    };
    // The id is ignored: every attack reads the same facts, and with attackExists false *out is
    // left untouched.
    services_->readAttack = [](int32_t, GimmickAttackFacts* out) {
      if (!W().attackExists) return false;
      *out = W().attack;
      return true;
    };
    // Each call gives the same handle, so tell attacks apart by the entries of `attacks`. The
    // handle pointer may be null.
    services_->createAttackActor = [](int32_t id, const hxgl::S_MATRIX44*, const hxgl::S_VECTOR4*, int32_t side,
                                      int32_t* handle) {
      W().attacks.push_back({id, side});
      if (handle != nullptr) *handle = 0x01000005;
      return true;
    };
    services_->setPlayerLinkValue = [](int32_t player, int32_t object) { W().playerLinks.emplace_back(player, object); };
    services_->notifyPassageChange = [](bool opened, const hxgl::S_VECTOR4* at) {
      W().passages.emplace_back(opened, *at);
    };
  }

  GimmickWorldFake world_;
  ScopedServices<&GetGimmickServices, &InstallGimmickServices> services_;
  int32_t templateId_ = -1;
  hxgl::S_CE_OBJECT* shapeTemplate_ = nullptr;
  StagePartShape shapes_[2];
  StagePartBox boxes_[2];
  StagePartCollisionData collision_;
  StagePartEffectDefinition effects_;
  StagePartDefinition partDefinitions_[kParts];
  StageObjectDefinition definition_;
  // Holds no defined values until SetUp fills it with -1. Row i belongs to part i, as in
  // collisionLocal_.
  int32_t collisionIds_[kParts][kSlots];
  hxgl::S_MATRIX44 collisionLocal_[kParts][kSlots];
  StageObjectPart parts_[kParts];
  StageObjectRecord owner_;
};
