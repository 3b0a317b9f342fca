#pragma once
// The "Billboard" accessory: before every draw it turns the model towards
// the camera (or, in the shadow pass, towards the light), writing the
// local-to-world and local-to-projection rows or the position, axis and
// scale the vertex shader needs. One creator builds one of ten classes by
// the option "Type".
//
// Sections:
//   1. The base and its three parameter families
//   2. The ten classes
//   3. The creator

#include <cstdint>

#include "engine/gfx/accessory_support.h"
#include "engine/gfx/shader_accessory.h"

namespace hxgl {

struct S_SHADER_SCENE_CAMERA;

// The engine's stereoscopic view camera, taken instead of the current one
// by accessories with "S3D" on while it is set; nothing in the engine sets
// it at present.
const S_SHADER_SCENE_CAMERA*& StereoViewCamera();

// --- 1. The base and its families ---

// The inputs of one Apply: camera, world matrix rows and their lengths.
struct S_BILLBOARD_INPUT {
  const S_SHADER_SCENE_CAMERA* camera;
  float world[16];         // the draw object's world matrix (row order)
  float scale[3];          // lengths of its first three rows
  float viewProjection[16];  // the state manager's current one ('mW2P')
};

class CBillboardAccessory : public CNodeAccessory {
 public:
  // The no-rotation class: no parameters.
  CBillboardAccessory(uint32_t typeValue, uint32_t switchValue, bool s3dValue)
      : CBillboardAccessory(nullptr, typeValue, switchValue, s3dValue) {}

  // Parameters of the class without a direction (0 for the no-rotation class).
  static uint32_t BaseParameterCount(uint32_t type);
  // The node's count: the base, plus "BbDir" with a switch, plus "BbStep"
  // with switch 4.
  static uint32_t ParameterCount(uint32_t type, uint32_t switchValue);

  uint32_t type;
  uint32_t switchMode;
  bool s3d;

 protected:
  // A family's node: `names` with the count of the type and switch.
  CBillboardAccessory(const S_SHADER_REG_NAME* names, uint32_t typeValue, uint32_t switchValue, bool s3dValue)
      : CNodeAccessory(names, ParameterCount(typeValue, switchValue)),
        type(typeValue),
        switchMode(switchValue),
        s3d(s3dValue) {}
  // False without a camera or a state manager.
  bool ReadInput(const CShader* shader, S_BILLBOARD_INPUT* in) const;
};

// The matrix classes: "mBbL2W", "mBbL2P" (three rows each), then "BbDir",
// "BbStep".
class CBillboardDefaultParamAccessoryImplement : public CBillboardAccessory {
 public:
  CBillboardDefaultParamAccessoryImplement(uint32_t typeValue, uint32_t switchValue, bool s3dValue);
  enum PARAM_ID : int32_t { mBbL2W, mBbL2P };

  bool InitParameters(CShader* shader) override;
  void Apply(CShader* shader) override;

  int32_t DirIndex() const { return Index(static_cast<int32_t>(BaseParameterCount(type))); }

  alignas(16) float localToWorld[16] = {};
  alignas(16) float localToProjection[16] = {};

 protected:
  // The class's rotation R (rows scaled) and the matrix to project with.
  virtual void Compute(const S_BILLBOARD_INPUT& in, float rotation[16], float projection[16]) const = 0;
  // After the matrices: the sprite's scale.
  virtual void ApplyExtra(CShader*, const S_BILLBOARD_INPUT&) {}
  // Whether the parameters Apply depends on are read by the bound shaders.
  virtual bool AnyUsed(const ShaderRegisterBlock* block) const;

  using CBillboardAccessory::CBillboardAccessory;
};

// The sprite family: the matrices, then "BbScl".
class CBillboardUseW2VParamAccessoryImplement : public CBillboardDefaultParamAccessoryImplement {
 public:
  CBillboardUseW2VParamAccessoryImplement(uint32_t typeValue, uint32_t switchValue, bool s3dValue);
  enum { BbScl = 2 };
  bool InitParameters(CShader* shader) override;

 protected:
  bool AnyUsed(const ShaderRegisterBlock* block) const override;
};

// The eye-orient family: "BbPos", "BbAxisY", "BbL2WScl", then "BbDir",
// "BbStep".
class CBillboardUsePosParamAccessoryImplement : public CBillboardAccessory {
 public:
  CBillboardUsePosParamAccessoryImplement(uint32_t typeValue, uint32_t switchValue, bool s3dValue);
  enum PARAM_ID : int32_t { BbPos, BbAxisY, BbL2WScl };

