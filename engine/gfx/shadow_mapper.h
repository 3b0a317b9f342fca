#pragma once
// hxgl::CShadowMapper: one light's shadow map. It owns the texture the
// casters are drawn into, fits the light's view-projection to what the
// camera sees, switches the device around the shadow pass and gives every
// receiving shader what it needs to sample the map.
//
// Sections:
//   1. Format classes, the camera record, the fitting records
//   2. The mapper: operations in slot order, then its other members
//   3. Fields, in order
//
// Frame order: Reset -> visitors (on the work channel's thread) -> Compute
// -> Finalize -> per active cascade BeginPass, casters, EndPass (drawing
// thread) -> receivers call SetReceiverParameters.

#include <climits>
#include <cstdint>

#include "engine/core/math/matrix44.h"
#include "engine/core/math/vector4.h"
#include "engine/core/memory/resource.h"
#include "engine/gfx/shader_register_block.h"

namespace hxgl {

class CDX9GraphicsDevice;
class CDX9Surface;
class CDX9Texture;
class CShader;
class IMemoryAllocator;

// --- 1. Records ---

inline constexpr int32_t kShadowFormatNone = INT_MAX;
inline constexpr int32_t kShadowFormatDepth = 5;
// The class of an engine texture format code (low 8 bits), or none.
int32_t ShadowFormatClass(uint32_t formatCode);

// What the owner tells the mapper of the camera and the light each frame.
struct S_SHADOW_MAPPER_CAMERA {
  S_VECTOR4 eye;
  S_VECTOR4 target;
  S_VECTOR4 lightDirection;  // unit, pointing from the light
  float fov;                 // vertical, radians
  float aspect;
  float nearDistance;
  float farDistance;
  S_MATRIX44 viewProjection; // the camera's, put back by EndPass
  S_MATRIX44 view;           // the camera's world-to-view matrix
};

// Light-space bounds a mode accumulates.
struct S_SHADOW_FIT_BOUNDS {
  S_VECTOR4 lo;
  S_VECTOR4 hi;
  float epsilon;
  uint32_t count;
};

// Mode 1: the camera frustum and the casters' boxes in light view space.
struct S_SHADOW_FIT_MODE1 {
  S_SHADOW_FIT_BOUNDS casters;
  uint32_t width, height;  // of the shadow texture
};
// Mode 2: a caster box and a receiver box, merged.
struct S_SHADOW_FIT_MODE2 {
  S_SHADOW_FIT_BOUNDS casters;
  S_SHADOW_FIT_BOUNDS receivers;
  float minimumNear;
};
// Mode 3: one box.
struct S_SHADOW_FIT_MODE3 {
  S_SHADOW_FIT_BOUNDS box;
  float minimumNear;
};

class CShadowMapper;
// Per-object functions of the work channel. A collector adds the object's
// bounds (its unit box under `object`); a fit visitor returns the mask of
// cascades the object casts into.
using ShadowCollectVisitor = void (*)(CShadowMapper* mapper, const S_MATRIX44* object, bool receiver);
using ShadowFitVisitor = uint32_t (*)(CShadowMapper* mapper, const S_MATRIX44* object);

// The engine's cell of the mapper whose casters are being drawn.
CShadowMapper** CurrentShadowMapperCell();

// --- 2. The mapper ---

class CShadowMapper : public CResource {
 public:
  // A mapper from `allocator` (null: the system allocator), or null.
  static CShadowMapper* Create(IMemoryAllocator* allocator);

  ~CShadowMapper() override;                                                   // 1
  // 2 IsSafe: false (the resource's); 3 Destroy: the destructor, then the
  // memory back to the mapper's allocator.
  void Destroy() override;
  int32_t AddRef() { return AddRefUnderGlobalLock(); }
  int32_t Release() { return ReleaseUnderGlobalLock(); }
  virtual bool SetShadowTarget(CDX9Texture* texture, CDX9Surface* companion);  // 4
  virtual bool SetShadowTargetKeepMasks(CDX9Texture* texture, CDX9Surface* companion);  // 5
  virtual void* Hook6(void* a) { return a; }                                   // 6
  virtual void Compute(const void* visibleSet);                                // 7
  virtual void Finalize();                                                     // 8
  virtual ShadowFitVisitor GetFitVisitor(uint32_t mode);                       // 9
  virtual ShadowCollectVisitor GetCollectVisitor(uint32_t mode);               // 10
  virtual void BeginPass(CDX9GraphicsDevice* device, uint32_t cascade);        // 11
  virtual void EndPass(CDX9GraphicsDevice* device);                            // 12
  virtual bool Reset();                                                        // 13
  virtual void Hook14() {}                                                     // 14
  virtual void Hook15() {}                                                     // 15
  virtual void SetReceiverParameters(CShader* shader);                         // 16

