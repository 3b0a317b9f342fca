// The base behaviour of hxgl::CShader: set-up, option and variant selection,
// pass objects, the draw-time update, texture routing, skinning, colour
// sources and the parameter fronts.

#include "engine/gfx/shader.h"

#include <algorithm>
#include <cstring>

#include "engine/core/memory/alloc_tag.h"
#include "engine/core/memory/i_memory_allocator.h"
#include "engine/gfx/dx9_graphics_device.h"
#include "engine/gfx/dx9_hl_shader.h"
#include "engine/gfx/dx9_tex_context.h"
#include "engine/gfx/scene_shadow_object.h"
#include "engine/gfx/shader_state_manager.h"
#include "pf/dx.h"
#include "pf/gfx.h"

namespace hxgl {

namespace {

constexpr AllocTag kShaderTag = MakeAllocTag(ALLOC_KIND_SHADER);

// Copies the bytes because the word may lie at an unaligned offset.
uint32_t Word(const uint8_t* p, uint32_t at) {
  uint32_t v;
  std::memcpy(&v, p + at, 4);
  return v;
}

// --- shader versions ---

enum : uint32_t { kNeedNone, kNeed11, kNeed14, kNeed20, kNeed2x, kNeed30, kNeedUnknown };

// Maps a library's vertex version code to the capability class that Meets tests. A code not listed
// becomes kNeedUnknown, which no device satisfies, so such a library is refused instead of tried.
uint32_t VertexNeed(uint32_t code) {
  switch (code) {
    case 0: return kNeedNone;
    case 1: return kNeed11;
    case 16: return kNeed20;
    case 17: case 18: case 19: return kNeed2x;
    case 32: case 47: return kNeed30;
    default: return kNeedUnknown;
  }
}

// The pixel codes carry 0x10000 above the version: 65552 is 0x10010 and asks for 2.0, 65553 to
// 65556 ask for an extended 2.x. Unlisted codes such as 65540 are refused.
uint32_t PixelNeed(uint32_t code) {
  if (code == 0) return kNeedNone;
  if (code >= 65537 && code <= 65539) return kNeed11;
  if (code == 65541) return kNeed14;
  if (code == 65552) return kNeed20;
  if (code >= 65553 && code <= 65556) return kNeed2x;
  if (code == 65568 || code == 65583) return kNeed30;
  return kNeedUnknown;
}

// The version word's major.minor as one number (0x0300 for 3.0).
uint32_t VersionOf(uint32_t word) { return word & 0xFFFF; }

// Extended 2.x capabilities: more than the 2.0 minimum of temporaries, or
// flow control (vertex) / more than the 2.0 instruction slots (pixel).
bool VertexExtended(const pf::gfx::Caps& caps) {
  // Exactly 12 temporaries without dynamic flow control is still plain 2.0; 13 temporaries or a
  // flow depth of 1 is enough to count as extended.
  return caps.vs20Caps.numTemps > 12 || caps.vs20Caps.dynamicFlowControlDepth > 0;
}
bool PixelExtended(const pf::gfx::Caps& caps) {
  return caps.ps20Caps.numTemps > 12 || caps.ps20Caps.numInstructionSlots > 96;
}

// The extended flag matters for the 2.x class alone: a 2.0 device needs it, while a 3.0 device
// passes without it. Version 0x0200 with extended false therefore meets kNeed20 but not kNeed2x.
bool Meets(uint32_t need, uint32_t version, bool extended) {
  switch (need) {
    case kNeedNone: return true;
    case kNeed11: return version >= 0x0101;
    case kNeed14: return version >= 0x0104;
    case kNeed20: return version >= 0x0200;
    case kNeed2x: return version >= 0x0300 || (version >= 0x0200 && extended);
    case kNeed30: return version >= 0x0300;
    default: return false;
  }
}

// Texture blend table: a stage's (a, b) codes pick rows of five floats.
constexpr float kBlendTable[6][5] = {
    {0, 0, 1, 0, 0}, {1, 0, 0, 0, 0}, {1, 0, 1, 0, 0}, {0, 1, 1, -1, 0}, {0, 0, 0, 0, 1}, {0, 1, 1, 0, 0},
};
constexpr float kBlendNone[5] = {0, 0, 0, 0, 0};

// Codes outside 0 to 5, negative ones included, give a row of zeros, so a material's code cannot
// index past the table.
const float* BlendRow(int16_t code) { return code >= 0 && code < 6 ? kBlendTable[code] : kBlendNone; }

// Decode constants of the stage-0 texture format.
void StageZeroDecode(uint32_t code, bool halve, float out[4]) {
  static constexpr float kCode4[4] = {-1.007874f, 1.9921875f, 0.0f, 2.007874f};
  static constexpr float kCode2[4] = {0, 0, 1, 1};
  static constexpr float kCode0[4] = {1, 0, 1, 0};
  static constexpr float kOther[4] = {1, 1, 0, 0};
  // Codes 4, 2 and 0 have their own rows and the rest share the last one, so code 1 gives {1, 1,
  // 0, 0}, or {0.5, 0.5, 0, 0} halved. Callers ask for halves when the pixel code is below 65552,
  // the 1.x shaders, whose constants are limited to the range -1 to 1.
  const float* v = code == 4 ? kCode4 : code == 2 ? kCode2 : code == 0 ? kCode0 : kOther;
  for (int k = 0; k < 4; ++k) out[k] = halve ? v[k] * 0.5f : v[k];
}

// Folds two kind ranges into one index: 0 to 31 stay as they are and 128 to 135 become 32 to 39,
// so kind 130 is slot 34. Other kinds give -1, which callers must test before indexing a sampler
// half.
int32_t SamplerSlotOfKind(uint32_t kind) {
  if (kind < 32) return static_cast<int32_t>(kind);
  if (kind >= 128 && kind < 136) return static_cast<int32_t>(kind - 128 + 32);
  return -1;
}

// Fills the constant bindings of one block's entries visible to a stage.
void FillBindings(const ShaderRegisterBlock* block, pf::dx::CConstantTable* table, bool vertex, uint64_t mask,
                  S_SHADER_PASS_BINDING* out, uint32_t room) {
  if (block == nullptr) return;
  for (uint32_t i = 0; i < block->entryCount; ++i) {
    const S_SHADER_REG_ENTRY& e = block->Entries()[i];
    const int16_t slot = vertex ? e.vertexSlot : e.pixelSlot;
    // An entry without a register in this stage has a negative slot; one past the block's room
    // would write into the next block's bindings.
    if (slot < 0 || static_cast<uint32_t>(slot) >= room) continue;
    S_SHADER_PASS_BINDING& b = out[slot];
    // Cleared before the lookups below, so an entry that is masked out or absent from the compiled
    // shader keeps a null handle and code -1.
    b = {nullptr, -1, 0};
    if ((mask & (uint64_t{1} << i)) == 0 || table == nullptr) continue;
    const S_SHADER_REG_NAME* name = FindNameRecord(block->names, i);
    if (name == nullptr || name->name == nullptr) continue;
    const pf::dx::ConstantHandle handle = table->GetConstantByName(nullptr, name->name);
    if (handle == nullptr) continue;
    // The count goes in as the room for descriptions and comes back as the number found; a
    // constant that does not have exactly one is left unbound.
    pf::dx::ConstantDesc desc;
    uint32_t n = 1;
    if (pf::Failed(table->GetConstantDesc(handle, &desc, &n)) || n != 1) continue;
    b.handle = handle;
    b.code = MakeRegisterCode(static_cast<int16_t>(desc.registerSet), static_cast<int16_t>(desc.registerIndex));
    // An element count of 0 is raised to 1, so a bound constant covers at least one row.
    b.rows = static_cast<uint16_t>(std::max<uint32_t>(desc.elements, 1));
  }
}

}  // namespace

// A stage the library has no shaders for is not tested, so a library with vertex shaders alone is
// not refused for its pixel code.
bool CheckShaderVersionSupport(const pf::gfx::Caps& caps, uint32_t vertexCode, uint32_t pixelCode, bool hasVertex,
                               bool hasPixel) {
  if (hasVertex && !Meets(VertexNeed(vertexCode), VersionOf(caps.vertexShaderVersion), VertexExtended(caps))) {
    return false;
  }
  return !hasPixel || Meets(PixelNeed(pixelCode), VersionOf(caps.pixelShaderVersion), PixelExtended(caps));
}

// Without a library there is nothing to refuse. Without a device the capabilities stay zero, so a
// library passes only if the stages it has shaders for carry version code 0.
bool CheckShaderVersionSupport(CDX9GraphicsDevice* device, const CShaderFile* library) {
  if (library == nullptr) return true;
  pf::gfx::Caps caps{};
  if (device != nullptr && device->GetD3DDevice() != nullptr) device->GetD3DDevice()->GetDeviceCaps(&caps);
  const S_LHSQ_HEADER& h = library->Header();
  return CheckShaderVersionSupport(caps, h.vertexVersion, h.pixelVersion, h.vertexShaderCount != 0,
                                   h.pixelShaderCount != 0);
}

// ------------------------------------------------------------- lifecycle ---

CShader::CShader() {
  // The creator owns this first reference. The flags below make the first draw route textures,
  // samplers and coordinate sets even if no setter has run.
  refCount_ = 1;
  stateFlags = SHADER_FLAG_MATERIAL_CHANGED | SHADER_FLAG_RECHECK_STAGES | SHADER_FLAG_SAMPLERS_CHANGED |
               SHADER_FLAG_TEXCOORDS;
}

CShader::~CShader() {
  // Comes first because the release walks the arrays by the library's shader counts and frees
  // through the allocator; the library reference is dropped last.
  CShader::ReleasePassObjects();
  // The manager outlives this shader when others hold it, so it must not keep a pointer to a
  // destroyed object as its current shader.
  if (manager != nullptr && manager->CurrentShader() == this) manager->SetCurrentShader(nullptr);
  for (ShaderRegisterBlock*& block : accessoryBlocks) {
    ReleaseRegisterBlock(block);
    block = nullptr;
  }
  HoldTexContext(&textureSet, nullptr);
  ReleaseAndClear(&manager);
  ReleaseAndClear(&device);
  ReleaseAndClear(&library);
}

void CShader::Destroy() {
  // Read before the destructor ends the object's life, since the memory still has to be freed
  // afterwards. With no allocator the storage is left to whoever provided it.
  IMemoryAllocator* from = allocator;
  this->~CShader();
  if (from != nullptr) from->Free(this);
}

// Frees the pass objects but not the two pointer arrays, which came from Setup's caller. Bindings
// share their pass object's allocation, so one Free covers both. Slots are nulled, which makes a
// second call harmless.
void CShader::ReleasePassObjects() {
  if (library == nullptr) return;
  const S_LHSQ_HEADER& h = library->Header();
  for (uint32_t i = 0; vertexPasses != nullptr && i < h.vertexShaderCount; ++i) {
    if (vertexPasses[i] == nullptr) continue;
    if (vertexPasses[i]->vertexShader != nullptr) vertexPasses[i]->vertexShader->Release();
    if (allocator != nullptr) allocator->Free(vertexPasses[i]);
    vertexPasses[i] = nullptr;
  }
  for (uint32_t i = 0; pixelPasses != nullptr && i < h.pixelShaderCount; ++i) {
    if (pixelPasses[i] == nullptr) continue;
    if (pixelPasses[i]->pixelShader != nullptr) pixelPasses[i]->pixelShader->Release();
    if (allocator != nullptr) allocator->Free(pixelPasses[i]);
    pixelPasses[i] = nullptr;
  }
}

bool CShader::Setup(void* ownStorage, CDX9GraphicsDevice* dev, IMemoryAllocator* alloc, CShaderFile* lib,
                    const S_SHADER_REG_NAME_NODE* chain, uint32_t blockCount, ShaderRegisterBlock* const* blocks,
                    S_SHADER_PASS_OBJECT** vertexArray, S_SHADER_PASS_OBJECT** pixelArray,
                    uint8_t* variantBuffers) {
  // References taken here stay in the fields when Setup returns false further down; the destructor
  // releases them, so a failed shader must still be destroyed.
  if (dev != nullptr) dev->AddRef();
  device = dev;
  allocator = alloc;
  library = lib;
  if (lib != nullptr) lib->AddRef();
  manager = CShaderStateManager::GetOrCreate(dev, alloc);
  ownBlock = nullptr;
  // The own register block lives in the caller's storage, which must have room for the header and
  // one entry per name in the chain. It is zeroed first because InitRegisterEntries fills in an
  // existing block.
  if (chain != nullptr && ownStorage != nullptr) {
    ownBlock = static_cast<ShaderRegisterBlock*>(ownStorage);
    std::memset(ownBlock, 0, sizeof(ShaderRegisterBlock));
    InitRegisterEntries(ownBlock, chain);
    ownBlock->refCount = 1;
  }
  if (blockCount > 4) return false;
  for (uint32_t k = 0; k < 4; ++k) {
    accessoryBlocks[k] = k < blockCount && blocks != nullptr ? blocks[k] : nullptr;
    // Accessory blocks are shared, so each slot holds its own reference. More than four blocks is
    // refused above rather than cut off.
    if (accessoryBlocks[k] != nullptr) AddRefRegisterBlock(accessoryBlocks[k]);
  }
  vertexPasses = vertexArray;
  pixelPasses = pixelArray;
  if (lib != nullptr) {
    const S_LHSQ_HEADER& h = lib->Header();
    // Nulled before the version check can return false; otherwise ReleasePassObjects would later
    // treat leftover memory as pass objects.
    if (vertexArray != nullptr) std::fill_n(vertexArray, h.vertexShaderCount, nullptr);
    if (pixelArray != nullptr) std::fill_n(pixelArray, h.pixelShaderCount, nullptr);
    if (!CheckShaderVersionSupport(dev, lib)) return false;
  }
  std::fill(std::begin(stageTextures), std::end(stageTextures), kShaderStageLeave);
  std::fill(std::begin(samplerNames), std::end(samplerNames), nullptr);
  optionPresence = 0;
  currentVariant = requestedVariant = nullptr;
  if (lib != nullptr) {
    // The live copies of the six option groups, indexed by group number. Each starts as entry 0 of
    // its group, in line with optionIndices being zeroed below.
    uint8_t* current[6] = {reinterpret_cast<uint8_t*>(group0), reinterpret_cast<uint8_t*>(&group1),
                           reinterpret_cast<uint8_t*>(group2), reinterpret_cast<uint8_t*>(group3), group4,
                           reinterpret_cast<uint8_t*>(&group5)};
    for (uint32_t k = 0; k < 6; ++k) {
      const uint32_t n = lib->GroupCount(k);
      if (n == 0) continue;
      // Two bits per group: 2k says the group has entries, 2k + 1 that it has more than one and so
      // leaves a choice. Group 4 with three entries sets bits 8 and 9, tested elsewhere as 1u << 8
      // and 2u << 8.
      optionPresence |= 1u << (2 * k);
      if (n > 1) optionPresence |= 2u << (2 * k);
      if (const uint8_t* e = lib->GroupEntry(k, 0)) std::memcpy(current[k], e, kLhsqGroupEntrySize[k]);
    }
    const S_LHSQ_HEADER& h = lib->Header();
    if (h.variantCount != 0) {
      // Variants follow the same scheme in bits 12 and 13.
      optionPresence |= 1u << 12;
      if (h.variantCount > 1) optionPresence |= 1u << 13;
      if (h.variantSize != 0 && variantBuffers != nullptr) {
        // The caller's buffer holds two blocks back to back: with a variantSize of 12 the current
        // one is at 0 and the requested one at 12. Starting them equal means no request is
        // pending.
        currentVariant = variantBuffers;
        requestedVariant = variantBuffers + h.variantSize;
        if (const uint8_t* v = lib->VariantBlock(0)) {
          std::memcpy(currentVariant, v, h.variantSize);
          std::memcpy(requestedVariant, v, h.variantSize);
        }
      }
    }
    technique = 0;
    S_LHSQ_PASS_ENTRY entry;
    // A record of -1 marks a missing pass entry; BindSamplers tests for it before reading
    // samplers.
    passRecord = lib->GetPassEntry(0, &entry) ? static_cast<int64_t>(entry.recordOffset) : -1;
    BuildSamplerTable();
  } else {
    firstShadowSampler = -1;
    totalSamplerCount = 16;
  }
  stateFlags |= SHADER_FLAG_REBIND | SHADER_FLAG_PASS_TABLE_STALE;
  material.entryCount = 0;
  material.stageEntries = 0;
  material.specular = -1;
  material.unused = 0xFFFF;
  std::fill(std::begin(optionIndices), std::end(optionIndices), 0u);
  textureSet = nullptr;
  currentPass = -1;
  // A virtual hook where derived classes bind their own register storage, so ownBlock and the
  // library must be in place by now. Returning false fails the whole set-up.
  if (!ValidateMaterial()) return false;
  // Emptied first because BindSamplers adds to the table: it never lowers setsInUse and leaves
  // slots of unused kinds as they were.
  ResetSamplerTable(&samplerTable);
  BindSamplers(&samplerTable);
  stateFlags |= SHADER_FLAG_SAMPLERS_CHANGED;
  return true;
}

// ------------------------------------------------------- pass objects ---

bool CShader::CreatePassObject(bool vertex, uint32_t index) {
  // The caller must pass an index below the library's count for that stage, as it is not checked
  // here. A slot already filled counts as success, which lets techniques share shaders.
  S_SHADER_PASS_OBJECT** slots = vertex ? vertexPasses : pixelPasses;
  if (slots == nullptr || library == nullptr || allocator == nullptr) return false;
  if (slots[index] != nullptr) return true;
  CDX9HLVertexShader* vs = nullptr;
  CDX9HLPixelShader* ps = nullptr;
  pf::dx::CConstantTable* table = nullptr;
  if (vertex) {
    vs = library->CreateVertexShader(index, device);
    if (vs == nullptr) return false;
    table = vs->constants;
  } else {
    ps = library->CreatePixelShader(index, device);
    if (ps == nullptr) return false;
    table = ps->constants;
  }
  const ShaderRegisterBlock* order[kShaderPassBlocks];
  uint64_t masks[kShaderPassBlocks];
  // The same list drives the size here and the filling below, so the two cannot disagree about
  // which blocks take part.
  const uint32_t count = PassBlocks(order, masks);
  const uint32_t n = PassBindingCount(order, count, vertex);
  const uint32_t bytes = static_cast<uint32_t>(sizeof(S_SHADER_PASS_OBJECT) + n * sizeof(S_SHADER_PASS_BINDING));
  // Header and bindings are one allocation, with the bindings starting right behind the header.
  auto* pass = static_cast<S_SHADER_PASS_OBJECT*>(allocator->AllocZeroed(bytes, kShaderTag));
  // The shader just created has no pass object to own it yet, so it must be released here.
  if (pass == nullptr) {
    if (vs != nullptr) vs->Release();
    if (ps != nullptr) ps->Release();
    return false;
  }
  pass->vertexShader = vs;
  pass->pixelShader = ps;
  pass->bindingCount = n;
  pass->bindings = reinterpret_cast<S_SHADER_PASS_BINDING*>(pass + 1);
  // Blocks take consecutive ranges in PassBlocks order. Blocks with 10, 6 and 4 slots start at 0,
  // 10 and 16 and fill 20 bindings. Each range is as long as the block's slot count, even if some
  // slots end up unbound.
  uint32_t first = 0;
  for (uint32_t k = 0; k < count; ++k) {
    const uint32_t slots = vertex ? order[k]->vertexSlots : order[k]->pixelSlots;
    FillBindings(order[k], table, vertex, masks[k], pass->bindings + first, slots);
    first += slots;
  }
  slots[index] = pass;
  return true;
}

// Lists the system blocks first, then the own block and the accessory blocks that are present.
// This order fixes where a block's bindings start, so changing it changes the layout of every pass
// object built afterwards.
uint32_t CShader::PassBlocks(const ShaderRegisterBlock* order[kShaderPassBlocks],
                             uint64_t masks[kShaderPassBlocks]) const {
  uint32_t count = 0;
  for (uint32_t b = SHADER_BLOCK_TRANSFORM; b <= SHADER_BLOCK_OBJECT && manager != nullptr; ++b) {
    // The object block is limited to the entries the library's system mask names; the other blocks
    // get a full mask, leaving FillBindings to look up their names.
    masks[count] = b == SHADER_BLOCK_OBJECT && library != nullptr ? library->GetSystemMask() : ~uint64_t{0};
    order[count++] = manager->Block(static_cast<SHADER_SYSTEM_BLOCK_ID>(b));
  }
  const ShaderRegisterBlock* own[5] = {ownBlock, accessoryBlocks[0], accessoryBlocks[1], accessoryBlocks[2],
                                       accessoryBlocks[3]};
  for (const ShaderRegisterBlock* b : own) {
    if (b == nullptr) continue;
    masks[count] = ~uint64_t{0};
    order[count++] = b;
  }
  return count;
}

// Sums slots rather than entries, because an entry need not have a register in both stages.
uint32_t PassBindingCount(const ShaderRegisterBlock* const* order, uint32_t count, bool vertex) {
  uint32_t n = 0;
  for (uint32_t k = 0; k < count; ++k) n += vertex ? order[k]->vertexSlots : order[k]->pixelSlots;
  return n;
}

// Makes the shaders of the current technique's passes on demand. The rebind flag is dropped at the
// start, so after a failure nothing is tried again until a selection raises it.
bool CShader::CreatePassObjects() {
  stateFlags &= ~SHADER_FLAG_REBIND;
  if (library == nullptr) return false;
  UpdatePassTable();
  const uint32_t passes = library->Header().passesPerTechnique;
  for (uint32_t p = 0; p < passes; ++p) {
    S_LHSQ_PASS_ENTRY entry;
    // A technique's passes are consecutive entries from `technique` on; with technique 4 and two
    // passes, entries 4 and 5 are read.
    if (!library->GetPassEntry(technique + p, &entry)) return false;
    // A negative index means the pass has no shader of that stage, which is not an error.
    if (entry.vertexShader >= 0 && !CreatePassObject(true, static_cast<uint32_t>(entry.vertexShader))) return false;
    if (entry.pixelShader >= 0 && !CreatePassObject(false, static_cast<uint32_t>(entry.pixelShader))) return false;
  }
  return true;
}

// Carries on after a failure, since the creation call stands before `&& all`, so as many shaders
// as possible exist afterwards.
bool CShader::CreateAllPassObjects() {
  if (library == nullptr) return false;
  const S_LHSQ_HEADER& h = library->Header();
  bool all = true;
  for (uint32_t i = 0; i < h.vertexShaderCount; ++i) all = CreatePassObject(true, i) && all;
  for (uint32_t i = 0; i < h.pixelShaderCount; ++i) all = CreatePassObject(false, i) && all;
  // Bytecode can go only when every slot is filled: from then on CreatePassObject returns early
  // and never asks the library to compile again.
  if (all) library->ReleaseBytecode();
  return all;
}

// Creates missing shaders first when a selection changed. A negative pass, the state between
// EndPass and the next BeginPass, selects no entry and so hands the manager null for both stages.
bool CShader::BindPassShaders(int32_t pass) {
  if ((stateFlags & SHADER_FLAG_REBIND) != 0 && !CreatePassObjects()) return false;
  if (manager == nullptr || library == nullptr) return false;
  S_SHADER_PASS_OBJECT* vs = nullptr;
  S_SHADER_PASS_OBJECT* ps = nullptr;
  S_LHSQ_PASS_ENTRY entry;
  if (pass >= 0 && library->GetPassEntry(technique + static_cast<uint32_t>(pass), &entry)) {
    if (entry.vertexShader >= 0 && vertexPasses != nullptr) vs = vertexPasses[entry.vertexShader];
    if (entry.pixelShader >= 0 && pixelPasses != nullptr) ps = pixelPasses[entry.pixelShader];
  }
  manager->SetVertexPassObject(vs);
  manager->SetPixelPassObject(ps);
  return true;
}

// ------------------------------------------------------------ selection ---

#define HXGL_SHADER_MATCH(K)                                                    \
  int32_t CShader::MatchOption##K(const S_SHADER_OPTION##K* req, bool* exact) { \
    if (library == nullptr) {                                                   \
      if (exact != nullptr) *exact = false;                                     \
      return -1;                                                                \
    }                                                                           \
    const int32_t i = library->MatchOption##K(req, exact);                      \
    if (i >= 0 && static_cast<uint32_t>(i) < library->GroupCount(K) &&         \
        static_cast<uint32_t>(i) != optionIndices[K]) {                         \
      SetOption##K(static_cast<uint32_t>(i));                                   \
    }                                                                           \
    return i;                                                                   \
  }
