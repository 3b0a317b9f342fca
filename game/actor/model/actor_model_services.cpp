/*
 * Two groups of stateless helpers. The first answers small questions about a model: its category,
 * material value, table codes, size percent and place in a chain of masters. The second stands a
 * body on the ground: AlignBodyToGround probes ahead of and behind the origin, puts the body on
 * the line between the hits and has BuildFrameFromForward turn that line into axes.
 * AlignBodyToGroundPitched starts from that finished matrix and tilts it. Bad vectors are mostly
 * caught on the way by Normalised and Finite, which send the alignment on to its next fallback.
 */
#include "game/actor/model/actor_model_services.h"

#include <cmath>

#include "game/actor/core/act_module_model_base.h"
#include "game/actor/core/act_module_status_base.h"
#include "game/actor/core/actor_manager.h"
#include "game/actor/core/actor_queries.h"
#include "game/actor/core/model_object_release_queue.h"
#include "game/actor/model/act_module_model_common.h"

namespace {

using hxgl::S_MATRIX44;
using hxgl::S_VECTOR4;

// Serves both as the shortest vector length that still gives a direction and as the smallest probe
// span that may be divided by.
constexpr float kNearZero = 1.1920929e-5f;
constexpr uint8_t kObjectStateInUse = 0x1;
constexpr uint32_t kModeFlagNoPlayerTextures = 0x2;  // bit 1
constexpr uint32_t kModeFlagNoMaterial = 0x8;        // bit 3

const S_VECTOR4 kWorldUp{0.0f, 1.0f, 0.0f, 0.0f};

S_VECTOR4 Cross(const S_VECTOR4& a, const S_VECTOR4& b) {
  return {a.y * b.z - a.z * b.y, a.z * b.x - a.x * b.z, a.x * b.y - a.y * b.x, 0.0f};
}

float Length(const S_VECTOR4& v) { return std::sqrt(v.x * v.x + v.y * v.y + v.z * v.z); }

bool Finite(const S_VECTOR4& v) { return std::isfinite(v.x) && std::isfinite(v.y) && std::isfinite(v.z); }

S_VECTOR4 Scaled(const S_VECTOR4& v, float s) { return {v.x * s, v.y * s, v.z * s, 0.0f}; }

S_VECTOR4 Sum(const S_VECTOR4& a, const S_VECTOR4& b) { return {a.x + b.x, a.y + b.y, a.z + b.z, 0.0f}; }

// v / |v|; false, with `out` untouched, for a vector too short or not finite.
bool Normalised(const S_VECTOR4& v, S_VECTOR4* out) {
  const float length = Length(v);
  if (!std::isfinite(length) || length < kNearZero) return false;
  *out = Scaled(v, 1.0f / length);
  return true;
}

// Axis rows are written with w = 0 and the translation row with w = 1, so that only points pick up
// the translation.
void SetRow(S_MATRIX44* m, int32_t row, const S_VECTOR4& v, float w) {
  m->m[row][0] = v.x;
  m->m[row][1] = v.y;
  m->m[row][2] = v.z;
  m->m[row][3] = w;
}

S_VECTOR4 Row(const S_MATRIX44& m, int32_t row) { return {m.m[row][0], m.m[row][1], m.m[row][2], m.m[row][3]}; }

// v turned by `angle` about the unit `axis` (Rodrigues' form of the turn
// the quaternion (axis sin(angle / 2), cos(angle / 2)) makes).
S_VECTOR4 Turned(const S_VECTOR4& v, const S_VECTOR4& axis, float angle) {
  const float c = std::cos(angle);
  const float s = std::sin(angle);
  // The part of v along the axis, which the turn must keep. Turning (0, 0, 1) about (1, 0, 0) by a
  // gives (0, -sin a, cos a), so a positive angle lowers a forward axis.
  const float d = (axis.x * v.x + axis.y * v.y + axis.z * v.z) * (1.0f - c);
  const S_VECTOR4 k = Cross(axis, v);
  return {v.x * c + k.x * s + axis.x * d, v.y * c + k.y * s + axis.y * d, v.z * c + k.z * s + axis.z * d, 0.0f};
}

// The probe's ground, or the probe point itself without one.
S_VECTOR4 GroundAt(const GroundProbes& probes, const S_VECTOR4& point) {
  // Preset to the probe point, so a query that reports a hit without writing one still yields a
  // usable position.
  S_VECTOR4 hit = point;
  if (probes.query == nullptr || !probes.query(probes.user, point, kWorldUp, probes.distance, &hit) || !Finite(hit)) {
    return point;
  }
  return hit;
}

}  // namespace

bool IsStatusModeTwo(const CActModuleStatusBase* status) {
  return status != nullptr && (status->objectFlags & kObjectStateInUse) != 0 && status->objectState == 2;
}

