#pragma once
// The rigid-body constraint solver: every constraint becomes a few
// one-dimensional rows, and one impulse per row is found by projected
// Gauss-Seidel relaxation over the island's bodies. A step runs a biased
// pass (with position-error correction), stores its impulses back into the
// constraints for the next step's warm start, then an unbiased pass from
// its result.
//
//   1. Rows and velocity records.
//   2. The solver and its work buffer.
//   3. The island as the solver sees it, and the step's calling order.
//
// Velocity arrays hold velocity changes; a row's targets carry J . v of the
// current velocities, already divided by (D + cfm). Rows keep the vector-
// friendly layout (40-float stride, 8-float velocity records, one 16-byte-
// aligned buffer), but every sum runs in the scalar order, so results do
// not depend on vector width.

#include <cstddef>
#include <cstdint>

#include "engine/core/memory/i_memory_allocator.h"

namespace hxgl {

class CPhysConstraint;
class CPhysEntity;
class CPhysScene;

// --- 1. Rows and velocity records ---

struct LcpRow {
  float jacobian[12];  // A linear, A angular, B linear, B angular; scaled by 1 / (D + cfm) once complete
  float response[12];  // velocity change of the two bodies per unit impulse
  float diagonal;      // J M^-1 J^T of the unscaled Jacobian
  float inverseMass;   // 1 / (D + cfm)
  float retention;     // D / (D + cfm)
  float lower;
  float upper;
  float unbiasedTarget;
  float biasedTarget;
  float cfm;
  float friction;
  float weightA;
  float weightB;
  int32_t bodyA;
  int32_t bodyB;
  int32_t normalRow;  // the row whose impulse bounds this one; -1 none
  uint8_t contact;
  uint8_t reserved[7];  // to the 40-float stride
};
static_assert(sizeof(LcpRow) == 40 * sizeof(float));

inline constexpr int32_t kLcpVelocityStride = 8;  // linear x, y, z, angular x, y, z, two spare

// --- 2. The solver ---

// The family the solvers belong to.
class IPhysFamily {
 public:
  virtual ~IPhysFamily() = default;
};

struct PhysSolverIsland;

class CPhysLcpBase : public IPhysFamily {
 public:
  explicit CPhysLcpBase(IMemoryAllocator* allocator) : allocator(allocator) {}
  // Frees the work buffer.
  ~CPhysLcpBase() override;
  CPhysLcpBase(const CPhysLcpBase&) = delete;
  CPhysLcpBase& operator=(const CPhysLcpBase&) = delete;

  float* Velocity(int32_t body) { return velocities + kLcpVelocityStride * body; }
  float* BiasedVelocity(int32_t body) { return biasedVelocities + kLcpVelocityStride * body; }
  float* InverseInertia(int32_t body) { return inverseInertias + 9 * body; }
  // The pass's velocity array: the biased one while the biased pass runs.
  float* PassVelocities() { return biasedPass != 0 ? biasedVelocities : velocities; }

  float* velocities = nullptr;
  float* biasedVelocities = nullptr;
  float* inverseMasses = nullptr;
  float* inverseInertias = nullptr;
  float* impulses = nullptr;
  int32_t* firstRows = nullptr;
  LcpRow* rows = nullptr;
  int32_t velocityCapacity = 0;
  int32_t biasedVelocityCapacity = 0;
  int32_t inverseMassCapacity = 0;
  int32_t inverseInertiaCapacity = 0;
  int32_t rowCapacity = 0;
  int32_t constraintCapacity = 0;
  int32_t bufferSize = 0;       // bytes of the current layout
  uint32_t bufferCapacity = 0;  // bytes of the block
  int32_t rowCursor = 0;
  int32_t rowCount = 0;
  int32_t constraintCount = 0;
  int32_t bodyCount = 0;
  int32_t iterationCount = 10;
  uint8_t singlePass = 0;
  uint8_t biasedPass = 0;
  uint8_t lastIteration = 0;
  uint8_t warmStart = 1;
  // Step parameters, read by the row builders.
  float dt = 0.0f;
  float biasRate = 0.0f;
  float allowedPenetration = 0.0f;
  float restingSpeed = 0.0f;
  float warmResetSpeedSquared = 0.0f;
  float lengthScale = 1.0f;
  uint8_t singlePassOption = 0;
  uint8_t massWeightingOption = 0;
  uint8_t basisReuseOption = 0;
  IMemoryAllocator* allocator;
  void* buffer = nullptr;

