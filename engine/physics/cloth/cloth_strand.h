#pragma once
// Strand kernels of the mass-spring cloth: chains of particles along one
// direction of the patch kept nearly inextensible by two projections, one
// on the velocities and one on the link lengths. Each projection treats a
// strand's links as constraints between unit masses and solves the
// tridiagonal system exactly.
//
// Groups live in the work buffer one after the other: a 12-byte header,
// then one 32-byte entry per particle in strand order. Every field is
// 4-byte aligned so a group can start anywhere on a 4-byte boundary.

#include <cstdint>

#include "engine/core/math/vector4.h"
#include "engine/scene/model_data.h"

namespace hxgl {

enum CLOTH_STRAND_FLAG_ID : uint32_t {
  CLOTH_STRAND_ANCHORED_START = 1u,  // the first particle is anchored
  CLOTH_STRAND_ANCHORED_END = 2u,    // the strand closes on an anchored particle
  CLOTH_STRAND_CLOSED = 4u,          // the walk came back to its first particle
};

struct ClothStrandEntry {
  float direction[4];  // unit direction to the next particle
  float excess;        // current link length - rest length
  float restLength;    // rest length to the next particle
  float coupling;      // -(previous link direction . this link direction)
  uint32_t particle;
};
static_assert(sizeof(ClothStrandEntry) == 32);

struct ClothStrandGroup {
  uint32_t count;  // particles; links are count - 1, or count when closed
  uint32_t flags;
  uint32_t reserved;

  ClothStrandEntry* Entries() { return reinterpret_cast<ClothStrandEntry*>(this + 1); }
  const ClothStrandEntry* Entries() const { return reinterpret_cast<const ClothStrandEntry*>(this + 1); }
  uint32_t Links() const { return (flags & CLOTH_STRAND_CLOSED) != 0 ? count : (count > 0 ? count - 1 : 0); }
  uint32_t Bytes() const { return static_cast<uint32_t>(sizeof(ClothStrandGroup) + sizeof(ClothStrandEntry) * count); }
  ClothStrandGroup* Next() { return reinterpret_cast<ClothStrandGroup*>(reinterpret_cast<uint8_t*>(this) + Bytes()); }
  const ClothStrandGroup* Next() const {
    return reinterpret_cast<const ClothStrandGroup*>(reinterpret_cast<const uint8_t*>(this) + Bytes());
  }
};
static_assert(sizeof(ClothStrandGroup) == 12);

// One row of a tridiagonal system; the solution replaces d.
struct ClothTridiagonalRow {
  float a;  // sub-diagonal
  float b;  // diagonal
  float c;  // super-diagonal
  float d;  // right-hand side, then the solution
};
static_assert(sizeof(ClothTridiagonalRow) == 16);

// The neighbour record of the mass-spring and Verlet descriptors.
struct ClothNeighbourRecord {
  int32_t left;
  int32_t right;
  int32_t up;
  int32_t down;
  float horizontalRest;
  float verticalRest;
};
static_assert(sizeof(ClothNeighbourRecord) == 24);

// Particles a walk from `start` visits (following down when `alongDown`,
// else right) until the next index is negative or the start; 0 when the
// walk leaves 0..particles-1 or does not end within `particles` steps.
uint32_t CountStrandWalk(const ClothNeighbourRecord* records, uint32_t particles, uint32_t start, bool alongDown);

// Bytes of all groups of the descriptor's strand starts (32 T + 12 G) and,
// in *rowBytes, the row scratch of the longest strand (16 L). 0 for both
// when a start or a walk is out of range.
uint32_t GetStrandScratchSize(const S_MODEL_CLOTH_RECORD* descriptor, uint32_t* rowBytes);

// One group per start particle walking down (A) or right (B) with the
// record's vertical (A) or horizontal (B) rest length; returns the end of
// the groups. Starts must have been checked by GetStrandScratchSize.
ClothStrandGroup* BuildStrandGroupsA(void* memory, uint32_t startCount, uint32_t anchored,
                                     const ClothNeighbourRecord* records, const uint32_t* starts);
ClothStrandGroup* BuildStrandGroupsB(void* memory, uint32_t startCount, uint32_t anchored,
                                     const ClothNeighbourRecord* records, const uint32_t* starts);

// Fills every link's direction, excess and coupling from `positions`.
void UpdateStrandLinks(ClothStrandGroup* group, const S_VECTOR4* positions);

// Thomas sweep in place. False, with the rows left half-swept, when a
// pivot falls below 1e-12 in magnitude (a singular system: a straight
// strand held at both ends); callers then skip the projection.
bool SolveTridiagonal(ClothTridiagonalRow* rows, uint32_t count);

// Removes the relative velocity along every link of an open strand;
// closed strands are left alone.
void ProjectStrandVelocities(ClothTridiagonalRow* rows, S_VECTOR4* y, const ClothStrandGroup* group);
// Pulls the links of a strand back to their rest lengths; a closed strand
// relaxes each link by 0.5 k x its excess.
void ProjectStrandLengths(ClothTridiagonalRow* rows, S_VECTOR4* y, const ClothStrandGroup* group, float k);

}  // namespace hxgl
