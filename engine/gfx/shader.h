#pragma once
// hxgl::CShader: the engine's material shader. One object per shader class
// instance, built from one shader library: option groups and a variant pick
// a technique from the library's pass table, passes bind their shaders and
// samplers, parameters live in register blocks and go to the device through
// the shader state manager.
//
// Sections:
//   1. Records (material textures, the sampler binding table)
//   2. The class: virtual operations in slot order, then the members that
//      select passes and samplers and set parameters, then the fields in
//      their order.
//
// The 38 virtual operations are declared here in slot order with their base
// behaviour; shader classes override what they need.

#include <cstdint>

#include "engine/core/memory/resource.h"
#include "engine/gfx/shader_file.h"
#include "engine/gfx/shader_register_block.h"

namespace pf::gfx {
struct Caps;
}

namespace hxgl {

class CDX9GraphicsDevice;
class CDX9TexContext;
class CShaderAccessory;
class CShaderStateManager;
class IMemoryAllocator;

// --- 1. Records ---

struct S_SHADER_MATERIAL_TEXTURE {
  uint16_t texture;       // index into the material texture set
  uint16_t texCoordSet;
  uint16_t vertexKind;
  uint16_t pixelKind;     // entry 0: also the stage-0 format code
  int16_t a, b;           // the stage pair option group 4 compares
};
static_assert(sizeof(S_SHADER_MATERIAL_TEXTURE) == 12);

struct S_SHADER_MATERIAL_TEXTURES {
  uint16_t entryCount;
  uint16_t stageEntries;  // the first entries bind stages 0, 1, ...
  int16_t specular;       // specular-map entry, -1: none
  uint16_t unused;
  S_SHADER_MATERIAL_TEXTURE entries[16];
};
static_assert(sizeof(S_SHADER_MATERIAL_TEXTURES) == 200);

// One slot per sampler kind: kinds 0..31 at slots 0..31, 128..135 at 32..39.
struct S_SHADER_SAMPLER_SLOT {
  uint16_t stage;         // 16: none
  uint16_t texCoordSet;   // 8: none
  uint16_t entry;         // material entry index
  const char* name;
};

struct S_SHADER_SAMPLER_TABLE {
  S_SHADER_SAMPLER_SLOT vertex[40];
  S_SHADER_SAMPLER_SLOT pixel[40];
  uint32_t setsInUse;     // highest texture-coordinate set + 1
  uint32_t empty;         // 1 after a reset, 0 once a slot is written
};

// State flag bits.
enum SHADER_STATE_FLAG_ID : uint32_t {
  SHADER_FLAG_DEPTH_ONLY = 1u << 1,
  SHADER_FLAG_VARIANT_UPDATES_PASSES = 1u << 2,
  SHADER_FLAG_REBIND = 1u << 3,
  SHADER_FLAG_PASS_TABLE_STALE = 1u << 4,
  SHADER_FLAG_VARIANT_REQUESTED = 1u << 5,
  SHADER_FLAG_MATERIAL_CHANGED = 1u << 6,
  SHADER_FLAG_RECHECK_STAGES = 1u << 7,
  SHADER_FLAG_SAMPLERS_CHANGED = 1u << 8,
  SHADER_FLAG_TEXCOORDS = 1u << 9,
  SHADER_FLAG_SHADOW_SAMPLERS = 1u << 10,
  SHADER_FLAG_DECORATED_COMMIT = 1u << 11,
};

// Option presence word: bit 2k group k present, 2k + 1 more than one entry;
// bit 12 variants, bit 13 more than one.
inline constexpr uint32_t kShaderOptionPresent = 1;

// A stage texture word that leaves the device's stage as it is (0 unbinds
// it; anything else is the texture slot to bind).
inline constexpr uintptr_t kShaderStageLeave = 1;

// Blocks a pass object binds: five system blocks, the own block and four
// accessory blocks.
inline constexpr uint32_t kShaderPassBlocks = 10;

// --- 2. The class ---

class CShader : public CResource {
 public:
  // Slot 0 is the destructor, 1 IsSafe (false), 2 Destroy: the destructor,
  // then the object's block goes back to its allocator.
  void Destroy() override;
  int32_t AddRef() { return AddRefUnderGlobalLock(); }
  int32_t Release() { return ReleaseUnderGlobalLock(); }

