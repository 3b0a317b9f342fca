/*
 * Fills the fields of a newly spawned particle from its group's template, the spawn context and
 * the spawner, and later recomputes some of them on release. Values go either to slots, whose
 * places come from the group's SlotOffset, or to the fixed byte offsets of a numbered layout,
 * which are written only after the particle's stride has been checked. The Init functions also
 * store what release needs: start cells, original words, local positions and parent frames.
 * ReleaseLayout and ReleasePlacement read those back, so they must follow the matching Init call
 * with the same layout or placement number. Random values come from one shared generator, so
 * changing the order or number of draws changes later particles too.
 */
#include "engine/effect/particle_placement.h"

// Sections: 1. slot and template access; 2. the spawner's ranges, colour
// and rotation; 3. layouts; 4. placement; 5. shapes, values, scales,
// rotation.

#include <cmath>
#include <cstring>

#include "engine/core/math/fast_trig.h"
#include "engine/core/math/matrix_product.h"
#include "engine/effect/axis_angle_matrix.h"
#include "engine/effect/effect.h"
#include "engine/effect/effect_container.h"
#include "engine/effect/effect_link.h"
#include "engine/effect/effect_node_fields.h"
#include "engine/effect/effect_random.h"
#include "engine/effect/effect_vector_math.h"
#include "engine/effect/emitter_shape.h"
#include "engine/effect/particle_set.h"
#include "engine/effect/particle_slot_access.h"
#include "engine/effect/particle_spawner.h"
#include "engine/effect/uv_frame_table.h"

