/*
 * Keeps rigid bodies in a table indexed by collision object id and runs the physics scene that
 * moves them. Setup builds a lock, an arena, an allocator inside it and then a scene on the
 * collision world, each resting on those before it, and release takes them down in reverse.
 * AddPhysicsBody derives a descriptor from a collision object's shape, and CreatePhysicsBody
 * enters it if the slot and the limits allow. From then on bodies are addressed by id through the
 * one global table, and an id without a body is ignored or answers null or zero. The collision
 * world has to exist before setup, or the table stays without a scene and refuses bodies.
 */
#include "game/actor/collision/physics_body_table.h"

#include <cmath>

#include "engine/collision/collision_object.h"
#include "engine/collision/collision_world.h"
#include "engine/core/frame_timer.h"
#include "engine/core/math/math_constants.h"
#include "engine/core/memory/dx9_critical_section.h"
#include "engine/core/memory/dx9_system.h"
#include "engine/core/memory/exclusive_safe_memory_allocator.h"
#include "engine/core/memory/program_heap.h"
#include "engine/physics/rigid/phys_contact_graph.h"
#include "engine/physics/rigid/phys_entity.h"
#include "engine/physics/rigid/phys_scene.h"
#include "game/actor/collision/collision_arena.h"
#include "game/actor/collision/collision_world_context.h"

namespace {

using hxgl::S_CE_OBJECT;
using hxgl::S_VECTOR4;

// Null before creation and after destruction. The functions that take an id work on this table,
// even when called from one that was handed a table pointer.
PhysicsBodyTable* g_physicsTable = nullptr;

// The heap the arena's allocator manages ends at arena + 2 MB.
constexpr uint32_t kBodyArenaHeapEnd = 0x200000u;

// The scene's step thread at normal priority, four solver workers a step
// below it.
constexpr hxgl::S_PHYS_SCENE_DESC kSceneThreads = {0, -2, 4};
// Lengths are centimetres: gravity -980 along the up axis, 100 units a
// metre, and tolerances to match.
constexpr float kGravity = -980.0f;
constexpr int32_t kIterations = 10;
constexpr int32_t kSubSteps = 1;
constexpr float kLengthScale = 100.0f;
// In centimetres: 10 is a tenth of a metre, and the contact tolerance of 0.5 is five millimetres.
constexpr float kAllowedPenetration = 10.0f;
constexpr float kContactTolerance = 0.5f;
constexpr float kPoseTolerance = 0.25f;
constexpr float kErrorReduction = 1.0f;

constexpr float kSphereVolume = 4.1887903f;  // 4 pi / 3
// The mass a static or frozen body answers: it does not move.
constexpr float kImmovableMass = 1.0e20f;

// The single gate for ids: no table, an id out of range and an empty slot all give null, so
// callers need only that one test.
hxgl::CPhysEntity* BodyOf(int32_t id) {
  PhysicsBodyTable* table = g_physicsTable;
  if (table == nullptr || id < 0 || id >= kPhysicsBodySlots) return nullptr;
  return table->bodies[id];
}

// Clears both pointers, since the allocator manages memory inside the arena and means nothing once
// that is freed.
void FreeTableArena(PhysicsBodyTable* table) {
  FreeArena(table->arena, table->allocator);
  table->allocator = nullptr;
  table->arena = nullptr;
}

// Catches the NaN and infinite components that normalising a zero-length quaternion produces.
bool IsFinite(const S_VECTOR4& v) {
  return std::isfinite(v.x) && std::isfinite(v.y) && std::isfinite(v.z) && std::isfinite(v.w);
}

}  // namespace

// ------------------------------------------------------------ life cycle

PhysicsBodyTable* GetPhysicsBodyTable() { return g_physicsTable; }

void CreatePhysicsBodyTable() {
  // A second call keeps the existing table with its scene and bodies.
  if (g_physicsTable != nullptr) return;
  g_physicsTable = NewOnProgramHeap<PhysicsBodyTable>();
  if (g_physicsTable != nullptr) SetupPhysicsScene();
}