  virtual void ReleasePassObjects();                                       // 3
  virtual int32_t MatchOption0(const S_SHADER_OPTION0* req, bool* exact);  // 4
  virtual int32_t MatchOption1(const S_SHADER_OPTION1* req, bool* exact);  // 5
  virtual int32_t MatchOption2(const S_SHADER_OPTION2* req, bool* exact);  // 6
  virtual int32_t MatchOption3(const S_SHADER_OPTION3* req, bool* exact);  // 7
  virtual int32_t MatchOption4(const S_SHADER_OPTION4* req, bool* exact);  // 8
  virtual int32_t MatchOption5(const S_SHADER_OPTION5* req, bool* exact);  // 9
  virtual bool ApplyRenderStates();                                        // 10
  virtual void ReleaseRenderStates();                                      // 11
  virtual uint32_t Begin();                                                // 12
  virtual void End();                                                      // 13
  virtual bool BeginPass(int32_t pass);                                    // 14
  virtual void EndPass();                                                  // 15
  virtual void CommitChanges();                                            // 16
  // Slots 17-19: class hooks, false in the base.
  virtual bool ClassHook(void* a, void* b, void* c);                       // 17
  virtual bool ClassHookB();                                               // 18
  virtual bool ClassHookC();                                               // 19
  virtual CShaderAccessory* FindAccessory(const char* name);               // 20
  virtual uint32_t CountListItems(const void* record);                     // 21
  virtual uint32_t GetListItem(char* buffer, uint32_t size, const void* record,
                               uint32_t i);                                // 22
  virtual const char* GetName();                                           // 23
  virtual void ResolveParameterHandles(void* list);                        // 24
  virtual void SetResource(uint32_t kind, void* a, void* b);               // 25
  virtual void SetResourceEx(uint32_t kind, void* a, void* b);             // 26
  virtual bool ValidateMaterial();                                         // 27
  virtual void BindSamplers(S_SHADER_SAMPLER_TABLE* table);                // 28
  virtual void OnVariantNotFound();                                        // 29
  virtual bool MatchVariant(const void* block, const void* key);           // 30
  virtual bool SetOption0(uint32_t i);                                     // 31
  virtual bool SetOption1(uint32_t i);                                     // 32
  virtual bool SetOption2(uint32_t i);                                     // 33
  virtual bool SetOption3(uint32_t i);                                     // 34
  virtual bool SetOption4(uint32_t i);                                     // 35
  virtual bool SetOption5(uint32_t i);                                     // 36
  virtual bool SetVariant(uint32_t i);                                     // 37