// A matching call both searches and selects: the library picks an entry, and SetOption runs only
// if its index differs from the held one, so a repeated request costs no rebind. The result is the
// index, or a negative number when nothing matched or there is no library.
HXGL_SHADER_MATCH(0)
HXGL_SHADER_MATCH(1)
HXGL_SHADER_MATCH(2)
HXGL_SHADER_MATCH(3)
HXGL_SHADER_MATCH(4)
HXGL_SHADER_MATCH(5)
#undef HXGL_SHADER_MATCH

namespace {

// `current` must be this group's own field, as kLhsqGroupEntrySize[k] bytes are copied into it. An
// index without an entry returns false and leaves the selection unchanged.
bool SelectOption(CShader* s, uint32_t k, uint32_t i, void* current) {
  if (s->library == nullptr) return false;
  const uint8_t* e = s->library->GroupEntry(k, i);
  if (e == nullptr) return false;
  s->optionIndices[k] = i;
  std::memcpy(current, e, kLhsqGroupEntrySize[k]);
  s->stateFlags |= SHADER_FLAG_REBIND | SHADER_FLAG_PASS_TABLE_STALE;
  // Done after the copy, so the sampler table is built with the new group in place.
  if (k == 0 || k == 4) s->BuildSamplerTable();
  return true;
}

}  // namespace

