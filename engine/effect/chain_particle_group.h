#pragma once
// The chain kind of the particle group (9) and the parameter kinds (10,
// 11).
//
// A chain joins the live particles of its group's first block, in list
// order, by textured segments: each particle draws the segment from itself
// to the next one through its callback command, with a side direction
// chosen by one of four facing rules (ChainFacingTable) and, when the
// segment bends or twists, a finer grid of cells. The group's links at
// record bytes 560 (the chain's texture settings: flags at 576, a length
// at 578, a link at 580 to the UV frame table) and 568 (the style record,
// laid out like a particle: draw command head at 32, colour at 48, width
// at 52) are self-relative like every other link.
//
// Parameter groups hold a template, parameter operators and events but no
// particles.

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

inline constexpr uint32_t kChainKind = 9;
inline constexpr uint32_t kChainSettingsLink = 560;  // in the group record
inline constexpr uint32_t kChainStyleLink = 568;
// The settings record's fields.
inline constexpr uint32_t kChainTextureFlags = 576;
inline constexpr uint32_t kChainTextureLength = 578;
inline constexpr uint32_t kChainAppearanceLink = 580;
inline constexpr uint32_t kChainSettingsBytes = 584;
// The style record's bytes the draw reads.
inline constexpr uint32_t kChainStyleBytes = 56;
// The chain particle's fixed fields end at its age.
inline constexpr uint32_t kChainParticleBytes = 224;
inline constexpr uint32_t kChainGroupBytes = 584;
inline constexpr uint32_t kChainFacingRules = 4;

// Settings flags.
inline constexpr uint16_t kChainTextureAlongV = 0x1;
inline constexpr uint16_t kChainTextureReversed = 0x2;
inline constexpr uint16_t kChainTextureScaled = 0x4;

// Chain particle fields.
inline constexpr uint32_t kChainLength = 40;
inline constexpr uint32_t kChainIndex = 42;
inline constexpr uint32_t kChainLimitS = 46;
inline constexpr uint32_t kChainLimitT = 47;
inline constexpr uint32_t kChainColour = 64;
inline constexpr uint32_t kChainNextColour = 68;
inline constexpr uint32_t kChainWidth = 72;
inline constexpr uint32_t kChainNextWidth = 76;
inline constexpr uint32_t kChainSideAxis = 96;
inline constexpr uint32_t kChainPosition = 128;
inline constexpr uint32_t kChainSide = 144;
inline constexpr uint32_t kChainNextPosition = 160;
inline constexpr uint32_t kChainNextSide = 176;
inline constexpr uint32_t kChainFacingRule = 192;
inline constexpr uint32_t kChainStyle = 200;  // pointer
inline constexpr uint32_t kChainFrameState = 208;  // lifetime at 216, age at 220

// The camera axes rules 2 and 3 read, and the window of particles rule 0
// reads (previous and after may be null).
struct ChainFacingInput {
  const uint8_t* previous;
  uint8_t* particle;
  const uint8_t* next;
  const uint8_t* after;
  S_VECTOR4 cameraAxis;  // rules 2 and 3
  S_VECTOR4* lastNormal;  // rule 0's fallback, carried along the chain
};
using ChainFacingRule = void (*)(const ChainFacingInput& input);
extern const ChainFacingRule ChainFacingTable[kChainFacingRules];

// The two grid counts of a segment (1 and 1: a single quad).
void ChainSubdivision(const S_VECTOR4& aMinus, const S_VECTOR4& aPlus, const S_VECTOR4& bMinus,
                      const S_VECTOR4& bPlus, const S_VECTOR4& side, const S_VECTOR4& nextSide, uint32_t s,
                      uint32_t t, uint32_t* count1, uint32_t* count2);

// Kind 9's operations.
void UpdateChainParticle(ParticleGroup* group, Particle* particle, float dt);                  // 0
void BeginChainGroup(ParticleGroup* group);                                                    // 2
void CullAndCollectChain(ParticleGroup* group, IEffectEngine* collector, CEffectCamera* camera);  // 4
uint32_t ChainVerticesPerParticle(ParticleGroup* group);                                       // 10
uint8_t* ChainColourBytes(ParticleGroup* group, uint8_t* record);                              // 11
bool InitChainGroup(ParticleGroup* group, IMemoryAllocator* allocator);                        // 15
void* SetChainDrawCallback(ParticleGroup* group, void* block);                                 // 17
void ClearChainRuntime(ParticleGroup* group);                                                  // 20
bool DrawChainSegment(void* command, EffectRenderContext* context, const S_MATRIX44* transform);

// Kinds 10 and 11's operations.
void ParameterGroupNothing(ParticleGroup* group);
void ParameterGroupUpdate(ParticleGroup* group, Particle* particle, float dt);
void ParameterGroupHandleEvent(ParticleGroup* group, uint32_t code, uint64_t argument);
void ParameterGroupBegin(ParticleGroup* group);
void ParameterGroupAdvance(ParticleGroup* group, float dt, bool withRegion);
void ParameterGroupCull(ParticleGroup* group, IEffectEngine* collector, CEffectCamera* camera);
uint32_t ParameterGroupVertices(ParticleGroup* group);
uint8_t* ParameterGroupColourBytes(ParticleGroup* group, uint8_t* record);
uint8_t* ParameterGroupNoRecord(ParticleGroup* group);
int32_t ParameterGroupInfoWord(ParticleGroup* group);
bool ParameterGroupInit(ParticleGroup* group, IMemoryAllocator* allocator);
void ParameterGroupStepRegion(ParticleGroup* group, float dt);

}  // namespace hxgl