void SetupPhysicsScene() {
  PhysicsBodyTable* table = g_physicsTable;
  if (table == nullptr) return;
  // Makes setup repeatable: an earlier scene is released first, and its bodies go with it and have
  // to be added again.
  ReleasePhysicsScene(table);
  // Made before the allocator, which is given this lock when it is placed in the arena.
  table->lock = hxgl::CDX9CriticalSection::Create(hxgl::GetGlobalSystem());
  table->arena = GetProgramHeap().heap.AllocAligned(kPhysicsArenaBytes, 16);
  if (table->arena == nullptr) return;
  if (!PlaceArenaAllocator(table->arena, kBodyArenaHeapEnd, table->lock, &table->allocator)) {
    ReleasePhysicsScene(table);
    return;
  }
  hxgl::S_CE_WORLD* world = GetCollisionWorld();
  hxgl::CPhysScene* scene =
      world != nullptr
          ? hxgl::CreatePhysScene(table->allocator, table->allocator, table->allocator, world, &kSceneThreads)
          : nullptr;
  if (scene == nullptr) {
    // A scene needs a world; without one the arena would only hold 2 MB a
    // scene short of memory lacks, for nothing that could use it.
    ReleasePhysicsScene(table);
    return;
  }
  scene->RemoveAllEntities();
  scene->iterationCount = kIterations;
  scene->subStepCount = kSubSteps;
  scene->lengthScale = kLengthScale;
  scene->allowedPenetration = kAllowedPenetration;
  scene->contactTolerance = kContactTolerance;
  scene->poseTolerance = kPoseTolerance;
  scene->errorReduction = kErrorReduction;
  scene->SetGravity(kGravity);
  // Stored only after its settings are in, so the table does not offer a half-configured scene.
  table->scene = scene;
}

void RemoveAllPhysicsBodies(PhysicsBodyTable* table) {
  if (table == nullptr) return;
  for (int32_t id = 0; id < kPhysicsBodySlots; ++id) {
    // The id is looked up in the global table, not in the argument, so the table passed here has
    // to be the global one.
    if (table->bodies[id] != nullptr) RemovePhysicsBody(id);
  }
  // Frozen bodies leave their count behind: with three dynamic bodies, one of them frozen, the
  // loop ends at 1. This reset brings the count back in line with the empty slots.
  table->dynamicCount = 0;
  if (table->scene != nullptr) table->scene->RemoveAllEntities();
}

void ReleasePhysicsScene(PhysicsBodyTable* table) {
  if (table == nullptr) return;
  RemoveAllPhysicsBodies(table);
  // The scene's threads stop and its memory goes back to the allocator
  // before the arena under both is freed.
  ReleaseAndClear(&table->scene);
  FreeTableArena(table);
  // The lock goes after the arena because the allocator there was built on it.
  ReleaseAndClear(&table->lock);
  ClearPhysicsBodyTable(table);
}

// Only forgets the pointers and releases nothing, so it belongs after a release; on a live table
// it would lose the scene, the arena and the lock.
void ClearPhysicsBodyTable(PhysicsBodyTable* table) {
  if (table == nullptr) return;
  table->scene = nullptr;
  for (hxgl::CPhysEntity*& body : table->bodies) body = nullptr;
  table->arena = nullptr;
  table->lock = nullptr;
  table->allocator = nullptr;
  table->dynamicCount = 0;
}

void DestroyPhysicsBodyTable() {
  if (g_physicsTable == nullptr) return;
  // The global pointer must still be set here, because removing the bodies goes through it. It is
  // cleared only once the table is deleted.
  ReleasePhysicsScene(g_physicsTable);
  DeleteOnProgramHeap(g_physicsTable);
  g_physicsTable = nullptr;
}

void SimulatePhysics(float timeStep) {
  PhysicsBodyTable* table = g_physicsTable;
  if (table == nullptr || table->scene == nullptr) return;
  table->scene->timeStep = timeStep;
  table->scene->Simulate();
}

void RestorePhysicsCallbacks() {
  PhysicsBodyTable* table = g_physicsTable;
  if (table == nullptr || table->scene == nullptr || table->scene->world == nullptr) return;
  // Both callbacks are bound to this scene's contact graph: group pair 0-1 gets the broad phase,
  // pair 1-1 the narrow phase.
  hxgl::CPhysScene* scene = table->scene;
  scene->world->SetGroupCallback(0, 1, hxgl::CE_GROUP_BOTH, hxgl::BindBroadPhaseCallback(scene->graph));
  scene->world->SetGroupCallback(1, 1, hxgl::CE_GROUP_BOTH, hxgl::BindNarrowPhaseCallback(scene->graph));
}

// ---------------------------------------------------------------- bodies

