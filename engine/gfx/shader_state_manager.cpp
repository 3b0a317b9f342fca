/*
 * Holds one shared set of shader constants and sends the changed ones to the D3D9 device for the
 * current shader. Setters write into system blocks and mark entries dirty; choosing a shader
 * decides which object entries are active and adds the shader's own and accessory blocks; choosing
 * a pass object lays those blocks out in register slots. Commit then derives the dependent
 * matrices and scattering values and uploads what is both dirty and bound, so shader and pass come
 * before it. Light arrays take another path: they are gathered from scene and extra lights,
 * uploaded at once and unbound again. A pass layout fixes the registers for a stage, after which
 * only the program changes.
 */
#include "engine/gfx/shader_state_manager.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <new>

#include "engine/core/memory/alloc_tag.h"
#include "engine/core/memory/dx9_system.h"
#include "engine/core/memory/i_memory_allocator.h"
#include "engine/core/math/matrix44.h"
#include "engine/core/threads/shadow_cascade_set.h"
#include "engine/gfx/dx9_graphics_device.h"
#include "engine/gfx/scene_shadow_object.h"
#include "engine/gfx/shader.h"
#include "engine/gfx/shader_register_table.h"
#include "pf/gfx.h"

namespace hxgl {

namespace {

// Stage masks: V vertex, P pixel (with the carried bits 2-4 where names
// have them).
constexpr uint8_t V = kShaderStageVertex, P = kShaderStagePixel, VP = V | P;
constexpr uint8_t F4 = SHADER_REG_FLOAT4, MAT = SHADER_REG_MATRIX, INT = SHADER_REG_INT,
                  BOOL = SHADER_REG_BOOL, FLT = SHADER_REG_FLOAT;

// A row's position is its entry index, so the order must agree with the SHADER_ constants. The
// last number is the array length, 0 for a single value: the 384 rows of mL2W are 128 bones of
// three rows.
const S_SHADER_REG_NAME kTransformNames[] = {
    {"mL2W", V, F4, 384}, {"mW2P", VP | 4, MAT, 0}, {"mW2S", VP | 4, MAT, 4}, {"mP2S", VP, MAT, 4}};
const S_SHADER_REG_NAME kMaterialNames[] = {{"cDiff", VP, F4, 0},    {"cAmb", VP, F4, 0},
                                            {"cSpec", VP, F4, 0},    {"cEmis", VP, F4, 0},
                                            {"vDiffSrc", VP, F4, 0}, {"vMatSrc", VP, F4, 0},
                                            {"bSpec", VP, BOOL, 0}};
// The six arrays litDir to litCos must stay together and in this order: entries 3 to 8 are
// addressed as light arrays 0 to 5 by their distance from litDir, and UploadLightRows clears their
// dirty bits with one mask.
const S_SHADER_REG_NAME kLightingNames[] = {
    {"ambLit", VP, F4, 0},  {"fog", VP | 4, F4, 0},  {"cFog", VP, F4, 0},
    {"litDir", VP | 4, F4, 24}, {"litPos", VP, F4, 16}, {"litCol", VP, F4, 32},
    {"litAmb", VP, F4, 24}, {"litAtt", VP, F4, 16}, {"litCos", VP, F4, 8}};
const S_SHADER_REG_NAME kCameraNames[] = {{"vEye", VP | 4, F4, 0}, {"vCamD", VP, F4, 0}};
// The position here is also the bit number in a shader's system mask. An entry with stage mask 0,
// such as vTimer, can be active but receives no slot in either stage.
const S_SHADER_REG_NAME kObjectNames[SHADER_OBJECT_ENTRIES] = {
    {"mL2P", V, MAT, 0},      {"mL2WT", V, F4, 3},     {"bSkin", V, BOOL, 3},   {"nBLoop", V, INT, 0},
    {"wmask", V, F4, 2},      {"nStageNum", VP, FLT, 0}, {"texIdx", VP, F4, 2}, {"texBlend", P, F4, 21},
    {"vSpMap", P, F4, 0},     {"vSAMap", P, F4, 0},    {"bSM", P, BOOL, 3},     {"bMatIdx", V, FLT, 0},
    {"bNN", V, BOOL, 0},      {"vCtrl", V, F4, 1},     {"txTrs01", V, F4, 0},   {"txTrs23", V, F4, 0},
    {"txTrs45", V, F4, 0},    {"txTrs67", V, F4, 0},   {"vDithAlp", P, F4, 0},  {"nDirLit", VP, INT, 0},
    {"nPtLit", VP, INT, 0},   {"nSpotLit", VP, INT, 0}, {"nHemiLit", VP, INT, 0}, {"nSSLoop", P, INT, 0},
    {"jitter", P, F4, 0},     {"Scat", VP | 4, F4, 4}, {"sdplane", P, F4, 0},   {"scSM", P, F4, 0},
    {"scSM2", P, F4, 0},      {"vLPlane", P, F4, 12},  {"vTimer", 0, F4, 0},    {"vS2VZ", P, F4, 0},
    {"vSMDF", P, F4, 0},      {"vSMOf", P, F4, 4},     {"vCbW2S", VP, F4, 2},   {"mWV", VP, F4, 3},
    {"vATest", P, FLT, 0},    {"vS2LZ", P, F4, 8},     {"fLSize", P, FLT, 0},   {"scSMD", P, F4, 4},
    {"scSM2D", P, F4, 4},     {"nSFilter", P, INT, 0}};
// These entries have no stage, and the loops of BindBlocks and Commit stop before their block.
// Their dirty bits record that light data changed, until UploadLightRows has rebuilt the arrays.
const S_SHADER_REG_NAME kLightRecordNames[] = {{"DirLit", 0, F4, 16},
                                               {"PointLit", 0, F4, 32},
                                               {"SpotLit", 0, F4, 48},
                                               {"HemiLit", 0, F4, 24},
                                               {"MainLit", 0, F4, 6}};

// The chains follow the order of the block ids, because Build pairs kChains[b] with blocks_[b].
const S_SHADER_REG_NAME_NODE kChains[SHADER_SYSTEM_BLOCKS] = {
    {nullptr, 0, 4, kTransformNames},   {nullptr, 0, 7, kMaterialNames},
    {nullptr, 0, 9, kLightingNames},    {nullptr, 0, 2, kCameraNames},
    {nullptr, 0, SHADER_OBJECT_ENTRIES, kObjectNames}, {nullptr, 0, 5, kLightRecordNames}};

// One bit for each object entry; the shift needs fewer than 64 of them.
constexpr uint64_t kObjectMask = (uint64_t{1} << SHADER_OBJECT_ENTRIES) - 1;

CShaderStateManager* g_manager = nullptr;

void Identity(float* m) {
  std::memset(m, 0, 64);
  m[0] = m[5] = m[10] = m[15] = 1.0f;
}

// Row-vector order: a is applied first, then b. The product is built in a temporary, so out may be
// a or b.
void Multiply(float* out, const float* a, const float* b) {
  float r[16];
  for (int i = 0; i < 4; ++i)
    for (int j = 0; j < 4; ++j) {
      float s = 0;
      for (int k = 0; k < 4; ++k) s += a[i * 4 + k] * b[k * 4 + j];
      r[i * 4 + j] = s;
    }
  std::memcpy(out, r, 64);
}

// The temporary allows transposing in place, which Commit does with its local matrix.
void Transpose(float* out, const float* m) {
  float r[16];
  for (int i = 0; i < 4; ++i)
    for (int j = 0; j < 4; ++j) r[i * 4 + j] = m[j * 4 + i];
  std::memcpy(out, r, 64);
}

// Inverse of the upper-left 3x3 into rows 0..2 (w 0); false when singular.
bool Inverse3x3(float* out, const float* m) {
  const float a = m[0], b = m[1], c = m[2], d = m[4], e = m[5], f = m[6], g = m[8], h = m[9], i = m[10];
  const float det = a * (e * i - f * h) - b * (d * i - f * g) + c * (d * h - e * g);
  // On a zero determinant out is left untouched, so the caller's previous inverse stays in force.
  if (det == 0.0f) return false;
  const float inv = 1.0f / det;
  const float r[12] = {(e * i - f * h) * inv, (c * h - b * i) * inv, (b * f - c * e) * inv, 0,
                       (f * g - d * i) * inv, (a * i - c * g) * inv, (c * d - a * f) * inv, 0,
                       (d * h - e * g) * inv, (b * g - a * h) * inv, (a * e - b * d) * inv, 0};
  std::memcpy(out, r, sizeof r);
  return true;
}

void Set4(ShaderRegisterBlock* block, int32_t i, float x, float y, float z, float w) {
  const float v[4] = {x, y, z, w};
  SetCachedVec4(block, i, v);
}

// Takes red, green, blue, alpha and packs alpha into the top byte: (1, 0.5, 0, 1) becomes
// 0xFFFF7F00, as 127.5 is cut to 127. Channels are masked and not clamped, so the input has to lie
// in 0 to 1.
uint32_t PackColour(const float* c) {
  auto channel = [](float v) { return static_cast<uint32_t>(static_cast<int32_t>(v * 255.0f)) & 0xFF; };
  return channel(c[3]) << 24 | channel(c[0]) << 16 | channel(c[1]) << 8 | channel(c[2]);
}

}  // namespace

// Compared as floats, not bytes: 0 equals -0, and a matrix holding a NaN differs even from itself
// and so counts as changed.
bool IsEqualMatrix(const float* a, const float* b) {
  for (int k = 0; k < 16; ++k) {
    if (!(a[k] == b[k])) return false;
  }
  return true;
}

// ------------------------------------------------------------- creation ---

CShaderStateManager* CShaderStateManager::Current() { return g_manager; }

// The first caller's device and allocator are the ones kept; later callers get the same manager
// with one more reference, and their arguments are ignored. Returns null when the memory cannot be
// had.
CShaderStateManager* CShaderStateManager::GetOrCreate(CDX9GraphicsDevice* device, IMemoryAllocator* allocator) {
  pf::os::CCriticalSection& lock = GetGlobalResourceLock();
  lock.Enter();
  CShaderStateManager* manager = g_manager;
  if (manager != nullptr) {
    ++manager->refCount_;
    lock.Leave();
    return manager;
  }
  if (allocator == nullptr) allocator = GetSystemAllocator();
  void* memory = allocator != nullptr
                     ? allocator->AllocZeroed(sizeof(CShaderStateManager), MakeAllocTag(ALLOC_KIND_SHADER))
                     : nullptr;
  if (memory == nullptr) {
    lock.Leave();
    return nullptr;
  }
  manager = new (memory) CShaderStateManager();
  manager->allocator_ = allocator;
  manager->refCount_ = 1;
  g_manager = manager;
  lock.Leave();
  if (device != nullptr) device->AddRef();
  manager->device_ = device;
  manager->Build();
  return manager;
}

void CShaderStateManager::Build() {
  for (uint32_t b = 0; b < SHADER_SYSTEM_BLOCKS; ++b) {
    // The blocks live in storage inside the manager, so they need no allocation of their own and
    // end with it.
    blocks_[b] = reinterpret_cast<ShaderRegisterBlock*>(blockStorage_[b]);
    InitRegisterEntries(blocks_[b], &kChains[b]);
  }
  ShaderRegisterBlock* object = blocks_[SHADER_BLOCK_OBJECT];
  object->active = &active_;
  // With mask 0 no object entry has a register slot until a shader is chosen.
  ApplySystemMask(0);

  ShaderRegisterBlock* transform = blocks_[SHADER_BLOCK_TRANSFORM];
  for (uint32_t k = 0; k < 128; ++k) {
    // Twelve floats a bone, with ones on the diagonal of the 3 x 4 form. The other floats are not
    // written here and must already be zero.
    float* rows = boneRows_ + k * 12;
    rows[0] = rows[5] = rows[10] = 1.0f;
  }
  Identity(worldToProjection_);
  for (int k = 0; k < 4; ++k) {
    Identity(worldToScreen_ + 16 * k);
    Identity(projectionToScreen_ + 16 * k);
  }
  Identity(localToProjection_);
  Identity(localToWorldInverse_);
  Identity(worldView_);
  // The matrix entries are tied to the manager's own arrays once. Setters such as
  // SetWorldToProjection afterwards write the array and mark its range dirty, without binding it
  // again.
  BindRegisterBufferAlt(SHADER_mL2W, transform, boneRows_, sizeof boneRows_);
  BindRegisterBufferAlt(SHADER_mW2P, transform, worldToProjection_, sizeof worldToProjection_);
  BindRegisterBufferAlt(SHADER_mW2S, transform, worldToScreen_, sizeof worldToScreen_);
  BindRegisterBufferAlt(SHADER_mP2S, transform, projectionToScreen_, sizeof projectionToScreen_);
  BindRegisterBuffer(SHADER_mL2P, object, localToProjection_, sizeof localToProjection_);
  BindRegisterBuffer(SHADER_mL2WT, object, localToWorldInverse_, sizeof localToWorldInverse_);
  BindRegisterBuffer(SHADER_mWV, object, worldView_, sizeof worldView_);
  BindRegisterBufferAlt(SHADER_texIdx, object, texIdx_, sizeof texIdx_);
  BindRegisterBufferAlt(SHADER_texBlend, object, texBlend_, sizeof texBlend_);
  BindRegisterBufferAlt(SHADER_Scat, object, scattering_, sizeof scattering_);
  BindRegisterBufferAlt(SHADER_wmask, object, wmask_, sizeof wmask_);

  ShaderRegisterBlock* material = blocks_[SHADER_BLOCK_MATERIAL];
  Set4(material, SHADER_cDiff, 1, 1, 1, 1);
  Set4(material, SHADER_cAmb, 1, 1, 1, 1);
  Set4(material, SHADER_cSpec, 0, 0, 0, 1);
  Set4(material, SHADER_cEmis, 0, 0, 0, 1);
  // These are the values ApplyColourSources writes when bits 1 and 5 of its word are clear, so the
  // register agrees with a word of zero.
  Set4(material, SHADER_vDiffSrc, 0, 0, 1, 1);
  SetCachedInt(material, SHADER_bSpec, 0);
  const int32_t off[3] = {0, 0, 0};
  SetCachedInt(object, SHADER_nBLoop, 0);
  SetCachedInts(object, SHADER_bSkin, off, 3);
  SetCachedInts(object, SHADER_bSM, off, 3);
  Set4(object, SHADER_jitter, 1, 1, 1, 1);
  Set4(object, SHADER_vTimer, 0, 0, 3600, 0);
}

void CShaderStateManager::Destroy() {
  ReleaseAndClear(&device_);
  ReleaseAndClear(&layout_);
  pf::os::CCriticalSection& lock = GetGlobalResourceLock();
  lock.Enter();
  // Cleared only while it still names this manager, so that a different current one is not lost.
  if (g_manager == this) g_manager = nullptr;
  lock.Leave();
  // Copied out first, since the member is gone once the destructor has run. The memory came from
  // this allocator through placement new, hence the explicit destructor call instead of delete.
  IMemoryAllocator* allocator = allocator_;
  this->~CShaderStateManager();
  allocator->Free(this);
}

// ------------------------------------------------------------ per frame ---

bool CShaderStateManager::SetupFrame() {
  // Without a scene nothing is written, and false tells the caller that the registers still hold
  // their earlier values.
  const S_SHADER_SCENE* scene = scene_;
  if (scene == nullptr) return false;
  ShaderRegisterBlock* records = blocks_[SHADER_BLOCK_LIGHT_RECORDS];
  for (uint32_t t = 0; t < 4; ++t) {
    // Lights are turned into registers: three point lights of four rows each are 12 rows, or 192
    // bytes.
    const uint32_t rows = scene->lightCounts[t] * kShaderLightRows[t];
    if (scene->lights[t] != nullptr && rows != 0) {
      BindRegisterBufferAlt(static_cast<int32_t>(t), records, const_cast<float*>(scene->lights[t]), rows * 16);
      MarkRegisterRangeDirty(records, static_cast<int32_t>(t), 0, rows);
    } else {
      // A type without lights is unbound, so that its entry does not go on naming the buffer of an
      // earlier frame.
      BindRegisterBufferAlt(static_cast<int32_t>(t), records, nullptr, 0);
    }
  }
  SetLightCountRegisters();
  // The sun and ambient light may have changed. The values are derived in Commit, and there only
  // in fog mode 4.
  scatteringPending_ = 1;
  SetCachedVec4(blocks_[SHADER_BLOCK_LIGHTING], SHADER_ambLit, scene->ambient);
  if (const S_SHADER_SCENE_CAMERA* camera = scene->camera) {
    ShaderRegisterBlock* cam = blocks_[SHADER_BLOCK_CAMERA];
    SetCachedVec4(cam, SHADER_vEye, camera->eye);
    const float range = camera->farDistance - camera->nearDistance;
    // x and y turn a depth z into a 0 to 1 value as z * x + y. Near 1 and far 101 give 0.01 and
    // -0.01, so z = 51 becomes 0.5. The two distances must differ.
    Set4(cam, SHADER_vCamD, 1.0f / range, -camera->nearDistance / range, range, camera->nearDistance);
    SetWorldToProjection(camera->worldToProjection);
    SetWorldViewSource(camera->worldToView);
  }
  SetFog(&scene->fog);
  return true;
}

// mainLight_ is one-based, 0 meaning none. The main light is taken out of the count of its type:
// three directional lights with mainLight_ 1 give nDirLit = 2.
void CShaderStateManager::SetLightCountRegisters() {
  static constexpr int32_t kCountEntries[4] = {SHADER_nDirLit, SHADER_nPtLit, SHADER_nSpotLit, SHADER_nHemiLit};
  for (uint32_t t = 0; t < 4; ++t) {
    int32_t count = static_cast<int32_t>((scene_ != nullptr ? scene_->lightCounts[t] : 0) + extraCounts_[t]);
    if (mainLight_ == t + 1 && count > 0) --count;
    SetCachedInt(blocks_[SHADER_BLOCK_OBJECT], kCountEntries[t], count);
  }
}

void CShaderStateManager::SetMainLightKind(uint32_t kind) {
  // Kind 4 is treated as no main light, so a hemisphere light is not taken out of its count.
  if (kind == 4) kind = 0;
  if (kind == mainLight_) return;
  const uint32_t previous = mainLight_;
  mainLight_ = kind;
  static constexpr int32_t kCountEntries[4] = {SHADER_nDirLit, SHADER_nPtLit, SHADER_nSpotLit, SHADER_nHemiLit};
  // The kind that stops being the main light gets its full count back here. The reduced count for
  // the new kind is written by SetLightCountRegisters.
  if (previous >= 1 && previous <= 4) {
    const uint32_t t = previous - 1;
    const uint32_t full = (scene_ != nullptr ? scene_->lightCounts[t] : 0) + extraCounts_[t];
    SetCachedInt(blocks_[SHADER_BLOCK_OBJECT], kCountEntries[t], static_cast<int32_t>(full));
  }
}

// An equal matrix is dropped early, which spares both the upload and the rebuild of mL2P in
// Commit.
void CShaderStateManager::SetWorldToProjection(const float* matrix) {
  if (matrix == nullptr || IsEqualMatrix(worldToProjection_, matrix)) return;
  std::memcpy(worldToProjection_, matrix, 64);
  MarkRegisterRangeDirty(blocks_[SHADER_BLOCK_TRANSFORM], SHADER_mW2P, 0, 1);
}

// mW2S takes the matrices as given; mP2S gets each one multiplied behind the inverse view, so that
// it accepts view-space positions. With no camera the inverse stays the identity and both arrays
// are equal. Matrices past the fourth are ignored, matching the array length of 4.
void CShaderStateManager::SetShadowMatrices(const float* matrices, uint32_t count) {
  if (matrices == nullptr) return;
  count = std::min<uint32_t>(count, 4);
  S_MATRIX44 viewInverse{{{1, 0, 0, 0}, {0, 1, 0, 0}, {0, 0, 1, 0}, {0, 0, 0, 1}}};
  if (scene_ != nullptr && scene_->camera != nullptr) {
    S_MATRIX44 view;
    std::memcpy(&view, scene_->camera->worldToView, 64);
    MatrixInverseAffine(&view, &viewInverse);
  }
  for (uint32_t k = 0; k < count; ++k) {
    std::memcpy(worldToScreen_ + 16 * k, matrices + 16 * k, 64);
    S_MATRIX44 shadow, product;
    std::memcpy(&shadow, matrices + 16 * k, 64);
    // With row vectors the inverse view has to stand first: back to world space, then into shadow
    // space.
    MatrixMultiply4x4(&product, &viewInverse, &shadow);
    std::memcpy(projectionToScreen_ + 16 * k, &product, 64);
  }
  MarkRegisterRangeDirty(blocks_[SHADER_BLOCK_TRANSFORM], SHADER_mW2S, 0, count);
  MarkRegisterRangeDirty(blocks_[SHADER_BLOCK_TRANSFORM], SHADER_mP2S, 0, count);
}

void CShaderStateManager::SetWorldViewSource(const float* matrix) {
  if (matrix == nullptr) return;
  // Transposed so that each register holds one column of the matrix. Three rows are enough for an
  // affine view, whose last column is (0, 0, 0, 1).
  Transpose(worldView_, matrix);
  MarkRegisterRangeDirty(blocks_[SHADER_BLOCK_OBJECT], SHADER_mWV, 0, 3);
}

// ---------------------------------------------------------- the shader ---

void CShaderStateManager::ApplySystemMask(uint64_t mask) {
  // Activates the object entries named in mask and numbers their slots afresh, in entry order and
  // separately for each stage. Bits 0, 2 and 7 give mL2P vertex slot 0, bSkin vertex slot 1 and
  // texBlend pixel slot 0. Bits beyond the table are dropped.
  mask &= kObjectMask;
  ShaderRegisterBlock* object = blocks_[SHADER_BLOCK_OBJECT];
  const uint64_t previous = active_.mask;
  active_.mask = mask;
  active_.count = 0;
  object->vertexSlots = object->pixelSlots = 0;
  for (uint32_t i = 0; i < object->entryCount; ++i) {
    S_SHADER_REG_ENTRY& e = object->Entries()[i];
    e.vertexSlot = e.pixelSlot = -1;
    if ((mask >> i & 1) == 0) continue;
    // An entry that was inactive may remember registers from an earlier program, so they are
    // forgotten here. One that stays active keeps its registers.
    if ((previous >> i & 1) == 0) {
      e.vertexCode = e.pixelCode = -1;
      e.vertexHandle = e.pixelHandle = nullptr;
      e.vertexRows = e.pixelRows = 0;
    }
    active_.indices[active_.count++] = static_cast<uint8_t>(i);
    const uint8_t stages = kObjectNames[i].stageMask;
    if (stages & kShaderStageVertex) e.vertexSlot = static_cast<int16_t>(object->vertexSlots++);
    if (stages & kShaderStagePixel) e.pixelSlot = static_cast<int16_t>(object->pixelSlots++);
  }
  // An entry that went inactive loses its bound bit, so Commit will not compute or send anything
  // for it.
  object->bound &= mask;
}

void CShaderStateManager::SetCurrentShader(CShader* shader) {
  if (shader == shader_) return;
  // A layout fits the shader it was made for only.
  DropPassLayout();
  shader_ = shader;
  if (shader == nullptr) {
    cachedOwn_ = nullptr;
    std::fill(std::begin(cachedAccessory_), std::end(cachedAccessory_), nullptr);
    ApplySystemMask(0);
    return;
  }
  // A block taken over from the previous shader is already on the device and is not sent again. A
  // different one may share its registers, so its entries are marked dirty as a whole.
  if (shader->ownBlock != cachedOwn_) {
    cachedOwn_ = shader->ownBlock;
    MarkAllRegistersDirty(cachedOwn_);
  }
  for (uint32_t k = 0; k < 4; ++k) {
    if (shader->accessoryBlocks[k] != cachedAccessory_[k]) {
      cachedAccessory_[k] = shader->accessoryBlocks[k];
      MarkAllRegistersDirty(cachedAccessory_[k]);
    }
  }
  // A shader without a library uses no object entries.
  ApplySystemMask(shader->library != nullptr ? shader->library->GetSystemMask() : 0);
  if ((shader->optionPresence & kShaderOptionPresent) != 0) {
    uint32_t caps[4];
    // The four counts after group0[0] are the lights the shader asks for, cut down to those
    // available. If they differ from the last upload, the light arrays no longer fit this shader.
    FindLightCaps(shader->group0 + 1, caps);
    bool differ = false;
    for (uint32_t t = 0; t < 4; ++t) differ |= caps[t] != usedLights_[t];
    if (differ) {
      ShaderRegisterBlock* records = blocks_[SHADER_BLOCK_LIGHT_RECORDS];
      // DirLit stands in for any type here: one dirty record is enough to show that the arrays are
      // out of date, whichever count differs.
      MarkRegisterRangeDirty(records, SHADER_DirLit, 0, records->Entries()[SHADER_DirLit].count);
    }
  }
}

// The own block comes first, then the accessory blocks in order. Slots are null where the shader
// has no such block, so callers have to check.
void CShaderStateManager::ShaderBlocks(ShaderRegisterBlock* out[5]) const {
  out[0] = cachedOwn_;
  for (uint32_t k = 0; k < 4; ++k) out[k + 1] = cachedAccessory_[k];
}

// Lays the blocks end to end: if the transform block uses 4 vertex slots, the material block
// starts at slot 4. The order is part of the contract with the pass objects, and moving a block
// would shift the slots of those after it.
void CShaderStateManager::BindBlocks(S_SHADER_PASS_OBJECT* pass, bool vertex, bool force) {
  auto bind = vertex ? BindBlockToVertexPass : BindBlockToPixelPass;
  uint32_t first = 0;
  for (uint32_t b = SHADER_BLOCK_TRANSFORM; b <= SHADER_BLOCK_OBJECT; ++b) {
    bind(blocks_[b], pass, first, force);
    first += vertex ? blocks_[b]->vertexSlots : blocks_[b]->pixelSlots;
  }
  ShaderRegisterBlock* own[5];
  ShaderBlocks(own);
  for (ShaderRegisterBlock* block : own) {
    if (block == nullptr) continue;
    bind(block, pass, first, force);
    first += vertex ? block->vertexSlots : block->pixelSlots;
  }
}

uint32_t CShaderStateManager::BindingCount(bool vertex) const {
  if (shader_ == nullptr) return 0;
  const ShaderRegisterBlock* order[kShaderPassBlocks];
  uint64_t masks[kShaderPassBlocks];
  return PassBindingCount(order, shader_->PassBlocks(order, masks), vertex);
}

void CShaderStateManager::DropPassLayout() {
  if (layout_ == nullptr) return;
  // Released before the force flags are set, which makes SetPassObject walk the blocks even when
  // the pass itself is unchanged.
  ReleaseAndClear(&layout_);
  // The blocks still hold the layout's registers: the next pass binding
  // must walk them again.
  forceVertex_ = forcePixel_ = 1;
}

// A layout is refused, and the one in use left alone, unless its system mask equals the shader's
// and the binding count agrees for each stage it covers. Therefore the shader must be set first.
// Null goes back to binding by pass.
bool CShaderStateManager::SetPassLayout(CShaderRegisterTable* layout) {
  if (layout == nullptr) {
    DropPassLayout();
    return true;
  }
  const uint64_t mask = shader_ != nullptr && shader_->library != nullptr ? shader_->library->GetSystemMask() : 0;
  if (shader_ == nullptr || layout->systemMask != mask) return false;
  for (const bool vertex : {true, false}) {
    if (layout->Valid(vertex) && layout->Count(vertex) != BindingCount(vertex)) return false;
  }
  if (layout != layout_) {
    // The new reference is taken before the old layout is released, so the release cannot take the
    // new one with it. Setting the same layout again adds no reference but still binds its blocks
    // anew.
    layout->AddRef();
    DropPassLayout();
    layout_ = layout;
  }
  for (const bool vertex : {true, false}) {
    S_SHADER_PASS_OBJECT* fixed = layout->LayoutPass(vertex);
    // A stage the layout does not cover is forced instead, so that its next pass object binds the
    // blocks itself.
    if (fixed != nullptr) {
      BindBlocks(fixed, vertex, true);
    } else {
      (vertex ? forceVertex_ : forcePixel_) = 1;
    }
  }
  return true;
}

void CShaderStateManager::SetVertexPassObject(S_SHADER_PASS_OBJECT* pass) { SetPassObject(pass, true); }
void CShaderStateManager::SetPixelPassObject(S_SHADER_PASS_OBJECT* pass) { SetPassObject(pass, false); }

// Takes one of three ways: under a valid layout only the program is swapped; an unchanged pass
// with nothing forced just selects its program again; otherwise the blocks are bound first and the
// program selected last.
void CShaderStateManager::SetPassObject(S_SHADER_PASS_OBJECT* pass, bool vertex) {
  S_SHADER_PASS_OBJECT*& current = vertex ? vertexPass_ : pixelPass_;
  uint8_t& forceFlag = vertex ? forceVertex_ : forcePixel_;
  // Bound anew when asked to, or when something else took the device's
  // shader of this stage.
  const void* expected = current == nullptr ? nullptr
                         : vertex         ? static_cast<const void*>(current->vertexShader)
                                          : static_cast<const void*>(current->pixelShader);
  const void* onDevice = device_ == nullptr ? nullptr
                         : vertex         ? static_cast<const void*>(device_->GetBoundVertexShader())
                                          : static_cast<const void*>(device_->GetBoundPixelShader());
  auto makeCurrent = [&](S_SHADER_PASS_OBJECT* p) {
    if (vertex) {
      SetCurrentVertexShaderObject(device_, p != nullptr ? p->vertexShader : nullptr);
    } else if (device_ != nullptr) {
      device_->BindPixelShader(p != nullptr ? p->pixelShader : nullptr);
    }
  };
  // Under a layout the blocks already sit at registers every program of
  // the stage agrees on; only the program itself changes.
  if (layout_ != nullptr && layout_->Valid(vertex)) {
    current = pass;
    makeCurrent(pass);
    return;
  }
  // A device shader other than the one of the current pass means someone else has used the stage,
  // so its registers cannot be relied on. The flag is used up here, once the layout path is ruled
  // out.
  const bool force = forceFlag != 0 || onDevice != expected;
  forceFlag = 0;
  if (!force && pass == current) {
    if (pass != nullptr) {
      makeCurrent(pass);
    } else {
      ShaderRegisterBlock* own[5];
      ShaderBlocks(own);
      for (ShaderRegisterBlock* block : own) {
        (vertex ? BindBlockToVertexPass : BindBlockToPixelPass)(block, nullptr, 0, false);
      }
    }
    return;
  }
  current = pass;
  BindBlocks(pass, vertex, force);
  makeCurrent(pass);
}

// --------------------------------------------------------------- commit ---

bool CShaderStateManager::EntryBound(SHADER_SYSTEM_BLOCK_ID block, int32_t i) const {
  return (blocks_[block]->bound >> i & 1) != 0;
}

// Derived values come first, because computing them marks object entries dirty that the upload
// loop below then sends. Done after the loop, they would reach the device one commit late.
void CShaderStateManager::Commit() {
  ShaderRegisterBlock* transform = blocks_[SHADER_BLOCK_TRANSFORM];
  ShaderRegisterBlock* object = blocks_[SHADER_BLOCK_OBJECT];
  const bool l2p = EntryBound(SHADER_BLOCK_OBJECT, SHADER_mL2P);
  const bool l2wt = EntryBound(SHADER_BLOCK_OBJECT, SHADER_mL2WT);
  // Bits 0 to 2 stand for mL2W, mW2P and mW2S. A moved object or a changed projection therefore
  // rebuilds the derived matrices, and the work is skipped when neither of them is bound.
  if ((l2p || l2wt) && (transform->dirty & 0x7) != 0) {
    // The first three bone rows are the local-to-world matrix in column
    // order; the row-order matrix is their transpose with (0, 0, 0, 1).
    float local[16];
    std::memcpy(local, boneRows_, 48);
    local[12] = local[13] = local[14] = 0.0f;
    local[15] = 1.0f;
    Transpose(local, local);
    if (l2p) {
      // Local to world first, then world to projection, in row-vector order.
      Multiply(localToProjection_, local, worldToProjection_);
      MarkRegisterRangeDirty(object, SHADER_mL2P, 0, 1);
    }
    // The inverse is stored by rows, so the dot products of a normal with the three rows apply the
    // inverse transpose, as uneven scaling requires. A singular matrix leaves the last inverse in
    // place and unmarked.
    if (l2wt && Inverse3x3(localToWorldInverse_, local)) {
      MarkRegisterRangeDirty(object, SHADER_mL2WT, 0, 3);
    }
  }
  if (scatteringPending_ != 0 && fogMode_ == 4) SetScattering();
  for (uint32_t b = SHADER_BLOCK_TRANSFORM; b <= SHADER_BLOCK_OBJECT; ++b) {
    ShaderRegisterBlock* block = blocks_[b];
    uint64_t mask = block->dirty & block->bound;
    // Inactive object entries have no slot in the current shader, so their dirty bits must not
    // cause an upload.
    if (block == object) mask &= active_.mask;
    UploadBlock(block, device_, mask);
    // Cleared as a whole, also for entries that were dirty but not bound; these must be marked
    // again when they come into use.
    block->dirty = 0;
  }
  ShaderRegisterBlock* own[5];
  ShaderBlocks(own);
  for (ShaderRegisterBlock* block : own) {
    if (block == nullptr) continue;
    UploadBlock(block, device_, block->dirty & block->bound);
    block->dirty = 0;
  }
}

// Sends the same entries as Commit but leaves the dirty bits set, so the vertex and the pixel half
// can be uploaded one after the other. It does not derive matrices or scattering.
void CShaderStateManager::UploadAll(void (*upload)(ShaderRegisterBlock*, CDX9GraphicsDevice*, uint64_t)) {
  for (uint32_t b = SHADER_BLOCK_TRANSFORM; b <= SHADER_BLOCK_OBJECT; ++b) {
    ShaderRegisterBlock* block = blocks_[b];
    upload(block, device_, block->dirty & block->bound & (b == SHADER_BLOCK_OBJECT ? active_.mask : ~0ull));
  }
  ShaderRegisterBlock* own[5];
  ShaderBlocks(own);
  for (ShaderRegisterBlock* block : own) {
    if (block != nullptr) upload(block, device_, block->dirty & block->bound);
  }
}

void CShaderStateManager::UploadAllVertex() { UploadAll(UploadBlockVertex); }
void CShaderStateManager::UploadAllPixel() { UploadAll(UploadBlockPixel); }

// --------------------------------------------------------------- lights ---

void CShaderStateManager::MarkLightRecords(uint32_t type, uint32_t rows) {
  MarkRegisterRangeDirty(blocks_[SHADER_BLOCK_LIGHT_RECORDS], static_cast<int32_t>(type), 0, rows);
}
void CShaderStateManager::SetExtraLights(uint32_t type, uint32_t count, const float* records) {
  // Null records force the count to zero, so the light totals do not include lights without data.
  // The pointer itself is kept, so the records must stay valid until the lights have been
  // uploaded.
  extraCounts_[type] = records != nullptr ? count : 0;
  extraLights_[type] = records;
}

// These four take rows, not lights: two changed directional records of two rows each need a value
// of 4.
void CShaderStateManager::SetDirLights(uint32_t rows) { MarkLightRecords(SHADER_LIGHT_DIRECTIONAL, rows); }
void CShaderStateManager::SetPointLights(uint32_t rows) { MarkLightRecords(SHADER_LIGHT_POINT, rows); }
void CShaderStateManager::SetSpotLights(uint32_t rows) { MarkLightRecords(SHADER_LIGHT_SPOT, rows); }
void CShaderStateManager::SetHemiLights(uint32_t rows) { MarkLightRecords(SHADER_LIGHT_HEMISPHERE, rows); }
void CShaderStateManager::SetExtraDirLights(uint32_t count, const float* records) {
  SetExtraLights(SHADER_LIGHT_DIRECTIONAL, count, records);
}
void CShaderStateManager::SetExtraPointLights(uint32_t count, const float* records) {
  SetExtraLights(SHADER_LIGHT_POINT, count, records);
}
void CShaderStateManager::SetExtraSpotLights(uint32_t count, const float* records) {
  SetExtraLights(SHADER_LIGHT_SPOT, count, records);
}
void CShaderStateManager::SetExtraHemiLights(uint32_t count, const float* records) {
  SetExtraLights(SHADER_LIGHT_HEMISPHERE, count, records);
}

// With three lights requested, one in the scene and one extra, the result is 2.
void CShaderStateManager::FindLightCaps(const uint32_t requested[4], uint32_t out[4]) const {
  for (uint32_t t = 0; t < 4; ++t) {
    const uint32_t available = (scene_ != nullptr ? scene_->lightCounts[t] : 0) + extraCounts_[t];
    out[t] = std::min(requested[t], available);
  }
}

// A null rotation leaves directions and positions as they are stored.
void CShaderStateManager::UploadLights(const uint32_t requested[4]) { UploadLightRows(requested, nullptr); }

void CShaderStateManager::UploadLightsTransformed(const uint32_t requested[4], const float rotation[9]) {
  UploadLightRows(requested, rotation);
}

// Light records: directional {direction, colour}; point {position, colour,
// second colour, attenuation}; spot {position, direction, colour, second
// colour, attenuation, cone}; hemisphere {axis, colour, second colour}.
void CShaderStateManager::UploadLightRows(const uint32_t requested[4], const float* rotation) {
  uint32_t used[4];
  // The arrays are filled for the requested counts, not the used ones. Missing lights are padded
  // with default rows, so a light's place depends on the request alone.
  FindLightCaps(requested, used);
  for (uint32_t t = 0; t < 4; ++t) usedLights_[t] = static_cast<uint8_t>(std::min<uint32_t>(used[t], 255));
  // Light k of type t: scene lights first, then the extra ones.
  auto light = [&](uint32_t t, uint32_t k) -> const float* {
    const uint32_t scene = scene_ != nullptr ? scene_->lightCounts[t] : 0;
    // With two scene lights and three requested, light 2 is the first extra one. A scene that
    // already fills the request leaves no room for extras.
    const uint32_t sceneUsed = std::min(scene, requested[t]);
    if (k < sceneUsed) return scene_->lights[t] != nullptr ? scene_->lights[t] + k * kShaderLightRows[t] * 4 : nullptr;
    const uint32_t extra = k - sceneUsed;
    return k < used[t] && extraLights_[t] != nullptr ? extraLights_[t] + extra * kShaderLightRows[t] * 4 : nullptr;
  };
  const float* eye = scene_ != nullptr && scene_->camera != nullptr ? scene_->camera->eye : nullptr;
  ShaderRegisterBlock* lighting = blocks_[SHADER_BLOCK_LIGHTING];
  // Builds one array in lightArrays_, sends it and unbinds it. fill receives a put function that
  // appends a row, taken from the record or, when that is null, from the four default numbers. An
  // array the shader has not bound costs nothing.
  auto emit = [&](int32_t entry, auto&& fill) {
    if ((lighting->bound >> entry & 1) == 0) return;
    const uint32_t array = static_cast<uint32_t>(entry - SHADER_litDir);
    float* rowsAt = const_cast<float*>(LightArray(array));
    // Rows beyond the declared length or the current array size are dropped by put, so a large
    // request cannot run into the next array.
    const uint32_t capacity = std::min<uint32_t>(lighting->Entries()[entry].nameCount, lightArrayRows_[array]);
    uint32_t rows = 0;
    fill([&](const float* row, float x, float y, float z, float w, bool rotate) {
      if (rows >= capacity) return;
      float* out = rowsAt + rows * 4;
      if (row != nullptr) {
        std::memcpy(out, row, 16);
      } else {
        out[0] = x, out[1] = y, out[2] = z, out[3] = w;
      }
      if (rotate && rotation != nullptr) {
        const float v[3] = {out[0], out[1], out[2]};
        // A row vector times the 3 x 3 matrix. The original x, y and z are copied first because
        // out is overwritten in the loop; w is left alone.
        for (int c = 0; c < 3; ++c) out[c] = v[0] * rotation[c] + v[1] * rotation[3 + c] + v[2] * rotation[6 + c];
      }
      ++rows;
    });
    if (rows == 0) return;
    BindRegisterBufferAlt(entry, lighting, rowsAt, rows * 16);
    MarkRegisterRangeDirty(lighting, entry, 0, rows);
    // Sent at once instead of waiting for Commit, because the next line takes the buffer away from
    // the entry again.
    UploadBlock(lighting, device_, uint64_t{1} << entry);
    BindRegisterBufferAlt(entry, lighting, nullptr, 0);
  };
  auto row = [&](uint32_t t, uint32_t k, uint32_t r) -> const float* {
    const float* l = light(t, k);
    return l != nullptr ? l + r * 4 : nullptr;
  };
  // Directional, spot, then hemisphere lights: a request of 2, 1 and 1 puts them in rows 0-1, 2
  // and 3. A spot light keeps its direction in record row 1, after the position.
  emit(SHADER_litDir, [&](auto put) {
    for (uint32_t k = 0; k < requested[0]; ++k) put(row(0, k, 0), 0, 1, 0, 0, true);
    for (uint32_t k = 0; k < requested[2]; ++k) put(row(2, k, 1), 0, 1, 0, 0, true);
    for (uint32_t k = 0; k < requested[3]; ++k) put(row(3, k, 0), 0, 1, 0, 0, true);
  });
  // A missing light is placed at the eye, or at the origin without a camera. The rotation turns
  // positions too, but no translation is added.
  emit(SHADER_litPos, [&](auto put) {
    const float ex = eye ? eye[0] : 0, ey = eye ? eye[1] : 0, ez = eye ? eye[2] : 0, ew = eye ? eye[3] : 0;
    for (uint32_t k = 0; k < requested[1]; ++k) put(row(1, k, 0), ex, ey, ez, ew, true);
    for (uint32_t k = 0; k < requested[2]; ++k) put(row(2, k, 0), ex, ey, ez, ew, true);
  });
  // Type order matches litAmb, so the same index finds both colours of a light. A missing light
  // gets zero, which leaves it black whatever its position or direction.
  emit(SHADER_litCol, [&](auto put) {
    static constexpr uint32_t kColourRow[4] = {1, 1, 2, 1};
    for (uint32_t t = 0; t < 4; ++t)
      for (uint32_t k = 0; k < requested[t]; ++k) put(row(t, k, kColourRow[t]), 0, 0, 0, 0, false);
  });
  emit(SHADER_litAmb, [&](auto put) {
    // Directional records have no second colour. They still put a zero row, without which litAmb
    // would fall out of step with litCol.
    static constexpr int32_t kSecondRow[4] = {-1, 2, 3, 2};
    for (uint32_t t = 0; t < 4; ++t)
      for (uint32_t k = 0; k < requested[t]; ++k) {
        put(kSecondRow[t] < 0 ? nullptr : row(t, k, static_cast<uint32_t>(kSecondRow[t])), 0, 0, 0, 0, false);
      }
  });
  emit(SHADER_litAtt, [&](auto put) {
    for (uint32_t k = 0; k < requested[1]; ++k) put(row(1, k, 3), 1, 0, 0, 0, false);
    for (uint32_t k = 0; k < requested[2]; ++k) put(row(2, k, 4), 1, 0, 0, 0, false);
  });
  emit(SHADER_litCos, [&](auto put) {
    for (uint32_t k = 0; k < requested[2]; ++k) put(row(2, k, 5), 0, 0, 0, 0, false);
  });
  // The light entries and records are now current.
  lighting->dirty &= ~uint64_t{0x1F8};
  blocks_[SHADER_BLOCK_LIGHT_RECORDS]->dirty = 0;
}

// Marks whole entries for the next upload, limited to those bound and, in the object block,
// active. The loop ends as soon as no higher bit is left in the mask.
void CShaderStateManager::AddUploadRanges(const uint64_t masks[SHADER_SYSTEM_BLOCKS]) {
  if (masks == nullptr) return;
  for (uint32_t b = 0; b < SHADER_SYSTEM_BLOCKS; ++b) {
    ShaderRegisterBlock* block = blocks_[b];
    uint64_t mask = masks[b] & block->bound;
    if (b == SHADER_BLOCK_OBJECT) mask &= active_.mask;
    for (uint32_t i = 0; i < block->entryCount && mask >> i != 0; ++i) {
      if ((mask >> i & 1) == 0) continue;
      const S_SHADER_REG_ENTRY& e = block->Entries()[i];
      // A single value has a count of 0 but still needs one unit marked.
      MarkRegisterRangeDirty(block, static_cast<int32_t>(i), 0, std::max<uint32_t>(e.count, 1));
    }
  }
}

// The arrays lie end to end, and their offsets come from the default sizes, not the current ones.
// Shrinking one array therefore does not move the arrays behind it.
const float* CShaderStateManager::LightArray(uint32_t array) const {
  if (array >= kLightArrays) return nullptr;
  uint32_t first = 0;
  for (uint32_t a = 0; a < array; ++a) first += kLightArrayDefaultRows[a];
  return lightArrays_ + first * 4;
}

void CShaderStateManager::SetLightArrayRows(uint32_t array, uint32_t rows) {
  if (array >= kLightArrays) return;
  // The default size is also the upper limit, since the storage behind an array ends there.
  const uint16_t size = static_cast<uint16_t>(std::min<uint32_t>(rows, kLightArrayDefaultRows[array]));
  if (size == lightArrayRows_[array]) return;
  lightArrayRows_[array] = size;
  // The next commit builds the array again at its new size.
  blocks_[SHADER_BLOCK_LIGHTING]->dirty |= uint64_t{1} << (SHADER_litDir + array);
}

// The sums mirror what UploadLightRows puts into each array and must change with it. Capacities of
// 1, 2, 1 and 1 give 3, 3, 5, 5, 3 and 1 rows.
void CShaderStateManager::SizeLightArraysFor(const uint32_t capacity[4]) {
  const uint32_t d = capacity[0], p = capacity[1], s = capacity[2], h = capacity[3];
  const uint32_t rows[kLightArrays] = {d + s + h, p + s, d + p + s + h, d + p + s + h, p + s, s};
  for (uint32_t a = 0; a < kLightArrays; ++a) SetLightArrayRows(a, rows[a]);
}

void CShaderStateManager::RestoreLightArraySizes() {
  for (uint32_t a = 0; a < kLightArrays; ++a) SetLightArrayRows(a, kLightArrayDefaultRows[a]);
}

// ------------------------------------------------------------------ fog ---

void CShaderStateManager::SetFog(const S_SHADER_FOG* fog) {
  if (fog == nullptr) return;
  // The whole struct is kept, because SetScattering reads it later, at a Commit.
  fog_ = *fog;
  ShaderRegisterBlock* lighting = blocks_[SHADER_BLOCK_LIGHTING];
  const bool active = fogRegisters_ != 0 && fog_.kind != 0 && fogMode_ != 0;
  pf::gfx::CDevice9* dev = device_ != nullptr ? device_->GetD3DDevice() : nullptr;
  auto state = [&](uint32_t s, uint32_t v) {
    if (dev != nullptr) dev->SetRenderState(s, v);
  };
  if (active && fogMode_ == 4) {
    state(28, 0);
    state(35, 0);
    scatteringPending_ = 1;
  } else if (active && fogVariant_ == 0) {
    state(28, 1);
    state(35, 0);
    state(34, PackColour(fog_.colour));
    SetCachedVec4(lighting, SHADER_cFog, fog_.colour);
  } else {
    state(28, 0);
    state(35, 0);
    SetCachedVec4(lighting, SHADER_cFog, fog_.colour);
  }
  float reg[4] = {0, 0, 0, 0};
  const float start = fog_.start, end = fog_.end;
  // An empty or reversed range gives the largest float instead of a division by zero, which makes
  // the fog a hard step.
  const float d = end > start ? 1.0f / (end - start) : 3.4028235e38f;
  // About -4.32, the power of two that leaves 5 percent, so exponential fog is down to 0.05 at the
  // end distance.
  const float c = std::log2(0.05f);
  // Mode 5 follows the fog kind.
  const uint32_t mode = fogMode_ == 5 ? static_cast<uint32_t>(fog_.kind) : fogMode_;
  if (fogVariant_ != 1 && active) {
    switch (mode) {
      // Gives (end - z) / (end - start). Start 10 and end 110 store -0.01 and 1.1, so z = 60
      // yields 0.5.
      case 1: reg[0] = -d, reg[1] = d * end; break;
      // The result is an exponent of two that runs from 0 at the start distance to c at the end
      // distance.
      case 2: reg[0] = c * d, reg[1] = -c * d * start; break;
      case 3: {
        // The same exponent over squared distances: 0 at start and c at end, for a shader that
        // multiplies by z squared.
        const float e = end > start ? c / (end * end - start * start) : -3.4028235e38f;
        reg[0] = e, reg[1] = -e * start * start;
        break;
      }
      case 4: reg[0] = d, reg[1] = -d * start; break;
      default: break;
    }
  } else if (fogVariant_ != 1) {
    if (fogMode_ == 1 || (fogMode_ == 5 && fog_.kind == 1)) {
      // Linear fog is switched off by a constant factor of 1. The exponential modes need only
      // zeros, as 2 to the power 0 is also 1.
      reg[1] = 1.0f;
    } else if (fogMode_ == 4) {
      // Neutral scattering values: no extinction and no light added, with the last value 1 as for
      // g = 0. The pending mark is dropped so that Commit does not replace them.
      std::memset(scattering_, 0, sizeof scattering_);
      scattering_[15] = 1.0f;
      scatteringPending_ = 0;
      MarkRegisterRangeDirty(blocks_[SHADER_BLOCK_OBJECT], SHADER_Scat, 0, 4);
    }
  } else if (active) {
    // Here the register yields t * (z - start) / (end - start), with the scale t chosen by mode.
    // Mode 3 uses the square root, about 2.08, because squaring it gives the same 4.32 that mode 2
    // reaches at the end.
    const float table[5] = {0, 1, -c, std::sqrt(-c), 1};
    const float t = mode < 5 ? table[mode] : 0.0f;
    reg[0] = t * d;
    reg[1] = -start * t * d;
  }
  // Mode 5 leaves the choice of formula to the shader, so it is told the fog kind in w.
  if (fogMode_ == 5) reg[3] = static_cast<float>(fog_.kind);
  SetCachedVec4(lighting, SHADER_fog, reg);
}

// Fills the four rows of Scat: extinction, sky colour, Rayleigh light and Mie light, with scalars
// in the w places. The sun is the colour of the first directional light, or black when there is
// none.
void CShaderStateManager::SetScattering() {
  const float* rayleigh = fog_.rayleigh;
  const float* mie = fog_.mie;
  const float g = fog_.g;
  float sun[3] = {0, 0, 0};
  if (scene_ != nullptr && scene_->lightCounts[0] != 0 && scene_->lights[0] != nullptr) {
    std::memcpy(sun, scene_->lights[0] + 4, 12);
  }
  float sky[4];
  if (skyFromLights_ != 0 && scene_ != nullptr) {
    std::memcpy(sky, scene_->ambient, 16);
    for (uint32_t k = 0; k < scene_->lightCounts[3] && scene_->lights[3] != nullptr; ++k) {
      // Twelve floats a hemisphere record; + 4 skips its axis row to reach the first colour.
      for (int c = 0; c < 4; ++c) sky[c] += scene_->lights[3][k * 12 + 4 + c];
    }
  } else {
    std::memcpy(sky, fog_.colour, 16);
  }
  constexpr float kPi = 3.14159265358979f;
  float* rows = scattering_;
  for (int c = 0; c < 3; ++c) {
    const float s = rayleigh[c] + mie[c];
    // Where both coefficients nearly vanish, the division is skipped and the tiny sum itself is
    // used, which keeps both light terms close to zero.
    const float q = std::fabs(s) > 1.1920929e-05f ? fog_.sunIntensity / s : s;
    // Dividing by ln 2 lets the shader use a power of two: 2^(-s * z / ln 2) equals e^(-s * z).
    rows[c] = -s / std::log(2.0f);
    rows[8 + c] = sun[c] * q * rayleigh[c] * 3.0f / (16.0f * kPi);
    rows[12 + c] = sun[c] * q * mie[c] * (1.0f - g) * (1.0f - g) / (4.0f * kPi);
  }
  rows[3] = fog_.colour[3];
  for (int c = 0; c < 4; ++c) rows[4 + c] = fog_.skyScale * sky[c];
  // With the 1 + g * g below, this gives the Mie denominator 1 + g * g - 2 * g * cos. For g = 0.5
  // the two values are -1 and 1.25.
  rows[11] = -2.0f * g;
  rows[15] = 1.0f + g * g;
  MarkRegisterRangeDirty(blocks_[SHADER_BLOCK_OBJECT], SHADER_Scat, 0, 4);
  scatteringPending_ = 0;
}

// ------------------------------------------------------- object switches ---

void CShaderStateManager::SetShadowFilter() {
  const uint32_t kind = shadowFilter_;
  ShaderRegisterBlock* object = blocks_[SHADER_BLOCK_OBJECT];
  if (kind == 0) {
    const int32_t off[3] = {0, 0, 0};
    SetCachedInts(object, SHADER_bSM, off, 3);
    return;
  }
  uint32_t code;
  if ((kind & 4) != 0) {
    // Kind 4 gives 4 loops and a jitter z of 1/16; kind 5 gives 12 and 1/32.
    SetCachedInt(object, SHADER_nSSLoop, static_cast<int32_t>(8 * kind) - 28);
    float jitter[4];
    // The current register value is read back so that only z changes and x, y and w keep what was
    // set before.
    std::memcpy(jitter, object->Entries()[SHADER_jitter].value, 16);
    jitter[2] = 1.0f / static_cast<float>(static_cast<int32_t>(16 * kind) - 48);
    SetCachedVec4(object, SHADER_jitter, jitter);
    code = 3;
  } else {
    code = kind >= 8 ? 3 : kind - 1;
  }
  // The first switch turns shadows on, the other two carry the code bit by bit. Kind 2 has code 1
  // and gives 1, 1, 0; kind 3 has code 2 and gives 1, 0, 1.
  const int32_t bsm[3] = {1, static_cast<int32_t>(code & 1), static_cast<int32_t>(code >> 1 & 1)};
  SetCachedInts(object, SHADER_bSM, bsm, 3);
}

void CShaderStateManager::SetShadowFilterKind(uint32_t kind) {
  if (kind == shadowFilter_) return;
  shadowFilter_ = kind;
  // The plain loop count goes in first, because SetShadowFilter overwrites it for kinds with bit 4
  // only. Leaving such a kind thus restores the count.
  SetCachedInt(blocks_[SHADER_BLOCK_OBJECT], SHADER_nSSLoop, shadowLoopCount_);
  SetShadowFilter();
}

void CShaderStateManager::SetShadowPlane() {
  const S_SHADER_SCENE_CAMERA* camera = scene_ != nullptr ? scene_->camera : nullptr;
  if (camera == nullptr) return;
  float nearDistance = 0.0f, farDistance = 0.0f;
  if (scene_->shadow != nullptr) scene_->shadow->GetFadeRange(&nearDistance, &farDistance);
  // Without a usable fade range the plane stays (0, 0, 0, 1) and yields 1 at any point.
  float plane[4] = {0, 0, 0, 1};
  if (farDistance > nearDistance) {
    // The view axis is the third column of the world-to-view matrix (row
    // vectors); the camera's depth is the eye's coordinate along it.
    const float* v = camera->worldToView;
    const float axis[3] = {v[2], v[6], v[10]};
    const float depth = axis[0] * camera->eye[0] + axis[1] * camera->eye[1] + axis[2] * camera->eye[2];
    const float range = farDistance - nearDistance;
    // Divided by the range so that the plane runs over one unit across the fade. For a range of 10
    // to 30, a point at view z -10 gives -1 and one at -30 gives 0.
    plane[0] = -axis[0] / range;
    plane[1] = -axis[1] / range;
    plane[2] = -axis[2] / range;
    plane[3] = (depth - farDistance) / range;
  }
  // Into view space: the plane times the transpose of the view's inverse,
  // so that it meets view-space positions as it met world positions. A view
  // without an inverse has no view space to place it in: the empty plane.
  S_MATRIX44 view, inverse, transposed;
  std::memcpy(&view, camera->worldToView, 64);
  S_VECTOR4 out{0, 0, 0, 1};
  if (MatrixInverseAffine(&view, &inverse) != nullptr) {
    const S_VECTOR4 world{plane[0], plane[1], plane[2], plane[3]};
    Vec4Transform(&out, MatrixTranspose(&transposed, &inverse), &world);
  }
  const float written[4] = {out.x, out.y, out.z, out.w};
  SetCachedVec4(blocks_[SHADER_BLOCK_OBJECT], SHADER_sdplane, written);
}

// The registers hold scale times base, with the bases kept by ApplyColourSources. Working from the
// base and not the register stops repeated scales from piling up: base 0.8 at scale 0.5 is 0.4,
// and at scale 1 it is 0.8 again.
void CShaderStateManager::SetColourScale(const float scale[4]) {
  if (scale == nullptr) return;
  bool same = true;
  for (int c = 0; c < 4; ++c) same = same && scale[c] == colourScale_[c];
  if (same) return;
  std::memcpy(colourScale_, scale, 16);
  float diffuse[4], ambient[4];
  for (int c = 0; c < 4; ++c) {
    diffuse[c] = scale[c] * diffuseBase_[c];
    ambient[c] = scale[c] * ambientBase_[c];
  }
  ShaderRegisterBlock* material = blocks_[SHADER_BLOCK_MATERIAL];
  SetCachedVec4(material, SHADER_cDiff, diffuse);
  SetCachedVec4(material, SHADER_cAmb, ambient);
  // Both are sent again even where a zero base leaves a value unchanged.
  material->dirty |= uint64_t{1} << SHADER_cDiff | uint64_t{1} << SHADER_cAmb;
}

void SetShaderColourScale(CShaderStateManager* manager, const float colour[4]) {
  if (manager != nullptr) manager->SetColourScale(colour);
}

void SetStateSlot23(CShaderStateManager* manager, uint32_t kind) {
  if (manager != nullptr) manager->SetShadowFilterKind(kind);
}

// The word has four bits for each of diffuse, ambient, specular and emissive, from the lowest up.
// The lowest bit of a group takes the colour from colours, which holds four floats for each in
// that order; the next bit feeds the source registers vDiffSrc and vMatSrc.
void CShaderStateManager::ApplyColourSources(uint32_t word, const float colours[16]) {
  ShaderRegisterBlock* material = blocks_[SHADER_BLOCK_MATERIAL];
  auto bit = [&](uint32_t b) { return (word >> b & 1) != 0 ? 1.0f : 0.0f; };
  if (word != colourWord_) {
    // Only a half with changed bits is written again: going from 0x11 to 0x13 leaves the specular
    // and emissive registers alone.
    const uint32_t changed = word ^ colourWord_;
    if ((changed & 0xFF) != 0) {
      Set4(material, SHADER_vDiffSrc, bit(1), bit(5), 1.0f - bit(5), 1.0f - bit(1));
      // With no material colour the register carries the scale alone. The base becomes 1 so that a
      // later SetColourScale still comes out right.
      if ((word & 1) == 0) {
        SetCachedVec4(material, SHADER_cDiff, colourScale_);
        std::fill(std::begin(diffuseBase_), std::end(diffuseBase_), 1.0f);
      }
      if ((word & 0x10) == 0) {
        SetCachedVec4(material, SHADER_cAmb, colourScale_);
        std::fill(std::begin(ambientBase_), std::end(ambientBase_), 1.0f);
      }
    }
    if ((changed & 0xFF00) != 0) {
      SetCachedInt(material, SHADER_bSpec, static_cast<int32_t>(word >> 8 & 0xF));
      Set4(material, SHADER_vMatSrc, bit(9), bit(13), 0, 0);
      if ((word & 0x100) == 0) Set4(material, SHADER_cSpec, 0, 0, 0, 0);
      if ((word & 0x1000) == 0) Set4(material, SHADER_cEmis, 0, 0, 0, 0);
    }
    colourWord_ = word;
  }
  if (colours == nullptr) return;
  // The material colour is kept as the base a later colour scale rescales;
  // the same colour again leaves the register as it is.
  auto product = [&](const float* colour, float* base, int32_t entry) {
    // The scale need not be compared, since SetColourScale updates the register itself when it
    // changes.
    if (std::memcmp(colour, base, 16) == 0) return;
    std::memcpy(base, colour, 16);
    float p[4];
    for (int c = 0; c < 4; ++c) p[c] = colourScale_[c] * colour[c];
    SetCachedVec4(material, entry, p);
  };
  if ((word & 1) != 0) product(colours, diffuseBase_, SHADER_cDiff);
  if ((word & 0x10) != 0) product(colours + 4, ambientBase_, SHADER_cAmb);
  // Specular and emissive colours are not scaled, so they need no stored base.
  if ((word & 0x100) != 0) SetCachedVec4(material, SHADER_cSpec, colours + 8);
  if ((word & 0x1000) != 0) SetCachedVec4(material, SHADER_cEmis, colours + 12);
}

void CShaderStateManager::SetSkinningKind(uint32_t kind) {
  // Held to 0 to 7, so that it fits the three switches and the eight weights below.
  kind &= 7;
  if (static_cast<int32_t>(kind) == skinningKind_) return;
  skinningKind_ = static_cast<int32_t>(kind);
  ShaderRegisterBlock* object = blocks_[SHADER_BLOCK_OBJECT];
  SetCachedInt(object, SHADER_nBLoop, static_cast<int32_t>(kind));
  // The switches take bits 1, 0 and 2 in that order: kind 6 gives 1, 0, 1.
  const int32_t skin[3] = {static_cast<int32_t>(kind >> 1 & 1), static_cast<int32_t>(kind & 1),
                           static_cast<int32_t>(kind >> 2 & 1)};
  SetCachedInts(object, SHADER_bSkin, skin, 3);
  // Kind 3 yields three ones and five zeros over two registers, so weights past the kind are
  // masked out.
  for (uint32_t k = 0; k < 8; ++k) wmask_[k] = k < kind ? 1.0f : 0.0f;
  MarkRegisterRangeDirty(object, SHADER_wmask, 0, 2);
}

void CShaderStateManager::SetMatrixIndexFlag(bool flag) {
  // bMatIdx is declared as a float entry, so the flag is stored as 1.0 or 0.0 and not as an
  // integer.
  SetCachedFloat(blocks_[SHADER_BLOCK_OBJECT], SHADER_bMatIdx, flag ? 1.0f : 0.0f);
}

// Output row r is column r of the matrix, so a translation in elements 12 to 14 ends up as the
// last float of the three rows. The fourth column is dropped, and out must not overlap matrix.
void PutPaletteRows(float out[12], const float matrix[16]) {
  for (int r = 0; r < 3; ++r) {
    for (int c = 0; c < 4; ++c) out[4 * r + c] = matrix[4 * c + r];
  }
}

void CShaderStateManager::SetLocalToWorld(const S_MATRIX44& world) {
  // The world matrix shares its place with bone 0 of the palette, so this replaces the first skin
  // matrix and the next skin upload replaces it in turn. The dirty mark also makes Commit rebuild
  // mL2P and mL2WT when they are bound.
  PutPaletteRows(boneRows_, &world.m[0][0]);
  MarkRegisterRangeDirty(blocks_[SHADER_BLOCK_TRANSFORM], SHADER_mL2W, 0, 3);
}

}  // namespace hxgl