 protected:
  // Carves a buffer of (41 rows + 26 bodies + constraints) x 4 bytes: the
  // current one when it is big enough, else a new one in its place; false,
  // buffer null, when that is refused.
  bool AllocateWork(int32_t rowTotal, int32_t bodies, int32_t constraints);
};

class CPhysLcp : public CPhysLcpBase {
 public:
  explicit CPhysLcp(IMemoryAllocator* allocator) : CPhysLcpBase(allocator) {}

  // Slot 1: sized for the island; false when the buffer is refused.
  virtual bool Setup(const PhysSolverIsland& island);
  // Slot 2: one relaxation pass with the current pass flag.
  virtual bool Solve();
};

// One Gauss-Seidel sweep over the rows on the velocity array v. With
// retention a row starts from retention x its impulse (the block solver's
// rule) instead of the impulse itself.
void SweepRows(CPhysLcpBase* solver, float* v, bool retainImpulses);

// Bytes of the work buffer, rounded up to 16.
uint32_t LcpWorkBytes(int32_t rows, int32_t bodies, int32_t constraints);
// Rows a constraint contributes: 6 for a joint kind, 3 for a contact.
int32_t ConstraintRowCount(const CPhysConstraint* constraint);

// --- 3. The island and the step ---

// A constraint of the island with its bodies' island-local indices, two
// 64-bit words: the pointer itself, then body A in bits 0..13, body B in
// bits 14..27 and the pair's code in bits 28..31. The indices read back as
// signed 14-bit values.
struct PhysIslandEntry {
  CPhysConstraint* constraint;
  uint64_t packed;

  int32_t BodyA() const { return SignedField(packed & 0x3fffu); }
  int32_t BodyB() const { return SignedField((packed >> 14) & 0x3fffu); }
  uint32_t Code() const { return static_cast<uint32_t>((packed >> 28) & 0xfu); }

 private:
  static int32_t SignedField(uint64_t bits) {
    return static_cast<int32_t>(bits) - ((bits & 0x2000u) != 0 ? 0x4000 : 0);
  }
};
static_assert(sizeof(PhysIslandEntry) == 16);

inline PhysIslandEntry PackIslandEntry(CPhysConstraint* constraint, int32_t bodyA, int32_t bodyB,
                                       uint32_t code) {
  const uint64_t word = (static_cast<uint64_t>(bodyA) & 0x3fffu) | ((static_cast<uint64_t>(bodyB) & 0x3fffu) << 14) |
                        ((static_cast<uint64_t>(code) & 0xfu) << 28);
  return {constraint, word};
}

struct PhysSolverIsland {
  CPhysEntity* const* bodies;
  int32_t bodyCount;
  const PhysIslandEntry* entries;
  int32_t entryCount;
};

// The world inverse inertia (row-major 3 x 3); zero for a static or
// sleeping body.
void WorldInverseInertia(const CPhysEntity* entity, float out[9]);

void SetStepParameters(const CPhysScene* scene, CPhysLcpBase* solver);
void LoadBodiesAndRows(CPhysLcpBase* solver, const PhysSolverIsland& island);
// The pass's starting velocities when warm starting.
void ApplyWarmStart(CPhysLcpBase* solver);
// Each constraint keeps its rows' impulses for the next step's warm start.
void StoreImpulses(const CPhysLcpBase* solver, const PhysIslandEntry* entries, int32_t entryCount);
void SolvePasses(CPhysLcp* solver, const PhysSolverIsland& island, int32_t iterations, uint8_t warmStart);

}  // namespace hxgl
