#pragma once
// CDeferredLightingMgr: the light pre-pass renderer's one object. It owns
// the geometry and light targets, borrows three screen targets of the 2D
// layer's table, keeps the four light-volume figures and the 107 shaders
// of the deferred shader set, and drops and rebuilds its targets around a
// device reset.
//
// Sections:
//   1. Constants and the shader tables
//   2. CDeferredRenderingBase and CDeferredLightingMgr
//   3. Process-wide entry points

#include <cstdint>

namespace hxgl {
class CDX9TexContext;
class CDX9Texture;
class CFigureBox;
class CFigurePlane;
class CFigureSphere;
class CShader;
}  // namespace hxgl
class CFigureSpot;

// ------------------------------------------------ 1. constants and tables ---

inline constexpr uint32_t kDeferredShaderCount = 107;
inline constexpr uint32_t kDeferredMaterialKinds = 139;
// A table value above the last shader index: the kind keeps its entry.
inline constexpr uint32_t kDeferredNoShader = 0xFF;
inline constexpr uint32_t kDeferredLightPassShader = 100;
inline constexpr uint32_t kDeferredRainShader = 103;
// Archive files: the effect textures and the two shader libraries (8-bit
// and 16-bit float light buffers).
inline constexpr int32_t kDeferredEffectTextureFile = 44;
inline constexpr int32_t kDeferredShaderFile8Bit = 42;
inline constexpr int32_t kDeferredShaderFileFloat = 43;
// Bind-by-id texture ids.
inline constexpr uint32_t kDeferredIdDepth = 128;
inline constexpr uint32_t kDeferredIdGeometry = 129;
inline constexpr uint32_t kDeferredIdOverlay = 134;
inline constexpr uint32_t kDeferredIdLight = 135;
// Engine surface format codes of the targets.
inline constexpr uint32_t kDeferredFormat8Bit = 1;
inline constexpr uint32_t kDeferredFormatFloat16 = 3;
// The 2D layer's table entries the manager borrows.
inline constexpr int32_t kDeferredDepthTableEntry = 0;
inline constexpr int32_t kDeferredSpareTableEntry = 1;
inline constexpr int32_t kDeferredOverlayTableEntry = 4;
// The game-mode flag under which material shaders get no overlay input.
inline constexpr uint32_t kGameModeFlagNoOverlay = 0x1000;

// {geometry shader, material shader} of each material kind.
struct DeferredMaterialEntry {
  uint8_t geometry;
  uint8_t material;
};
const DeferredMaterialEntry& DeferredMaterialTable(uint32_t kind);
// The write-depth shader (104 or 105) the depth pass uses for a kind, or
// kDeferredNoShader.
uint32_t DeferredDepthPassShader(uint32_t kind);
// Shaders 47-99 and 102 read the light buffer.
constexpr bool IsDeferredMaterialShader(uint32_t index) { return (index >= 47 && index <= 99) || index == 102; }

// ------------------------------------------------------ 2. the classes ---

class CDeferredRenderingBase {
 public:
  CDeferredRenderingBase();
  virtual ~CDeferredRenderingBase();
  CDeferredRenderingBase(const CDeferredRenderingBase&) = delete;
  CDeferredRenderingBase& operator=(const CDeferredRenderingBase&) = delete;

  // Release, then the four figures and the targets. False when a figure or
  // an owned target could not be made (what was made stays until Release).
  virtual bool Setup();
  // Shaders, figures, the borrowed targets (forgotten) and the owned ones.
  virtual void Release();
  virtual void ReleaseShaders();
  virtual hxgl::CDX9Texture* GetGeometryTarget() { return geometryTarget; }
  virtual bool GetGeometryTargetFlag() { return false; }
  virtual bool UseFloatGeometryTarget() { return false; }

  // The owned targets of width x height and the borrowed ones. False when
  // an owned target cannot be made.
  bool CreateTargets(int32_t width, int32_t height);
  // Drops the owned targets and forgets the borrowed ones.
  void DropTargets();

  hxgl::CFigurePlane* plane = nullptr;
  hxgl::CFigureSphere* sphere = nullptr;
  CFigureSpot* cone = nullptr;
  hxgl::CFigureBox* box = nullptr;
  hxgl::CDX9Texture* geometryTarget = nullptr;  // owned
  hxgl::CDX9Texture* depthTarget = nullptr;     // borrowed
  hxgl::CDX9Texture* spareTarget = nullptr;     // borrowed
  hxgl::CDX9Texture* lightTarget = nullptr;     // owned
  hxgl::CDX9Texture* overlayTarget = nullptr;   // borrowed
  hxgl::CDX9TexContext* effectTextures = nullptr;
  hxgl::CShader* shaders[kDeferredShaderCount] = {};
};

class CDeferredLightingMgr final : public CDeferredRenderingBase {
 public:
  CDeferredLightingMgr() = default;
  ~CDeferredLightingMgr() override;

  // Unbinds the light inputs of the material shaders, then releases the
  // shaders and the effect textures.
  void ReleaseShaders() override;

  // The light target as id 135 and, unless game-mode flag 0x1000 is set,
  // the overlay target as id 134; a null target binds nothing.
  void BindLightInputs(hxgl::CShader* shader);
  // Binds the light pass's depth and geometry inputs and every material
  // shader's light inputs.
  void BindTargetInputs();
  // Device lost: the shader bindings of the targets are undone, the
  // borrowed targets forgotten and the owned ones released.
  void ReleaseTargets();
  // After the reset: the targets at the current render size, bound again
  // as at load. False when an owned target cannot be made.
  bool RecreateTargets();
  // The current viewport as a fraction of the geometry target; with
  // `halfTexel` half a texel is added to the origin. False (nothing
  // written) without a geometry target or device.
  bool GetTargetUVRect(float out[4], bool halfTexel) const;
};

// ------------------------------------------------------- 3. entry points ---

// The manager, or null.
CDeferredLightingMgr* GetDeferredLightingMgr();
// Constructs the manager on the program heap (null, nothing allocated, when
// the heap is short) and stores it in the global pointer.
CDeferredLightingMgr* CreateDeferredLightingMgr();
// Destroys any manager, creates a new one and sets it up; the manager or
// null.
CDeferredLightingMgr* CreateAndSetupDeferredLightingMgr();
// Release, delete, pointer null.
void DestroyDeferredLightingMgr();
// The device-loss pair over the global manager (nothing without one;
// the restore answers true then).
void ReleaseDeferredLightingTargets();
bool RecreateDeferredLightingTargets();
// GetTargetUVRect of the global manager; false without one.
bool GetDeferredTargetUVRect(float out[4], bool halfTexel);
hxgl::CDX9Texture* GetDeferredDepthTarget();
// The pre-light accessories' screen rectangle := the manager's target
// rectangle with the half-texel offset (unchanged without a manager).
void UpdatePreLightTargetUVRect();