namespace hxgl {

namespace {

// --- 1. Slot and template access ---

const ParticleSpawner* SpawnerOf(const SpawnContext* c) { return static_cast<const ParticleSpawner*>(c->spawner); }

bool GetMatrix(const ParticleGroup* g, Particle* p, uint32_t slot, S_MATRIX44* out) {
  const uint8_t* at = SlotField(g, p, slot);
  // On false the output is left unwritten, so callers must test the result before they use the
  // matrix.
  if (at == nullptr) return false;
  *out = LoadMatrix(at);
  return true;
}
bool GetVector(const ParticleGroup* g, Particle* p, uint32_t slot, S_VECTOR4* out) {
  const uint8_t* at = SlotField(g, p, slot);
  if (at == nullptr) return false;
  *out = LoadVector(at);
  return true;
}

// The template value of a slot (gap rule); null for an absent slot.
const uint8_t* TemplateSlot(const ParticleGroup* g, uint32_t slot) {
  const int32_t offset = g->SlotOffset[slot];
  if (offset < 0) return nullptr;
  // The slot offset counts bytes in the particle, so it goes through TemplateByteFor before it
  // indexes the template.
  return TemplateOf(g) + TemplateByteFor(g, static_cast<uint32_t>(offset));
}

// The owner's matrix (owner byte 16); false without an owner.
bool OwnerMatrix(const void* owner, S_MATRIX44* out) {
  if (owner == nullptr) return false;
  *out = LoadMatrix(static_cast<const uint8_t*>(owner) + kOwnerMatrix);
  return true;
}
void* OwnerOfParticle(const ParticleGroup* g, Particle* p) {
  const uint8_t* at = SlotField(g, p, PARTICLE_SLOT_OWNER);
  if (at == nullptr) return nullptr;
  void* owner;
  // The slot holds the bytes of a raw pointer. Copying them out puts no alignment demand on the
  // slot, and a null result here is what OwnerMatrix takes as "no owner".
  std::memcpy(&owner, at, sizeof owner);
  return owner;
}

S_VECTOR4 Transform(const S_VECTOR4& v, const S_MATRIX44& m) {
  S_VECTOR4 r;
  Vec4Transform(&r, &m, &v);
  return r;
}
S_VECTOR4 Rotate(const S_VECTOR4& v, const S_MATRIX44& m) {
  S_VECTOR4 r;
  Vec3TransformNormal(&r, &m, &v);
  return r;
}
S_MATRIX44 WithTranslation(S_MATRIX44 m, const S_VECTOR4& t) {
  // All four floats of row 3 are replaced, w included, so the vector needs w = 1 for the matrix to
  // stay affine. The matrix is passed by value, so the caller's copy keeps its old translation.
  std::memcpy(m.m[3], &t, sizeof t);
  return m;
}
S_MATRIX44 OrthonormalInverse(const S_MATRIX44& m) {
  S_MATRIX44 r;
  MatrixInverseOrthonormal(&r, &m);
  return r;
}
// Rows 0..2 normalised in x, y, z (w kept), translation (0, 0, 0, 1).
S_MATRIX44 NormalisedFrame(const S_MATRIX44& m) {
  S_MATRIX44 r = m;
  for (int i = 0; i < 3; ++i) {
    // Rows must have a non-zero length. A row (3, 0, 4) has length 5, so k is 0.2 and the row
    // becomes (0.6, 0, 0.8).
    const float k = 1.0f / std::sqrt(m.m[i][0] * m.m[i][0] + m.m[i][1] * m.m[i][1] + m.m[i][2] * m.m[i][2]);
    for (int j = 0; j < 3; ++j) r.m[i][j] = m.m[i][j] * k;
  }
  const float t[4] = {0, 0, 0, 1};
  std::memcpy(r.m[3], t, sizeof t);
  return r;
}

// Whether bytes [0, end) of a particle lie inside its record.
bool Fits(const ParticleGroup* g, uint32_t end) { return end <= StrideOf(g); }

}  // namespace

// --- 2. The spawner's ranges, colour and rotation ---

uint32_t RandomLifeFrames(const ParticleSpawner* s) {
  if (s == nullptr) return 0;
  // The result is the base, plus the extra life of the owner's group when the set has one, plus a
  // draw below LifeRange. With a base of 30, extra life 10 and a range of 5 the result is 40 to
  // 44.
  uint32_t frames = s->LifeBase;
  const ParticleSet* set = ResolveLink<const ParticleSet>(&s->SetHeader);
  if (set != nullptr && set->Owner != nullptr && set->Owner->GetOwnerGroup() != nullptr) {
    frames += set->Owner->GetOwnerGroup()->extraLife;
  }
  // The test keeps the modulo from dividing by zero; it also means that a zero range takes no draw
  // from the generator.
  if (s->LifeRange != 0) frames += EffectRandomRaw16() % s->LifeRange;
  return frames;
}

uint32_t RandomStartFrame(const ParticleSpawner* s) {
  if (s == nullptr) return 0;
  // As with the life, a zero range returns the base without a draw. A base of 8 with a range of 4
  // gives cells 8 to 11.
  if (s->FrameRange == 0) return s->FrameBase;
  return s->FrameBase + EffectRandomRaw16() % s->FrameRange;
}

uint32_t SpawnColour(const ParticleSpawner* s, uint32_t source) {
  // Byte order blue 0, green 1, red 2, alpha 3; factors red, green, blue, alpha.
  static constexpr uint32_t kByteOf[4] = {2, 1, 0, 3};
  // Channels are scaled one by one and put back at their own byte. Source 0x80FF4020 with factors
  // red 0.5, green 2, blue 10, alpha 1 gives red 127, green 128, blue 255 (from 320) and alpha
  // 128, so 0x807F80FF. Without a spawner the factors are 1 and the colour passes unchanged.
  uint32_t out = 0;
  for (uint32_t c = 0; c < 4; ++c) {
    const float factor = s != nullptr ? ParticleSpawner::Value(s, static_cast<SPAWNER_EXPR_ID>(SPAWNER_EXPR_RED + c))
                                      : 1.0f;
    float v = static_cast<float>((source >> (8 * kByteOf[c])) & 0xFFu) * factor;
    // Written as a negated test so that NaN also becomes 0; the conversion to an integer below is
    // defined only for values in range.
    if (!(v > 0.0f)) v = 0.0f;
    if (v > 255.0f) v = 255.0f;
    out |= static_cast<uint32_t>(v) << (8 * kByteOf[c]);
  }
  return out;
}

S_MATRIX44 SpawnRotation(const ParticleSpawner* s) {
  if (s == nullptr) return kEffectIdentity;
  const float a = ParticleSpawner::Value(s, SPAWNER_EXPR_ANGLE);
  // The negated test sends a NaN angle to the identity along with angles too small to matter. The
  // return comes before the axis is sampled, so such a spawn takes no random point.
  if (!(std::fabs(a) > 1.1920929e-05f)) return kEffectIdentity;
  const EmitterShape* axisShape = ParticleSpawner::AxisShapeOf(s);
  if (axisShape == nullptr) return kEffectIdentity;
  S_VECTOR4 axis;
  // The axis is a fresh random point of the shape, so two particles with the same angle can still
  // turn about different axes.
  EmitterShapeRandomPointOf(axisShape, &axis);
  float sn;
  float cs;
  SinCos(a, &sn, &cs);
  S_MATRIX44 r;
  AxisAngleMatrix(&r, &axis, sn, cs);
  return r;
}

void SplitLayoutScale(float v, uint32_t* word, uint8_t* byte) {
  int e = 0;
  // frexp gives v = m * 2^e with m in [0.5, 1) for positive v. The word holds e + 128 and the byte
  // holds how far m lies between 0.5 and 1, in 255ths. For v = 3, m is 0.75 and e is 2, so the
  // word is 130 and the byte 127. Zero gives word 128 and byte 0.
  const float m = std::frexp(v, &e);
  *word = static_cast<uint32_t>(e + 128);
  const float b = (2.0f * m - 1.0f) * 255.0f;
  *byte = b > 0.0f ? (b < 255.0f ? static_cast<uint8_t>(b) : 255) : 0;
}

uint32_t WeightedPick(const float* table, uint32_t count, float u) {
  // Weights sit in table[1] to table[count], entry 0 is not read, and the walk runs from the last
  // to the first. With weights 0.2, 0.3, 0.5 and u = 0.6, the 0.5 is passed over and leaves 0.1,
  // then 0.3 exceeds it and index 1 is returned.
  for (uint32_t i = 0; i < count; ++i) {
    const float w = table[count - i];
    if (w > u) return count - i - 1;
    u -= w;
  }
  // Reached when the weights sum to no more than u. With a count of 0 the table is never touched,
  // so it may be null, and the result wraps to 0xFFFFFFFF.
  return count - 1;
}

void WriteTrailRecord(uint8_t* at) {
  // The record is four words, two identity matrices at 16 and 80, then zeros from 144 on: 216
  // bytes with 8-byte pointers. The caller must have checked the room. RestartTrail later replaces
  // the matrices and clears the vectors, but leaves the head words and the pointer alone.
  const uint32_t head[4] = {224, 1, 1, 0};
  std::memcpy(at, head, sizeof head);
  std::memcpy(at + 16, &kEffectIdentity, 64);
  std::memcpy(at + 80, &kEffectIdentity, 64);
  // The zero vectors, then the first source word, a whole pointer.
  std::memset(at + 144, 0, 64 + sizeof(void*));
}

// --- 3. Layouts ---

namespace {

// One row per layout, with offsets counted from the start of the particle. Row 3, for example,
// copies bytes 32 to 63, has its colour at 84, its frame state at 96 and its wrap bytes at 82 and
// 83. Layout 2 is handled before its row is consulted.
struct LayoutInfo {
  uint32_t commandEnd;  // command bytes 32..commandEnd copied; 0 none
  int32_t colour;       // colour word offset, -1 none
  int32_t state;        // the frame state (start, frame, -, age), -1 none
  int32_t wrapBytes;    // the two bytes the second table's wrap fills, -1 none
};
constexpr LayoutInfo kLayouts[kParticleLayoutCount] = {
    {48, 48, 96, -1},  {48, 48, 144, -1}, {0, -1, -1, -1}, {64, 84, 96, 82},  {64, 84, -1, -1}, {64, 132, 160, 130},
    {48, 48, 160, -1}, {48, 48, 128, -1}, {64, 64, -1, -1}, {0, -1, -1, -1}, {0, -1, -1, -1},
};

const uint8_t* GroupBytes(const ParticleGroup* g) { return reinterpret_cast<const uint8_t*>(g); }
const UvFrameTable* AppearanceOf(const ParticleGroup* g, int16_t layout) {
  if (layout == 7) return ResolveLink<const UvFrameTable>(GroupBytes(g) + kLayoutTrailAppearance);
  return ResolveLink<const UvFrameTable>(&g->Appearance);
}

// Frame 0 of the table's start cell and the rectangle of that frame at age
// 0; only the start when `rect` is null.
void StartAppearance(const UvFrameTable* table, uint8_t* state, uint8_t* rect, uint32_t start) {
  // The age is cleared before the table is tested, so it is defined even for a group without an
  // appearance.
  StoreFieldFloat(state + offsetof(UvFrameState, age), 0.0f);
  if (table == nullptr) return;
  UvRow(table).StartFrame(table, state, start);
  if (rect == nullptr) return;
  const float frame = LoadFieldFloat(state + offsetof(UvFrameState, frame));
  // Converting a negative, NaN or too large float to an unsigned integer is undefined, so those
  // become frame 0. The limit is the largest float below 2^32.
  const uint32_t index = frame > 0.0f && frame < 4294967040.0f ? static_cast<uint32_t>(frame) : 0;
  UvRow(table).FrameRect(table, rect, index, LoadFieldFloat(state + offsetof(UvFrameState, age)));
}

// Restart: age 0, the frame back to the start cell, its rectangle.
void RestartAppearance(const UvFrameTable* table, uint8_t* state, uint8_t* rect) {
  StoreFieldFloat(state + offsetof(UvFrameState, age), 0.0f);
  // The first word of the state is the start cell stored at spawn, so a restart returns to the
  // same cell without a new draw. A null table or rectangle still resets age and frame.
  const float frame = static_cast<float>(LoadFieldWord(state));
  StoreFieldFloat(state + offsetof(UvFrameState, frame), frame);
  const uint32_t index = frame < 4294967040.0f ? static_cast<uint32_t>(frame) : 0;
  if (table != nullptr && rect != nullptr) UvRow(table).FrameRect(table, rect, index, 0.0f);
}

// Layout 6's scale word and byte, and its pick from the group's table.
void InitLayoutScaleAndPick(const ParticleGroup* g, uint8_t* p, const uint8_t* t, const ParticleSpawner* s) {
  // Bytes 42 and 47 lie in the command bytes that InitLayout copies from the template, so this
  // must run after that copy: the code is read from it, and the scale byte must not be overwritten
  // by it.
  const uint8_t code = p[42];
  if (code >= 150 && code <= 153) {
    float v = LoadFieldFloat(t + 152);
    if ((g->Flags & kGroupUnscaledSpawn) == 0 && s != nullptr) v = v * ParticleSpawner::Value(s, SPAWNER_EXPR_SCALE);
    uint32_t word;
    SplitLayoutScale(v, &word, &p[47]);
    StoreFieldWord(p + 152, word);
  } else {
    std::memcpy(p + 152, t + 152, 4);
  }
  uint16_t selector;
  uint16_t count;
  std::memcpy(&selector, GroupBytes(g) + kLayoutPickSelector, 2);
  std::memcpy(&count, GroupBytes(g) + kLayoutPickSelector + 2, 2);
  // With other selectors no number is drawn and the word at 156 is left as it was.
  if (selector != 1 && selector != 3 && selector != 5) return;
  // The draw is made whatever the table holds, so that an empty table does
  // not shift every later draw of the shared generator. Without a table
  // the pick is over no entries: the weighted pick answers count - 1 of
  // none, the value pick index 0 (0.0).
  const float* table = LayoutPickTable(g);
  const uint32_t entries = table != nullptr ? count : 0;
  const float u = EffectRandom01();
  if (selector == 1) {
    StoreFieldWord(p + 156, WeightedPick(table, entries, u));
    return;
  }
  // The value pick truncates entries * u. With 4 entries, u = 0.6 gives 2.4 and so table[2], while
  // u = 0.1 gives index 0, which stands for 0.0 without reading the table. That is why a missing
  // table, with 0 entries, is no special case here.
  uint32_t index = static_cast<uint32_t>(static_cast<float>(entries) * u);
  if (index > entries) index = entries;
  StoreFieldFloat(p + 156, index == 0 ? 0.0f : table[index]);
}

void RestartTrail(uint8_t* record, const uint8_t* source) {
  std::memcpy(record + 16, source, 64);
  std::memset(record + 144, 0, 64);
  const S_MATRIX44 a = LoadMatrix(source);
  S_MATRIX44 b;
  // If the matrix has no inverse, the record keeps the inverse it held before.
  if (MatrixInverseAffine(&a, &b) != nullptr) std::memcpy(record + 80, &b, 64);
}

}  // namespace

const float* LayoutPickTable(const ParticleGroup* g) {
  int32_t offset;
  std::memcpy(&offset, GroupBytes(g) + kLayoutPickTable, sizeof offset);
  if (offset == 0) return nullptr;
  // The offset is signed and counts from the selector field, not from the start of the group or
  // from the link itself. Zero means there is no table.
  return reinterpret_cast<const float*>(reinterpret_cast<uintptr_t>(GroupBytes(g) + kLayoutPickSelector) +
                                        static_cast<uintptr_t>(static_cast<intptr_t>(offset)));
}

uint32_t LayoutParticleBytes(int32_t layout) {
  // These are minimum record sizes. For layout 2 it is only the fixed head, and its segments add
  // 12 bytes each, so three of them need 368. An unknown layout gives 0, which would pass the
  // stride check, so callers test the layout number first.
  switch (layout) {
    case 0: return 112;
    case 1: return 160;
    case 2: return 332;
    case 3:
    case 4: return 164;
    case 5: return 276;
    case 6: return 176;
    case 7: return 380;
    case 8: return 224;
    default: return 0;
  }
}

uint32_t LayoutGroupBytes(int32_t layout) {
  // Only these layouts read the extra group fields: 3 and 5 the wrap table, 6 the pick selector
  // and table, 7 its own appearance link.
  return layout == 3 || layout == 5 || layout == 6 || layout == 7 ? kLayoutGroupBytes : 0;
}

void InitLayout(ParticleGroup* g, Particle* particle, const SpawnContext* c, int16_t layout) {
  if (layout < 0 || layout >= 9) return;
  uint8_t* p = reinterpret_cast<uint8_t*>(particle);
  const uint8_t* t = TemplateOf(g);
  const ParticleSpawner* s = SpawnerOf(c);
  if (layout == 2) {
    if (!Fits(g, LayoutParticleBytes(2))) return;
    StoreFieldFloat(p + 320, 0.0f);
    const uint32_t n = LoadFieldWord(t + 328);
    StoreFieldWord(p + 328, n);
    // The count comes from the template, so the stride bounds the writes: a stride of 368 takes at
    // most three segments. The first word of a segment keeps the template value and the second is
    // the copy that ReleaseLayout restores from it.
    for (uint32_t i = 0; i < n && Fits(g, 332 + 12 * (i + 1)); ++i) {
      const uint32_t word = LoadFieldWord(t + 332 + 12 * i);
      const uint32_t segment[3] = {word, word, 0};
      std::memcpy(p + 332 + 12 * i, segment, sizeof segment);
    }
    WriteTrailRecord(p + 96);
    return;
  }
  const LayoutInfo& info = kLayouts[layout];
  if (!Fits(g, LayoutParticleBytes(layout))) return;
  if (layout == 7) {
    StoreFieldWord(p + 140, 0);
    // The word at 368 keeps the template value, and the one at 372 is the copy that ReleaseLayout
    // sets back from it.
    std::memcpy(p + 368, t + 368, 4);
    std::memcpy(p + 372, t + 368, 4);
    StoreFieldWord(p + 376, 0);
    WriteTrailRecord(p + 144);
  }
  // The block copy comes first because the life at byte 44 and layout 6's scale byte lie inside it
  // and are then overwritten.
  std::memcpy(p + 32, t + 32, info.commandEnd - 32);
  uint16_t life;
  std::memcpy(&life, t + 44, sizeof life);
  // The sum is kept in 16 bits, so 65530 + 10 is stored as 4.
  life = static_cast<uint16_t>(life + RandomLifeFrames(s));
  std::memcpy(p + 44, &life, sizeof life);
  if (info.state >= 0) {
    // Layouts 0, 1 and 6 also draw the start cell's rectangle.
    const bool withRect = layout == 0 || layout == 1 || layout == 6;
    // One draw serves both the appearance and the wrap table, so the two begin from the same start
    // cell. Drawing again for the wrap would separate them and shift later draws.
    const uint32_t start = RandomStartFrame(s);
    StartAppearance(AppearanceOf(g, layout), p + info.state, withRect ? p + 64 : nullptr, start);
    if (info.wrapBytes >= 0) {
      const UvFrameTable* wrap = ResolveLink<const UvFrameTable>(GroupBytes(g) + kLayoutWrapTable);
      const uint8_t b = wrap != nullptr ? static_cast<uint8_t>(UvRow(wrap).WrapFrame(wrap, start)) : 0;
      p[info.wrapBytes] = b;
      p[info.wrapBytes + 1] = b;
    }
  } else if (layout == 4) {
    StoreFieldFloat(p + 108, 0.0f);
  } else if (layout == 8) {
    StoreFieldFloat(p + 220, 0.0f);
  }
  // The factors apply to the template's colour, not to what the particle holds, so a reused record
  // does not carry over an earlier tint.
  StoreFieldWord(p + info.colour, SpawnColour(s, LoadFieldWord(t + info.colour)));
  if (layout == 0) {
    uint16_t command;
    std::memcpy(&command, p + 32, sizeof command);
    if (command == 0) std::memcpy(p + 60, t + 60, 4);
  }
  if (layout == 6) InitLayoutScaleAndPick(g, p, t, s);
  if (layout == 8) std::memcpy(p + 192, t + 192, 4);
}

void ReleaseLayout(ParticleGroup* g, Particle* particle, int16_t layout) {
  // The layout number and stride are tested as in InitLayout, so a particle whose layout was
  // refused there is skipped here too. The cases below make no draw of their own; they rewind to
  // values stored at spawn.
  if (layout < 0 || layout >= 9 || !Fits(g, LayoutParticleBytes(layout))) return;
  uint8_t* p = reinterpret_cast<uint8_t*>(particle);
  const uint16_t zero = 0;
  switch (layout) {
    case 0:
    case 1:
    case 6:
      RestartAppearance(AppearanceOf(g, layout), p + kLayouts[layout].state, p + 64);
      break;
    case 2: {
      StoreFieldFloat(p + 320, 0.0f);
      const uint32_t n = LoadFieldWord(p + 328);
      for (uint32_t i = 0; i < n && Fits(g, 332 + 12 * (i + 1)); ++i) {
        std::memcpy(p + 332 + 12 * i + 4, p + 332 + 12 * i, 4);
        StoreFieldWord(p + 332 + 12 * i + 8, 0);
      }
      // The trail restarts from the matrix the particle holds at byte 32 at this moment, so that
      // matrix has to be up to date before release. Layout 7 does the same with the one at byte
      // 64.
      RestartTrail(p + 96, p + 32);
      break;
    }
    case 3:
    case 4:
      if (layout == 3) {
        // No table or rectangle is passed, so only the age and frame are reset. Layout 4 shares
        // the rest of the case but has neither a frame state nor wrap bytes.
        RestartAppearance(nullptr, p + 96, nullptr);
        p[83] = p[82];
      }
      StoreFieldFloat(p + 160, -1.0f);
      std::memcpy(p + 80, &zero, sizeof zero);
      break;
    case 5:
      RestartAppearance(nullptr, p + 160, nullptr);
      p[131] = p[130];
      StoreFieldFloat(p + 272, -1.0f);
      std::memcpy(p + 128, &zero, sizeof zero);
      break;
    case 7:
      RestartAppearance(nullptr, p + 128, nullptr);
      std::memcpy(p + 372, p + 368, 4);
      StoreFieldWord(p + 376, 0);
      RestartTrail(p + 144, p + 64);
      break;
    default: break;
  }
}

// --- 4. Placement ---

namespace {

// PlaceRotated: slot 7 = R (when distinct from slot 5); slot 5 = (R x M, p)
// [x Mo].
void PlaceRotated(ParticleGroup* g, Particle* particle, const S_MATRIX44& r, const S_MATRIX44& m,
                  const S_VECTOR4& p, const void* owner) {
  // When both slots share one offset, the placed matrix below would overwrite R at once, so the
  // write is left out.
  if (g->SlotOffset[SLOT_ORIENTATION] >= 0 && g->SlotOffset[SLOT_ORIENTATION] != g->SlotOffset[SLOT_PLACED_ORIENTATION]) {
    SetSlotMatrix(g, particle, SLOT_ORIENTATION, r);
  }
  // The position is set after the product, so it replaces the translation of M and is not turned
  // by R. The owner's matrix then moves rotation and position together.
  S_MATRIX44 world = WithTranslation(MatrixProductOf(r, m), p);
  S_MATRIX44 mo;
  if (OwnerMatrix(owner, &mo)) world = MatrixProductOf(world, mo);
  SetSlotMatrix(g, particle, SLOT_PLACED_ORIENTATION, world);
}

}  // namespace

void InitPlacement(ParticleGroup* g, Particle* particle, const SpawnContext* c, int16_t placement) {
  const S_MATRIX44 m = LoadMatrix(c->matrix);
  const S_VECTOR4 p = LoadVector(c->position);
  S_MATRIX44 mo;
  const bool hasOwner = OwnerMatrix(c->owner, &mo);
  const S_VECTOR4 world = hasOwner ? Transform(p, mo) : p;
  const S_VECTOR4 origin = {0, 0, 0, 1};
  switch (placement) {
    case 0: SetSlotVector(g, particle, SLOT_PLACED_POSITION, world); return;
    case 1:
      SetSlotVector(g, particle, SLOT_PLACED_POSITION, world);
      // The position before the owner's matrix is kept as well, so that ReleasePlacement can place
      // the particle again by the owner's pose at that time. Placement 0 keeps no such copy and
      // stays where it was put.
      SetSlotVector(g, particle, SLOT_MOTION_POSITION, p);
      return;
    case 8:
    case 9: {
      const S_MATRIX44 local = WithTranslation(MatrixProductOf(SpawnRotation(SpawnerOf(c)), m), p);
      const S_MATRIX44 placed = hasOwner ? MatrixProductOf(local, mo) : local;
      // Placement 9 stores the matrix without the owner, which ReleasePlacement multiplies by the
      // owner's current matrix. Placement 8 stores the finished one in both slots and is not
      // touched on release.
      SetSlotMatrix(g, particle, SLOT_ORIENTATION, placement == 8 ? placed : local);
      SetSlotMatrix(g, particle, SLOT_PLACED_ORIENTATION, placed);
      return;
    }
    default: break;
  }
  if (placement < 0 || placement > 15) return;
  // 2..7 place the position, 10..15 the rotated matrix; within each the
  // frame is (M, p), M, or M without translation; the first three of each
  // also move the frame by the owner.
  const bool rotated = placement >= 10;
  // Placement 6 gives 6 - 2 = 4, so variant 1 with the owner left out of the frame. Placement 12
  // gives 12 - 10 = 2, so variant 2 with the owner in it.
  const int32_t variant = (placement - (rotated ? 10 : 2)) % 3;
  const bool frameByOwner = (placement - (rotated ? 10 : 2)) < 3 && hasOwner;
  if (rotated) {
    PlaceRotated(g, particle, SpawnRotation(SpawnerOf(c)), m, p, c->owner);
  } else {
    SetSlotVector(g, particle, SLOT_PLACED_POSITION, world);
  }
  S_MATRIX44 frame = m;
  if (variant == 0) {
    // The frame itself carries the spawn position, so motion starts at the frame's origin.
    frame = WithTranslation(m, p);
    if (!rotated) SetSlotVector(g, particle, SLOT_MOTION_POSITION, origin);
  } else {
    if (variant == 2) frame = WithTranslation(m, origin);
    // The motion position is p seen from the frame, so that multiplying by the frame gives p
    // again. With an unrotated M translated by (5, 0, 0) and p = (7, 0, 0), variant 1 stores (2,
    // 0, 0), while variant 2, whose translation is dropped, stores (7, 0, 0).
    SetSlotVector(g, particle, SLOT_MOTION_POSITION, Transform(p, OrthonormalInverse(frame)));
  }
  // The owner joins only after the inverse is taken, because the motion position is relative to
  // the frame without it. Placements 2 to 4 and 10 to 12 thus freeze the owner's pose at spawn; 5
  // to 7 and 13 to 15 leave it out, and ReleasePlacement applies the current one.
  if (frameByOwner) frame = MatrixProductOf(frame, mo);
  SetSlotMatrix(g, particle, SLOT_PARENT_FRAME, frame);
}

void ReleasePlacement(ParticleGroup* g, Particle* particle, int16_t placement) {
  S_MATRIX44 mo;
  // The owner comes from the particle's own slot, since there is no spawn context at release.
  // Without one, placements 1 and 9 need no work: what InitPlacement stored already equals the
  // local value.
  const bool hasOwner = OwnerMatrix(OwnerOfParticle(g, particle), &mo);
  S_MATRIX44 frame;
  S_MATRIX44 local;
  S_VECTOR4 position;
  if (placement == 1) {
    if (hasOwner && GetVector(g, particle, SLOT_MOTION_POSITION, &position)) {
      SetSlotVector(g, particle, SLOT_PLACED_POSITION, Transform(position, mo));
    }
  } else if (placement >= 2 && placement <= 7) {
    if (!GetVector(g, particle, SLOT_MOTION_POSITION, &position) || !GetMatrix(g, particle, SLOT_PARENT_FRAME, &frame)) return;
    S_VECTOR4 world = Transform(position, frame);
    // Lower placements already have the owner in their stored frame, and applying it again would
    // move them twice.
    if (placement >= 5 && hasOwner) world = Transform(world, mo);
    SetSlotVector(g, particle, SLOT_PLACED_POSITION, world);
  } else if (placement == 9) {
    if (hasOwner && GetMatrix(g, particle, SLOT_ORIENTATION, &local)) {
      SetSlotMatrix(g, particle, SLOT_PLACED_ORIENTATION, MatrixProductOf(local, mo));
    }
  } else if (placement >= 10 && placement <= 15) {
    if (!GetMatrix(g, particle, SLOT_ORIENTATION, &local) || !GetMatrix(g, particle, SLOT_PARENT_FRAME, &frame)) return;
    S_MATRIX44 world = MatrixProductOf(local, frame);
    if (placement >= 13 && hasOwner) world = MatrixProductOf(world, mo);
    SetSlotMatrix(g, particle, SLOT_PLACED_ORIENTATION, world);
  }
}

// --- 5. Shapes, values, scales, rotation ---

namespace {

// A random point of the shape; the zero vector without one.
S_VECTOR4 SampleOf(const EmitterShape* shape) {
  S_VECTOR4 v = {0, 0, 0, 0};
  if (shape != nullptr) EmitterShapeRandomPointOf(shape, &v);
  return v;
}

}  // namespace

void InitShapeVelocity(ParticleGroup* g, Particle* particle, const SpawnContext* c, int16_t mode) {
  const ParticleSpawner* s = SpawnerOf(c);
  S_VECTOR4 v = SampleOf(s != nullptr ? ParticleSpawner::VelocityShapeOf(s) : nullptr);
  const S_MATRIX44 m = LoadMatrix(c->matrix);
  v = Rotate(v, m);
  const float scale = s != nullptr ? s->EmitScale : 1.0f;
  const float* inherited = s != nullptr ? s->InheritedVelocity : nullptr;
  // The inherited velocity is added after the scale, so EmitScale does not affect it. A sample (0,
  // 2, 0) with an unrotated matrix, scale 3 and inherited (1, 0, 0) gives (1, 6, 0).
  v = {v.x * scale + (inherited != nullptr ? inherited[0] : 0.0f),
       v.y * scale + (inherited != nullptr ? inherited[1] : 0.0f),
       v.z * scale + (inherited != nullptr ? inherited[2] : 0.0f), 0.0f};
  S_MATRIX44 mo;
  if (mode == 0 && OwnerMatrix(c->owner, &mo)) v = Rotate(v, mo);
  if (mode == 2) {
    S_MATRIX44 t;
    // For a pure rotation the transpose is the inverse, so mode 2 brings the whole velocity,
    // inherited part included, into the axes of the spawn matrix.
    MatrixTranspose(&t, &m);
    v = Rotate(v, t);
  }
  SetSlotVector(g, particle, SLOT_VELOCITY, v);
}

void InitShapeDirection(ParticleGroup* g, Particle* particle, const SpawnContext* c, int16_t mode) {
  const ParticleSpawner* s = SpawnerOf(c);
  S_VECTOR4 d = SampleOf(s != nullptr ? ParticleSpawner::DirectionShapeOf(s) : nullptr);
  const float k = s != nullptr ? ParticleSpawner::Value(s, SPAWNER_EXPR_DIRECTION_SCALE) : 1.0f;
  d = {d.x * k, d.y * k, d.z * k, d.w * k};
  if (mode == 0 || mode == 1) d = Rotate(d, LoadMatrix(c->matrix));
  S_MATRIX44 mo;
  // The owner's frame is normalised here, so its scale does not lengthen the vector.
  // InitShapeVelocity uses the owner's matrix as it is, scale included.
  if (mode == 0 && OwnerMatrix(c->owner, &mo)) d = Rotate(d, NormalisedFrame(mo));
  SetSlotVector(g, particle, SLOT_ANGULAR_VELOCITY, d);
}

void InitSpawnerValue(ParticleGroup* g, Particle* particle, const SpawnContext* c, int16_t value) {
  struct Entry {
    uint32_t slot;
    int32_t expr;  // -1: the constant 1.0
  };
  static constexpr Entry SpawnerValueTable[8] = {
      {SLOT_SPAWN_VALUE_B, SPAWNER_EXPR_VALUE_B}, {SLOT_MASS, SPAWNER_EXPR_VALUE_A},
      {29, SPAWNER_EXPR_VALUE_C},               {30, SPAWNER_EXPR_VALUE_D},
      {SLOT_SPAWN_ANGLE, SPAWNER_EXPR_ANGLE},    {SLOT_ONE, -1},
      {31, SPAWNER_EXPR_VALUE_E},               {32, SPAWNER_EXPR_VALUE_F},
  };
  if (value < 0 || value > 7) return;
  const Entry& e = SpawnerValueTable[value];
  // An absent slot returns before the spawner expression is evaluated.
  if (SlotField(g, particle, e.slot) == nullptr) return;
  const ParticleSpawner* s = SpawnerOf(c);
  float v = 1.0f;
  // Without a spawner the expression entries give 0, while the constant entry (value 5) still
  // gives 1.
  if (e.expr >= 0) v = s != nullptr ? ParticleSpawner::Value(s, static_cast<SPAWNER_EXPR_ID>(e.expr)) : 0.0f;
  SetSlotFloat(g, particle, e.slot, v);
}

namespace {

float SpawnScaleOf(const SpawnContext* c) {
  const ParticleSpawner* s = SpawnerOf(c);
  return s != nullptr ? ParticleSpawner::Value(s, SPAWNER_EXPR_SCALE) : 1.0f;
}

// ScaleTable: 1..3 scale slots 33.. by s; 4 scales slot 14's x, y, z.
void ScaleTable(ParticleGroup* g, Particle* particle, int16_t operand, float s) {
  if (operand >= 1 && operand <= 3) {
    // The scale applies to the template's sizes rather than the particle's current ones, so
    // repeating the operation does not compound it. Operand 2 writes the first two size slots.
    for (uint32_t i = 0; i < static_cast<uint32_t>(operand); ++i) {
      const uint8_t* t = TemplateSlot(g, SLOT_PLACED_SIZE_X + i);
      if (t != nullptr) SetSlotFloat(g, particle, SLOT_PLACED_SIZE_X + i, s * LoadFieldFloat(t));
    }
  } else if (operand == 4) {
    const uint8_t* t = TemplateSlot(g, SLOT_SCALED_VECTOR);
    if (t == nullptr) return;
    const S_VECTOR4 v = LoadVector(t);
    SetSlotVector(g, particle, SLOT_SCALED_VECTOR, {s * v.x, s * v.y, s * v.z, v.w});
  }
}

void ApplyTemplateOffset(ParticleGroup* g, Particle* particle, float v) {
  const float y = (g->Flags & kGroupUnscaledOffset) != 0 ? 1.0f : v;
  const uint8_t* t = TemplateSlot(g, SLOT_PIVOT);
  if (t == nullptr) return;
  const S_VECTOR4 tv = LoadVector(t);
  const S_VECTOR4 o = {y * tv.x, y * tv.y, y * tv.z, tv.w};
  SetSlotVector(g, particle, SLOT_PIVOT, o);
  S_MATRIX44 r;
  if (!GetMatrix(g, particle, SLOT_PLACED_ORIENTATION, &r)) return;
  // The offset is given in the particle's own axes, so it is carried through the rotation rows
  // before it is added to the translation: o = (0, 2, 0) with row 1 = (0, 0, 1) moves it by (0, 0,
  // 2). The placed matrix must already be written, and a second run would move it again.
  for (int j = 0; j < 3; ++j) r.m[3][j] += o.x * r.m[0][j] + o.y * r.m[1][j] + o.z * r.m[2][j];
  // The template's w is added to the corner element, so it has to be 0 for that element to stay 1.
  r.m[3][3] += o.w;
  SetSlotMatrix(g, particle, SLOT_PLACED_ORIENTATION, r);
}

void ApplyTemplateVector(ParticleGroup* g, Particle* particle, const SpawnContext* c, float v) {
  const uint8_t* own = SlotField(g, particle, SLOT_MASS);
  const ParticleSpawner* s = SpawnerOf(c);
  // A particle with a mass slot uses the value stored there, so an InitSpawnerValue that fills it
  // has to come earlier. Only without the slot is the spawner asked.
  float a = own != nullptr ? LoadFieldFloat(own)
                           : (s != nullptr ? ParticleSpawner::Value(s, SPAWNER_EXPR_VALUE_A) : 0.0f);
  // The factor grows with the square of the scale: v = 2 and a = 3 give 12, which turns a template
  // (1, 2, 3) into (12, 24, 36).
  if ((g->Flags & kGroupUnscaledSpawn) == 0) a = v * v * a;
  const uint8_t* t = TemplateSlot(g, SLOT_INERTIA);
  if (t == nullptr) return;
  const S_VECTOR4 tv = LoadVector(t);
  SetSlotVector(g, particle, SLOT_INERTIA, {a * tv.x, a * tv.y, a * tv.z, tv.w});
}

// Operations 6..9: one evaluation of SpawnScale; bit 17 replaces it by 1
// for the scale table only.
void InitScaledWith(ParticleGroup* g, Particle* particle, const SpawnContext* c, int16_t operand, bool offset,
                    bool velocity) {
  const float e = SpawnScaleOf(c);
  // The two optional steps receive the unreplaced scale because they test flags of their own: the
  // offset kGroupUnscaledOffset, the vector kGroupUnscaledSpawn.
  ScaleTable(g, particle, operand, (g->Flags & kGroupUnscaledSpawn) != 0 ? 1.0f : e);
  if (offset) ApplyTemplateOffset(g, particle, e);
  if (velocity) ApplyTemplateVector(g, particle, c, e);
}

}  // namespace

void InitScaled(ParticleGroup* g, Particle* p, const SpawnContext* c, int16_t o) { InitScaledWith(g, p, c, o, false, false); }
void InitScaledOffset(ParticleGroup* g, Particle* p, const SpawnContext* c, int16_t o) {
  InitScaledWith(g, p, c, o, true, false);
}
void InitScaledVelocity(ParticleGroup* g, Particle* p, const SpawnContext* c, int16_t o) {
  InitScaledWith(g, p, c, o, false, true);
}
void InitScaledBoth(ParticleGroup* g, Particle* p, const SpawnContext* c, int16_t o) {
  InitScaledWith(g, p, c, o, true, true);
}

void InitLevelFromSpawner(ParticleGroup* g, Particle* particle, const SpawnContext* c, int16_t channel) {
  if (channel < 0 || channel > 3) return;
  // The channel is added to both the red slot and the red expression, so the two enumerations must
  // list their channels in the same order. Unlike in SpawnColour, the level is stored as a float
  // without clamping.
  const uint32_t slot = PARTICLE_SLOT_RED_LEVEL + static_cast<uint32_t>(channel);
  if (SlotField(g, particle, slot) == nullptr) return;
  const ParticleSpawner* s = SpawnerOf(c);
  SetSlotFloat(g, particle, slot,
           s != nullptr ? ParticleSpawner::Value(s, static_cast<SPAWNER_EXPR_ID>(SPAWNER_EXPR_RED + channel)) : 1.0f);
}

void InitInverseRotation(ParticleGroup* g, Particle* particle, const SpawnContext* c, int16_t operand) {
  // Normalising first lets the transpose below stand for the inverse, as this holds only for
  // perpendicular rows of unit length. Operand 0 includes the owner's rotation; others undo the
  // spawn matrix alone.
  S_MATRIX44 r = NormalisedFrame(LoadMatrix(c->matrix));
  S_MATRIX44 mo;
  if (operand == 0 && OwnerMatrix(c->owner, &mo)) r = MatrixProductOf(r, NormalisedFrame(mo));
  // Starting from the identity keeps row 3 and column 3 free of any translation, since only the 3
  // by 3 part is filled in.
  S_MATRIX44 t = kEffectIdentity;
  for (int i = 0; i < 3; ++i) {
    for (int j = 0; j < 3; ++j) t.m[i][j] = r.m[j][i];
  }
  SetSlotMatrix(g, particle, SLOT_EXTRA_FRAME, t);
}

}  // namespace hxgl