// The ranges include both ends: 122 gives 1, 123 and 136 give 2, and 137 gives 0.
int32_t PersonModelCategory(int32_t bodyId) {
  const auto in = [bodyId](int32_t lo, int32_t hi) { return bodyId >= lo && bodyId <= hi; };
  if (in(107, 122) || in(215, 222) || in(2710, 2766) || in(2867, 2916)) return 1;
  return in(123, 136) ? 2 : 0;
}

// Clamps before narrowing, since a plain cast would wrap: 65,536 would become 0. The status must
// not be null.
uint16_t ModelSizePercentOf(CActModuleStatusBase* status) {
  const int32_t size = status->GetSizePercent();
  return static_cast<uint16_t>(size < 0 ? 0 : size > 65535 ? 65535 : size);
}

bool HasDistanceDetail(int32_t kind) {
  return !(kind == 23 || kind == 24 || kind == 28 || kind == 29 || (kind >= 91 && kind <= 93) || kind == 106);
}

float ModelMaterialValue(uint32_t modeFlags, int32_t category, int32_t bodyId) {
  // Tested first, so the flag outweighs both the category and the body id.
  if ((modeFlags & kModeFlagNoMaterial) != 0) return -16.0f;
  if (category != 0) return 0.0f;
  return IsPersonBodyId(bodyId) ? -1.0f : 0.0f;
}

bool UsesPlayerTextures(uint32_t modeFlags, int32_t category, int32_t kind, int32_t bodyId) {
  return category == 0 && !(kind >= 91 && kind <= 93) && (modeFlags & kModeFlagNoPlayerTextures) == 0 &&
         IsPersonBodyId(bodyId) && !IsCloneKind(kind);
}

// The ranges keep the blocks apart: the largest a and b give 149 x 8 + 7 = 1,199, one short of the
// next c. The highest index, 4,319,999, fits the return type.
int32_t CombinedModelIndex(int32_t c, int32_t a, int32_t b) {
  if (c < 0 || c >= 3600 || a < 0 || a >= 150 || b < 0 || b > 7) return -1;
  return c * 1200 + a * 8 + b;
}

int32_t ModelCodeOf(int32_t a) { return a >= 0 && a <= 6 ? 9 + a : -1; }

int32_t ModelTableValue(int32_t i) {
  static constexpr int32_t kValues[9] = {0, 1, 1, 1, 1, 25, 1, 1, 0};
  return i >= 0 && i < 9 ? kValues[i] : 0;
}

bool IsModelPairAllowed(int32_t kind, int32_t type) {
  switch (kind) {
    case 1:
      return !(type == 1 || type == 2);
    case 2:
      return !(type >= 0 && type <= 2);
    case 3:
      return !(type == 1 || type == 2 || type == 3 || type == 6);
    case 4:
      return false;
    default:
      return true;
  }
}

int32_t ModelAttachCode(uint8_t code) {
  switch (code) {
    case 1:
      return 3;
    case 2:
      return 4;
    case 3:
      return 5;
    case 4:
      return -1;
    default:
      return 2;
  }
}

bool IsSameModelPose(CActModuleModelBase* a, CActModuleModelBase* b) {
  if (a == nullptr || b == nullptr) return false;
  const CActModelObjectBase* objectA = a->GetModelObject();
  const CActModelObjectBase* objectB = b->GetModelObject();
  // Testing one side's model data is enough: a null on the other side then fails the comparison
  // below, while two nulls would have compared equal.
  if (objectA == nullptr || objectB == nullptr || objectA->modelData == nullptr) return false;
  return objectA->modelData == objectB->modelData && a->GetDetailIndex() == b->GetDetailIndex() &&
         a->GetFarFlag() == b->GetFarFlag();
}

int32_t ModelMasterDepth(const CActModuleModelBase* module) {
  if (module == nullptr) return 0;
  int32_t depth = 0;
  // In a chain that loops, the walk ends at kActorSlotCount, and that is the depth returned.
  for (const CActModuleModelBase* m = module->master; m != nullptr && depth < kActorSlotCount; m = m->master) {
    ++depth;
  }
  return depth;
}

void SetModelRootMatrix(CActModuleModelCommon* module, const S_VECTOR4& rotation, const S_VECTOR4& translation,
                        bool world) {
  if (module == nullptr) return;
  hxgl::MatrixFromQuatTrans(world ? &module->worldMatrix : &module->rootMatrix, &rotation, &translation);
}

// The second value starts only after the first has reached 1. Byte 2 gives 0.5 and 0, byte 7 gives
// 1 and (7 - 5) / 5 = 0.4. The second has no upper cap, and either pointer may be null.
void EditShadeValues(uint8_t byte, float* shade, float* second) {
  if (shade != nullptr) *shade = static_cast<float>(byte < 4 ? byte : 4) * 0.25f;
  if (second != nullptr) *second = byte >= 5 ? static_cast<float>(byte - 5) / 5.0f : 0.0f;
}

