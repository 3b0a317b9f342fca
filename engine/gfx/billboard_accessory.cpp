// The billboard and sprite accessories.

#include "engine/gfx/billboard_accessory.h"

#include <cmath>
#include <cstring>
#include <new>

#include "engine/gfx/shader.h"
#include "engine/gfx/shader_state_manager.h"

namespace hxgl {

namespace {

// Before a draw, Apply gathers the camera, the world matrix and the current view-projection
// through ReadInput, lets the concrete class choose a rotation and a projection in Compute, and
// writes the results to the shader's own register block. The eye-orient family computes no
// matrices and hands over eye position, up axis and scale instead. InitParameters has to run
// before Apply, because it binds the matrix members as register storage and StoreRows marks a
// register dirty only while that binding holds. The creator turns a declaration's options into a
// parameter count, a byte size and an object built in the caller's memory. Name tables, parameter
// counts and index constants have to agree, since parameters are reached by position.
constexpr uint8_t kVertex = kShaderStageVertex;

// Table order is parameter order. The count passed with a table covers its leading names, so the
// switch-dependent ones come last: switch 0 takes two names here, switch 1 three and switch 4 all
// four.
const S_SHADER_REG_NAME kDefaultNames[4] = {{"mBbL2W", kVertex, SHADER_REG_FLOAT4, 3},
                                            {"mBbL2P", kVertex, SHADER_REG_FLOAT4, 3},
                                            {"BbDir", kVertex, SHADER_REG_FLOAT3, 0},
                                            {"BbStep", kVertex, SHADER_REG_FLOAT4, 0}};
// "BbScl" sits in slot 2, ahead of "BbDir", which matches a base count of 3 for type 0.
const S_SHADER_REG_NAME kSpriteNames[5] = {{"mBbL2W", kVertex, SHADER_REG_FLOAT4, 3},
                                           {"mBbL2P", kVertex, SHADER_REG_FLOAT4, 3},
                                           {"BbScl", kVertex, SHADER_REG_FLOAT4, 0},
                                           {"BbDir", kVertex, SHADER_REG_FLOAT3, 0},
                                           {"BbStep", kVertex, SHADER_REG_FLOAT4, 0}};
// The eye-orient Apply and InitParameters reach the last two entries by the literal indices 3 and
// 4, so inserting a name means changing those as well.
const S_SHADER_REG_NAME kEyeNames[5] = {{"BbPos", kVertex, SHADER_REG_FLOAT3, 0},
                                        {"BbAxisY", kVertex, SHADER_REG_FLOAT3, 0},
                                        {"BbL2WScl", kVertex, SHADER_REG_FLOAT3, 0},
                                        {"BbDir", kVertex, SHADER_REG_FLOAT3, 0},
                                        {"BbStep", kVertex, SHADER_REG_FLOAT4, 0}};

// Sine and cosine of 45 degrees. BillboardDirection also compares "BbStep".w with this exact
// float, so its digits must not be altered on their own.
constexpr float kRoot2Half = 0.70710677f;
constexpr float kCos22 = 0.9238795f;
constexpr float kSin22 = 0.38268343f;

struct Vec3 {
  float x, y, z;
};

Vec3 Cross(const Vec3& a, const Vec3& b) {
  return {a.y * b.z - a.z * b.y, a.z * b.x - a.x * b.z, a.x * b.y - a.y * b.x};
}
float Length(const Vec3& v) { return std::sqrt(v.x * v.x + v.y * v.y + v.z * v.z); }
// v / |v|; false (out untouched) for a vector too short to give a direction.
bool Normalise(const Vec3& v, Vec3* out) {
  const float n = Length(v);
  // Written as a negated comparison so that a NaN length fails too; an infinite length would
  // otherwise divide to zeros or NaN.
  if (!(n > 1.1920929e-07f) || !std::isfinite(n)) return false;
  *out = {v.x / n, v.y / n, v.z / n};
  return true;
}
// The fourth element is dropped, so a caller that needs w has to read it from the matrix itself,
// as TowardsLight does.
Vec3 Row(const float* m, int r) { return {m[r * 4], m[r * 4 + 1], m[r * 4 + 2]}; }

// Rows X s.x, Y s.y, Z s.z, (0, 0, 0, 1).
void RotationRows(const Vec3& x, const Vec3& y, const Vec3& z, const float s[3], float out[16]) {
  const Vec3 rows[3] = {x, y, z};
  for (int r = 0; r < 3; ++r) {
    out[r * 4] = rows[r].x * s[r];
    out[r * 4 + 1] = rows[r].y * s[r];
    out[r * 4 + 2] = rows[r].z * s[r];
    out[r * 4 + 3] = 0.0f;
  }
  // No translation goes in: the result turns and scales about the origin, and the object's
  // position is in neither matrix that Apply stores.
  out[12] = out[13] = out[14] = 0.0f;
  out[15] = 1.0f;
}

// Turns about `up` towards `towards`: X = normalise(up x towards),
// Y = normalise(up), Z = X x Y. An up axis of no length takes the world's;
// one parallel to the direction keeps the model's own X axis.
void FacingRotation(Vec3 up, const Vec3& towards, const float world[16], const float s[3], float out[16]) {
  Vec3 y;
  // `up` is replaced along with y because the cross product below uses `up`; a zero vector there
  // would lose the facing direction.
  if (!Normalise(up, &y)) {
    y = {0.0f, 1.0f, 0.0f};
    up = y;
  }
  Vec3 x;
  // With up (0, 1, 0) and towards (0, 0, 5) the cross product is (5, 0, 0), so X is (1, 0, 0) and
  // Z = X x Y is (0, 0, 1), facing the target. A zero `towards`, which TowardsLight returns on
  // failure, takes the same fallbacks as a parallel one.
  if (!Normalise(Cross(up, towards), &x) && !Normalise(Row(world, 0), &x)) x = {1.0f, 0.0f, 0.0f};
  // Z is derived from X and Y, not copied from `towards`, so the model stays upright on its axis
  // even when the target is above or below it.
  RotationRows(x, y, Cross(x, y), s, out);
}

// The camera's rotation undone: the view matrix's 3x3 transposed, so the
// rows are the camera's axes in world space.
void CameraAxes(const S_SHADER_SCENE_CAMERA* camera, const float s[3], float out[16]) {
  // Transposing undoes only a pure rotation, so this relies on worldToView having no scale in its
  // 3x3 part.
  const float* v = camera->worldToView;
  RotationRows({v[0], v[4], v[8]}, {v[1], v[5], v[9]}, {v[2], v[6], v[10]}, s, out);
}

// From the draw object towards the light of a light view-projection: the
// light's position is the image of clip-space (0, 0, 1, 0) under its
// inverse; with w = 0 (a parallel light) that image is the light's
// direction of view, and the object faces against it.
Vec3 TowardsLight(const S_BILLBOARD_INPUT& in) {
  float inverse[16];
  // A zero vector signals failure to FacingRotation, which then keeps the model's own X axis.
  if (!InvertMatrix(inverse, in.viewProjection)) return {0.0f, 0.0f, 0.0f};
  const Vec3 h = Row(inverse, 2);
  const float w = inverse[11];
  // This has to precede the division, since a parallel light has w = 0.
  if (std::fabs(w) < 1.1920929e-07f) return {-h.x, -h.y, -h.z};
  // With h = (0, 20, 0), w = 2 and the object at (0, 4, 0), the light is at (0, 10, 0) and the
  // result is (0, 6, 0).
  return {h.x / w - in.world[12], h.y / w - in.world[13], h.z / w - in.world[14]};
}

// The object's position plays no part, so objects with the same up axis all turn the same way,
// against the view direction and not towards the eye point. The length is left in because
// FacingRotation normalises.
Vec3 EyeMinusTarget(const S_SHADER_SCENE_CAMERA* c) {
  return {c->eye[0] - c->target[0], c->eye[1] - c->target[1], c->eye[2] - c->target[2]};
}

// Writing straight into bound storage bypasses the register setters, so the range has to be marked
// dirty by hand. If the register has been bound to other storage, only the member is updated.
void StoreRows(ShaderRegisterBlock* block, int32_t i, float* storage, const float value[16]) {
  std::memcpy(storage, value, 64);
  S_SHADER_REG_ENTRY* e = block != nullptr ? block->Entry(i) : nullptr;
  if (e != nullptr && e->data == storage) MarkRegisterRangeDirty(block, i, 0, e->count);
}

// Expects "BbStep" directly after "BbDir". With switch 0 the node has no "BbDir", so nothing may
// be written at that index.
void WriteDirection(ShaderRegisterBlock* block, int32_t dir, uint32_t switchValue, float a, float b) {
  if (switchValue == 0 || !IsRegisterUsed(block, dir)) return;
  // Only switch 4 adds the "BbStep" slot; for the other values dir + 1 lies past the node's
  // parameters. An absent or empty entry is passed on as a null step, which selects the unturned
  // pair.
  const S_SHADER_REG_ENTRY* step = switchValue == 4 ? block->Entry(dir + 1) : nullptr;
  float stepValue[4];
  const bool hasStep = step != nullptr && step->kind != SHADER_REG_KIND_EMPTY;
  if (hasStep) ReadRegisterVec4(block, dir + 1, stepValue);
  float out[3];
  BillboardDirection(switchValue, a, b, hasStep ? stepValue : nullptr, out);
  SetShaderRegFloat3(block, dir, out[0], out[1], out[2]);
}

bool ParseOptions(const S_LHSQ_ACCESSORY_DECL* decl, uint32_t* type, uint32_t* switchValue, bool* s3d) {
  if (!ReadAccessoryOption(decl, "Type", type) || *type > 9) return false;
  *switchValue = 0;
  *s3d = false;
  // "Switch" is read for types 0 to 2 only and stays 0 otherwise. Its presence counts, not its
  // value: type 1 with "Switch" = 0 still needs "S3D", while type 1 without "Switch" parses with
  // S3D off.
  const bool switchGiven = *type < 3 && ReadAccessoryOption(decl, "Switch", switchValue);
  if (*type >= 3 || switchGiven) {
    uint32_t value = 0;
    if (!ReadAccessoryOption(decl, "S3D", &value)) return false;
    *s3d = value != 0;
  }
  return true;
}

template <typename T>
CShaderAccessory* Build(void* memory, uint32_t type, uint32_t switchValue, bool s3d) {
  // The memory has to be as large as GetSize reports for the same declaration and aligned for T,
  // whose matrices may require 16 bytes. It stays the caller's.
  return new (memory) T(type, switchValue, s3d);
}

}  // namespace

// The reference is to the static pointer itself, so assigning through the call sets the camera for
// all S3D accessories.
const S_SHADER_SCENE_CAMERA*& StereoViewCamera() {
  static const S_SHADER_SCENE_CAMERA* camera = nullptr;
  return camera;
}

// -------------------------------------------------------------- the base ---

uint32_t CBillboardAccessory::BaseParameterCount(uint32_t type) {
  // The result is also the index of "BbDir" in DirIndex, so a changed count moves the direction
  // parameter too.
  switch (type) {
    case 0: return 3;
    case 2: case 8: return 3;
    case 9: return 0;
    default: return 2;
  }
}

uint32_t CBillboardAccessory::ParameterCount(uint32_t type, uint32_t switchValue) {
  // Type 9 passes a null name table, so its count must be zero whatever the switch. Elsewhere type
  // 2 with switch 4 gives 3 + 1 + 1 = 5, the whole eye-orient table.
  if (type == 9) return 0;
  return BaseParameterCount(type) + (switchValue != 0 ? 1 : 0) + (switchValue == 4 ? 1 : 0);
}

// On false `in` may be partly filled, so callers must return without using it.
bool CBillboardAccessory::ReadInput(const CShader* shader, S_BILLBOARD_INPUT* in) const {
  CShaderStateManager* manager = shader->manager;
  if (manager == nullptr) return false;
  const S_SHADER_SCENE* scene = manager->Scene();
  // The stereo camera wins only with S3D on; it also lets the call succeed when the manager has no
  // scene.
  in->camera = s3d && StereoViewCamera() != nullptr ? StereoViewCamera() : scene != nullptr ? scene->camera : nullptr;
  if (in->camera == nullptr) return false;
  // The first three bone rows hold the world matrix in column order.
  const float* bones = manager->BoneRows();
  // This transposes the bone rows: world[12], the x translation, comes from bones[3], the fourth
  // element of the first bone row.
  for (int r = 0; r < 4; ++r)
    for (int c = 0; c < 3; ++c) in->world[r * 4 + c] = bones[c * 4 + r];
  in->world[3] = in->world[7] = in->world[11] = 0.0f;
  in->world[15] = 1.0f;
  // Lengths are never negative, so a mirrored axis loses its sign in every rotation built from
  // them.
  for (int r = 0; r < 3; ++r) in->scale[r] = Length(Row(in->world, r));
  const S_SHADER_REG_ENTRY* vp = manager->Block(SHADER_BLOCK_TRANSFORM)->Entry(SHADER_mW2P);
  // The register may have no buffer or one shorter than a full 4x4 matrix; identity then stands
  // in, so viewProjection is set whenever the call succeeds.
  if (vp != nullptr && vp->data != nullptr && vp->dataBytes >= 64) {
    std::memcpy(in->viewProjection, vp->data, 64);
  } else {
    IdentityMatrix(in->viewProjection);
  }
  return true;
}

void BillboardDirection(uint32_t switchValue, float a, float b, const float* step, float out[3]) {
  // (0, 1) is the pair used when a and b are both zero or not finite, which avoids dividing by
  // zero.
  float f = 0.0f, g = 1.0f;
  const float n = std::sqrt(a * a + b * b);
  if (n > 0.0f && std::isfinite(n)) {
    f = a / n;
    g = b / n;
  }
  if (switchValue == 4) {
    const float w = step != nullptr ? step[3] : 0.0f;
    // The comparisons are exact, so other values, including the 3 that InitParameters stores,
    // leave the pair unturned.
    switchValue = w == 2.0f ? 1 : w == 4.0f ? 2 : w == kRoot2Half ? 3 : 0;
  }
  float p = f, q = g;
  // The cases turn (f, g) by 90, 135 and 157.5 degrees. For (0, 1) they give (-1, 0), about
  // (-0.707, -0.707) and about (-0.383, -0.924). Switch values outside 1 to 4 keep the pair as it
  // is.
  switch (switchValue) {
    case 1:
      p = -g;
      q = f;
      break;
    case 2:
      p = -kRoot2Half * f - kRoot2Half * g;
      q = kRoot2Half * f - kRoot2Half * g;
      break;
    case 3:
      p = -kCos22 * f - kSin22 * g;
      q = kSin22 * f - kCos22 * g;
      break;
    default:
      break;
  }
  out[0] = p;
  out[1] = -p;
  out[2] = q;
}

// ------------------------------------------------------ matrix families ---

CBillboardDefaultParamAccessoryImplement::CBillboardDefaultParamAccessoryImplement(uint32_t typeValue,
                                                                                   uint32_t switchValue,
                                                                                   bool s3dValue)
    : CBillboardAccessory(kDefaultNames, typeValue, switchValue, s3dValue) {}

bool CBillboardDefaultParamAccessoryImplement::AnyUsed(const ShaderRegisterBlock* block) const {
  return IsRegisterUsed(block, Index(mBbL2W)) || IsRegisterUsed(block, Index(mBbL2P));
}

bool CBillboardDefaultParamAccessoryImplement::InitParameters(CShader* shader) {
  ShaderRegisterBlock* block = shader->ownBlock;
  IdentityMatrix(localToWorld);
  IdentityMatrix(localToProjection);
  // 48 bytes are three rows of four floats, matching the count of 3 in the name table. The
  // registers point into this object, so it must stay in place while they are bound.
  BindRegisterBufferAlt(Index(mBbL2W), block, localToWorld, 48);
  BindRegisterBufferAlt(Index(mBbL2P), block, localToProjection, 48);
  if (switchMode >= 1) SetShaderRegFloat3(block, DirIndex(), 0.0f, 0.0f, 0.0f);
  if (switchMode == 4) {
    const float step[4] = {3.0f, 3.0f, 3.0f, 3.0f};
    SetCachedVec4(block, DirIndex() + 1, step);
  }
  return true;
}

void CBillboardDefaultParamAccessoryImplement::Apply(CShader* shader) {
  ShaderRegisterBlock* block = shader->ownBlock;
  S_BILLBOARD_INPUT in;
  // The usage test comes first, so a draw whose shaders read none of these parameters skips
  // gathering the input.
  if (!AnyUsed(block) || !ReadInput(shader, &in)) return;
  float rotation[16], projection[16], product[16];
  Compute(in, rotation, projection);
  // "mBbL2P" receives the combined product, not the projection that Compute returned, so vertices
  // go from model space to clip space in one step.
  MultiplyMatrix(product, rotation, projection);
  StoreRows(block, Index(mBbL2W), localToWorld, rotation);
  StoreRows(block, Index(mBbL2P), localToProjection, product);
  ApplyExtra(shader, in);
  // The facing axis is row Z; with no x or z in it, row X stands in.
  float a = rotation[8], b = rotation[10];
  // A model facing straight up has row Z = (0, s, 0), and without this swap the direction would
  // drop to the fixed (0, 1). The row's scale does no harm, since BillboardDirection normalises
  // the pair.
  if (a == 0.0f && b == 0.0f) {
    a = rotation[0];
    b = rotation[2];
  }
  WriteDirection(block, DirIndex(), switchMode, a, b);
}

CBillboardUseW2VParamAccessoryImplement::CBillboardUseW2VParamAccessoryImplement(uint32_t typeValue,
                                                                                 uint32_t switchValue, bool s3dValue)
    : CBillboardDefaultParamAccessoryImplement(kSpriteNames, typeValue, switchValue, s3dValue) {}

// A shader that reads only "BbScl" would fail the base test and never get its scale, so that
// register is tested as well.
bool CBillboardUseW2VParamAccessoryImplement::AnyUsed(const ShaderRegisterBlock* block) const {
  return CBillboardDefaultParamAccessoryImplement::AnyUsed(block) || IsRegisterUsed(block, Index(BbScl));
}

bool CBillboardUseW2VParamAccessoryImplement::InitParameters(CShader* shader) {
  if (!CBillboardDefaultParamAccessoryImplement::InitParameters(shader)) return false;
  const float one[4] = {1.0f, 1.0f, 1.0f, 1.0f};
  SetCachedVec4(shader->ownBlock, Index(BbScl), one);
  return true;
}

void CSpriteAccessoryImplement::Compute(const S_BILLBOARD_INPUT& in, float rotation[16], float projection[16]) const {
  // Rotation and projection both come from the chosen camera, so with S3D they stay a matching
  // pair; the shadow classes project with the state manager's matrix instead.
  CameraAxes(in.camera, in.scale, rotation);
  std::memcpy(projection, in.camera->worldToProjection, 64);
}

void CSpriteAccessoryImplement::ApplyExtra(CShader* shader, const S_BILLBOARD_INPUT& in) {
  const float* p = in.camera->viewToProjection;
  // The diagonal of the projection is multiplied by the object's scale. The fourth value stays
  // unscaled because it feeds w, not a model axis.
  const float scale[4] = {p[0] * in.scale[0], p[5] * in.scale[1], p[10] * in.scale[2], p[11]};
  SetCachedVec4(shader->ownBlock, Index(BbScl), scale);
}

void CBillboardAccessoryImplement::Compute(const S_BILLBOARD_INPUT& in, float rotation[16],
                                           float projection[16]) const {
  FacingRotation(Row(in.world, 1), EyeMinusTarget(in.camera), in.world, in.scale, rotation);
  std::memcpy(projection, in.viewProjection, 64);
}

void CSpriteShadowAccessoryImplement::Compute(const S_BILLBOARD_INPUT& in, float rotation[16],
                                              float projection[16]) const {
  // The fixed up axis discards the object's own tilt; of its matrix only the scales, the position
  // and the fallback X axis still count.
  FacingRotation({0.0f, 1.0f, 0.0f}, TowardsLight(in), in.world, in.scale, rotation);
  std::memcpy(projection, in.viewProjection, 64);
}

void CBillboardShadowAccessoryImplement::Compute(const S_BILLBOARD_INPUT& in, float rotation[16],
                                                 float projection[16]) const {
  FacingRotation(Row(in.world, 1), TowardsLight(in), in.world, in.scale, rotation);
  std::memcpy(projection, in.viewProjection, 64);
}

void CSpriteShadowTypeCAccessoryImplement::Compute(const S_BILLBOARD_INPUT& in, float rotation[16],
                                                   float projection[16]) const {
  // The silhouette is the one the camera sees, as in type 0, but it is projected with the
  // view-projection current at the draw.
  CameraAxes(in.camera, in.scale, rotation);
  std::memcpy(projection, in.viewProjection, 64);
}

void CBillboardShadowTypeCAccessoryImplement::Compute(const S_BILLBOARD_INPUT& in, float rotation[16],
                                                      float projection[16]) const {
  // The calculation is the same as for type 1; what differs is the matrix that "mW2P" holds when
  // the draw is made.
  FacingRotation(Row(in.world, 1), EyeMinusTarget(in.camera), in.world, in.scale, rotation);
  std::memcpy(projection, in.viewProjection, 64);
}

// ---------------------------------------------------- eye-orient family ---

CBillboardUsePosParamAccessoryImplement::CBillboardUsePosParamAccessoryImplement(uint32_t typeValue,
                                                                                 uint32_t switchValue, bool s3dValue)
    : CBillboardAccessory(kEyeNames, typeValue, switchValue, s3dValue) {}

bool CBillboardUsePosParamAccessoryImplement::InitParameters(CShader* shader) {
  ShaderRegisterBlock* block = shader->ownBlock;
  SetShaderRegFloat3(block, Index(BbPos), 0.0f, 0.0f, 0.0f);
  SetShaderRegFloat3(block, Index(BbAxisY), 0.0f, 1.0f, 0.0f);
  SetShaderRegFloat3(block, Index(BbL2WScl), 1.0f, 1.0f, 1.0f);
  if (switchMode >= 1) SetShaderRegFloat3(block, Index(3), 0.0f, 0.0f, 0.0f);
  if (switchMode == 4) {
    const float step[4] = {3.0f, 3.0f, 3.0f, 3.0f};
    SetCachedVec4(block, Index(4), step);
  }
  return true;
}

void CBillboardUsePosParamAccessoryImplement::Apply(CShader* shader) {
  ShaderRegisterBlock* block = shader->ownBlock;
  S_BILLBOARD_INPUT in;
  if (!IsRegisterUsed(block, Index(BbPos)) && !IsRegisterUsed(block, Index(BbAxisY))) return;
  if (!ReadInput(shader, &in)) return;
  const float* eye = in.camera->eye;
  SetShaderRegFloat3(block, Index(BbPos), eye[0], eye[1], eye[2]);
  Vec3 axis;
  // The axis goes out at unit length with its scale passed separately in "BbL2WScl". A row scaled
  // to zero gives no direction, hence the world's up.
  if (!Normalise(Row(in.world, 1), &axis)) axis = {0.0f, 1.0f, 0.0f};
  SetShaderRegFloat3(block, Index(BbAxisY), axis.x, axis.y, axis.z);
  if (IsRegisterUsed(block, Index(BbL2WScl))) {
    SetShaderRegFloat3(block, Index(BbL2WScl), in.scale[0], in.scale[1], in.scale[2]);
  }
  // No rotation is known here, so the pair is fixed at (0, 1) and the result depends on the switch
  // and step alone: switch 1 gives (-1, 1, 0).
  WriteDirection(block, Index(3), switchMode, 0.0f, 1.0f);
}

// ------------------------------------------------------------ creator ---

uint32_t CBillboardAccessoryCreator::GetParameterCount(const S_LHSQ_ACCESSORY_DECL* decl) const {
  uint32_t type = 0, switchValue = 0;
  bool s3d = false;
  // A declaration that Create would reject reports 0 parameters, the same as the valid type 9.
  if (!ParseOptions(decl, &type, &switchValue, &s3d)) return 0;
  return CBillboardAccessory::ParameterCount(type, switchValue);
}

uint32_t CBillboardAccessoryCreator::GetSize(const S_LHSQ_ACCESSORY_DECL* decl) const {
  // Indexed by type, with 4 and 5 sharing a class. Each entry must name the class that Create
  // builds for that type, or the object would not fit its memory.
  static constexpr uint32_t kSizes[10] = {
      sizeof(CSpriteAccessoryImplement),          sizeof(CBillboardAccessoryImplement),
      sizeof(CEyeOrientBillboardAccessoryImplement), sizeof(CSpriteShadowAccessoryImplement),
      sizeof(CBillboardShadowAccessoryImplement), sizeof(CBillboardShadowAccessoryImplement),
      sizeof(CSpriteShadowTypeCAccessoryImplement), sizeof(CBillboardShadowTypeCAccessoryImplement),
      sizeof(CEyeOrientBillboardShadowTypeCAccessoryImplement), sizeof(CNoRotationBillboardAccessoryImplement)};
  // Only "Type" is looked at, so a declaration that Create turns down for a missing "S3D" still
  // gets a size here.
  const uint32_t type = AccessoryOptionOr(decl, "Type", 0);
  return type < 10 ? kSizes[type] : sizeof(CBillboardAccessory);
}

CShaderAccessory* CBillboardAccessoryCreator::Create(void* memory, const S_LHSQ_ACCESSORY_DECL* decl) const {
  uint32_t type = 0, sw = 0;
  bool s3d = false;
  // Nothing has been constructed when null is returned, so the caller still holds raw memory.
  if (!ParseOptions(decl, &type, &sw, &s3d)) return nullptr;
  switch (type) {
    case 0: return Build<CSpriteAccessoryImplement>(memory, type, sw, s3d);
    case 1: return Build<CBillboardAccessoryImplement>(memory, type, sw, s3d);
    case 2: return Build<CEyeOrientBillboardAccessoryImplement>(memory, type, sw, s3d);
    case 3: return Build<CSpriteShadowAccessoryImplement>(memory, type, sw, s3d);
    case 4: case 5: return Build<CBillboardShadowAccessoryImplement>(memory, type, sw, s3d);
    case 6: return Build<CSpriteShadowTypeCAccessoryImplement>(memory, type, sw, s3d);
    case 7: return Build<CBillboardShadowTypeCAccessoryImplement>(memory, type, sw, s3d);
    case 8: return Build<CEyeOrientBillboardShadowTypeCAccessoryImplement>(memory, type, sw, s3d);
    // Only type 9 gets here, because ParseOptions has already refused larger values.
    default: return Build<CNoRotationBillboardAccessoryImplement>(memory, type, sw, s3d);
  }
}

}  // namespace hxgl