bool AddPhysicsBody(S_CE_OBJECT* object, float density, bool dynamic) {
  if (object == nullptr) return false;
  hxgl::S_PHYS_ENTITY_DESC desc;
  BuildPhysicsBodyDesc(object, &desc, density, dynamic);
  // The id is the low half of the user word, read as signed: 0x00030005 gives 5, while 0xffff
  // gives -1, which CreatePhysicsBody refuses.
  const int32_t id = static_cast<int16_t>(object->GetUserWord() & 0xffffu);
  // The reference the scene takes over with the body.
  object->AddRef();
  if (CreatePhysicsBody(&desc, id)) return true;
  // A refused body takes no reference, so the one added above is given back and the object's count
  // ends where it began.
  object->Release();
  return false;
}

bool CreatePhysicsBody(const hxgl::S_PHYS_ENTITY_DESC* desc, int32_t id) {
  PhysicsBodyTable* table = g_physicsTable;
  if (table == nullptr || desc == nullptr || id < 0 || id >= kPhysicsBodySlots) return false;
  // An occupied slot is refused, not replaced; the old body has to be removed first.
  if (table->bodies[id] != nullptr || table->scene == nullptr) return false;
  if (table->scene->entities.Count() >= kPhysicsSceneLimit) return false;
  const bool dynamic = desc->staticFlag == 0;
  // Static bodies skip this limit but still count towards the scene limit above.
  if (dynamic && table->dynamicCount + 1 > kPhysicsDynamicLimit) return false;
  hxgl::CPhysEntity* body = table->scene->AddEntity(desc);
  if (body == nullptr) return false;
  table->bodies[id] = body;
  if (dynamic) ++table->dynamicCount;
  return true;
}

void RemovePhysicsBody(int32_t id) {
  PhysicsBodyTable* table = g_physicsTable;
  hxgl::CPhysEntity* body = BodyOf(id);
  if (body == nullptr) return;
  // Only a moving body gives its count back. A frozen one keeps the count
  // it took when it was made (freezing gives nothing back), so it stays
  // counted until the table is emptied.
  if (!body->IsStatic() && body->sleeping == 0 && table->dynamicCount > 0) --table->dynamicCount;
  // Comes after the tests above, which still read the body, and before the slot is cleared.
  if (table->scene != nullptr) table->scene->RemoveEntity(body);
  table->bodies[id] = nullptr;
}

hxgl::CPhysEntity* GetPhysicsBody(int32_t id) { return BodyOf(id); }

void SetPhysicsBodyPosition(int32_t id, const S_VECTOR4* position) {
  hxgl::CPhysEntity* body = BodyOf(id);
  if (body != nullptr && position != nullptr) body->SetPosition(position);
}

void SetPhysicsBodyOrientation(int32_t id, const S_VECTOR4* q) {
  hxgl::CPhysEntity* body = BodyOf(id);
  if (body != nullptr && q != nullptr) body->SetOrientation(q);
}

namespace {

// A dynamic body that is awake: the only kind whose mass may change.
hxgl::CPhysEntity* MovableBody(int32_t id) {
  hxgl::CPhysEntity* body = BodyOf(id);
  // The motion record is required as well, because the mass is stored there.
  return body != nullptr && !body->IsStatic() && body->sleeping == 0 && body->motion != nullptr ? body : nullptr;
}

}  // namespace

float GetPhysicsBodyMass(int32_t id) {
  // Tells three cases apart: 0 for no body, the immovable mass for a static or frozen one, and the
  // stored mass for a moving one.
  if (BodyOf(id) == nullptr) return 0.0f;
  hxgl::CPhysEntity* movable = MovableBody(id);
  return movable != nullptr ? movable->motion->mass : kImmovableMass;
}

void SetPhysicsBodyMass(int32_t id, float mass) {
  // A mass set on a static or frozen body is dropped, not kept for later. The inertia is left as
  // it is.
  if (hxgl::CPhysEntity* body = MovableBody(id)) body->motion->mass = mass;
}

void SetMassFromDensity(int32_t id, float density) {
  S_CE_OBJECT* object = GetCollisionObject(id);
  // Both lookups use the same id: the shape comes from the collision object, the mass goes to the
  // body.
  if (object == nullptr || BodyOf(id) == nullptr) return;
  SetPhysicsBodyMass(id, ComputeShapeMass(object, density));
}

void SetPhysicsMaterial(int32_t id, float density, float coefficient1, float coefficient2) {
  // On a static or frozen body this step does nothing, while the two coefficients below still take
  // effect.
  SetMassFromDensity(id, density);
  SetPhysicsCoefficient1(id, coefficient1);
  SetPhysicsCoefficient2(id, coefficient2);
}

