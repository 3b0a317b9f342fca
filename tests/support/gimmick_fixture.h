#pragma once
// GimmickFixture: a stage object with a few parts, a gimmick attached to
// it, and a recording world behind GimmickServices (collision objects,
// bodies, effects, sounds, camera, attacks), installed for the test and
// put back afterwards. Debris records are cleared before and after.

#include <gtest/gtest.h>

#include <map>
#include <vector>

#include "game/stage/gimmick/gimmick_basic.h"
#include "game/stage/gimmick/gimmick_debris.h"
#include "game/stage/gimmick/gimmick_services.h"
#include "game/stage/stage_object_set.h"
#include "tests/support/scoped_services.h"

// What the fake world remembers.
struct GimmickWorldFake {
  // Collision objects made and not released, by id, with their mask, user
  // id, world placement, material and dynamic flag.
  struct Object {
    int32_t group = -1;
    int32_t kind = 0;
    uint32_t mask = 0;
    int32_t userId = -1;
    hxgl::S_MATRIX44 world{};
    float density = 0.0f;
    float first = 0.0f;
    float second = 0.0f;
    bool dynamic = false;
    bool box = false;
    bool awake = false;
    hxgl::S_VECTOR4 halfExtents{};
    hxgl::S_VECTOR4 force{};
  };
  std::map<int32_t, Object> objects;
  std::vector<int32_t> released;
  int32_t nextId = 100;
  // The n-th object made (1 the next) fails; 0: none fails.
  int32_t failObjectIn = 0;
  float mass = 2.0f;
  float rate = 60.0f;

  std::vector<int32_t> startedEffects;  // slot of each start
  std::vector<int32_t> effectOwners;
  std::vector<int32_t> stoppedHandles;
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

  static GimmickWorldFake*& Current() {
    static GimmickWorldFake* current = nullptr;
    return current;
  }
};

class GimmickFixture : public ::testing::Test {
 protected:
  static constexpr int32_t kParts = 3;

  void SetUp() override {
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
      p.position = hxgl::S_VECTOR4{100.0f * i, 0.0f, 0.0f, 1.0f};
      p.worldMatrix.m[3][0] = 100.0f * i;
      p.centre = p.position;
      p.radius = 10.0f;
    }
    shapes_[0] = StagePartShape{&shapeTemplate_, 1, {1.0f, 2.0f, 3.0f, 1.0f}};
    shapes_[1] = StagePartShape{&shapeTemplate_, 1, {0.0f, 0.0f, 0.0f, 1.0f}};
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
    ClearGimmickDebris();
    GimmickWorldFake::Current() = nullptr;
  }

  static GimmickWorldFake& W() { return *GimmickWorldFake::Current(); }

  void InstallWorld() {
    services_->createShapeObject = [](const StagePartShape*, int32_t group, int32_t kind) {
      GimmickWorldFake& w = W();
      if (w.failObjectIn > 0 && --w.failObjectIn == 0) return -1;
      const int32_t id = w.nextId++;
      w.objects[id].group = group;
      w.objects[id].kind = kind;
      return id;
    };
    services_->defaultGroupMask = [](int32_t group) { return 0xFF00u | static_cast<uint32_t>(group) | 0x30u; };
    services_->setCollisionMask = [](int32_t id, uint32_t mask) { W().objects[id].mask = mask; };
    services_->setCollisionUserId = [](int32_t id, int32_t user) { W().objects[id].userId = user; };
    services_->setBodyMaterial = [](int32_t id, float density, float first, float second) {
      auto& o = W().objects[id];
      o.density = density;
      o.first = first;
      o.second = second;
    };
    services_->makeDynamic = [](int32_t id) { W().objects[id].dynamic = true; };
    services_->placeCollisionObject = [](int32_t id, const hxgl::S_MATRIX44* m) { W().objects[id].world = *m; };
    services_->releaseCollisionObject = [](int32_t id) {
      W().objects.erase(id);
      W().released.push_back(id);
      return true;
    };
    services_->createDynamicBox = [](const hxgl::S_VECTOR4* half, const hxgl::S_VECTOR4*, const hxgl::S_VECTOR4*,
                                     uint32_t mask) {
      GimmickWorldFake& w = W();
      if (w.failObjectIn > 0 && --w.failObjectIn == 0) return -1;
      const int32_t id = w.nextId++;
      w.objects[id].box = true;
      w.objects[id].mask = mask;
      w.objects[id].halfExtents = *half;
      return id;
    };
    services_->wakeBody = [](int32_t id) { W().objects[id].awake = true; };
    services_->bodyMass = [](int32_t) { return W().mass; };
    services_->addForceAtPoint = [](int32_t id, const hxgl::S_VECTOR4* force, const hxgl::S_VECTOR4*) {
      W().objects[id].force = *force;
    };
    services_->physicsRate = [] { return W().rate; };
    services_->startStageEffect = [](const void*, int32_t slot, int32_t ownerId, const hxgl::S_VECTOR4*,
                                     const hxgl::S_VECTOR4*) {
      W().startedEffects.push_back(slot);
      W().effectOwners.push_back(ownerId);
      return W().nextHandle++;
    };
    services_->stopStageEffect = [](int32_t handle) { W().stoppedHandles.push_back(handle); };
    services_->playEffectAt = [](int32_t id, const hxgl::S_MATRIX44*) { W().hitEffects.push_back(id); };
    services_->playSeAt = [](int32_t id, const hxgl::S_VECTOR4* at) { W().sounds.emplace_back(id, *at); };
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
    services_->readAttack = [](int32_t, GimmickAttackFacts* out) {
      if (!W().attackExists) return false;
      *out = W().attack;
      return true;
    };
    services_->createAttackActor = [](int32_t id, const hxgl::S_MATRIX44*, const hxgl::S_VECTOR4*, int32_t side,
                                      int32_t* handle) {
      W().attacks.push_back({id, side});
      if (handle != nullptr) *handle = 0x01000005;
      return true;
    };
    services_->setPlayerLinkValue = [](int32_t player, int32_t object) { W().playerLinks.emplace_back(player, object); };
  }

  GimmickWorldFake world_;
  ScopedServices<&GetGimmickServices, &InstallGimmickServices> services_;
  int shapeTemplate_ = 0;
  StagePartShape shapes_[2];
  StagePartBox boxes_[2];
  StagePartCollisionData collision_;
  StagePartEffectDefinition effects_;
  StagePartDefinition partDefinitions_[kParts];
  StageObjectDefinition definition_;
  StageObjectPart parts_[kParts];
  StageObjectRecord owner_;
};