  // Both textures must have the same known class (a null second one is
  // left out); false changes nothing.
  bool SetShadowTargets(CDX9Texture* first, CDX9Texture* second, CDX9Surface* firstCompanion,
                        CDX9Surface* secondCompanion);
  // The owner's bias settings: marked changed, applied to "sbias" by the
  // next SetShadowTargets.
  void SetBiasSettings(float slope, float constant);
  // "sbias" as stored.
  const float* ShadowBias() const;
  ShaderRegisterBlock* ParameterBlock() { return reinterpret_cast<ShaderRegisterBlock*>(blockStorage_); }
  // Whether the last BeginPass pushed targets that EndPass still owes.
  bool PassOpen() const { return passOpen_ != 0; }

 protected:
  explicit CShadowMapper(IMemoryAllocator* allocator);
  // Zeroed, aligned memory for a mapper of `bytes` from *from (null: the
  // system allocator, written back), or null.
  static void* AllocateMapper(IMemoryAllocator** from, uint32_t bytes);

  // What a pass draws with: the cascade's matrix, its viewport inside the
  // texture, its texture and whether it finishes the target.
  virtual const S_MATRIX44* PassMatrix(uint32_t cascade) const;
  virtual void PassRect(uint32_t cascade, int32_t rect[4]) const;
  virtual CDX9Texture* PassTexture(uint32_t cascade) const;
  // Whether the pass of `cascade` clears its target; takes the clear off the
  // clear mask.
  virtual bool TakeClear(uint32_t cascade);
  // The "jitter" value of a receiver of shadow kind `kind` (above 3, not 9)
  // from its current value and the texture matrix; kind 8 also sets the
  // sample-loop count.
  S_VECTOR4 ReceiverJitter(uint32_t kind, const S_MATRIX44& texture, ShaderRegisterBlock* object) const;
  // Written by Finalize for shadow kind 9 receivers.
  void BuildTreeRows(const S_MATRIX44& texture, float rows[8]) const;
  // The clip-to-texture bias matrix (with half a texel of w x h).
  static void TextureBias(S_MATRIX44* out, float width, float height);
  void TakeTargets(CDX9Texture* texture, CDX9Surface* companion, bool keepMasks);

 public:
  // --- 3. Fields, in order ---
  uint32_t clearFlags = 63;
  float spare = 0.0f;
  uint32_t cascadeCount = 1;
  int32_t formatClass = kShadowFormatNone;
  S_MATRIX44 lightViewProjection{};
  S_VECTOR4 lightPlanes[3] = {{1, 0, 0, 0}, {0, 0, 1, 0}, {0, 1, 0, 0}};
  S_VECTOR4 lightPlaneWork[3] = {};
  float lightSize = 1.0f;
  float jitterScale = 1.0f;
  uint32_t jitterCount = 12;
  float depthRecord[8] = {0, 0, -1, 0, 0, 0, 0, 1};
  IMemoryAllocator* allocator = nullptr;
  CDX9Texture* colourTargets[4] = {};  // referenced
  CDX9Texture* shadowTexture = nullptr;  // referenced
  CDX9Texture* secondTexture = nullptr;  // referenced (SetShadowTargets)
  CDX9Surface* companion = nullptr;      // referenced
  CDX9Surface* secondCompanion = nullptr;  // referenced
  uint32_t extraTargetCount = 0;
  uint32_t clearMask = 1;
  uint32_t activeMask = 0;
  uint32_t mode = 0;
  S_MATRIX44 lightView{};
  S_SHADOW_FIT_MODE1 mode1{};
  S_SHADOW_FIT_MODE3 mode3{};
  S_SHADOW_FIT_MODE2 mode2{};
  S_SHADOW_MAPPER_CAMERA camera{};
  float slopeBias = 0.0f;
  float constantBias = 0.0f;
  uint8_t biasChanged = 0;
  uint8_t preparedForDepth = 0;
  uint8_t depthTexture = 0;
  uint8_t lightChanged = 0;
  float biasScale = -1.0f;
  float minimumBias = 0.0f;
  // Set by the mapper's owner when the shadow texture is read upside down:
  // the owner's "sbias" uploads then negate the scale and the bias.
  uint8_t biasFlip = 0;
  uint32_t defaultWidth = 0, defaultHeight = 0;
  CShadowMapper** currentCell = nullptr;
  float treeRows[2][4] = {};

 private:
  // Device state BeginPass changed and EndPass restores.
  struct SavedStates {
    float slopeScaleBias, depthBias;
    uint32_t alphaFunc, alphaRef;
    uint8_t depthBiasOn;
    uint8_t scissorEnable;
    uint8_t colorWrite[4], alphaWrite[4];
  };
  SavedStates saved_{};
  S_MATRIX44 savedViewProjection_{};
  uint8_t passOpen_ = 0;
  uint8_t viewProjectionSwapped_ = 0;
  alignas(16) uint8_t blockStorage_[sizeof(ShaderRegisterBlock) + sizeof(S_SHADER_REG_ENTRY)] = {};
};

}  // namespace hxgl