  // Called once by the creator after the object (and its accessories) is
  // built in place. `ownStorage` holds the own register block when `chain`
  // is given; `variantBuffers` two variant blocks of the library's size.
  bool Setup(void* ownStorage, CDX9GraphicsDevice* device, IMemoryAllocator* allocator, CShaderFile* library,
             const S_SHADER_REG_NAME_NODE* chain, uint32_t blockCount, ShaderRegisterBlock* const* blocks,
             S_SHADER_PASS_OBJECT** vertexArray, S_SHADER_PASS_OBJECT** pixelArray, uint8_t* variantBuffers);
  // Missing pass objects of the current technique; of the whole library
  // (then the bytecode goes once every object exists).
  bool CreatePassObjects();
  bool CreateAllPassObjects();
  // Pass i's shaders to the state manager (-1: none), creating the
  // technique's pass objects first when flag 3 asks for it.
  bool BindPassShaders(int32_t pass);
  bool ResolveTechnique();
  void PrepareDraw();
  // The light arrays and records the technique's group-0 counts take, when
  // either changed, then the manager's registers: the end of every commit.
  void CommitLightsAndRegisters();
  bool SetMaterialDesc(const S_SHADER_MATERIAL_TEXTURES* record, CDX9TexContext* textures, uint32_t indexOffset);
  bool SelectTextureStages(const S_SHADER_MATERIAL_TEXTURES* record, CDX9TexContext* textures);
  bool ConfigureSkinning(uint32_t influences, uint32_t streams, uint32_t kind, uint32_t flags);
  bool ConfigureColourSources(uint32_t word, const float colours[16]);
  // `count` skinning matrices (16 floats each, row-major) into the state
  // manager's bone rows, which are bound to 'mL2W' with their rows marked
  // changed; matrices past the 128 bone slots are dropped. False without a
  // manager or matrices.
  bool SetSkinMatrices(uint32_t count, const float* matrices);
  bool SetNamedFloats(const char* name, uint32_t type, const float* values);
  bool SetFloatsByHandle(uint32_t handle, uint32_t type, uint32_t count, const float* values, const char* name);
  void SetControlVectors(uint32_t n, float* rows);
  ShaderRegisterBlock* FindRegisterBlockByNode(const S_SHADER_REG_NAME_NODE* node) const;
  // The blocks a pass object's bindings follow, in binding order: the
  // system blocks (the object block limited to the library's system
  // parameters by its mask), the own block and the accessory blocks.
  // Their slot counts are the state manager's for the current shader.
  uint32_t PassBlocks(const ShaderRegisterBlock* order[kShaderPassBlocks], uint64_t masks[kShaderPassBlocks]) const;
  bool AddRegisterBlock(ShaderRegisterBlock* block);

  // Rebuilds the 16 sampler names: the group-4 stages, "sSpMap", the
  // shadow samplers of the group-0 shadow selector and "sJitter", then the
  // current pass's own samplers at their stages. Flag 10 marks a change of
  // the shadow layout.
  void BuildSamplerTable();
  // Points the shader at the record of entry `pass` of the current
  // technique; a new record rebuilds the samplers and the binding table.
  void SetCurrentPass(int32_t pass);
  // With flag 4: the technique of the current selection, the remembered
  // pass (or 0) selected again.
  void UpdatePassTable();
  // The named-parameter front: a handle (bits 14-15 the block) and a name
  // into the own or accessory blocks; false when no block knows it.
  bool SetParameterFloats(uint32_t handle, uint32_t type, uint32_t count, const float* values,
                          const char* name);
  // The handle of a named parameter (own block first, then the accessory
  // blocks); -1 when no block knows the name.
  int32_t FindParameterHandle(const char* name) const;
  // One integer switch of the state manager's object block (an int or bool
  // entry holding its value, such as 'nBLoop', 'nSSLoop' or 'nSFilter'),
  // written and marked only on a change. Float entries and entries bound to
  // a buffer are left as they are.
  void SetCachedState(int32_t i, int32_t n);
  // The sampler binding table as a reset leaves it.
  static void ResetSamplerTable(S_SHADER_SAMPLER_TABLE* table);

  // Group-0 fields of the current entry.
  uint32_t MainLightKind() const { return group0[5] == 4 ? 0 : group0[5]; }
  uint32_t ShadowMode() const { return group0[8]; }
  uint32_t Group4Flags() const;
  uint32_t Group4Stages() const;

