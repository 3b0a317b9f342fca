#pragma once
// The particle init program: a list of (operation, operand) pairs in the
// effect data that a new particle runs once, when ParticleGroup::Spawn has
// taken its record; each operation fills one aspect of the particle from
// the group's template, the spawner, the spawn transform or the owner. The
// same list walked backwards through ReleaseTable is the release program,
// which re-derives the values the init program computed from others.
//
// Slots are found through the group's SlotOffset; a write to an absent slot
// is skipped. Operations 0-3, 5-9, 11 and 19 and release 0-1 read the
// spawner and the placement data (particle_placement.h).

#include <cstdint>

#include "engine/effect/particle_group.h"

namespace hxgl {

// u32 count, then count entries.
struct InitProgramEntry {
  int16_t operation;  // 0..19
  int16_t operand;
};
static_assert(sizeof(InitProgramEntry) == 4);

inline constexpr uint32_t kInitOperationCount = 20;

enum INIT_OPERATION_ID : int16_t {
  INIT_OP_LAYOUT = 0,
  INIT_OP_PLACEMENT = 1,
  INIT_OP_SHAPE_VELOCITY = 2,
  INIT_OP_SHAPE_DIRECTION = 3,
  INIT_OP_OWNER = 4,
  INIT_OP_SPAWNER_VALUE = 5,
  INIT_OP_SCALED = 6,
  INIT_OP_SCALED_OFFSET = 7,
  INIT_OP_SCALED_VELOCITY = 8,
  INIT_OP_SCALED_BOTH = 9,
  INIT_OP_LEVEL_FROM_COLOUR = 10,
  INIT_OP_LEVEL_FROM_SPAWNER = 11,
  INIT_OP_INVERSE = 12,
  INIT_OP_COPY_MATRIX = 13,
  INIT_OP_COPY_VECTOR = 14,
  INIT_OP_COPY_SCALAR = 15,
  INIT_OP_LAYOUT_MARKS = 16,
  INIT_OP_COLLISION_PROXY = 17,
  INIT_OP_OWNER_SCALE = 18,
  INIT_OP_INVERSE_ROTATION = 19,
};

// The four words ParticleGroup::Spawn hands the program.
struct SpawnContext {
  void* spawner;          // the ParticleSpawner that asked, or null
  const float* matrix;    // the spawn transform, 4 x 4
  const float* position;  // the spawn position, four floats
  void* owner;            // counted reference (use count at byte 8, matrix at 16), or null
};

using InitOperation = void (*)(ParticleGroup* group, Particle* particle, const SpawnContext* context,
                               int16_t operand);
using ReleaseOperation = void (*)(ParticleGroup* group, Particle* particle, int16_t operand);

extern const InitOperation InitOps[kInitOperationCount];
extern const ReleaseOperation ReleaseTable[kInitOperationCount];
// Slot -> partner slot (-1: none), used by operations 12-15 both ways.
extern const int8_t SlotPartner[kParticleSlotCount];

// Whether this build runs init operation `operation` (its release step
// included).
bool IsInitOperationSupported(int32_t operation);
// The largest operand operation `operation` takes; -1 when it takes none.
int32_t MaxInitOperand(int32_t operation);

// The program's entry count and entries; null entries for no program.
const InitProgramEntry* InitProgramEntries(const ParticleGroup* group, uint32_t* count);

void RunInitProgram(ParticleGroup* group, Particle* particle, const SpawnContext* context);
// The group kind operation 7: the program from its last entry to its first.
void RunReleaseProgram(ParticleGroup* group, Particle* particle);

// The colour levels of operations 10: byte -> floor((byte x 4096 + 254) /
// 255) / 4096; and back: the level x 255 + 0.5 truncated, clamped to
// 0..255.
float LevelFromColourByte(uint8_t byte);
uint8_t ColourByteFromLevel(float level);

}  // namespace hxgl