void SetPhysicsCoefficient1(int32_t id, float value) {
  if (hxgl::CPhysEntity* body = BodyOf(id)) body->friction = value;
}

void SetPhysicsCoefficient2(int32_t id, float value) {
  if (hxgl::CPhysEntity* body = BodyOf(id)) body->restitution = value;
}

void AddPhysicsForce(int32_t id, const S_VECTOR4* force) {
  hxgl::CPhysEntity* body = BodyOf(id);
  if (body != nullptr && force != nullptr) body->AddForce(force);
}

void AddPhysicsForceAtPoint(int32_t id, const S_VECTOR4* point, const S_VECTOR4* force) {
  hxgl::CPhysEntity* body = BodyOf(id);
  // The callee takes the force first and the point second, the reverse of this function's
  // parameters. Both are vectors, so the compiler would not notice a swap.
  if (body != nullptr && point != nullptr && force != nullptr) body->AddForceAtPoint(force, point);
}

void SetPhysicsBodyFrozen(int32_t id, bool frozen) {
  hxgl::CPhysEntity* body = BodyOf(id);
  if (body == nullptr) return;
  // The dynamic count is not touched here, which is why RemovePhysicsBody has to look at the
  // sleeping state.
  body->SetSleeping(frozen);
  if (S_CE_OBJECT* object = GetCollisionObject(id)) object->SetGroupBit(0);
}

void ResetDynamicBody(int32_t id, bool frozen) {
  hxgl::CPhysEntity* body = BodyOf(id);
  if (body == nullptr) return;
  // Old velocities are cleared before the state changes, so a body woken here does not carry on
  // with its earlier motion.
  body->linearVelocity = S_VECTOR4{};
  body->angularVelocity = S_VECTOR4{};
  SetPhysicsBodyFrozen(id, frozen);
}

S_VECTOR4* ScaleByFrameRate(S_VECTOR4* out, const S_VECTOR4* vector, float x) {
  // Dividing by the frame time multiplies by the frame rate, turning a step per frame into one per
  // second: at 60 frames and x 1, a step of 2 becomes 120.
  const float s = x / (1.0f / GetBaseFramesPerSecondF());
  *out = {vector->x * s, vector->y * s, vector->z * s, 0.0f};
  return out;
}

S_VECTOR4* VelocityTowards(S_VECTOR4* out, const S_VECTOR4* from, const S_VECTOR4* to, float a, float b) {
  // With a 1 and b 0.5 the factor is 2, so going from x 10 to x 40 gives 60. The caller must keep
  // b away from 0.
  const float s = a / b;
  *out = {(to->x - from->x) * s, (to->y - from->y) * s, (to->z - from->z) * s, 0.0f};
  return out;
}

// ------------------------------------------------------------ shape mass

void BuildPhysicsBodyDesc(S_CE_OBJECT* object, hxgl::S_PHYS_ENTITY_DESC* desc, float density, bool dynamic) {
  // Serves both as the quaternion without rotation and as the point at the origin with w 1.
  const S_VECTOR4 identity = {0.0f, 0.0f, 0.0f, 1.0f};
  *desc = hxgl::S_PHYS_ENTITY_DESC{};
  desc->orientation = identity;
  desc->centreOfMassOffset = identity;
  desc->bodyFrame = identity;
  // This default matters: ComputeShapeInertia writes nothing for a triangle or an unlisted shape,
  // and such a body keeps these values.
  desc->inertia = {1.0f, 1.0f, 1.0f, 0.0f};
  desc->mass = 1.0f;
  object->GetShapeCenter(&desc->position);
  S_VECTOR4 q;
  object->GetOrientation(&q);
  const float length = std::sqrt(q.x * q.x + q.y * q.y + q.z * q.z + q.w * q.w);
  const S_VECTOR4 unit = {q.x / length, q.y / length, q.z / length, q.w / length};
  // A zero quaternion divides 0 by 0 above and gives NaN, which would otherwise enter the scene as
  // the body's orientation.
  desc->orientation = IsFinite(unit) ? unit : identity;
  if (dynamic) {
    // The mass comes first because the inertia is computed from it. A static body ignores the
    // density and keeps mass 1.
    desc->mass = ComputeShapeMass(object, density);
    ComputeShapeInertia(object, desc->mass, &desc->inertia);
  } else {
    desc->inertia = {0.0f, 1.0f, 0.0f, 0.0f};
  }
  desc->friction = 1.0f;
  desc->restitution = 0.01f;
  desc->staticFlag = dynamic ? 0 : 1;
  // The reference that goes with this pointer is the one AddPhysicsBody takes.
  desc->collisionObject = object;
}

