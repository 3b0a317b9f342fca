// Sections: the tables, slot access, init operations, release operations,
// running a program.

#include "engine/effect/particle_init_program.h"

#include <cmath>
#include <cstring>

#include "engine/core/math/matrix44.h"
#include "engine/effect/effect_link.h"
#include "engine/effect/param_block.h"
#include "engine/effect/particle_placement.h"

namespace hxgl {

namespace {

// Runs the small data program that lays a new particle out, and runs it again when a particle is
// released to write working values back. RunInitProgram takes the entries first to last and
// dispatches them through InitOps; RunReleaseProgram takes the same entries last to first through
// ReleaseTable. The slot operations find their fields through SlotField and do nothing when a slot
// they need is absent, so one program can serve groups with different slots. The two runners index
// the tables straight from the entry, so operation and operand must already lie within the limits
// given by IsInitOperationSupported and MaxInitOperand.
constexpr uint32_t kScaleSlotA = 33;
constexpr uint32_t kScaleSlotB = 34;
constexpr uint32_t kOwnerScaleSlotA = 61;
constexpr uint32_t kOwnerScaleSlotB = 62;

// ------------------------------------------------------------ slot access ---

uint8_t* ParticleBytes(Particle* particle) { return reinterpret_cast<uint8_t*>(particle); }

// Copies `bytes` between the slot and its partner, `toSlot` choosing the
// direction; skipped when either slot is absent.
void CopyWithPartner(ParticleGroup* group, Particle* particle, int16_t slot, uint32_t bytes, bool toSlot) {
  // The slot indexes the table directly, so it must lie in 0..75. With slot 36 the partner is 51:
  // toSlot copies 51 into 36, the release direction copies 36 into 51.
  const int32_t partner = SlotPartner[slot];
  if (partner < 0) return;
  uint8_t* own = SlotField(group, particle, static_cast<uint32_t>(slot));
  uint8_t* other = SlotField(group, particle, static_cast<uint32_t>(partner));
  if (own == nullptr || other == nullptr) return;
  // Both offsets come from data, so the two ranges may overlap; memmove allows that.
  if (toSlot) std::memmove(own, other, bytes);
  else std::memmove(other, own, bytes);
}

// Writes the slot from its partner at init and at release alike; unlike CopyWithPartner it has no
// reverse direction. The partner should hold rotation and translation only, since the orthonormal
// inverse does not undo scale.
void InvertPartner(ParticleGroup* group, Particle* particle, int16_t slot) {
  const int32_t partner = SlotPartner[slot];
  if (partner < 0) return;
  uint8_t* own = SlotField(group, particle, static_cast<uint32_t>(slot));
  const uint8_t* other = SlotField(group, particle, static_cast<uint32_t>(partner));
  if (own == nullptr || other == nullptr) return;
  // Slot fields may lie at any alignment, so the inverse works on local matrices.
  S_MATRIX44 source;
  S_MATRIX44 inverse;
  std::memcpy(&source, other, sizeof(source));
  MatrixInverseOrthonormal(&inverse, &source);
  std::memcpy(own, &inverse, sizeof(inverse));
}

// Rows are 16 bytes apart and the fourth float is left out: row 1 reads bytes 16, 20 and 24.
float RowLength(const uint8_t* matrix, uint32_t row) {
  const float x = LoadFieldFloat(matrix + 16 * row);
  const float y = LoadFieldFloat(matrix + 16 * row + 4);
  const float z = LoadFieldFloat(matrix + 16 * row + 8);
  return std::sqrt(x * x + y * y + z * z);
}

// ------------------------------------------------------ init operations ---

void InitOwner(ParticleGroup* group, Particle* particle, const SpawnContext* context, int16_t) {
  uint8_t* slot = SlotField(group, particle, PARTICLE_SLOT_OWNER);
  // Without a slot to hold it, no use is taken: Kill gives uses back only
  // through the slot.
  if (slot == nullptr) return;
  void* owner = context->owner;
  // A null owner is stored too, so the slot never keeps an older pointer that Kill could take for
  // a counted one.
  std::memcpy(slot, &owner, sizeof(owner));
  if (owner == nullptr) return;
  uint8_t* count = static_cast<uint8_t*>(owner) + kOwnerUseCount;
  uint32_t uses;
  std::memcpy(&uses, count, sizeof(uses));
  // Each run takes one use while the slot holds a single pointer, so a program should run this
  // operation once per particle.
  ++uses;
  std::memcpy(count, &uses, sizeof(uses));
}

// Channel 0 reads byte 2 of the colour word and fills slot 36; channel 3 reads byte 3 and fills
// slot 39. The colour slot must already hold its value when this runs.
void InitLevelFromColour(ParticleGroup* group, Particle* particle, const SpawnContext*, int16_t channel) {
  const uint8_t* colour = SlotField(group, particle, PARTICLE_SLOT_COLOUR);
  uint8_t* level = SlotField(group, particle, PARTICLE_SLOT_RED_LEVEL + static_cast<uint32_t>(channel));
  if (colour == nullptr || level == nullptr) return;
  StoreFieldFloat(level, LevelFromColourByte(colour[kColourChannelByte[channel]]));
}

void InitInverse(ParticleGroup* group, Particle* particle, const SpawnContext*, int16_t slot) {
  InvertPartner(group, particle, slot);
}

void InitCopyMatrix(ParticleGroup* group, Particle* particle, const SpawnContext*, int16_t slot) {
  CopyWithPartner(group, particle, slot, 64, true);
}

void InitCopyVector(ParticleGroup* group, Particle* particle, const SpawnContext*, int16_t slot) {
  CopyWithPartner(group, particle, slot, 16, true);
}

void InitCopyScalar(ParticleGroup* group, Particle* particle, const SpawnContext*, int16_t slot) {
  CopyWithPartner(group, particle, slot, 4, true);
}

// Fixed places in the particles of the trail and chain layouts.
void InitLayoutMarks(ParticleGroup* group, Particle* particle, const SpawnContext*, int16_t mark) {
  // These offsets bypass SlotOffset, so the operand must match the layout of the group's kind;
  // nothing here checks it.
  uint8_t* bytes = ParticleBytes(particle);
  const uint16_t zero = 0;
  switch (mark) {
    case 0:
      StoreFieldFloat(bytes + 160, -1.0f);
      std::memcpy(bytes + 80, &zero, sizeof(zero));
      break;
    case 1:
      StoreFieldFloat(bytes + 272, -1.0f);
      std::memcpy(bytes + 128, &zero, sizeof(zero));
      break;
    default: {
      // The chain's style record: the group's link at byte 568, kept by the
      // particle as an address.
      const uint8_t* style = ResolveLink(reinterpret_cast<const uint8_t*>(group) + sizeof(ParticleGroup) + 8);
      std::memcpy(bytes + 200, &style, sizeof(style));
      break;
    }
  }
}

void InitCollisionProxy(ParticleGroup* group, Particle* particle, const SpawnContext*, int16_t) {
  if (group->CollisionResource == nullptr) return;
  uint8_t* slot = SlotField(group, particle, PARTICLE_SLOT_PROXY);
  // Cleared before CreateProxy runs, so no earlier content of the slot is taken for a proxy.
  // Without a collision resource the slot is left as it was.
  if (slot != nullptr) std::memset(slot, 0, 4);
  ParticleGroup::CreateProxy(group, particle);
}

// Modes 0 and 1 multiply what the slots already hold by the owner's row lengths; modes 2 and 3
// first-fill them from slots 33 and 34. Modes 0 and 2 touch slot 61 only, 1 and 3 also slot 62. A
// fill therefore has to precede the multiply in the program.
void InitOwnerScale(ParticleGroup* group, Particle* particle, const SpawnContext* context, int16_t mode) {
  uint8_t* a = SlotField(group, particle, kOwnerScaleSlotA);
  uint8_t* b = SlotField(group, particle, kOwnerScaleSlotB);
  if (mode <= 1) {
    if (context->owner == nullptr) return;
    const uint8_t* matrix = static_cast<const uint8_t*>(context->owner) + kOwnerMatrix;
    // With 2 in the slot and an owner row 0 of (0, 3, 0), the result is 6. Without an owner the
    // value stays 2.
    if (a != nullptr) StoreFieldFloat(a, LoadFieldFloat(a) * RowLength(matrix, 0));
    if (mode == 1 && b != nullptr) StoreFieldFloat(b, LoadFieldFloat(b) * RowLength(matrix, 1));
    return;
  }
  const uint8_t* sa = SlotField(group, particle, kScaleSlotA);
  if (a != nullptr && sa != nullptr) std::memmove(a, sa, 4);
  if (mode == 3) {
    const uint8_t* sb = SlotField(group, particle, kScaleSlotB);
    if (b != nullptr && sb != nullptr) std::memmove(b, sb, 4);
  }
}

// --------------------------------------------------- release operations ---

void ReleaseLevelToColour(ParticleGroup* group, Particle* particle, int16_t channel) {
  uint8_t* colour = SlotField(group, particle, PARTICLE_SLOT_COLOUR);
  const uint8_t* level = SlotField(group, particle, PARTICLE_SLOT_RED_LEVEL + static_cast<uint32_t>(channel));
  if (colour == nullptr || level == nullptr) return;
  // Replaces one byte of the colour word; the other three channels keep theirs until their own
  // entries run.
  colour[kColourChannelByte[channel]] = ColourByteFromLevel(LoadFieldFloat(level));
}

void ReleaseInverse(ParticleGroup* group, Particle* particle, int16_t slot) { InvertPartner(group, particle, slot); }

void ReleaseCopyMatrix(ParticleGroup* group, Particle* particle, int16_t slot) {
  CopyWithPartner(group, particle, slot, 64, false);
}

void ReleaseCopyVector(ParticleGroup* group, Particle* particle, int16_t slot) {
  CopyWithPartner(group, particle, slot, 16, false);
}

void ReleaseCopyScalar(ParticleGroup* group, Particle* particle, int16_t slot) {
  CopyWithPartner(group, particle, slot, 4, false);
}

}  // namespace

// ------------------------------------------------------------- the tables ---

// Operations 0-3, 5-9, 11 and 19 (particle_placement.h) read the spawner
// and the spawn transform.
const InitOperation InitOps[kInitOperationCount] = {
    InitLayout,          InitPlacement,     InitShapeVelocity,  InitShapeDirection, InitOwner,
    InitSpawnerValue,    InitScaled,        InitScaledOffset,   InitScaledVelocity, InitScaledBoth,
    InitLevelFromColour, InitLevelFromSpawner, InitInverse,     InitCopyMatrix,     InitCopyVector,
    InitCopyScalar,      InitLayoutMarks,   InitCollisionProxy, InitOwnerScale,     InitInverseRotation,
};

// Operations without a release step have none.
const ReleaseOperation ReleaseTable[kInitOperationCount] = {
    ReleaseLayout, ReleasePlacement, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr,
    ReleaseLevelToColour, nullptr, ReleaseInverse, ReleaseCopyMatrix, ReleaseCopyVector,
    ReleaseCopyScalar, nullptr, nullptr, nullptr, nullptr,
};

// Pairs are mostly mutual, such as 7 with 19 and 36 with 51, but some run one way: 8 names 7, 13
// names 12, and 61 and 62 name 48 and 49. An edit to one side of a mutual pair needs the matching
// edit on the other. -1 turns partner operations into no-ops.
const int8_t SlotPartner[kParticleSlotCount] = {
    -1, -1, -1, -1, -1, -1, -1, 19, 7,  20, 21, 22, -1, 12, 23, 24, 25, 26, -1, 7,   // 0..19
    9,  10, 11, 14, 15, 16, 17, -1, 43, 44, 45, 46, 47, 48, 49, 50, 51, 52, 53, 54,  // 20..39
    55, 56, -1, 28, 29, 30, 31, 32, 33, 34, 35, 36, 37, 38, 39, 40, 41, -1, -1, -1,  // 40..59
    -1, 48, 49, 68, 69, 70, 71, 72, 63, 64, 65, 66, 67, -1, -1, -1,                  // 60..75
};

bool IsInitOperationSupported(int32_t operation) {
  // The range tests come first because they guard the table index.
  return operation >= 0 && operation < static_cast<int32_t>(kInitOperationCount) && InitOps[operation] != nullptr;
}

// Gives the upper limit only; the caller has to refuse negative operands itself. Operations that
// ignore their operand, such as InitOwner, fall to the default -1, as do unknown numbers.
int32_t MaxInitOperand(int32_t operation) {
  switch (operation) {
    case INIT_OP_LAYOUT: return 10;
    case INIT_OP_PLACEMENT: return 15;
    case INIT_OP_SHAPE_VELOCITY:
    case INIT_OP_SHAPE_DIRECTION:
    case INIT_OP_LAYOUT_MARKS: return 2;
    case INIT_OP_SPAWNER_VALUE: return 7;
    case INIT_OP_SCALED:
    case INIT_OP_SCALED_OFFSET:
    case INIT_OP_SCALED_VELOCITY:
    case INIT_OP_SCALED_BOTH: return 4;
    case INIT_OP_LEVEL_FROM_COLOUR:
    case INIT_OP_LEVEL_FROM_SPAWNER:
    case INIT_OP_OWNER_SCALE: return 3;
    case INIT_OP_INVERSE:
    case INIT_OP_COPY_MATRIX:
    case INIT_OP_COPY_VECTOR:
    // Keeps the operand a valid index into SlotPartner, whose last entry is 75.
    case INIT_OP_COPY_SCALAR: return static_cast<int32_t>(kParticleSlotCount) - 1;
    case INIT_OP_INVERSE_ROTATION: return 1;
    default: return -1;
  }
}

float LevelFromColourByte(uint8_t byte) {
  // Rounds up to a multiple of 1/4096: byte 128 gives 524542 / 255 = 2057, a level of about
  // 0.5022, while 0 and 255 give exactly 0 and 1.
  return static_cast<float>((uint32_t{byte} * 4096 + 254) / 255) / 4096.0f;
}

uint8_t ColourByteFromLevel(float level) {
  // Level 2 becomes 510.5 and ends as 255; level -1 becomes -254.5 and ends as 0. The clamp must
  // precede the narrowing cast, which would otherwise wrap.
  const int32_t value = SaturateToInt(level * 255.0f + 0.5f);
  if (value < 0) return 0;
  if (value > 255) return 255;
  return static_cast<uint8_t>(value);
}

// ------------------------------------------------------ running a program ---

const InitProgramEntry* InitProgramEntries(const ParticleGroup* group, uint32_t* count) {
  const uint8_t* program = ResolveLink<const uint8_t>(&group->InitProgram);
  *count = 0;
  // The count is already 0 here, so the runners' loops end without touching the null pointer.
  if (program == nullptr) return nullptr;
  std::memcpy(count, program, sizeof(*count));
  // The entries follow the 4-byte count directly with no alignment promised, which is why both
  // runners copy each entry out before reading it.
  return reinterpret_cast<const InitProgramEntry*>(program + sizeof(uint32_t));
}

void RunInitProgram(ParticleGroup* group, Particle* particle, const SpawnContext* context) {
  uint32_t count = 0;
  const InitProgramEntry* entries = InitProgramEntries(group, &count);
  for (uint32_t i = 0; i < count; ++i) {
    InitProgramEntry entry;
    std::memcpy(&entry, entries + i, sizeof(entry));
    const InitOperation operation = InitOps[entry.operation];
    if (operation != nullptr) operation(group, particle, context, entry.operand);
  }
}

void RunReleaseProgram(ParticleGroup* group, Particle* particle) {
  uint32_t count = 0;
  const InitProgramEntry* entries = InitProgramEntries(group, &count);
  // Backward order undoes a later entry before the earlier one it may have drawn from. Three
  // entries run as 2, 1, 0, and testing before the decrement makes a count of 0 run none.
  for (uint32_t i = count; i-- > 0;) {
    InitProgramEntry entry;
    std::memcpy(&entry, entries + i, sizeof(entry));
    const ReleaseOperation operation = ReleaseTable[entry.operation];
    if (operation != nullptr) operation(group, particle, entry.operand);
  }
}

}  // namespace hxgl
