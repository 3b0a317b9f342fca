/*
 * Keeps chains of cloth particles close to their rest lengths by solving for the corrections of a
 * whole chain at once. GetStrandScratchSize walks the descriptor's strands and gives the byte
 * counts, the two build functions lay the groups out in that memory, and UpdateStrandLinks fills
 * in the link values from positions. The projections read those values, so an update has to come
 * first whenever the positions have changed. For an open strand both projections go through
 * ProjectOpen, which fills the rows and applies what SolveTridiagonal leaves in them.
 */
#include "engine/physics/cloth/cloth_strand.h"

#include <cmath>

namespace hxgl {

namespace {

int32_t NextAlong(const ClothNeighbourRecord& r, bool alongDown) { return alongDown ? r.down : r.right; }

// Follows the same walk as CountStrandWalk but with no range check or step limit, so a start that
// was not counted with success could run past the records or loop without end. Particles with an
// index below `anchored` are the anchored ones.
ClothStrandGroup* BuildGroups(void* memory, uint32_t startCount, uint32_t anchored,
                              const ClothNeighbourRecord* records, const uint32_t* starts, bool alongDown) {
  ClothStrandGroup* group = static_cast<ClothStrandGroup*>(memory);
  for (uint32_t s = 0; s < startCount; ++s) {
    const uint32_t first = starts[s];
    group->count = 0;
    group->reserved = 0;
    group->flags = first < anchored ? CLOTH_STRAND_ANCHORED_START : 0u;
    ClothStrandEntry* entries = group->Entries();
    uint32_t p = first;
    int32_t next;
    for (;;) {
      const ClothNeighbourRecord& r = records[p];
      ClothStrandEntry& e = entries[group->count++];
      e = ClothStrandEntry{{0, 0, 0, 0}, 0.0f, alongDown ? r.verticalRest : r.horizontalRest, 0.0f, p};
      next = NextAlong(r, alongDown);
      if (next < 0) break;
      if (static_cast<uint32_t>(next) == first) {
        group->flags |= CLOTH_STRAND_CLOSED;
        break;
      }
      p = static_cast<uint32_t>(next);
    }
    // Only a closed walk stops on a particle: the start itself.
    if (static_cast<uint32_t>(next) < anchored) group->flags |= CLOTH_STRAND_ANCHORED_END;
    // Next() works from count, which is final now that the walk is done. With 4 particles the next
    // group starts 12 + 4 x 32 = 140 bytes further on.
    group = group->Next();
  }
  return group;
}

float Dot3(const float* u, const S_VECTOR4& v) { return u[0] * v.x + u[1] * v.y + u[2] * v.z; }

// y[p] += s u (four components, u.w is 0).
void AddAlong(S_VECTOR4* y, uint32_t p, const float* u, float s) {
  y[p].x += s * u[0];
  y[p].y += s * u[1];
  y[p].z += s * u[2];
  y[p].w += s * u[3];
}

// The shared part of both open-strand projections: `rhs` gives each
// link's right-hand side.
template <typename Rhs>
void ProjectOpen(ClothTridiagonalRow* rows, S_VECTOR4* y, const ClothStrandGroup* group, Rhs rhs) {
  const uint32_t links = group->count > 0 ? group->count - 1 : 0;
  if (links == 0) return;
  const ClothStrandEntry* e = group->Entries();
  const bool heldStart = (group->flags & CLOTH_STRAND_ANCHORED_START) != 0;
  const bool heldEnd = (group->flags & CLOTH_STRAND_ANCHORED_END) != 0;
  // One link needs no system. An r of 0.2 moves two free particles 0.1 each along the link; with
  // the start held, the second particle takes the whole 0.2.
  if (links == 1) {
    const float r = rhs(0);
    if (heldStart) {
      AddAlong(y, e[1].particle, e[0].direction, -r);
    } else if (heldEnd) {
      AddAlong(y, e[0].particle, e[0].direction, r);
    } else {
      AddAlong(y, e[0].particle, e[0].direction, 0.5f * r);
      AddAlong(y, e[1].particle, e[0].direction, -0.5f * r);
    }
    return;
  }
  // Each unknown acts on both ends of its link, so the diagonal is 2 (two unit masses) and the
  // bend to the neighbouring link stands beside it. All right-hand sides are read before y changes
  // below, which matters for velocities, where rhs reads y itself.
  for (uint32_t k = 0; k < links; ++k) {
    rows[k].a = k == 0 ? 0.0f : e[k].coupling;
    rows[k].b = 2.0f;
    rows[k].c = k + 1 == links ? 0.0f : e[k + 1].coupling;
    rows[k].d = rhs(k);
  }
  // A held particle does not move, so its unit mass drops out of the diagonal; the skips below
  // leave its vector as it is.
  if (heldStart) rows[0].b = 1.0f;
  if (heldEnd) rows[links - 1].b = 1.0f;
  if (!SolveTridiagonal(rows, links)) return;
  for (uint32_t k = 0; k < links; ++k) {
    const float lambda = rows[k].d;
    if (!(k == 0 && heldStart)) AddAlong(y, e[k].particle, e[k].direction, lambda);
    if (!(k + 1 == links && heldEnd)) AddAlong(y, e[k + 1].particle, e[k].direction, -lambda);
  }
}

}  // namespace

uint32_t CountStrandWalk(const ClothNeighbourRecord* records, uint32_t particles, uint32_t start, bool alongDown) {
  if (records == nullptr || start >= particles) return 0;
  uint32_t count = 0;
  uint32_t p = start;
  while (count < particles) {
    ++count;
    const int32_t next = NextAlong(records[p], alongDown);
    if (next < 0 || static_cast<uint32_t>(next) == start) return count;
    if (static_cast<uint32_t>(next) >= particles) return 0;
    p = static_cast<uint32_t>(next);
  }
  return 0;  // a loop that never comes back to the start
}

uint32_t GetStrandScratchSize(const S_MODEL_CLOTH_RECORD* descriptor, uint32_t* rowBytes) {
  *rowBytes = 0;
  const uint32_t particles = descriptor->words[1];
  const uint32_t startsA = descriptor->words[3];
  const uint32_t startsB = descriptor->words[4];
  const auto* records = reinterpret_cast<const ClothNeighbourRecord*>(descriptor->arrays[1]);
  const auto* starts = reinterpret_cast<const uint32_t*>(descriptor->arrays[3]);
  const uint64_t groups = uint64_t{startsA} + startsB;
  if (groups == 0) return 0;
  if (starts == nullptr || groups > particles * uint64_t{2}) return 0;
  uint64_t total = 0;
  uint32_t longest = 0;
  for (uint64_t g = 0; g < groups; ++g) {
    const uint32_t count = CountStrandWalk(records, particles, starts[g], g < startsA);
    if (count == 0) return 0;
    total += count;
    if (count > longest) longest = count;
  }
  // Strands that share walks can add up past any real grid; a size that
  // does not fit the scratch word is refused rather than cut.
  const uint64_t bytes = 32u * total + 12u * groups;
  // A particle counts at most once per direction in a plain grid, hence the limit of twice the
  // particles. A 3 by 4 grid with full rows and columns has T = 24 and G = 7, giving 32 x 24 + 12
  // x 7 = 852 bytes.
  if (total > particles * uint64_t{2} || bytes > 0xFFFFFFF0u) return 0;
  *rowBytes = 16u * longest;
  return static_cast<uint32_t>(bytes);
}

ClothStrandGroup* BuildStrandGroupsA(void* memory, uint32_t startCount, uint32_t anchored,
                                     const ClothNeighbourRecord* records, const uint32_t* starts) {
  return BuildGroups(memory, startCount, anchored, records, starts, true);
}

ClothStrandGroup* BuildStrandGroupsB(void* memory, uint32_t startCount, uint32_t anchored,
                                     const ClothNeighbourRecord* records, const uint32_t* starts) {
  return BuildGroups(memory, startCount, anchored, records, starts, false);
}

void UpdateStrandLinks(ClothStrandGroup* group, const S_VECTOR4* positions) {
  const uint32_t links = group->Links();
  ClothStrandEntry* e = group->Entries();
  for (uint32_t k = 0; k < links; ++k) {
    const S_VECTOR4& a = positions[e[k].particle];
    // The last link of a closed strand wraps to its first particle; an open strand has one link
    // fewer, so k + 1 stays inside.
    const S_VECTOR4& b = positions[e[k + 1 == group->count ? 0 : k + 1].particle];
    const float dx = b.x - a.x, dy = b.y - a.y, dz = b.z - a.z;
    const float length = std::sqrt(dx * dx + dy * dy + dz * dz);
    // A link too short to give a direction gets a zero vector, which makes its couplings and the
    // corrections along it zero.
    const float inverse = length > 1.1920929e-5f ? 1.0f / length : 0.0f;
    e[k].direction[0] = dx * inverse;
    e[k].direction[1] = dy * inverse;
    e[k].direction[2] = dz * inverse;
    e[k].direction[3] = 0.0f;
    e[k].excess = length - e[k].restLength;
  }
  // This needs a second pass because link 0 of a closed strand reads the direction of the last
  // link. A straight run gives -1, a right angle 0.
  for (uint32_t k = 0; k < links; ++k) {
    const bool first = k == 0;
    if (first && (group->flags & CLOTH_STRAND_CLOSED) == 0) {
      e[k].coupling = 0.0f;
      continue;
    }
    const float* previous = e[first ? links - 1 : k - 1].direction;
    const float* u = e[k].direction;
    e[k].coupling = -(previous[0] * u[0] + previous[1] * u[1] + previous[2] * u[2]);
  }
}

bool SolveTridiagonal(ClothTridiagonalRow* rows, uint32_t count) {
  if (count == 0) return true;
  constexpr float kSmallestPivot = 1e-12f;
  // The negated comparison also rejects a NaN pivot.
  if (!(std::fabs(rows[0].b) >= kSmallestPivot)) return false;
  rows[0].c /= rows[0].b;
  rows[0].d /= rows[0].b;
  for (uint32_t i = 1; i < count; ++i) {
    const float pivot = rows[i].b - rows[i].a * rows[i - 1].c;
    if (!(std::fabs(pivot) >= kSmallestPivot)) return false;
    const float m = 1.0f / pivot;
    rows[i].c *= m;
    rows[i].d = (rows[i].d - rows[i].a * rows[i - 1].d) * m;
  }
  // The last d is already final, so substitution runs upwards from the row before it. With b = 2,
  // off-diagonals -1 and d = (1, 0), the sweep leaves d = (0.5, 0.333), and this turns the first
  // into 0.667.
  for (uint32_t i = count - 1; i-- > 0;) rows[i].d -= rows[i].c * rows[i + 1].d;
  return true;
}

void ProjectStrandVelocities(ClothTridiagonalRow* rows, S_VECTOR4* y, const ClothStrandGroup* group) {
  if ((group->flags & CLOTH_STRAND_CLOSED) != 0) return;
  const ClothStrandEntry* e = group->Entries();
  ProjectOpen(rows, y, group, [&](uint32_t k) {
    const S_VECTOR4& a = y[e[k].particle];
    const S_VECTOR4& b = y[e[k + 1].particle];
    const S_VECTOR4 relative = {b.x - a.x, b.y - a.y, b.z - a.z, 0.0f};
    return Dot3(e[k].direction, relative);
  });
}

void ProjectStrandLengths(ClothTridiagonalRow* rows, S_VECTOR4* y, const ClothStrandGroup* group, float k) {
  const ClothStrandEntry* e = group->Entries();
  if ((group->flags & CLOTH_STRAND_CLOSED) != 0) {
    // The excesses come from the last UpdateStrandLinks and are not refreshed between links, so
    // this relaxes the loop rather than solving it. `rows` is not used on this path.
    for (uint32_t link = 0; link < group->count; ++link) {
      const float delta = 0.5f * k * e[link].excess;
      AddAlong(y, e[link].particle, e[link].direction, delta);
      AddAlong(y, e[link + 1 == group->count ? 0 : link + 1].particle, e[link].direction, -delta);
    }
    return;
  }
  // An open strand takes out the whole excess, whatever k is.
  ProjectOpen(rows, y, group, [&](uint32_t link) { return e[link].excess; });
}

}  // namespace hxgl
