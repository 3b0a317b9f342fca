// Sections: helpers, facing rules, kind 9's operations, cull and collect,
// drawing, the parameter kinds.

#include "engine/effect/chain_particle_group.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <numbers>

#include "engine/effect/callback_draw.h"
#include "engine/effect/effect_camera.h"
#include "engine/effect/effect_draw_list_builder.h"
#include "engine/effect/effect_link.h"
#include "engine/effect/effect_render_context.h"
#include "engine/effect/effect_vector_math.h"
#include "engine/effect/field_operator.h"
#include "engine/effect/i_effect_engine.h"
#include "engine/effect/param_block.h"
#include "engine/effect/particle_draw_command.h"
#include "engine/effect/particle_group.h"
#include "engine/effect/region_test.h"
#include "engine/effect/trail_particle_group.h"
#include "engine/effect/uv_frame_table.h"
#include "engine/gfx/shadow_geometry.h"

namespace hxgl {

namespace {

// ------------------------------------------------------------- helpers ---

constexpr double kNormalMinSquare = 1.1920928955078125e-05;
constexpr uint32_t kStyleCommand = 32;
constexpr uint32_t kStyleColour = 48;
constexpr uint32_t kStyleWidth = 52;

uint8_t* Bytes(void* p) { return static_cast<uint8_t*>(p); }

S_VECTOR4 Absolute(const S_VECTOR4& v) { return {std::fabs(v.x), std::fabs(v.y), std::fabs(v.z), std::fabs(v.w)}; }
S_VECTOR4 Through(const S_MATRIX44& m, const S_VECTOR4& v) {
  S_VECTOR4 out;
  Vec4Transform(&out, &m, &v);
  return out;
}
S_VECTOR4 Lerp(const S_VECTOR4& a, const S_VECTOR4& b, float t) { return Add4(a, Scale4(Sub4(b, a), t)); }

// The pointer is copied out of the record's raw bytes and may be null, so callers test it before
// they add an offset.
const uint8_t* StyleOf(const uint8_t* particle) {
  const uint8_t* style;
  std::memcpy(&style, particle + kChainStyle, sizeof(style));
  return style;
}

// The settings record, resolved from the group's link at 560.
uint8_t* SettingsOf(ParticleGroup* group) { return ResolveLink(reinterpret_cast<uint8_t*>(group) + kChainSettingsLink); }

// The settings record travels as the callback's argument, and DrawChainSegment gets it back
// through the command's Argument.
void WriteTemplateCallback(ParticleGroup* group) {
  WriteTemplateCallbackWords(group, reinterpret_cast<void*>(DrawChainSegment), SettingsOf(group));
}

// ------------------------------------------------------- facing rules ---

// The plane's normal at `at` through its neighbours, or the last one when
// the three points are (nearly) in a line.
S_VECTOR4 PlaneNormal(const uint8_t* before, const uint8_t* at, const uint8_t* beyond, S_VECTOR4* last) {
  // At an open end of the chain a neighbour is missing, so the last normal is reused and stays as
  // it was.
  if (before == nullptr || beyond == nullptr) return *last;
  const S_VECTOR4 centre = LoadVector4(at + kChainPosition);
  const S_VECTOR4 n = Cross3(Sub4(LoadVector4(before + kChainPosition), centre),
                             Sub4(LoadVector4(beyond + kChainPosition), centre));
  // This is a squared length, so the limit depends on size as well as angle: two arms of length
  // 0.05 at a right angle give 0.0025 squared, 6.25e-6, and still fall back to the last normal.
  if (static_cast<double>(Dot3(n, n)) <= kNormalMinSquare) return *last;
  S_VECTOR4 normal = Normalised3(n);
  normal.w = 0.0f;
  *last = normal;
  return normal;
}

// Gives each end of the segment the normal of the bend at that end. The order matters: the first
// call may update lastNormal, which the second falls back to, so a final segment with no particle
// after it keeps its near side at the far end. What the second call leaves is then the fallback
// for the next segment.
void FaceByNeighbours(const ChainFacingInput& in) {
  StoreVector4(in.particle + kChainSide, PlaneNormal(in.previous, in.particle, in.next, in.lastNormal));
  StoreVector4(in.particle + kChainNextSide, PlaneNormal(in.particle, in.next, in.after, in.lastNormal));
}

// Each end uses the axis stored in its own particle, so two segments that share a particle get the
// same side there. lastNormal is neither read nor changed.
void FaceByOwnAxes(const ChainFacingInput& in) {
  StoreVector4(in.particle + kChainSide, Normalised3(LoadVector4(in.particle + kChainSideAxis)));
  StoreVector4(in.particle + kChainNextSide, Normalised3(LoadVector4(in.next + kChainSideAxis)));
}

void FaceByCameraAxis(const ChainFacingInput& in) {
  StoreVector4(in.particle + kChainSide, in.cameraAxis);
  StoreVector4(in.particle + kChainNextSide, in.cameraAxis);
}

}  // namespace

// Indexed by the particle's facing rule. Rules 2 and 3 share a function because
// CullAndCollectChain has already chosen a different camera axis for each.
const ChainFacingRule ChainFacingTable[kChainFacingRules] = {FaceByNeighbours, FaceByOwnAxes, FaceByCameraAxis,
                                                             FaceByCameraAxis};

// Chooses how finely a segment is cut. count1 grows with the angle between its two long edges and
// is capped by s; count2 grows with the angle between its end sides and is capped by t. A limit of
// 0 or 1 turns that cut off.
void ChainSubdivision(const S_VECTOR4& aMinus, const S_VECTOR4& aPlus, const S_VECTOR4& bMinus,
                      const S_VECTOR4& bPlus, const S_VECTOR4& side, const S_VECTOR4& nextSide, uint32_t s,
                      uint32_t t, uint32_t* count1, uint32_t* count2) {
  constexpr float kInversePi = static_cast<float>(1.0 / std::numbers::pi);
  auto count = [](float cosine, uint32_t limit) {
    if (limit <= 1) return 1u;
    const float angle = std::acos(std::clamp(cosine, -1.0f, 1.0f)) * kInversePi;
    // The angle is a fraction of a half turn. With limit 8, 60 degrees gives trunc(2.67) + 1 = 3,
    // and 180 degrees is held to 8. A NaN, which clamp lets through, gives 1.
    const float scaled = std::isfinite(angle) ? std::trunc(angle * static_cast<float>(limit)) + 1.0f : 1.0f;
    return static_cast<uint32_t>(std::clamp(scaled, 1.0f, static_cast<float>(limit)));
  };
  *count1 = count(Dot3(Normalised3(Sub4(bMinus, aMinus)), Normalised3(Sub4(bPlus, aPlus))), s);
  *count2 = count(Dot3(side, nextSide), t);
}

// ---------------------------------------------------- kind 9's operations ---

// The chain has no texture rectangle of its own (its settings record gives
// the chain's): the common steps without the frame table's rectangle.
void UpdateChainParticle(ParticleGroup* group, Particle* particle, float dt) {
  // The frame state and the colour's alpha byte are passed as record offsets. A false result ends
  // the update here, so the region test is not run on that particle.
  if (!RunCommonParticleSteps(group, particle, dt, kChainFrameState, kChainColour + 3)) return;
  if (auto* region = ResolveLink<RegionTest>(&group->Region); region != nullptr) RunRegionTest(group, particle, region);
}

void BeginChainGroup(ParticleGroup* group) {
  // The common step runs first, so the callback words written afterwards are the ones that stand
  // in the template.
  kCommonParticleGroupOps.Begin(group);
  WriteTemplateCallback(group);
}

uint32_t ChainVerticesPerParticle(ParticleGroup*) { return 2; }

uint8_t* ChainColourBytes(ParticleGroup*, uint8_t* record) { return record + kChainColour; }

bool InitChainGroup(ParticleGroup* group, IMemoryAllocator* allocator) {
  return InitCallbackGroup(group, allocator, reinterpret_cast<void*>(DrawChainSegment), SettingsOf(group));
}

void* SetChainDrawCallback(ParticleGroup* group, void* block) {
  return WriteBlockCallbackWords(block, reinterpret_cast<void*>(DrawChainSegment), SettingsOf(group));
}

void ClearChainRuntime(ParticleGroup* group) {
  // Same order as in BeginChainGroup: the callback words are put back after the common clearing.
  kCommonParticleGroupOps.ClearRuntime(group);
  WriteTemplateCallback(group);
}

// ---------------------------------------------------- cull and collect ---

void CullAndCollectChain(ParticleGroup* group, IEffectEngine* collector, CEffectCamera* camera) {
  // One walk along the list does everything for the frame: it numbers the particles, tests each
  // segment against the view, copies the far end's data into the near particle, works out the
  // sides and registers the draw command. An empty group leaves before CurrentBlock is touched.
  EffectRecordPool* first = group->FirstBlock;
  if (first == nullptr || first->UsedHead() == nullptr) return;
  uint32_t total = 0;
  for (EffectRecordPool* pool = first; pool != nullptr; pool = pool->Next()) total += pool->liveCount;
  // The head particle's rule decides for the whole chain; the rule words of the others are not
  // read here.
  const uint32_t rule = LoadFieldWord(Bytes(first->UsedHead()) + kChainFacingRule);
  S_VECTOR4 cameraAxis{1.0f, 0.0f, 0.0f, 0.0f};
  S_MATRIX44 inverse;
  // With row vectors, rows 0 and 1 of the inverse are the clip x and y axes taken back to world
  // space. If the matrix has no inverse, the +x axis set above stays in use.
  if (MatrixInverseFull(&inverse, camera->params.viewProjection)) {
    const S_VECTOR4 row = MatrixRow(inverse, rule == 3 ? 1 : 0);
    cameraAxis = Normalised3(row);
    if (rule == 3) cameraAxis = Scale4(cameraAxis, -1.0f);
  }
  // Rule 0 starts from the camera's right where no plane is defined yet.
  S_VECTOR4 lastNormal = cameraAxis;
  lastNormal.w = 0.0f;
  const ChainFacingRule face = ChainFacingTable[rule < kChainFacingRules ? rule : 0];
  const S_MATRIX44& vp = camera->depthViewProjection;
  // Set for the length of the walk and cleared after it, so a new exit from the loop must still
  // reach the clearing line.
  group->CurrentBlock = first;
  const uint8_t* previous = nullptr;
  uint16_t index = 0;
  for (Particle* particle = first->UsedHead(); particle != nullptr;) {
    // Read before anything else, because the particle may be killed further down and its link
    // can't be relied on after that.
    Particle* next = particle->next;
    uint8_t* p = Bytes(particle);
    const uint16_t length = static_cast<uint16_t>(total);
    std::memcpy(p + kChainLength, &length, sizeof(length));
    // Written before the end test, so the last particle is numbered too although it starts no
    // segment: four particles get 0 to 3 and form three segments. The index also advances past
    // hidden and killed particles, which keeps the texture from sliding along the others within
    // the frame.
    std::memcpy(p + kChainIndex, &index, sizeof(index));
    ++index;
    if (next == nullptr) break;
    const uint8_t* q = Bytes(next);
    const uint8_t* style = StyleOf(p);
    // Half the style's width; times a particle's own width it gives the same half width that
    // DrawChainSegment uses. Without a style the segment is tested as a bare line.
    const float h = style != nullptr ? LoadFieldFloat(style + kStyleWidth) * 0.5f : 0.0f;
    const S_VECTOR4 pp = LoadVector4(p + kChainPosition), qp = LoadVector4(q + kChainPosition);
    const S_VECTOR4 m = Scale4(Add4(pp, qp), 0.5f);
    const S_VECTOR4 c = Through(vp, m);
    // The box's half size in clip space: half the segment plus the half width at both ends. Taking
    // absolute values before adding makes the box cover every sign combination of the three
    // vectors.
    const S_VECTOR4 e = Add4(Add4(Absolute(Through(vp, Sub4(qp, m))),
                                  Scale4(Absolute(Through(vp, LoadVector4(p + kChainSideAxis))),
                                         LoadFieldFloat(p + kChainWidth) * h)),
                             Scale4(Absolute(Through(vp, LoadVector4(q + kChainSideAxis))), LoadFieldFloat(q + kChainWidth) * h));
    float w = 0.0f;
    const bool visible = ClipBoxVisible(c, e, &w);
    if (visible) {
      // The draw callback is given only this particle's command, so all it needs of the far end is
      // copied here. The copy also stays good if the next particle is killed later in the same
      // walk.
      std::memcpy(p + kChainNextColour, q + kChainColour, 4);
      std::memcpy(p + kChainNextWidth, q + kChainWidth, 4);
      std::memcpy(p + kChainNextPosition, q + kChainPosition, 16);
      const uint8_t* after = next->next != nullptr ? Bytes(next->next) : nullptr;
      face(ChainFacingInput{previous, p, q, after, cameraAxis, &lastNormal});
      // The command is registered only after the sides and the far end are in the record. The
      // depth from the visibility test is capped at kParticleMaxDepth.
      collector->Register(p + kParticleCommand, std::min(w, kParticleMaxDepth));
      previous = p;
    } else if ((group->KillFlags & kKillOffScreen) != 0) {
      // previous is not moved on here, so the next segment never takes a killed particle as its
      // neighbour. A hidden particle that is kept does count as one.
      ParticleGroup::Kill(group, particle);
    } else {
      previous = p;
    }
    particle = next;
  }
  group->CurrentBlock = nullptr;
}

// ------------------------------------------------------------- drawing ---

namespace {

// Channel-wise style x end colour / 255, then the alpha factor.
uint32_t EndColour(const CallbackDraw& draw, uint32_t style, uint32_t end) {
  uint32_t out = 0;
  for (uint32_t shift = 0; shift < 32; shift += 8) {
    // Integer division cuts the fraction off: 128 x 128 / 255 gives 64, while a channel of 255
    // leaves the other value unchanged.
    out |= (((style >> shift) & 0xFFu) * ((end >> shift) & 0xFFu) / 255u) << shift;
  }
  return draw.ScaledColour(out);
}

uint32_t LerpColour(uint32_t a, uint32_t b, float t) {
  uint32_t out = 0;
  for (uint32_t shift = 0; shift < 32; shift += 8) {
    const float ca = static_cast<float>((a >> shift) & 0xFFu), cb = static_cast<float>((b >> shift) & 0xFFu);
    const float c = std::clamp(ca + (cb - ca) * t, 0.0f, 255.0f);
    out |= static_cast<uint32_t>(c) << shift;
  }
  return out;
}

struct Corner {
  S_VECTOR4 position;
  float u, v;
};

}  // namespace

// Draws one segment as a quad, or as a grid when it bends or twists. It finds the particle by
// stepping back from the command embedded in it, then works only from that record, the style and
// the settings. Every path returns true, including those that draw nothing.
bool DrawChainSegment(void* command, EffectRenderContext* context, const S_MATRIX44* transform) {
  uint8_t* p = static_cast<uint8_t*>(command) - kParticleCommand;
  const uint8_t* style = StyleOf(p);
  // This must come before the CallbackDraw, which takes its command head from inside the style
  // record.
  if (style == nullptr) return true;
  const uint8_t* settings = static_cast<const uint8_t*>(static_cast<const CallbackDrawCommand*>(command)->Argument);
  CallbackDraw draw(context, style + kStyleCommand, transform);
  uint16_t length, index;
  std::memcpy(&length, p + kChainLength, sizeof(length));
  std::memcpy(&index, p + kChainIndex, sizeof(index));
  // Also keeps the divisor n - 1 below from becoming zero.
  if (length < 2) return true;

  // The texture along the chain: index / (n - 1) .. (index + 1) / (n - 1)
  // of the rectangle's length.
  float rect[4] = {0.0f, 0.0f, 1.0f, 1.0f};
  uint16_t flags = 0, scaleLength = 0;
  if (settings != nullptr) {
    std::memcpy(&flags, settings + kChainTextureFlags, sizeof(flags));
    std::memcpy(&scaleLength, settings + kChainTextureLength, sizeof(scaleLength));
    // The rectangle is u0, v0, u1, v1. Without settings or a frame table the whole texture is
    // used; otherwise the particle's age, 12 bytes into its frame state, is passed to pick the
    // frame.
    if (const auto* table = ResolveLink<const UvFrameTable>(settings + kChainAppearanceLink); table != nullptr) {
      UvRow(table).FrameRect(table, reinterpret_cast<uint8_t*>(rect), 0, LoadFieldFloat(p + kChainFrameState + 12));
    }
  }
  const float n1 = static_cast<float>(length - 1);
  float t0 = static_cast<float>(index) / n1, t1 = static_cast<float>(index + 1) / n1;
  // Measures the texture against a set particle count instead of the chain's own. With 5 particles
  // and a set length of 10, k is 0.5, so segment 1 goes from 0.25..0.5 to 0.125..0.25. A set
  // length of 0 is skipped, as it would divide by zero.
  if ((flags & kChainTextureScaled) != 0 && scaleLength != 0) {
    const float k = static_cast<float>(length) / static_cast<float>(scaleLength);
    t0 *= k;
    t1 *= k;
  }
  // Mirrors the scaled values, so 0.125..0.25 becomes 0.875..0.75; mirroring before scaling would
  // give a different range.
  if ((flags & kChainTextureReversed) != 0) {
    t0 = 1.0f - t0;
    t1 = 1.0f - t1;
  }
  const bool alongV = (flags & kChainTextureAlongV) != 0;
  auto uv = [&](float along, int edge, float* u, float* v) {
    // a0 and a1 pick the rectangle's two bounds along the chain, c the fixed bound for this edge.
    // Along v, for example, v runs from rect[1] to rect[3] while u is rect[0] on the minus edge
    // and rect[2] on the plus edge.
    const int a0 = alongV ? 1 : 0, a1 = alongV ? 3 : 2, c = alongV ? (edge == 0 ? 0 : 2) : (edge == 0 ? 1 : 3);
    const float a = rect[a0] + (rect[a1] - rect[a0]) * along;
    *u = alongV ? rect[c] : a;
    *v = alongV ? a : rect[c];
  };

  const uint32_t styleColour = LoadFieldWord(style + kStyleColour);
  const uint32_t here = EndColour(draw, styleColour, LoadFieldWord(p + kChainColour));
  const uint32_t there = EndColour(draw, styleColour, LoadFieldWord(p + kChainNextColour));
  const float styleWidth = LoadFieldFloat(style + kStyleWidth);
  // Style width 2 and particle width 1.5 put each edge 1.5 from the centre line.
  const float hw = styleWidth * 0.5f * LoadFieldFloat(p + kChainWidth);
  const float nhw = styleWidth * 0.5f * LoadFieldFloat(p + kChainNextWidth);
  const S_VECTOR4 side = LoadVector4(p + kChainSide), nextSide = LoadVector4(p + kChainNextSide);
  const S_VECTOR4 a = LoadVector4(p + kChainPosition), b = LoadVector4(p + kChainNextPosition);
  Corner corners[4];  // A-, A+, B-, B+
  corners[0].position = Sub4(a, Scale4(side, hw));
  corners[1].position = Add4(a, Scale4(side, hw));
  corners[2].position = Sub4(b, Scale4(nextSide, nhw));
  corners[3].position = Add4(b, Scale4(nextSide, nhw));
  uv(t0, 0, &corners[0].u, &corners[0].v);
  uv(t0, 1, &corners[1].u, &corners[1].v);
  uv(t1, 0, &corners[2].u, &corners[2].v);
  uv(t1, 1, &corners[3].u, &corners[3].v);

  // One point of the segment: `along` from A to B, `across` from - to +.
  auto write = [&](float along, float across) {
    // Bilinear: first along both long edges, then across between the two points found.
    // Neighbouring cells ask for the same fractions at a shared corner and so meet without gaps.
    const S_VECTOR4 lo = Lerp(corners[0].position, corners[2].position, along);
    const S_VECTOR4 hi = Lerp(corners[1].position, corners[3].position, along);
    const S_VECTOR4 at = Lerp(lo, hi, across);
    const float ulo = corners[0].u + (corners[2].u - corners[0].u) * along;
    const float uhi = corners[1].u + (corners[3].u - corners[1].u) * along;
    const float vlo = corners[0].v + (corners[2].v - corners[0].v) * along;
    const float vhi = corners[1].v + (corners[3].v - corners[1].v) * along;
    // The ends carry the alpha factor already: it is not applied again.
    draw.WriteScaledVertex(at.x, at.y, at.z, LerpColour(here, there, along), ulo + (uhi - ulo) * across,
                     vlo + (vhi - vlo) * across);
  };
  auto quad = [&]() {
    // With no room left the segment is silently dropped for this frame.
    if (!ReserveQuad(context)) return;
    // A frame command has a single alpha reference, so under the alpha test the near end's alpha
    // fades the whole segment.
    draw.TakeScaledCommandFields(here);
    write(0.0f, 0.0f);
    write(0.0f, 1.0f);
    write(1.0f, 0.0f);
    write(1.0f, 1.0f);
    draw.Finish();
  };

  uint32_t count1 = 1, count2 = 1;
  ChainSubdivision(corners[0].position, corners[1].position, corners[2].position, corners[3].position, side, nextSide,
                   p[kChainLimitS], p[kChainLimitT], &count1, &count2);
  if (count1 == 1 && count2 == 1) {
    quad();
    return true;
  }
  // O strips of P cells, joined by repeating the last vertex of one strip
  // and the first of the next. The strips run along the larger count.
  const uint32_t o = std::min(count1, count2), cells = std::max(count1, count2);
  // Each strip has 2 x (cells + 1) vertices and each of the o - 1 joins adds 2. Two strips of
  // three cells give 16 + 2 = 18, the same as 2 x 2 x 5 - 2. The sum is made in 64 bits so that it
  // can't wrap before the range test.
  const uint64_t vertices = 2ull * o * (cells + 2) - 2;
  // If the grid doesn't fit, a plain quad, which needs far fewer vertices, is tried instead.
  if (vertices > 0xFFFFFFFFull || !ReserveVertices(context, static_cast<uint32_t>(vertices))) {
    quad();
    return true;
  }
  draw.TakeScaledCommandFields(here);
  const bool stripsAlong = count1 >= count2;  // count1 cuts along the chain
  for (uint32_t strip = 0; strip < o; ++strip) {
    const float s0 = static_cast<float>(strip) / static_cast<float>(o);
    const float s1 = static_cast<float>(strip + 1) / static_cast<float>(o);
    auto at = [&](uint32_t cell, float across) {
      const float f = static_cast<float>(cell) / static_cast<float>(cells);
      if (stripsAlong) write(f, across);
      else write(across, f);
    };
    // The repeated vertices make triangles without area between strips. They come in pairs, so
    // each strip starts at an even position and keeps its winding: with three cells, strip 0
    // writes 8 + 1 vertices, the repeat is the tenth, and strip 1 proper starts at index 10.
    if (strip > 0) at(0, s0);
    for (uint32_t cell = 0; cell <= cells; ++cell) {
      at(cell, s0);
      at(cell, s1);
    }
    if (strip + 1 < o) at(cells, s1);
  }
  draw.Finish();
  return true;
}

// -------------------------------------------------- the parameter kinds ---

namespace {

constexpr uint32_t kSelectorTemplate = 0x93;
constexpr uint32_t kParameterFloats = 48;  // ids 11, 12, 13
constexpr uint32_t kParameterWord = 44;    // id 16

}  // namespace

// These operations have no particle to work on, so they do nothing and answer with 0, null or -1;
// only ParameterGroupInit reports success, without allocating anything.
void ParameterGroupNothing(ParticleGroup*) {}
void ParameterGroupUpdate(ParticleGroup*, Particle*, float) {}
void ParameterGroupAdvance(ParticleGroup*, float, bool) {}
void ParameterGroupCull(ParticleGroup*, IEffectEngine*, CEffectCamera*) {}
uint32_t ParameterGroupVertices(ParticleGroup*) { return 0; }
uint8_t* ParameterGroupColourBytes(ParticleGroup*, uint8_t*) { return nullptr; }
uint8_t* ParameterGroupNoRecord(ParticleGroup*) { return nullptr; }
int32_t ParameterGroupInfoWord(ParticleGroup*) { return -1; }
bool ParameterGroupInit(ParticleGroup*, IMemoryAllocator*) { return true; }
void ParameterGroupStepRegion(ParticleGroup*, float) {}

void ParameterGroupHandleEvent(ParticleGroup* group, uint32_t code, uint64_t argument) {
  // The low byte is the event and the next byte the selector, so 0x9306 is the code acted on
  // below. Event 6 never reaches the common handler, even when its block is null or its selector
  // differs.
  if ((code & 0xFFu) != 6) {
    kCommonParticleGroupOps.HandleEvent(group, code, argument);
    return;
  }
  auto* block = reinterpret_cast<ParamBlock*>(static_cast<uintptr_t>(argument));
  if (block == nullptr || ((code >> 8) & 0xFFu) != kSelectorTemplate) return;
  uint8_t* templ = const_cast<uint8_t*>(TemplateOf(group));
  const uint32_t id = block->id;
  if (id >= 11 && id <= 13) {
    float value = 0.0f;
    ReadParamFloat(block, &value);
    // Ids 11, 12 and 13 map to bytes 48, 52 and 56 before TemplateByteFor adjusts them for the
    // group. The value starts at 0, which is stored if the reader writes nothing.
    StoreFieldFloat(templ + TemplateByteFor(group, kParameterFloats + 4 * (id - 11)), value);
  } else if (id == 16) {
    uint16_t value = 0;
    ReadParamU16(block, &value);
    std::memcpy(templ + TemplateByteFor(group, kParameterWord), &value, sizeof(value));
  }
}

// Each operator is begun before it is bound to the group, one after the other in list order. A
// group without operators does nothing.
void ParameterGroupBegin(ParticleGroup* group) {
  for (uint32_t i = 0; i < group->OperatorCount; ++i) {
    uint8_t* op = ListElement(&group->Operators, i);
    BeginFieldOperator(op);
    FieldOperatorRowOf(op).Bind(op, group);
  }
}

}  // namespace hxgl