bool CShader::SetOption0(uint32_t i) { return SelectOption(this, 0, i, group0); }
bool CShader::SetOption1(uint32_t i) { return SelectOption(this, 1, i, &group1); }
bool CShader::SetOption2(uint32_t i) { return SelectOption(this, 2, i, group2); }
bool CShader::SetOption3(uint32_t i) { return SelectOption(this, 3, i, group3); }
bool CShader::SetOption4(uint32_t i) { return SelectOption(this, 4, i, group4); }
bool CShader::SetOption5(uint32_t i) { return SelectOption(this, 5, i, &group5); }

// The variant's index is kept as optionIndices[6], behind the six groups. Selecting one by index
// overrides a pending request.
bool CShader::SetVariant(uint32_t i) {
  if (library == nullptr || i >= library->Header().variantCount) return false;
  optionIndices[6] = i;
  const uint32_t size = library->Header().variantSize;
  if (currentVariant != nullptr && size != 0) {
    if (const uint8_t* v = library->VariantBlock(i)) std::memcpy(currentVariant, v, size);
    // The requested block is levelled with the current one, so later edits of it start from what
    // is really selected.
    std::memcpy(requestedVariant, currentVariant, size);
  }
  stateFlags &= ~SHADER_FLAG_VARIANT_REQUESTED;
  stateFlags |= SHADER_FLAG_REBIND | SHADER_FLAG_PASS_TABLE_STALE;
  // Normally the pass table waits for the next draw; this flag asks for it at once, for users who
  // read the pass data before then.
  if ((stateFlags & SHADER_FLAG_VARIANT_UPDATES_PASSES) != 0) UpdatePassTable();
  return true;
}

