#pragma once
// The trail kinds of the particle group: every particle keeps a ring of
// trail points, drops a new point every TrailInterval (filling a long step
// along a cubic through the head's velocity), ages the points and lets
// their strength decay, and draws them through its callback command:
//   kind 4: a ribbon of two vertices per point, turned to face the camera;
//   kind 5: a line of one vertex per point;
//   kind 6: a ribbon that keeps the particle's own orientation.
// Kinds 4 and 6 may put a quad on the trail's head.
//
// The ring fills downward: a new point takes the index below the head, and
// once the head meets the tail the tail moves down with it (the oldest
// point goes). Kind 6 moves every field from byte 80 on by 48 bytes to make
// room for its three axes, and its points are 48 bytes (centre, a second
// point along the first axis, then age, strength, colour and key flag);
// its frame state lies at 160 and its head's velocity and acceleration
// terms at 176 and 192.

#include <cstddef>
#include <cstdint>

#include "engine/core/math/matrix44.h"

namespace hxgl {

class CEffectCamera;
class IEffectEngine;
class IMemoryAllocator;
struct EffectRecordHeader;
struct EffectRenderContext;
struct ParticleGroup;
using Particle = EffectRecordHeader;

// The group's trail fields, at record byte 560.
struct TrailGroupFields {
  uint16_t TrailFlags;
  uint16_t TrailPointCount;  // n: points in the ring
  float TrailInterval;       // time between two points
  float TrailDecay;
  float TrailTension;        // weight of the acceleration term
  int32_t TrailAppearance;   // link: the trail's UV frame table
};
static_assert(sizeof(TrailGroupFields) == 20);
inline constexpr uint32_t kTrailGroupFields = 560;
inline constexpr uint32_t kTrailGroupBytes = 580;

// TrailFlags.
inline constexpr uint16_t kTrailHeadQuad = 0x1;
inline constexpr uint16_t kTrailFade = 0x2;
inline constexpr uint16_t kTrailAlongV = 0x4;
inline constexpr uint16_t kTrailReversed = 0x8;
inline constexpr uint16_t kTrailSmooth = 0x10;

// Where a trail particle's fields lie, by kind.
struct TrailLayout {
  uint32_t position;  // 4 floats; w unused
  uint32_t head;      // byte: the newest point
  uint32_t tail;      // byte: the oldest point
  uint32_t lastFrame;
  uint32_t currentFrame;
  uint32_t colour;
  uint32_t strength;
  uint32_t width;
  uint32_t frameState;  // appearance word, frame value, lifetime, age
  uint32_t velocity;
  uint32_t acceleration;
  uint32_t points;
  uint32_t pointBytes;
  uint32_t pointAge;  // inside a point
};
const TrailLayout& TrailLayoutOf(uint32_t kind);

inline constexpr uint32_t kTrailFirstKind = 4;
inline constexpr uint32_t kTrailLineKind = 5;
inline constexpr uint32_t kTrailOrientedKind = 6;
inline constexpr uint32_t kTrailMaxPoints = 256;  // the ring indices are bytes
// Command sizes: 112 bytes plus 32 per point in use.
inline constexpr uint32_t kTrailCommandBaseBytes = 112;
// Registered depths stay inside (near / far, 0.9988079].
inline constexpr float kTrailMaxDepth = 0.9988079f;  // 0x3F7FB1E0

inline bool IsTrailKind(uint32_t kind) { return kind >= kTrailFirstKind && kind <= kTrailOrientedKind; }
TrailGroupFields TrailFieldsOf(const ParticleGroup* group);
// The particle bytes a trail of `points` points needs.
uint64_t TrailParticleBytes(uint32_t kind, uint32_t points);

// Kind operations.
void UpdateTrailParticle(ParticleGroup* group, Particle* particle, float dt);       // 0
void BeginTrailGroup(ParticleGroup* group);                                         // 2
void CullAndCollectTrails(ParticleGroup* group, IEffectEngine* collector, CEffectCamera* camera);  // 4
uint32_t TrailVerticesPerParticle(ParticleGroup* group);                            // 10
uint8_t* TrailColourBytes(ParticleGroup* group, uint8_t* record);                   // 11
// Operations 15 and 20: the common ones, and the template's callback words
// written at once (and, at Init, into every free record), so that no
// record ever holds a file's bytes where its draw function goes.
bool InitTrailGroup(ParticleGroup* group, IMemoryAllocator* allocator);  // 15
void ClearTrailRuntime(ParticleGroup* group);                            // 20
// Writes the template's callback words into every free record of `block`
// (an EffectRecordPool); answers it.
void* SetTrailDrawCallback(ParticleGroup* group, void* block);                      // 17

// The trail update alone (the ring, insertion, trim, command size and
// smoothing) for a particle whose common steps have run.
void StepTrail(ParticleGroup* group, Particle* particle, float dt);

// The kinds' draw functions, called through the callback command.
bool DrawFacingTrail(void* command, EffectRenderContext* context, const S_MATRIX44* transform);
bool DrawLineTrail(void* command, EffectRenderContext* context, const S_MATRIX44* transform);
bool DrawOrientedTrail(void* command, EffectRenderContext* context, const S_MATRIX44* transform);

// The common particle steps (age, life, operators, the alpha kill, motion
// and proxy) for a layout with its lifetime and age at `frameState` + 8 and
// + 12 and its alpha byte at `alpha`; false when the particle died.
bool RunCommonParticleSteps(ParticleGroup* group, Particle* particle, float dt, uint32_t frameState, uint32_t alpha);
// Writes {function, 0, argument, 0} (two 8-byte slots) at command byte 16.
void WriteCallbackWords(uint8_t* command, void* function, void* argument);

// Trail and chain groups alike keep their callback command's function and
// argument in the template (the layouts copy its bytes 32..63 as they lie,
// whatever the gap) and in every free record of their blocks.
void WriteTemplateCallbackWords(ParticleGroup* group, void* function, void* argument);
void* WriteBlockCallbackWords(void* block, void* function, void* argument);
// The common Init with the words in the template and in every block.
bool InitCallbackGroup(ParticleGroup* group, IMemoryAllocator* allocator, void* function, void* argument);

// The particle bytes of the kinds 3 to 9 that hold addresses or words
// other records follow (the callback words, the chain's style record, the
// mesh's draw part, the nested kinds' transform state, use count and
// sources): [from, to) pairs, none past `count`. Nothing but the group
// writes there.
inline constexpr uint32_t kMaxParticlePointerRanges = 3;
uint32_t ParticlePointerRanges(uint32_t kind, uint32_t (*ranges)[2], uint32_t count);
inline bool IsParameterGroupKind(uint32_t kind) { return kind == 10 || kind == 11; }

}  // namespace hxgl