float ComputeShapeMass(S_CE_OBJECT* object, float density) {
  S_VECTOR4 size;
  object->GetHalfExtents(&size);
  const float x = size.x;
  // The extents are halves, so the full height is doubled here, while x serves as the radius of
  // the round shapes.
  const float h = 2.0f * size.y;
  float volume = 1.0f;
  switch (object->shapeType) {
    case hxgl::CE_SHAPE_SPHERE:
      volume = kSphereVolume * x * x * x;
      break;
    case hxgl::CE_SHAPE_CYLINDER:
      volume = hxgl::kPi * x * x * h;
      break;
    case hxgl::CE_SHAPE_CAPSULE:
      // The height includes both caps, so the cylinder part is shorter by two radii: radius 20 and
      // height 100 leave a length of 60, and the caps together make one sphere.
      volume = hxgl::kPi * x * x * (h - 2.0f * x) + kSphereVolume * x * x * x;
      break;
    case hxgl::CE_SHAPE_TRIANGLE:
      volume = 1.0f;
      break;
    case hxgl::CE_SHAPE_BOX:
    case hxgl::CE_SHAPE_CONVEX:
    case hxgl::CE_SHAPE_MESH:
    case hxgl::CE_SHAPE_HEIGHTFIELD:
      // Convex shapes, meshes and height fields are weighed as their bounding box: half extents
      // 10, 20 and 30 give 8 x 6,000 = 48,000, however much of the box the shape fills.
      volume = 8.0f * x * size.y * size.z;
      break;
    default:
      break;
  }
  // A triangle or an unlisted shape has volume 1, so its mass equals the density.
  return volume * density;
}

void ComputeShapeInertia(S_CE_OBJECT* object, float m, S_VECTOR4* inertia) {
  S_VECTOR4 size;
  object->GetHalfExtents(&size);
  const float x = size.x;
  const float y = size.y;
  const float z = size.z;
  const float r = x;
  const float h = 2.0f * y;
  // Fills the moments about the shape's own axes, with y as the long axis of cylinders and
  // capsules. Dividing by 3 rather than 12 in the box terms is right because the extents are
  // halves.
  switch (object->shapeType) {
    case hxgl::CE_SHAPE_BOX:
    case hxgl::CE_SHAPE_CONVEX:
    case hxgl::CE_SHAPE_MESH:
    case hxgl::CE_SHAPE_HEIGHTFIELD:
      *inertia = {m / 3.0f * (y * y + z * z), m / 3.0f * (x * x + z * z), m / 3.0f * (x * x + y * y), 0.0f};
      break;
    case hxgl::CE_SHAPE_SPHERE: {
      const float i = 0.4f * m * x * x;
      *inertia = {i, i, i, 0.0f};
      break;
    }
    case hxgl::CE_SHAPE_CYLINDER: {
      const float side = m * (h * h / 12.0f + r * r / 4.0f);
      *inertia = {side, m * r * r / 2.0f, side, 0.0f};
      break;
    }
    case hxgl::CE_SHAPE_CAPSULE: {
      // The cylinder's and the two caps' shares of the mass by volume; the
      // cylinder part's own terms are r squared and r squared / 24 (not
      // the textbook quarter and half), which the tuned bodies expect.
      const float l = h - 2.0f * r;
      const float parts = 4.0f * r + 3.0f * l;
      // The shares follow from the volumes divided by a common factor, 3l for the cylinder and 4r
      // for the caps. Radius 20 and length 60 give 180 and 80 of 260, so the cylinder takes about
      // 69 percent of the mass. At length 0 the caps take all of it and the side term becomes the
      // sphere's 0.4 m r squared.
      const float mc = 3.0f * m * l / parts;
      const float ms = 4.0f * m * r / parts;
      const float side = mc * (l * l / 12.0f + r * r) + ms * (l * l / 4.0f + 0.4f * r * r);
      *inertia = {side, 0.4f * ms * r * r + mc * r * r / 24.0f, side, 0.0f};
      break;
    }
    // Leaves the caller's values in place, so the inertia must be set before the call.
    default:
      break;
  }
}