// Selecting the variant already held returns true without raising the rebind flag; a pending
// request is cancelled in that case too.
bool SetTechniqueChecked(CShader* shader, uint32_t i) {
  if (shader == nullptr || shader->library == nullptr || i >= shader->library->Header().variantCount) return false;
  shader->stateFlags &= ~SHADER_FLAG_VARIANT_REQUESTED;
  if (i == shader->optionIndices[6]) return true;
  return shader->SetVariant(i);
}

// Turns the requested block into a variant index. The held variant is tried before the search, so
// it wins over an earlier one that would match as well; otherwise the first match in library order
// is taken.
bool CShader::ResolveTechnique() {
  stateFlags &= ~SHADER_FLAG_VARIANT_REQUESTED;
  if (library == nullptr) return false;
  const uint32_t count = library->Header().variantCount;
  if (optionIndices[6] < count && MatchVariant(currentVariant, requestedVariant)) return true;
  for (uint32_t i = 0; i < count; ++i) {
    if (!MatchVariant(library->VariantBlock(i), requestedVariant)) continue;
    if (i != optionIndices[6]) SetVariant(i);
    return true;
  }
  // No variant matches: the hook is told while the request can still be read, then the request is
  // put back to the current block. Drawing goes on with the old variant.
  OnVariantNotFound();
  const uint32_t size = library->Header().variantSize;
  if (currentVariant != nullptr && requestedVariant != nullptr && size != 0) {
    std::memcpy(requestedVariant, currentVariant, size);
  }
  return false;
}

// ------------------------------------------------------------- drawing ---

bool CShader::ApplyRenderStates() {
  if (manager == nullptr) return false;
  // Comes before the state below so that the manager already knows which shader the changes are
  // for.
  manager->SetCurrentShader(this);
  if (MainLightKind() != manager->MainLightKind()) manager->SetMainLightKind(MainLightKind());
  const S_SHADER_SCENE* scene = manager->Scene();
  // A receiving technique takes the current shadow maps' parameters; its
  // stages get the shadow textures at the next draw.
  if (ShadowMode() != 0 && scene != nullptr && scene->shadow != nullptr) {
    scene->shadow->ConfigureShader(this);
    stateFlags |= SHADER_FLAG_SHADOW_SAMPLERS;
  }
  const uint32_t fogMode = group0[6], fogVariant = group0[7];
  if (fogMode != manager->FogMode() || fogVariant != manager->FogVariant()) {
    // The fog values are sent again after a mode change even if the scene's fog is the same,
    // because the manager has just been switched to another mode.
    manager->SetFogMode(fogMode, fogVariant);
    if (scene != nullptr) manager->SetFog(&scene->fog);
  }
  if (!BindPassShaders(0)) {
    // With no shader bound, what the manager remembers of the own block no longer matches the
    // device, so the next shader must not rely on it.
    manager->ForgetCachedOwnBlock();
    return false;
  }
  return true;
}

// The textures are gone but the material record stays, so the flags make the next draw route its
// stages again instead of keeping pointers into the dropped set.
void CShader::ReleaseRenderStates() {
  if (textureSet == nullptr) return;
  HoldTexContext(&textureSet, nullptr);
  stateFlags |= SHADER_FLAG_MATERIAL_CHANGED | SHADER_FLAG_RECHECK_STAGES | SHADER_FLAG_SAMPLERS_CHANGED;
}

uint32_t CShader::Begin() { return library != nullptr ? library->Header().passesPerTechnique : 0; }

void CShader::End() {}

// The pass is recorded only once its shaders are bound; CommitChanges uses currentPass to bind
// again when an option changes inside the pass.
bool CShader::BeginPass(int32_t pass) {
  SetCurrentPass(pass);
  if (!BindPassShaders(pass)) return false;
  currentPass = pass;
  return true;
}

void CShader::EndPass() { currentPass = -1; }

// The order matters: resolving the variant and routing a depth-only material can both select
// something new, so shaders are bound after them, and registers are sent last, to the shaders that
// will draw.
void CShader::CommitChanges() {
  if ((stateFlags & SHADER_FLAG_VARIANT_REQUESTED) != 0) ResolveTechnique();
  PrepareDraw();
  if ((stateFlags & SHADER_FLAG_REBIND) != 0) BindPassShaders(currentPass);
  CommitLightsAndRegisters();
}

void CShader::CommitLightsAndRegisters() {
  if (manager == nullptr) return;
  ShaderRegisterBlock* lighting = manager->Block(SHADER_BLOCK_LIGHTING);
  ShaderRegisterBlock* records = manager->Block(SHADER_BLOCK_LIGHT_RECORDS);
  // Six neighbouring registers starting at SHADER_litDir.
  constexpr uint64_t kLightArrays = uint64_t{0x3F} << SHADER_litDir;
  const bool arrays = lighting != nullptr && (lighting->dirty & kLightArrays) != 0;
  const bool lights = records != nullptr && (records->dirty & 0xF) != 0;
  if (arrays || lights) {
    // Lights go up as a whole when either an array or one of the four records changed. Their dirty
    // bits are cleared before Commit, as the upload has dealt with them.
    manager->UploadLights(&group0[1]);
    if (lighting != nullptr) lighting->dirty &= ~kLightArrays;
    if (records != nullptr) records->dirty &= ~uint64_t{0xF};
  }
  manager->Commit();
}

// 0 means an empty stage and unbinds it at the draw, unlike kShaderStageLeave, which keeps
// whatever the device has.
uintptr_t CShader::MaterialTexture(uint32_t i) const {
  if (textureSet == nullptr || i >= textureSet->GetSlotCount()) return 0;
  return reinterpret_cast<uintptr_t>(textureSet->GetSlot(i));
}

