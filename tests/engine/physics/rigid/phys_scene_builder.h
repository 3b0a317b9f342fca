#pragma once
// Physics scenes for the step tests and the benchmark: a collision system
// and world, a physics scene with the game's settings, boxes, spheres, an
// "HVB_" grid floor made by the collision file writer and a flat height
// field; one frame is Collide, DeliverResults and Simulate.
//
// PhysStateHash folds the bit patterns of every entity's centre of mass,
// orientation, linear and angular velocity, in entity order, into one
// 64-bit FNV-1a value: two runs that agree on it agree bit for bit.

#include <cstdint>
#include <cstring>
#include <vector>

#include "engine/collision/collision_blocks.h"
#include "engine/collision/collision_object.h"
#include "engine/collision/collision_system.h"
#include "engine/collision/collision_world.h"
#include "engine/collision/height_field.h"
#include "engine/core/files/byte_array_input_stream.h"
#include "engine/physics/rigid/phys_scene.h"
#include "tests/support/test_allocator.h"
#include "tools/data_writers/collision_file_writer.h"
#include "tools/data_writers/height_map_writer.h"

namespace physbuild {

using hxgl::S_VECTOR4;

inline uint64_t Fnv1a(uint64_t hash, const void* bytes, size_t size) {
  const uint8_t* p = static_cast<const uint8_t*>(bytes);
  for (size_t k = 0; k < size; ++k) {
    hash ^= p[k];
    hash *= 1099511628211ull;
  }
  return hash;
}

inline uint64_t PhysStateHash(hxgl::CPhysScene* scene) {
  uint64_t hash = 14695981039346656037ull;
  for (auto* node = scene->entities.Begin(); node != scene->entities.End(); node = node->next) {
    const hxgl::CPhysEntity* entity = node->value;
    const S_VECTOR4 state[4] = {entity->GetBodyPosition(), entity->GetBodyOrientation(), entity->linearVelocity,
                                entity->angularVelocity};
    hash = Fnv1a(hash, state, sizeof(state));
  }
  return hash;
}

// A unit-mass entity of the object at `at`, unturned, with unit moments.
inline hxgl::S_PHYS_ENTITY_DESC PlacedDesc(hxgl::S_CE_OBJECT* object, bool isStatic, S_VECTOR4 at) {
  hxgl::S_PHYS_ENTITY_DESC desc{};
  desc.position = {at.x, at.y, at.z, 1.0f};
  desc.orientation = {0.0f, 0.0f, 0.0f, 1.0f};
  desc.bodyFrame = {0.0f, 0.0f, 0.0f, 1.0f};
  desc.inertia = {1.0f, 1.0f, 1.0f, 0.0f};
  desc.mass = 1.0f;
  desc.staticFlag = isStatic ? 1 : 0;
  desc.collisionObject = object;
  return desc;
}

// Box k of the 63-box pile: 4 x 4 columns of 20-unit boxes dropped in
// layers onto the grid floor.
inline S_VECTOR4 PileBoxPlace(int k) {
  const int column = k % 16, layer = k / 16;
  return {-36.0f + 24.0f * static_cast<float>(column % 4), 15.0f + 25.0f * static_cast<float>(layer),
          -36.0f + 24.0f * static_cast<float>(column / 4), 1.0f};
}

// The game's settings.
inline void ApplyGameSettings(hxgl::CPhysScene* scene) {
  scene->SetGravity(-980.0f);
  scene->lengthScale = 100.0f;
  scene->contactTolerance = 0.5f;
  scene->poseTolerance = 0.25f;
  scene->errorReduction = 1.0f;
  scene->allowedPenetration = 10.0f;
  scene->iterationCount = 10;
  scene->timeStep = 1.0f / 60.0f;
}

class PhysTestWorld {
 public:
  // The game's priorities; `workers` per solver pool (the game's 4 takes
  // the parallel solver, 0 the sequential island path).
  explicit PhysTestWorld(bool sleeping = false, int32_t workers = 0) {
    system_ = hxgl::CCollisionSystem::Acquire(&collisionAllocator_, nullptr);
    if (system_ != nullptr) world_ = hxgl::S_CE_WORLD::Create(system_, nullptr);
    if (world_ == nullptr) return;
    const hxgl::S_PHYS_SCENE_DESC settings = {0, -2, workers};
    scene_ = hxgl::CreatePhysScene(&physAllocator_, &physAllocator_, &physAllocator_, world_, &settings);
    if (scene_ == nullptr) return;
    scene_->RemoveAllEntities();
    ApplyGameSettings(scene_);
    scene_->sleepingOption = sleeping ? 1 : 0;
  }
  ~PhysTestWorld() {
    if (scene_ != nullptr) scene_->Release();
    for (hxgl::CTriangleMesh* mesh : resources_) mesh->Release();
    if (world_ != nullptr) world_->Release();
    if (system_ != nullptr) system_->Release();
    hxgl::SetPhysArrayAllocator(nullptr);
  }
  PhysTestWorld(const PhysTestWorld&) = delete;
  PhysTestWorld& operator=(const PhysTestWorld&) = delete;

