#pragma once
// The records of an effect file ("XF1G") as they lie in the image. All
// little-endian; read with memcpy, since the file keeps no alignment.
//
//   header (20 bytes) | group table: one u32 file offset per group |
//   group records, each followed by its emitter entries; each emitter entry
//   is followed by its particle set block, whose first u32 is its size.

#include <cstddef>
#include <cstdint>

namespace hxgl {

inline constexpr char kXf1gMagic[4] = {'X', 'F', '1', 'G'};
inline constexpr char kXf1gVersion[4] = {'5', '2', '0', '0'};

struct Xf1gHeader {
  char magic[4];
  char version[4];
  uint32_t totalSize;  // of the whole file, header included
  uint32_t unused;
  uint32_t groupCount;
};
static_assert(sizeof(Xf1gHeader) == 20);
static_assert(offsetof(Xf1gHeader, totalSize) == 8);
static_assert(offsetof(Xf1gHeader, groupCount) == 16);

struct Xf1gGroupRecord {
  float world[16];
  float elapsed;
  float startDelay;
  float lifetime;  // below 0: endless
  uint32_t stateFlags;
  uint32_t emitterCount;
};
static_assert(sizeof(Xf1gGroupRecord) == 84);
static_assert(offsetof(Xf1gGroupRecord, elapsed) == 64);
static_assert(offsetof(Xf1gGroupRecord, emitterCount) == 80);

inline constexpr uint32_t kXf1gEmitterParticleEffect = 1;

// Followed directly by the particle set block.
struct Xf1gEmitterEntry {
  uint32_t kind;
  float local[16];
  float time;
  uint32_t words[2];
  uint32_t flags;  // bit 0 active
};
static_assert(sizeof(Xf1gEmitterEntry) == 84);
static_assert(offsetof(Xf1gEmitterEntry, local) == 4);
static_assert(offsetof(Xf1gEmitterEntry, time) == 68);
static_assert(offsetof(Xf1gEmitterEntry, flags) == 80);

// The particle set block's header as the file stores it. In memory the
// owner word pair at 56 holds a pointer (ParticleSet).
struct Xf1gSetHeader {
  uint32_t totalSize;
  uint32_t started;
  uint32_t counts[4];  // lists A (emitters), B (spawners), C (groups), D (force fields)
  int32_t tables[4];   // self-relative links to the lists' link tables
  uint16_t fadeActive;
  uint16_t fadeMode;
  float fadeDuration;
  float fadeElapsed;
  float fadeFactor;
  uint32_t owner[2];
  uint32_t subStepCount;
  float subStepTime;
};
static_assert(sizeof(Xf1gSetHeader) == 72);
static_assert(offsetof(Xf1gSetHeader, tables) == 24);
static_assert(offsetof(Xf1gSetHeader, fadeActive) == 40);
static_assert(offsetof(Xf1gSetHeader, owner) == 56);
static_assert(offsetof(Xf1gSetHeader, subStepTime) == 68);

}  // namespace hxgl