// Fills the stages of the selected group-4 entry from the material's leading entries. With 4
// stages and 2 stage entries, stages 0 and 1 get textures while 2 and 3 are emptied and fall back
// to coordinate sets 2 and 3.
uint32_t CShader::RouteStageTextures() {
  const uint32_t stages = std::min<uint32_t>(Group4Stages(), 16);
  const uint32_t flags = Group4Flags();
  const uint32_t a = textureSet != nullptr ? std::min<uint32_t>(stages, material.stageEntries) : 0;
  for (uint32_t k = 0; k < stages; ++k) {
    if (k < a) {
      stageTextures[k] = MaterialTexture(material.entries[k].texture);
      stageTexCoords[k] = material.entries[k].texCoordSet;
    } else {
      stageTextures[k] = 0;
      stageTexCoords[k] = static_cast<float>(k);
    }
  }
  // Flag 0x20 gives the specular map a stage of its own right behind the others. It stays empty if
  // there is no specular entry, or if that entry is the first stage's and the flags let it share
  // that stage.
  if ((flags & 0x20) != 0 && stages < 16) {
    const int16_t sp = material.specular;
    const bool none = textureSet == nullptr || sp < 0 || sp >= 16 ||
                      (sp == 0 && material.stageEntries != 0 && (flags & 0x140) != 0);
    stageTextures[stages] = none ? 0 : MaterialTexture(material.entries[sp].texture);
    // Without flag 0x80 the specular stage keeps the coordinate set written earlier, even though
    // its texture is set.
    if ((flags & 0x80) != 0 && sp >= 0 && sp < 16) stageTexCoords[stages] = material.entries[sp].texCoordSet;
  }
  return stageSamplerCount;
}

// The depth-only counterpart of RouteStageTextures: it keeps the first texture and those later
// ones with vertexKind 1 and b equal to 4, packed without gaps. If only entry 2 of 1 to 3
// qualifies, it goes to stage 1 and the stage number becomes 2.
void CShader::RouteMaskTextures() {
  ShaderRegisterBlock* object = manager != nullptr ? manager->Block(SHADER_BLOCK_OBJECT) : nullptr;
  if (material.entryCount == 0) {
    SetCachedInt(object, SHADER_nStageNum, 0);
    return;
  }
  const uint32_t code = material.entries[0].pixelKind;
  uint32_t n = 0;
  S_SHADER_OPTION4 req{};
  stageTextures[n++] = MaterialTexture(material.entries[0].texture);
  if (code == 1 || code == 4) {
    float v[4];
    StageZeroDecode(code == 4 ? 4 : 1, library != nullptr && library->Header().pixelVersion < 65552, v);
    SetCachedVec4(object, SHADER_vSAMap, v);
  }
  req.pairs[0][0] = material.entries[0].a;
  req.pairs[0][1] = material.entries[0].b;
  for (uint32_t i = 1; i < std::min<uint32_t>(material.entryCount, 16) && n < 16; ++i) {
    const S_SHADER_MATERIAL_TEXTURE& e = material.entries[i];
    if (e.vertexKind != 1 || e.b != 4) continue;
    // The request has room for 8 pairs while up to 16 stages can be filled, so later ones are
    // bound without being matched.
    if (n < 8) {
      req.pairs[n][0] = e.a;
      req.pairs[n][1] = e.b;
    }
    stageTextures[n++] = MaterialTexture(e.texture);
  }
  SetCachedInt(object, SHADER_nStageNum, static_cast<int32_t>(n));
  // Matching needs a choice of entries and a record that changed. The flag is cleared first, so
  // the result is kept until another material asks again.
  if ((optionPresence & (2u << 8)) != 0 && (stateFlags & SHADER_FLAG_RECHECK_STAGES) != 0) {
    stateFlags &= ~SHADER_FLAG_RECHECK_STAGES;
    req.stageCount = n;
    MatchOption4(&req, nullptr);
  }
}

void CShader::RouteKindTextures() {
  const uint32_t end = std::min<uint32_t>(material.entryCount, 16);
  // The entries before stageEntries were placed by position; those from there on are placed by
  // their kind, in the vertex half, the pixel half or both.
  for (uint32_t i = material.stageEntries; i < end; ++i) {
    const S_SHADER_MATERIAL_TEXTURE& e = material.entries[i];
    const int32_t slots[2] = {SamplerSlotOfKind(e.vertexKind), SamplerSlotOfKind(e.pixelKind)};
    S_SHADER_SAMPLER_SLOT* halves[2] = {samplerTable.vertex, samplerTable.pixel};
    for (int side = 0; side < 2; ++side) {
      if (slots[side] < 0) continue;
      S_SHADER_SAMPLER_SLOT& slot = halves[side][slots[side]];
      // Entries run in order, so if two share a kind the later one takes the slot and its stage.
      slot.entry = static_cast<uint16_t>(i);
      // A stage of 16 marks a kind this pass does not sample, so its texture goes nowhere.
      if (slot.stage < 16) {
        stageTextures[slot.stage] = MaterialTexture(e.texture);
        samplerNames[slot.stage] = slot.name;
      }
      if (slot.texCoordSet < 16) stageTexCoords[slot.texCoordSet] = e.texCoordSet;
    }
  }
}

// The scene shadow object's textures from the first shadow sampler on, and
// its jitter texture behind them when the shadow mode filters with jitter.
void CShader::RouteShadowTextures() {
  const S_SHADER_SCENE* scene = manager != nullptr ? manager->Scene() : nullptr;
  const ISceneShadowObject* shadow = scene != nullptr ? scene->shadow : nullptr;
  if (shadow == nullptr || firstShadowSampler < 0) return;
  uint32_t stage = static_cast<uint32_t>(firstShadowSampler);
  // With a first sampler of 5 and 3 shadow samplers, stages 5, 6 and 7 are written and the jitter
  // texture, if the mode has bit 4, goes to stage 8. Nothing is written from stage 16 on.
  for (uint32_t k = 0; k < shadowSamplerCount && stage < 16; ++k, ++stage) {
    stageTextures[stage] = reinterpret_cast<uintptr_t>(shadow->GetShadowTexture(k));
  }
  if ((ShadowMode() & 4) != 0 && stage < 16) {
    stageTextures[stage] = reinterpret_cast<uintptr_t>(shadow->GetJitterTexture());
  }
}

void CShader::PrepareDraw() {
  ShaderRegisterBlock* object = manager != nullptr ? manager->Block(SHADER_BLOCK_OBJECT) : nullptr;
  // Material routing rewrites the leading stages, so it has to precede the kind and shadow
  // routing, which put their textures on top.
  if ((stateFlags & SHADER_FLAG_MATERIAL_CHANGED) != 0) {
    if ((stateFlags & SHADER_FLAG_DEPTH_ONLY) != 0) {
      RouteMaskTextures();
    } else {
      materialStages = RouteStageTextures();
    }
    stateFlags &= ~SHADER_FLAG_MATERIAL_CHANGED;
    stateFlags |= SHADER_FLAG_TEXCOORDS;
  }
  // Stands here because RouteMaskTextures may just have selected another group-4 entry, which
  // makes the pass table stale.
  UpdatePassTable();
  if ((stateFlags & SHADER_FLAG_SAMPLERS_CHANGED) != 0) {
    if (samplerTable.empty == 0) RouteKindTextures();
    stateFlags &= ~SHADER_FLAG_SAMPLERS_CHANGED;
  }
  if ((stateFlags & SHADER_FLAG_SHADOW_SAMPLERS) != 0) {
    RouteShadowTextures();
    stateFlags &= ~SHADER_FLAG_SHADOW_SAMPLERS;
  }
  if ((stateFlags & SHADER_FLAG_TEXCOORDS) != 0) {
    if ((Group4Flags() & 0x208) != 0 && object != nullptr) {
      // The number of coordinate sets that must agree: 3 sets in use and 5 material stages compare
      // 5 values, though an upload sends 8, two rows.
      const uint32_t n = std::max<uint32_t>(std::min<uint32_t>(samplerTable.setsInUse, 8), materialStages);
      S_SHADER_REG_ENTRY* e = object->Entry(SHADER_texIdx);
      // The register's value lies either in the entry itself or behind a pointer. Comparing with
      // it avoids marking the register dirty when nothing changed; an entry with no value yet
      // always uploads.
      const float* held = e == nullptr ? nullptr
                          : e->kind == SHADER_REG_KIND_INLINE ? reinterpret_cast<const float*>(e->value)
                                                              : static_cast<const float*>(e->data);
      const bool same = held != nullptr && std::equal(stageTexCoords, stageTexCoords + std::min<uint32_t>(n, 16), held);
      if (!same) SetShaderRegVec4Array(stageTexCoords, object, SHADER_texIdx, 2);
    }
    stateFlags &= ~SHADER_FLAG_TEXCOORDS;
  }
  if (device == nullptr) return;
  for (uint32_t k = 0; k < 16; ++k) {
    // Skipped stages keep the device's texture, so textures set directly on the device survive the
    // draw.
    if (stageTextures[k] == kShaderStageLeave) continue;
    device->SetTexture(k, reinterpret_cast<const S_DX9_GD_TEX_SLOT*>(stageTextures[k]));
  }
}