  bool InitParameters(CShader* shader) override;
  void Apply(CShader* shader) override;
};

// --- 2. The ten classes (Type in brackets) ---

// [0] Faces the camera fully.
class CSpriteAccessoryImplement final : public CBillboardUseW2VParamAccessoryImplement {
 public:
  using CBillboardUseW2VParamAccessoryImplement::CBillboardUseW2VParamAccessoryImplement;

 protected:
  void Compute(const S_BILLBOARD_INPUT& in, float rotation[16], float projection[16]) const override;
  void ApplyExtra(CShader* shader, const S_BILLBOARD_INPUT& in) override;
};

// [1] Turns about its own up axis towards the camera.
class CBillboardAccessoryImplement final : public CBillboardDefaultParamAccessoryImplement {
 public:
  using CBillboardDefaultParamAccessoryImplement::CBillboardDefaultParamAccessoryImplement;

 protected:
  void Compute(const S_BILLBOARD_INPUT& in, float rotation[16], float projection[16]) const override;
};

// [2] Hands the shader the eye position and the model's up axis.
class CEyeOrientBillboardAccessoryImplement final : public CBillboardUsePosParamAccessoryImplement {
 public:
  using CBillboardUsePosParamAccessoryImplement::CBillboardUsePosParamAccessoryImplement;
};

// [3] Turns about the world's up axis towards the light.
class CSpriteShadowAccessoryImplement final : public CBillboardDefaultParamAccessoryImplement {
 public:
  using CBillboardDefaultParamAccessoryImplement::CBillboardDefaultParamAccessoryImplement;

 protected:
  void Compute(const S_BILLBOARD_INPUT& in, float rotation[16], float projection[16]) const override;
};

// [4, 5] Turns about its own up axis towards the light.
class CBillboardShadowAccessoryImplement final : public CBillboardDefaultParamAccessoryImplement {
 public:
  using CBillboardDefaultParamAccessoryImplement::CBillboardDefaultParamAccessoryImplement;

 protected:
  void Compute(const S_BILLBOARD_INPUT& in, float rotation[16], float projection[16]) const override;
};

// [6] Faces the camera, projected with the light.
class CSpriteShadowTypeCAccessoryImplement final : public CBillboardDefaultParamAccessoryImplement {
 public:
  using CBillboardDefaultParamAccessoryImplement::CBillboardDefaultParamAccessoryImplement;

 protected:
  void Compute(const S_BILLBOARD_INPUT& in, float rotation[16], float projection[16]) const override;
};

// [7] Turns about its own up axis towards the camera, projected with the light.
class CBillboardShadowTypeCAccessoryImplement final : public CBillboardDefaultParamAccessoryImplement {
 public:
  using CBillboardDefaultParamAccessoryImplement::CBillboardDefaultParamAccessoryImplement;

 protected:
  void Compute(const S_BILLBOARD_INPUT& in, float rotation[16], float projection[16]) const override;
};

// [8] The eye-orient parameters in the shadow pass.
class CEyeOrientBillboardShadowTypeCAccessoryImplement final : public CBillboardUsePosParamAccessoryImplement {
 public:
  using CBillboardUsePosParamAccessoryImplement::CBillboardUsePosParamAccessoryImplement;
};

// [9] No parameters; the base behaviour everywhere.
class CNoRotationBillboardAccessoryImplement final : public CBillboardAccessory {
 public:
  using CBillboardAccessory::CBillboardAccessory;
};

// The direction parameter of a switch from the facing pair (a, b) (x and z
// of the facing axis) and "BbStep".w (`step` null: no step value):
// (p, -p, q).
void BillboardDirection(uint32_t switchValue, float a, float b, const float* step, float out[3]);

// --- 3. The creator ---

class CBillboardAccessoryCreator final : public CShaderAccessoryCreator {
 public:
  explicit CBillboardAccessoryCreator(const char* name) : CShaderAccessoryCreator(name) {}
  uint32_t GetParameterCount(const S_LHSQ_ACCESSORY_DECL* decl) const override;
  uint32_t GetSize(const S_LHSQ_ACCESSORY_DECL* decl) const override;
  // Null for a missing or out-of-range "Type" and for a missing "S3D" where
  // it is read (Type 3 or more, or "Switch" given).
  CShaderAccessory* Create(void* memory, const S_LHSQ_ACCESSORY_DECL* decl) const override;
};

}  // namespace hxgl