  // --- fields, in order ---
  CDX9GraphicsDevice* device = nullptr;  // referenced
  IMemoryAllocator* allocator = nullptr;
  CShaderFile* library = nullptr;        // referenced
  CShaderStateManager* manager = nullptr;
  ShaderRegisterBlock* ownBlock = nullptr;
  ShaderRegisterBlock* accessoryBlocks[4] = {};
  S_SHADER_PASS_OBJECT** vertexPasses = nullptr;  // one per vertex shader of the library
  S_SHADER_PASS_OBJECT** pixelPasses = nullptr;
  uintptr_t stageTextures[16] = {};      // 1: leave the stage, 0: no texture, else the texture
  const char* samplerNames[16] = {};
  S_SHADER_SAMPLER_TABLE samplerTable{};
  float stageTexCoords[16] = {};
  S_SHADER_MATERIAL_TEXTURES material{};
  uint32_t materialStages = 0;
  int64_t passRecord = -1;               // offset of the current pass record, -1: none
  CDX9TexContext* textureSet = nullptr;  // referenced
  uint32_t optionPresence = 0;
  uint32_t group0[12] = {};
  uint32_t group1 = 0;
  uint32_t group2[4] = {};
  uint32_t group3[2] = {};
  uint8_t group4[40] = {};
  uint32_t group5 = 0;
  uint8_t* currentVariant = nullptr;
  uint8_t* requestedVariant = nullptr;
  uint32_t stageSamplerCount = 0;
  int32_t firstShadowSampler = -1;
  uint32_t shadowSamplerCount = 0;
  uint32_t totalSamplerCount = 0;
  uint32_t optionIndices[7] = {};        // groups 0..5 and the variant
  uint32_t technique = 0;                // first pass-table entry of the technique
  int32_t currentPass = -1;
  uint32_t stateFlags = 0;

 protected:
  // Reference count 1, flags 6-9 set (class flags are the subclass's).
  CShader();
  ~CShader() override;

 private:
  bool CreatePassObject(bool vertex, uint32_t index);
  int32_t ResolveHandleFrom(int32_t cached, const char* name) const;
  // The texture slot of material entry texture index i, or 0.
  uintptr_t MaterialTexture(uint32_t i) const;
  uint32_t RouteStageTextures();
  void RouteMaskTextures();
  void RouteKindTextures();
  void RouteShadowTextures();
  void UploadTextureBlendRows();
};

// Bindings of one stage over blocks in pass order.
uint32_t PassBindingCount(const ShaderRegisterBlock* const* order, uint32_t count, bool vertex);

// Whether caps meet the library's shader version codes; a code counts only
// when the library has shaders of its stage. Unknown codes fail.
bool CheckShaderVersionSupport(const pf::gfx::Caps& caps, uint32_t vertexCode, uint32_t pixelCode,
                               bool hasVertex, bool hasPixel);
bool CheckShaderVersionSupport(CDX9GraphicsDevice* device, const CShaderFile* library);

// Selects technique i (a variant of the library) only when it is not the
// current one, so a draw that names the technique it already has rebinds
// nothing; a technique request still waiting for the commit (flag 0x20) is
// dropped either way, the caller's choice standing. False for a null
// shader, a library without techniques or i past them.
bool SetTechniqueChecked(CShader* shader, uint32_t i);

// Shadow samplers a shadow-mapper kind needs (1 for kinds 0..12).
uint32_t ShadowSamplerCountOfKind(uint32_t kind);

// Texture resource kind of a texture-context texture.
inline constexpr uint32_t kShaderResourceContextTexture = 6;
// Hands texture i of `context` to the shader as resource kind 6 with the
// context; a null context passes neither, an index outside the context a
// null texture with the context.
void SetShaderTextureFromContext(CDX9TexContext* context, int32_t i, CShader* shader);
// Entry 0 of the shader's own block as one float.
void SetShaderSlot0Float(CShader* shader, float x);
// Binds the 128 bone slots of 48 bytes behind the first 64 bytes of
// `storage` to entry 0 of `block` and marks the first 3n rows dirty.
void CommitPaletteRegisters(ShaderRegisterBlock* block, uint8_t* storage, uint32_t n);
// The skinning palette of the shader's state manager (its 128 bone slots of
// 48 bytes) bound to 'mL2W' with the first 3n rows marked dirty.
void CommitShaderPaletteRegisters(CShader* shader, uint32_t n);

}  // namespace hxgl