// ------------------------------------------------------ material textures ---

bool CShader::SetMaterialDesc(const S_SHADER_MATERIAL_TEXTURES* record, CDX9TexContext* textures,
                              uint32_t indexOffset) {
  if (record == nullptr) return false;
  std::fill(std::begin(stageTextures), std::end(stageTextures), kShaderStageLeave);
  // The stage layout is worth matching again only if group 4 offers a choice and the record
  // differs from the held one. This has to be tested before the copy below overwrites the held
  // record.
  if ((optionPresence & (2u << 8)) != 0 && (stateFlags & SHADER_FLAG_RECHECK_STAGES) == 0 &&
      std::memcmp(record, &material, sizeof material) != 0) {
    stateFlags |= SHADER_FLAG_RECHECK_STAGES;
  }
  std::memcpy(&material, record, sizeof material);
  HoldTexContext(&textureSet, textures);
  for (uint32_t i = 0; i < std::min<uint32_t>(material.entryCount, 16); ++i) {
    // Makes the record's indices point into a set shared by several materials: texture 3 with an
    // offset of 8 reads slot 11.
    material.entries[i].texture = static_cast<uint16_t>(material.entries[i].texture + indexOffset);
  }
  if (ShadowMode() != 0) {
    stateFlags |= SHADER_FLAG_SHADOW_SAMPLERS;
  } else {
    stateFlags &= ~SHADER_FLAG_SHADOW_SAMPLERS;
  }
  stateFlags |= SHADER_FLAG_MATERIAL_CHANGED | SHADER_FLAG_SAMPLERS_CHANGED;
  // Without group 4 there is nothing to select, and a depth-only shader leaves the selection to
  // RouteMaskTextures at the draw.
  if ((optionPresence & (1u << 8)) == 0 || (stateFlags & SHADER_FLAG_DEPTH_ONLY) != 0) return true;
  return SelectTextureStages(&material, textures);
}

// Works in two parts: if a recheck is due, it tests whether the held group-4 entry still suits the
// record and requests another if not; then it writes the constants that the entry's flags call
// for. Keeping a fitting entry avoids a shader change.
bool CShader::SelectTextureStages(const S_SHADER_MATERIAL_TEXTURES* record, CDX9TexContext* textures) {
  if (record == nullptr) return false;
  ShaderRegisterBlock* object = manager != nullptr ? manager->Block(SHADER_BLOCK_OBJECT) : nullptr;
  const uint32_t stageEntries = std::min<uint32_t>(record->stageEntries, 16);
  const uint32_t entries = std::min<uint32_t>(record->entryCount, 16);
  const S_SHADER_MATERIAL_TEXTURE* e = record->entries;
  const uint32_t format = entries != 0 ? e[0].pixelKind : 0;
  const int16_t sp = record->specular;
  if ((optionPresence & (2u << 8)) != 0 && (stateFlags & SHADER_FLAG_RECHECK_STAGES) != 0) {
    stateFlags &= ~SHADER_FLAG_RECHECK_STAGES;
    const uint32_t f = Group4Flags();
    const uint32_t n = Group4Stages();
    const bool anySet = (f & 0x208) != 0;
    bool remapped = false;
    // Step 1: the current entry's stage layout.
    bool fits = (f & 1) != 0 ? n >= stageEntries : n == stageEntries;
    if (fits && stageEntries != 0) {
      int16_t pairs[8][2];
      std::memcpy(pairs, group4 + 8, sizeof pairs);
      // For format 2 the first pair's b counts as 0, so it never rules out an entry.
      const int16_t recordB0 = format == 2 ? 0 : e[0].b;
      if (pairs[0][1] == 0 && recordB0 != 0) fits = false;
      if ((f & 0x100) == 0 && format == 4) fits = false;
      // With flag 2 the blend codes reach the shader as constants through UploadTextureBlendRows,
      // so an entry serves other pairs; without it they are fixed and each must be equal.
      if ((f & 2) == 0) {
        for (uint32_t k = 1; k < std::min<uint32_t>(n, 8) && k < stageEntries; ++k) {
          if (pairs[k][0] != e[k].a || pairs[k][1] != e[k].b) fits = false;
        }
      }
      // Such an entry ties stage k to coordinate set k. A second stage reading set 0 therefore
      // does not fit, and the request below asks for an entry with flag 8.
      if (!anySet) {
        for (uint32_t k = 0; k < stageEntries; ++k) {
          if (e[k].texCoordSet != k) remapped = true;
        }
        if (remapped) fits = false;
      }
    }
    // Step 2: kind-bound coordinate sets and the specular stage.
    auto setsAgree = [&](uint32_t flags) {
      if ((flags & 0x208) != 0) return true;
      for (uint32_t i = stageEntries; i < entries; ++i) {
        const int32_t slots[2] = {SamplerSlotOfKind(e[i].vertexKind), SamplerSlotOfKind(e[i].pixelKind)};
        const S_SHADER_SAMPLER_SLOT* halves[2] = {samplerTable.vertex, samplerTable.pixel};
        for (int side = 0; side < 2; ++side) {
          if (slots[side] < 0) continue;
          const uint16_t want = halves[side][slots[side]].texCoordSet;
          // A value of 8 in the slot means no set is required; below that the material must name
          // the very set the pass declares.
          if (want < 8 && want != e[i].texCoordSet) return false;
        }
      }
      return true;
    };
    // Decides whether the flags can serve the record's specular entry. Without one, flag 0x10
    // covers it, or neither 0x20 nor 0x40 may be set. Sharing the first stage needs one of 0x160;
    // a stage of its own needs 0x20, with a set other than 0 allowed only if the flags or the
    // sampler table provide for it.
    auto specularFits = [&](uint32_t flags) {
      const bool sets = (flags & 0x208) != 0;
      if (sp < 0 || sp >= 16) return (flags & 0x10) != 0 || (flags & 0x60) == 0;
      if (sp == 0 && stageEntries != 0) {
        if ((flags & 0x160) == 0) return false;
        return (flags & 0x80) == 0 || sets;
      }
      if ((flags & 0x20) == 0) return false;
      if (sets || e[sp].texCoordSet == 0) return true;
      if ((flags & 0x80) != 0 && (flags & 0x140) == 0) {
        return e[sp].texCoordSet == samplerTable.pixel[2].texCoordSet;
      }
      return false;
    };
    const bool checks = setsAgree(f) && specularFits(f);
    if (!fits || !checks) {
      S_SHADER_OPTION4 req{};
      if (sp < 0 || sp >= 16) {
        req.flags = 0;
      } else if (sp == 0 && stageEntries != 0) {
        // The flags name where the specular value comes from: 256 or 64 for the first texture, by
        // format; 160, that is 128 + 32, for a map of its own on a nonzero set; and 32 for one on
        // set 0.
        req.flags = format == 4 ? 256 : 64;
      } else {
        req.flags = e[sp].texCoordSet != 0 ? 160 : 32;
      }
      if (remapped) req.flags += 8;
      req.stageCount = stageEntries;
      for (uint32_t k = 0; k < std::min<uint32_t>(stageEntries, 8); ++k) {
        req.pairs[k][0] = e[k].a;
        req.pairs[k][1] = e[k].b;
      }
      bool exact = false;
      int32_t i = MatchOption4(&req, &exact);
      // Read again because the match has already selected its entry and rebuilt the sampler table;
      // both checks now judge the new one.
      const uint32_t g = Group4Flags();
      if (i >= 0 && (g & 0x208) == 0 && !(setsAgree(g) && specularFits(g))) {
        req.flags += 8;
        i = MatchOption4(&req, &exact);
      }
      if (i < 0) return false;
    }
  }
  // Not the flags from above: the entry may have changed in between, and the constants must suit
  // the one that draws.
  const uint32_t f = Group4Flags();
  SetCachedInt(object, SHADER_nStageNum, textures != nullptr ? static_cast<int32_t>(stageEntries) : 0);
  if ((f & 2) != 0) UploadTextureBlendRows();
  if ((f & 0x10) != 0) {
    float v[4] = {1, 0, 1, 0};
    // The three rows tell the shader how to take specular: {0, 0, 1, 1} with no entry, {0, 1, 0,
    // 1} when it shares the first texture, and {1, 0, 1, 0} for a map of its own.
    if (sp < 0 || sp >= 16) {
      const float none[4] = {0, 0, 1, 1};
      std::copy(none, none + 4, v);
    } else if (sp == 0 && stageEntries != 0 && (f & 0x140) != 0) {
      const float first[4] = {0, 1, 0, 1};
      std::copy(first, first + 4, v);
    }
    SetCachedVec4(object, SHADER_vSpMap, v);
  }
  if ((f & 0x102) != 0) {
    float v[4];
    StageZeroDecode(format, library != nullptr && library->Header().pixelVersion < 65552, v);
    SetCachedVec4(object, SHADER_vSAMap, v);
  }
  return true;
}