  bool Ok() const { return scene_ != nullptr; }
  hxgl::CPhysScene* Scene() const { return scene_; }
  hxgl::S_CE_WORLD* World() const { return world_; }
  TestAllocator& PhysAllocator() { return physAllocator_; }

  // A cube of half size `half`; a dynamic one of mass `mass` with the
  // solid cube's inertia.
  hxgl::CPhysEntity* AddBox(S_VECTOR4 centre, float half, float mass, float restitution, bool isStatic = false) {
    const hxgl::S_ORIENTED_BOX data = {{0, 0, 0, 0}, {1, 0, 0, 0}, {0, 1, 0, 0}, {0, 0, 1, 0}, {half, half, half, 0}};
    const float moment = mass * (2.0f * half * half) / 3.0f;
    return Add(system_->CreateBox(&data), centre, mass, {moment, moment, moment, 0}, restitution, isStatic);
  }
  hxgl::CPhysEntity* AddSphere(S_VECTOR4 centre, float radius, float mass, float restitution) {
    const hxgl::S_CE_SPHERE data = {{0, 0, 0, 0}, radius};
    const float moment = 0.4f * mass * radius * radius;
    return Add(system_->CreateSphere(&data), centre, mass, {moment, moment, moment, 0}, restitution, false);
  }
  // quads x quads cells of `cell` units in the plane y = 0, centred on the
  // origin.
  hxgl::CPhysEntity* AddGridFloor(int quads = 16, float cell = 10.0f, float restitution = 0.0f) {
    std::vector<datawriters::Float3> vertices;
    std::vector<datawriters::Index3> triangles;
    for (int j = 0; j <= quads; ++j) {
      for (int i = 0; i <= quads; ++i) vertices.push_back({i * cell, 0.0f, j * cell});
    }
    auto at = [quads](int i, int j) { return static_cast<uint16_t>(i + j * (quads + 1)); };
    for (int j = 0; j < quads; ++j) {
      for (int i = 0; i < quads; ++i) {
        triangles.push_back({at(i, j), at(i, j + 1), at(i + 1, j)});
        triangles.push_back({at(i + 1, j), at(i, j + 1), at(i + 1, j + 1)});
      }
    }
    const uint32_t count = static_cast<uint32_t>(triangles.size());
    const std::vector<uint8_t> block =
        datawriters::BuildMeshBlock(vertices, triangles, datawriters::MeshTreeLayout(count, 4, 4));
    hxgl::CTriangleMesh* mesh =
        hxgl::MakeMeshResource(block.data(), static_cast<uint32_t>(block.size()), &collisionAllocator_);
    if (mesh == nullptr) return nullptr;
    resources_.push_back(mesh);
    const float half = 0.5f * static_cast<float>(quads) * cell;
    return Add(system_->CreateMesh(mesh), {-half, 0.0f, -half, 1.0f}, 0.0f, {}, restitution, true);
  }
  // A level height field of cells x cells cells of `cell` units at y = 0,
  // centred on the origin.
  hxgl::CPhysEntity* AddHeightFieldPlane(int cells = 8, float cell = 20.0f) {
    const std::vector<uint8_t> map = datawriters::BuildHeightMap(
        static_cast<uint16_t>(cells), static_cast<uint16_t>(cells), cell, [](int, int) { return 0.0f; },
        [](int, int) { return false; });
    hxgl::CByteArrayInputStream stream;
    if (!stream.Open(map.data(), static_cast<uint32_t>(map.size()))) return nullptr;
    hxgl::CHeightFieldResource* field = hxgl::LoadHeightField(&stream, &collisionAllocator_);
    if (field == nullptr) return nullptr;
    const hxgl::S_CE_HEIGHTFIELD_DATA data = hxgl::MakeHeightFieldData(field);
    hxgl::S_CE_OBJECT* object = system_->CreateHeightField(&data);
    field->Release();  // the object holds its own
    const float half = 0.5f * static_cast<float>(cells) * cell;
    return Add(object, {-half, 0.0f, -half, 1.0f}, 0.0f, {}, 0.0f, true);
  }

  // One frame of the game: the collision pass, its results, the step.
  bool Frame() {
    if (!world_->Collide()) return false;
    world_->DeliverResults();
    return scene_->Simulate();
  }

 private:
  hxgl::CPhysEntity* Add(hxgl::S_CE_OBJECT* object, S_VECTOR4 at, float mass, S_VECTOR4 inertia, float restitution,
                         bool isStatic) {
    if (object == nullptr) return nullptr;
    hxgl::S_PHYS_ENTITY_DESC desc = PlacedDesc(object, isStatic, at);
    desc.inertia = inertia;
    desc.mass = mass;
    desc.friction = 0.5f;
    desc.restitution = restitution;
    hxgl::CPhysEntity* entity = scene_->AddEntity(&desc);
    // The reference passes to the scene only when the entity is made.
    if (entity == nullptr) object->Release();
    return entity;
  }

  TestAllocator collisionAllocator_;
  TestAllocator physAllocator_;
  hxgl::CCollisionSystem* system_ = nullptr;
  hxgl::S_CE_WORLD* world_ = nullptr;
  hxgl::CPhysScene* scene_ = nullptr;
  std::vector<hxgl::CTriangleMesh*> resources_;
};

}  // namespace physbuild