int32_t BuildFrameFromForward(const S_VECTOR4& forward, float blend, S_VECTOR4* side, S_VECTOR4* up,
                              S_VECTOR4* third) {
  if (side == nullptr || up == nullptr || third == nullptr || !std::isfinite(blend)) return -1;
  S_VECTOR4 f;
  if (!Normalised(forward, &f)) return -1;
  S_VECTOR4 s;
  if (!Normalised(Cross(kWorldUp, f), &s)) return -1;
  S_VECTOR4 u;
  if (!Normalised(Sum(Scaled(Cross(f, s), 1.0f - blend), Scaled(kWorldUp, blend)), &u)) return -1;
  *side = s;
  *up = u;
  *third = Cross(s, u);
  return 0;
}

void AlignBodyToGround(const S_VECTOR4& origin, const GroundProbes& probes, const S_VECTOR4& direction,
                       const S_VECTOR4& angles, float blend, S_MATRIX44* out) {
  if (out == nullptr) return;
  const float yaw = angles.y;
  const S_VECTOR4 facing{std::sin(yaw), 0.0f, std::cos(yaw), 0.0f};
  const S_VECTOR4 o{origin.x, origin.y, origin.z, 0.0f};
  const S_VECTOR4 frontHit = GroundAt(probes, Sum(o, Scaled(facing, probes.front)));
  const S_VECTOR4 backHit = GroundAt(probes, Sum(o, Scaled(facing, -probes.back)));
  const S_VECTOR4 line = Sum(backHit, Scaled(frontHit, -1.0f));  // from the front hit to the back hit
  const float span = probes.front + probes.back;
  // Hits at heights 4 in front and 0 behind, with front = 1 and back = 3, give t = 0.25 and a body
  // height of 4 - 4 x 0.25 = 3.
  float t = std::fabs(span) < kNearZero ? 0.5f : probes.front / span;
  if (!std::isfinite(t)) t = 0.5f;
  S_VECTOR4 placed = Sum(frontHit, Scaled(line, t));
  if (!Finite(placed)) placed = o;

  S_VECTOR4 side, up, third;
  const S_VECTOR4 along = Scaled(line, -1.0f);  // back hit to front hit: the facing on the ground
  // Each attempt runs only if the one before failed. The facing is level, so it fails only when
  // the yaw is not finite, and the fixed axes below then stand in.
  if (BuildFrameFromForward(along, blend, &side, &up, &third) != 0 &&
      BuildFrameFromForward(direction, blend, &side, &up, &third) != 0 &&
      BuildFrameFromForward(facing, 1.0f, &side, &up, &third) != 0) {
    side = {1.0f, 0.0f, 0.0f, 0.0f};
    up = kWorldUp;
    third = {0.0f, 0.0f, 1.0f, 0.0f};
  }
  SetRow(out, 0, side, 0.0f);
  SetRow(out, 1, up, 0.0f);
  SetRow(out, 2, third, 0.0f);
  SetRow(out, 3, placed, 1.0f);
}

void AlignBodyToGroundPitched(const S_VECTOR4& origin, const GroundProbes& probes, const S_VECTOR4& direction,
                              const S_VECTOR4& angles, float blend, const BodyPitch& pitch, S_MATRIX44* out) {
  AlignBodyToGround(origin, probes, direction, angles, blend, out);
  // Returning here, or below for an angle that is not finite, leaves the plain ground alignment in
  // `out`.
  if (out == nullptr || !pitch.enabled) return;
  const float angle = pitch.angle * pitch.scale;
  if (!std::isfinite(angle)) return;
  // A positive pitch lifts the front: about the side (the body's right)
  // that is the turn the other way.
  const S_VECTOR4 side = Row(*out, 0);
  // The side row is the axis of the turn and stays as it is. Turning the other two by the same
  // angle keeps them square to it and to each other.
  const S_VECTOR4 up = Turned(Row(*out, 1), side, -angle);
  const S_VECTOR4 third = Turned(Row(*out, 2), side, -angle);
  SetRow(out, 1, up, 0.0f);
  SetRow(out, 2, third, 0.0f);
  // The axes are already turned at this point; only the shift is skipped, because the tangent
  // grows without bound towards a quarter circle.
  if (std::fabs(angle) >= 1.5707963f) return;
  // With a body height of 2 and an angle of 0.5 the shift is 1 x tan 0.5, about 0.55. A negative
  // angle makes it negative and moves the body forward instead.
  const float shift = pitch.bodyHeight * 0.5f * std::tan(angle);
  if (!std::isfinite(shift)) return;
  const S_VECTOR4 moved = Sum(Row(*out, 3), Scaled(third, -shift));
  SetRow(out, 3, moved, 1.0f);
}