// Stage 0 has no blend row, so a single stage uploads nothing and stage k uses cache pair and rows
// k - 1.
void CShader::UploadTextureBlendRows() {
  const uint32_t stages = std::min<uint32_t>(material.stageEntries, 8);
  if (stages < 2 || manager == nullptr) return;
  int16_t* cache = manager->BlendPairCache();
  bool same = true;
  for (uint32_t k = 1; k < stages; ++k) {
    same = same && cache[2 * (k - 1)] == material.entries[k].a && cache[2 * (k - 1) + 1] == material.entries[k].b;
  }
  // The cache belongs to the manager, as the object block does, so pairs left there by another
  // shader count as uploaded too. Anything else that writes texBlend would have to keep the cache
  // in step.
  if (same) return;
  // Room for stages 1 to 7 with three rows of four floats each.
  float rows[7 * 12];
  for (uint32_t k = 1; k < stages; ++k) {
    const int16_t a = material.entries[k].a, b = material.entries[k].b;
    cache[2 * (k - 1)] = a;
    cache[2 * (k - 1) + 1] = b;
    const float* A = BlendRow(a);
    const float* B = BlendRow(b);
    float* r = rows + 12 * (k - 1);
    // Interleaves the two table rows into three registers. Codes a = 1 and b = 2 give (1, 1, 0,
    // 0), (0, 1, 0, 0) and (0, 0, 0, 0).
    const float v[12] = {A[0], B[0], B[1], A[1], A[2], B[2], B[3], A[3], A[4], A[4], A[4], B[4]};
    std::copy(v, v + 12, r);
  }
  SetShaderRegVec4Array(rows, manager->Block(SHADER_BLOCK_OBJECT), SHADER_texBlend, 3 * (stages - 1));
}

// ------------------------------------------------- skinning and colours ---

bool CShader::ConfigureSkinning(uint32_t influences, uint32_t streams, uint32_t kind, uint32_t flags) {
  if ((optionPresence & (1u << 4)) == 0) return true;
  // Other bits are dropped here, so callers cannot ask for the entry flags 1 and 4 tested below.
  flags &= 0xE0;
  bool ok = true;
  if ((optionPresence & (2u << 4)) != 0) {
    const uint32_t ef = group2[0], ek = group2[1], ei = group2[2], es = group2[3];
    // The held entry is kept if it can do at least what is asked: one for 4 influences serves a
    // mesh with 2, but not the reverse. Entry flag 4 lifts the split between skinned and
    // unskinned, flag 1 the equal kind, and bits 0xC0 must match exactly.
    const bool keep = ((ef & 4) != 0 || (ei == 0) == (influences == 0)) && (ei >= influences || influences < 2) &&
                      (es >= streams && (es == 0 || streams != 0)) && ((ef & 1) != 0 || ek == kind) &&
                      ((flags & 0x20) != 0 || (ef & 0x20) == 0) && (ef & 0xC0) == (flags & 0xC0);
    if (!keep) {
      const S_SHADER_OPTION2 req{flags, kind, influences, streams};
      ok = MatchOption2(&req, nullptr) >= 0;
    }
  }
  // With a single entry there is no choice, so the count is cut to what it handles: 4 influences
  // asked of an entry for 2 become 2.
  if (!ok || (optionPresence & (2u << 4)) == 0) influences = std::min(influences, group2[2]);
  if (!ok) return false;
  // The number of matrices the draw uses. No influences with kind 1 and flag 0x80 gives (1 + 1) *
  // 2 = 4, hence 12 rows below.
  uint32_t n = influences != 0 ? influences : kind + 1;
  if ((flags & 0x80) != 0) n *= 2;
  if (manager == nullptr) return true;
  manager->SetSkinningKind(kind);
  if (ShaderRegisterBlock* transform = manager->Block(SHADER_BLOCK_TRANSFORM)) {
    if (S_SHADER_REG_ENTRY* e = transform->Entry(SHADER_mL2W)) {
      const uint32_t limit = 3 * n;
      e->count = static_cast<uint16_t>(limit);
      // Rows marked earlier may lie past the new length. A range starting beyond it is dropped
      // along with the register's dirty bit; one that crosses it is cut, so rows 0 to 29 become 0
      // to 11 for a limit of 12.
      if (e->dirtyFirst >= limit) {
        e->dirtyFirst = 0;
        e->dirtyCount = 0;
        transform->dirty &= ~(uint64_t{1} << SHADER_mL2W);
      } else if (e->dirtyFirst + e->dirtyCount > limit) {
        e->dirtyCount = static_cast<uint16_t>(limit - e->dirtyFirst);
      }
    }
  }
  manager->SetMatrixIndexFlag(influences != 0);
  return true;
}

bool CShader::ConfigureColourSources(uint32_t word, const float colours[16]) {
  if ((optionPresence & (1u << 6)) == 0) return true;
  if (word != group3[1] && (optionPresence & (2u << 6)) != 0) {
    const uint32_t ew = group3[1], ef = group3[0];
    // The entry must contain every bit asked for, and bit 1 of each of the four nibbles must also
    // agree unless the entry's flag for that nibble frees it. Asking 0x2 of an entry with 0x22
    // passes the first test, but needs flag bit 1 for the second nibble.
    bool keep = (word & ~ew) == 0;
    static constexpr uint32_t kBits[4] = {1u << 1, 1u << 5, 1u << 9, 1u << 13};
    for (uint32_t k = 0; k < 4 && keep; ++k) {
      keep = (ef & (1u << k)) != 0 || (word & kBits[k]) == (ew & kBits[k]);
    }
    if (!keep) {
      const S_SHADER_OPTION3 req{0, word};
      if (MatchOption3(&req, nullptr) < 0) return false;
    }
  }
  // Applied even when the held entry was kept, since the colours can change while the source word
  // stays the same.
  if (manager != nullptr) manager->ApplyColourSources(word, colours);
  return true;
}

// ------------------------------------------------------------ parameters ---

bool CShader::SetNamedFloats(const char* name, uint32_t type, const float* values) {
  if (name == nullptr || values == nullptr) return false;
  ShaderRegisterBlock* blocks[5] = {ownBlock, accessoryBlocks[0], accessoryBlocks[1], accessoryBlocks[2],
                                    accessoryBlocks[3]};
  // The own block is searched before the accessory blocks, so a name found in both is set in the
  // own one only.
  for (ShaderRegisterBlock* block : blocks) {
    if (block == nullptr) continue;
    const int32_t i = FindNameInBlocks(block->names, name);
    if (i < 0) continue;
    const S_SHADER_REG_ENTRY* e = block->Entry(i);
    if (e == nullptr) return false;
    // A register with a count is an array and takes the value as its first element; the other form
    // is for single values.
    if (e->count != 0) return SetShaderRegArray(1, values, block, i, type);
    return SetShaderRegValue(values, block, i, type);
  }
  return false;
}

bool CShader::SetFloatsByHandle(uint32_t handle, uint32_t type, uint32_t count, const float* values,
                                const char* name) {
  return SetParameterFloats(handle, type, count, values, name);
}

void CShader::SetControlVectors(uint32_t n, float* rows) {
  ShaderRegisterBlock* object = manager != nullptr ? manager->Block(SHADER_BLOCK_OBJECT) : nullptr;
  S_SHADER_REG_ENTRY* e = object != nullptr ? object->Entry(SHADER_vCtrl) : nullptr;
  if (e == nullptr) return;
  const uint32_t previous = e->dirtyCount != 0 ? e->dirtyFirst + e->dirtyCount : 0;
  if (!BindRegisterBuffer(SHADER_vCtrl, object, rows, n * 16)) return;
  // Nothing is marked unless the register really ended up bound, so an empty bind leaves no rows
  // waiting to be sent.
  if ((object->bound & (uint64_t{1} << SHADER_vCtrl)) != 0) {
    MarkRegisterRangeDirty(object, SHADER_vCtrl, 0, std::max(previous, n));
  }
}

// Compares node addresses, not names, so the caller must pass the very node the block was built
// from; the own block is not searched.
ShaderRegisterBlock* CShader::FindRegisterBlockByNode(const S_SHADER_REG_NAME_NODE* node) const {
  for (ShaderRegisterBlock* block : accessoryBlocks) {
    if (block == nullptr) continue;
    for (const S_SHADER_REG_NAME_NODE* n = block->names; n != nullptr; n = n->next) {
      if (n == node) return block;
    }
  }
  return nullptr;
}

// Takes the first free of four places and a reference that the destructor returns; when they are
// full it returns false and takes none. Pass objects already created keep their bindings, so a
// block has to be added before the shaders that use it are made.
bool CShader::AddRegisterBlock(ShaderRegisterBlock* block) {
  for (ShaderRegisterBlock*& slot : accessoryBlocks) {
    if (slot != nullptr) continue;
    AddRefRegisterBlock(block);
    slot = block;
    return true;
  }
  return false;
}

// Puts the block into bits 14 and up and the entry into the low 14 bits. The own block is 0 and
// accessory block b is b + 1, so entry 5 of accessoryBlocks[1] gives 5 + 2 * 16384 = 32773. The
// first block that knows the name wins.
int32_t CShader::ResolveHandleFrom(int32_t cached, const char* name) const {
  int32_t handle = ownBlock != nullptr ? ResolveBlockHandle(ownBlock, cached, name) : -1;
  for (uint32_t b = 0; handle < 0 && b < 4; ++b) {
    if (accessoryBlocks[b] == nullptr) continue;
    const int32_t h = ResolveBlockHandle(accessoryBlocks[b], cached, name);
    if (h >= 0) handle = h | static_cast<int32_t>((b + 1) << 14);
  }
  return handle;
}

int32_t CShader::FindParameterHandle(const char* name) const {
  return name != nullptr ? ResolveHandleFrom(-1, name) : -1;
}

// The list is a 4-byte count followed by 24-byte records, each with a 16-bit handle at 10 and a
// name pointer at 16. The records start at offset 4, so fields can be unaligned and are copied out
// byte by byte.
void CShader::ResolveParameterHandles(void* list) {
  if (ownBlock == nullptr || list == nullptr) return;
  uint8_t* p = static_cast<uint8_t*>(list);
  uint32_t count;
  std::memcpy(&count, p, 4);
  for (uint32_t k = 0; k < count; ++k) {
    uint8_t* entry = p + 4 + 24 * k;
    uint16_t cached;
    const char* name;
    std::memcpy(&cached, entry + 10, 2);
    std::memcpy(&name, entry + 16, sizeof name);
    // 0xFFFF stands for not resolved yet. Otherwise the low 14 bits serve as a first guess,
    // without the block number, because the search goes through the blocks again.
    const int32_t start = cached == 0xFFFF ? -1 : cached & 0x3FFF;
    const int32_t handle = ResolveHandleFrom(start, name);
    const uint16_t out = handle < 0 ? 0xFFFF : static_cast<uint16_t>(handle);
    std::memcpy(entry + 10, &out, 2);
  }
}

// ----------------------------------------------------------- other slots ---

bool CShader::ClassHook(void*, void*, void*) { return false; }
bool CShader::ClassHookB() { return false; }
bool CShader::ClassHookC() { return false; }
CShaderAccessory* CShader::FindAccessory(const char*) { return nullptr; }

namespace {

// The text's offset is the word at byte 36 and counts from the start of the record; 0 means the
// record has no list.
const char* ListText(const void* record) {
  if (record == nullptr) return nullptr;
  const uint32_t offset = Word(static_cast<const uint8_t*>(record), 36);
  return offset == 0 ? nullptr : static_cast<const char*>(record) + offset;
}

}  // namespace

uint32_t CShader::CountListItems(const void* record) {
  const char* t = ListText(record);
  if (t == nullptr || *t == '\0') return 0;
  uint32_t n = 1;
  for (; *t != '\0'; ++t) {
    // A closing semicolon opens no further item, so "a;b;" counts 2, while the empty middle item
    // of "a;;b" is counted and gives 3.
    if (*t == ';' && t[1] != '\0') ++n;
  }
  return n;
}

uint32_t CShader::GetListItem(char* buffer, uint32_t size, const void* record, uint32_t i) {
  const char* t = ListText(record);
  if (t == nullptr) return 0;
  for (uint32_t k = 0; k < i; ++k) {
    t = std::strchr(t, ';');
    if (t == nullptr) return 0;
    ++t;
  }
  if (*t == '\0') return 0;
  const char* end = std::strchr(t, ';');
  const uint32_t length = static_cast<uint32_t>(end != nullptr ? end - t : std::strlen(t));
  // The length is returned even when the text does not fit, so a caller can ask first and then
  // supply room for the terminator: item 1 of "red;blue" returns 4 and needs a size of 5. A
  // missing item and an empty one both return 0.
  if (buffer != nullptr && length < size) {
    std::memcpy(buffer, t, length);
    buffer[length] = '\0';
  }
  return length;
}

const char* CShader::GetName() { return library != nullptr ? library->GetName() : ""; }
void CShader::SetResource(uint32_t, void*, void*) {}
// Forwards to the virtual SetResource, so a class that overrides only that one still receives both
// kinds of call.
void CShader::SetResourceEx(uint32_t kind, void* a, void* b) { SetResource(kind, a, b); }
bool CShader::ValidateMaterial() { return true; }

// Enters the samplers declared by the pass record into the table, under their vertex and pixel
// kinds. Without a library or a pass record the table stays as the caller reset it.
void CShader::BindSamplers(S_SHADER_SAMPLER_TABLE* table) {
  if (table == nullptr || library == nullptr || passRecord < 0) return;
  S_LHSQ_SAMPLER s;
  uint32_t sets = table->setsInUse;
  for (uint32_t k = 0; library->GetPassSampler(static_cast<uint32_t>(passRecord), k, &s); ++k) {
    const char* name = library->TextAt(s.nameOffset);
    const int32_t kinds[2] = {SamplerSlotOfKind(s.vertexKind), SamplerSlotOfKind(s.pixelKind)};
    S_SHADER_SAMPLER_SLOT* halves[2] = {table->vertex, table->pixel};
    const uint16_t raw = static_cast<uint16_t>(s.stage);
    const uint16_t stage = static_cast<uint16_t>((raw & 0x40) != 0 ? 64 - raw : raw);
    for (int side = 0; side < 2; ++side) {
      // Kind 0 names no special use, so those samplers get no slot here and are filled by position
      // instead.
      if (kinds[side] < 0 || kinds[side] == 0) continue;
      S_SHADER_SAMPLER_SLOT& slot = halves[side][kinds[side]];
      // Stages that do not exist are stored as 16, which RouteKindTextures skips; a coordinate set
      // outside 0 to 7 becomes 8 and does not count towards setsInUse.
      slot.stage = stage < 16 ? stage : 16;
      slot.texCoordSet = s.texCoordSet >= 0 && s.texCoordSet < 8 ? static_cast<uint16_t>(s.texCoordSet) : 8;
      slot.name = name;
      table->empty = 0;
      // The highest set plus one, so a sampler on set 3 alone gives 4.
      if (slot.texCoordSet < 8) sets = std::max<uint32_t>(sets, slot.texCoordSet + 1u);
    }
  }
  table->setsInUse = sets;
}

void CShader::OnVariantNotFound() {}
// Accepting anything makes ResolveTechnique keep the held variant; a class with variants to choose
// from must override this for its requests to have an effect.
bool CShader::MatchVariant(const void*, const void*) { return true; }

}  // namespace hxgl
