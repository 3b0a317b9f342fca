// Loading a "_SPQ" post-effect shader file.
//
// Sections: 1. header and data block  2. section walk and checks
//           3. widening of "3100" masks  4. runtime block  5. table access
//           6. descriptors, name-based setters and program binding

#include "engine/scene/posteffect/post_effect_shader.h"

#include <cstring>
#include <new>

#include "engine/core/files/input_stream.h"
#include "engine/core/memory/i_memory_allocator.h"
#include "engine/gfx/dx9_graphics_device.h"
#include "engine/gfx/dx9_hl_shader.h"
#include "engine/gfx/dx9_texture.h"
#include "engine/scene/posteffect/post_effect_functor.h"
#include "engine/scene/posteffect/post_effect_param_container.h"
#include "engine/scene/posteffect/hash_name.h"
#include "engine/scene/posteffect/post_effect_vertex_shader.h"

namespace hxgl {

namespace {

constexpr AllocTag kTag{ALLOC_KIND_POST_EFFECT, 0};
constexpr uint32_t kRenderWeightHash = HashName("HEX_DOF_PARAM_RENDER_WEIGHT");
// Post-effect files are a few kilobytes; a header asking for more than this
// for its data block or runtime records is damaged, and is refused before
// anything that large is allocated.
constexpr uint64_t kMaxBlock = 16u << 20;

// `pass` counts within a technique: pass 37 is bit 5 of word 1. CheckTables limits a technique's
// passes so that the word index stays inside the mask.
bool MaskHasBit(const S_SPQ_USAGE_MASK& mask, uint32_t pass) {
  return (mask.bits[pass / 32] >> (pass % 32) & 1u) != 0;
}

}  // namespace

// ------------------------------------------- 1. header and data block ---

CPostEffectShader* CPostEffectShader::Load(IInputStream* stream, IMemoryAllocator* allocator,
                                           CDX9GraphicsDevice* device) {
  if (stream == nullptr || allocator == nullptr) return nullptr;
  void* memory = allocator->Alloc(sizeof(CPostEffectShader), kTag);
  if (memory == nullptr) return nullptr;
  auto* shader = new (memory) CPostEffectShader();
  shader->allocator_ = allocator;
  if (device != nullptr) {
    device->AddRef();
    shader->device_ = device;
  }
  // The reference and the allocator are in place before the tables are read, so a failure in
  // either step can go through Release. BuildRuntime comes second because it counts from the
  // checked and widened tables.
  shader->AddRef();
  if (!shader->ReadTables(stream) || !shader->BuildRuntime()) {
    shader->Release();
    return nullptr;
  }
  return shader;
}

void CPostEffectShader::Destroy() {
  // The records live inside runtime_, so their programs are released before that block is freed.
  // The pointer is null when loading failed earlier or the file has no passes.
  if (runtimePasses_ != nullptr) {
    for (uint32_t i = 0; i < header_.passCount; ++i) {
      ReleaseAndClear(&runtimePasses_[i].pixelProgram);
      ReleaseAndClear(&runtimePasses_[i].vertexProgram);
    }
  }
  for (CDX9Texture*& target : targets_) ReleaseAndClear(&target);
  ReleaseAndClear(&functor_);
  if (runtime_ != nullptr) allocator_->Free(runtime_);
  if (data_ != nullptr) allocator_->Free(data_);
  ReleaseAndClear(&device_);
  IMemoryAllocator* allocator = allocator_;
  this->~CPostEffectShader();
  allocator->Free(this);
}

bool CPostEffectShader::ReadTables(IInputStream* stream) {
  uint8_t bytes[sizeof(S_SPQ_HEADER)];
  if (stream->Read(bytes, 0, sizeof bytes) != sizeof bytes) return false;
  std::memcpy(&header_, bytes, sizeof header_);
  if (std::memcmp(header_.magic, "_SPQ", 4) != 0) return false;
  if (std::memcmp(header_.version, "4100", 4) == 0) {
    oldVersion_ = false;
  } else if (std::memcmp(header_.version, "3100", 4) == 0) {
    oldVersion_ = true;
  } else {
    return false;
  }
  if (header_.dataEnd < header_.dataStart) return false;
  dataLength_ = header_.dataEnd - header_.dataStart;
  const uint64_t masks =
      (uint64_t{header_.samplerCount} + header_.paramCount) * header_.techniqueCount;
  // An old file gets spare room equal to what its masks take now. WidenMasks uses it to grow them
  // in place; new files need none.
  const uint64_t reserve = oldVersion_ ? masks * kSpqOldMaskSize : 0;
  const uint64_t total = uint64_t{dataLength_} + reserve;
  if (total > kMaxBlock) return false;
  // An empty file body still gets one byte, so the null test below means only that the allocation
  // failed.
  data_ = static_cast<uint8_t*>(allocator_->Alloc(total == 0 ? 1 : static_cast<uint32_t>(total), kTag));
  if (data_ == nullptr) return false;
  if (stream->Read(data_, 0, dataLength_) != dataLength_) return false;
  // The order matters: the walk proves that the sections fit, the checks read only tables that
  // hold no masks, and after both WidenMasks may move data. The mask getters step by the wide
  // record size, so for an old file they are usable only after that.
  if (!WalkSections(oldVersion_ ? kSpqOldMaskSize : sizeof(S_SPQ_USAGE_MASK))) return false;
  if (!CheckTables()) return false;
  if (oldVersion_) WidenMasks();
  return true;
}

// ------------------------------------------ 2. section walk and checks ---

bool CPostEffectShader::WalkSections(uint32_t maskSize) {
  const S_SPQ_HEADER& h = header_;
  const uint64_t sizes[] = {
      h.namePoolSize,
      uint64_t{h.paramCount} * sizeof(S_SPQ_PARAM),
      uint64_t{h.extraRecordCount} * kSpqExtraRecordSize,
      h.defaultAreaSize,
      uint64_t{h.textureCount} * sizeof(S_SPQ_TEXTURE),
      uint64_t{h.textureDescCount} * sizeof(S_SPQ_TEXTURE_DESC),
      uint64_t{h.samplerCount} * sizeof(S_SPQ_SAMPLER),
      uint64_t{h.samplerCount} * sizeof(S_SPQ_SAMPLER_STATE),
      uint64_t{h.techniqueCount} * sizeof(S_SPQ_TECHNIQUE),
      uint64_t{h.techniqueCount} * h.paramCount * maskSize,
      uint64_t{h.techniqueCount} * h.samplerCount * maskSize,
      uint64_t{h.passCount} * sizeof(S_SPQ_PASS),
      uint64_t{h.passDescCount} * sizeof(S_SPQ_PASS_DESC),
      uint64_t{h.renderStateCount} * sizeof(S_SPQ_RENDER_STATE),
  };
  uint64_t at[sizeof sizes / sizeof sizes[0] + 1] = {};
  // at[i] is where section i starts: with a 100-byte name pool, at[1] is 100. Sizes are not
  // negative, so checking the last sum covers the whole chain.
  for (size_t i = 0; i < sizeof sizes / sizeof sizes[0]; ++i) at[i + 1] = at[i] + sizes[i];
  if (at[14] > dataLength_) return false;
  // Section 2, the extra records, is stepped over without keeping a pointer. The sections are
  // packed without regard to alignment, so records are copied out with CopyRecord instead of being
  // read in place.
  names_ = data_ + at[0];
  params_ = data_ + at[1];
  defaults_ = data_ + at[3];
  textures_ = data_ + at[4];
  textureDescs_ = data_ + at[5];
  samplers_ = data_ + at[6];
  samplerStates_ = data_ + at[7];
  techniques_ = data_ + at[8];
  paramMasks_ = data_ + at[9];
  samplerMasks_ = data_ + at[10];
  passes_ = data_ + at[11];
  passDescs_ = data_ + at[12];
  renderStates_ = data_ + at[13];
  tablesEnd_ = data_ + at[14];
  return true;
}

// Refuses tables whose references would lead outside the file: values past
// the default area, techniques past the pass table or sharing passes,
// samplers reading textures that do not exist, and techniques wider than
// the masks can describe.
bool CPostEffectShader::CheckTables() const {
  for (uint32_t p = 0; p < header_.paramCount; ++p) {
    S_SPQ_PARAM param{};
    GetParam(p, &param);
    // ApplyContainer, WriteMatching and Populate rely on this bound when they copy to or from the
    // default area without a range test of their own.
    if (uint64_t{param.valueOffset} + param.valueSize > header_.defaultAreaSize) return false;
  }
  for (uint32_t s = 0; s < header_.samplerCount; ++s) {
    S_SPQ_SAMPLER_STATE state{};
    GetSamplerState(s, &state);
    if (state.textureIndex >= header_.textureCount) return false;
  }
  const uint32_t widest = oldVersion_ ? kSpqMaxOldPasses : kSpqMaxPasses;
  for (uint32_t t = 0; t < header_.techniqueCount; ++t) {
    S_SPQ_TECHNIQUE a{};
    GetTechnique(t, &a);
    if (a.passCount > widest) return false;
    if (uint32_t{a.firstPass} + a.passCount > header_.passCount) return false;
    // Each pair is tested once, as half-open ranges: passes 0-2 and 3-4 are fine, 0-2 and 2-4
    // clash. A shared pass would get slots from two techniques, and these need not lie in one run,
    // as the single pointer and count that BuildRuntime stores assume. An empty technique holds no
    // pass and is skipped.
    for (uint32_t u = 0; u < t; ++u) {
      S_SPQ_TECHNIQUE b{};
      GetTechnique(u, &b);
      if (a.passCount == 0 || b.passCount == 0) continue;
      if (a.firstPass < b.firstPass + b.passCount && b.firstPass < a.firstPass + a.passCount) {
        return false;
      }
    }
  }
  return true;
}

// ------------------------------------------ 3. widening of "3100" masks ---

// The reserve sits after the tables: move sections 11-13 up by it, then
// widen each mask to 16 bytes, last record first, so that no record is
// overwritten before it is read.
void CPostEffectShader::WidenMasks() {
  const uint32_t paramMasks = uint32_t{header_.paramCount} * header_.techniqueCount;
  const uint32_t samplerMasks = uint32_t{header_.samplerCount} * header_.techniqueCount;
  // The gap opened is as large as the old masks together, so the mask area doubles. memmove is
  // needed because the old and new places may overlap.
  const size_t reserve = size_t{paramMasks + samplerMasks} * kSpqOldMaskSize;
  const size_t tail = static_cast<size_t>(tablesEnd_ - passes_);
  std::memmove(passes_ + reserve, passes_, tail);
  passes_ += reserve;
  passDescs_ += reserve;
  renderStates_ += reserve;
  tablesEnd_ += reserve;

  // The old address is kept because samplerMasks_ moves up, to where the widened parameter masks
  // will end.
  uint8_t* const oldSamplers = samplerMasks_;
  samplerMasks_ = paramMasks_ + size_t{paramMasks} * sizeof(S_SPQ_USAGE_MASK);
  auto widen = [](uint8_t* to, const uint8_t* from, uint32_t count) {
    for (uint32_t i = count; i-- > 0;) {
      uint8_t old[kSpqOldMaskSize];
      // Copied through a local buffer, as the wide record can cover its own source. The zero fill
      // makes the bits beyond the old width read as passes that do not use the item.
      std::memcpy(old, from + size_t{i} * kSpqOldMaskSize, sizeof old);
      uint8_t* out = to + size_t{i} * sizeof(S_SPQ_USAGE_MASK);
      std::memset(out, 0, sizeof(S_SPQ_USAGE_MASK));
      std::memcpy(out, old, sizeof old);
    }
  };
  // Sampler masks go first: the widened parameter masks spread over the place where the old
  // sampler masks lie.
  widen(samplerMasks_, oldSamplers, samplerMasks);
  widen(paramMasks_, paramMasks_, paramMasks);
}

// --------------------------------------------------- 4. runtime block ---

// Runtime records are found by global pass index (technique's first pass
// plus the pass within it), the way passes are looked up when they run.
bool CPostEffectShader::BuildRuntime() {
  const uint32_t passCount = header_.passCount;
  const uint32_t textureCount = header_.textureCount;
  uint64_t paramSlots = 0;
  uint64_t samplerSlots = 0;
  // The block is sized in this first walk and filled in a second; both use the same loops and mask
  // tests, so the counts agree.
  for (uint32_t t = 0; t < header_.techniqueCount; ++t) {
    S_SPQ_TECHNIQUE technique{};
    GetTechnique(t, &technique);
    for (uint32_t j = 0; j < technique.passCount; ++j) {
      S_SPQ_USAGE_MASK mask{};
      for (uint32_t p = 0; p < header_.paramCount; ++p) {
        GetParamMask(t, p, &mask);
        paramSlots += MaskHasBit(mask, j) ? 1 : 0;
      }
      for (uint32_t s = 0; s < header_.samplerCount; ++s) {
        GetSamplerMask(t, s, &mask);
        samplerSlots += MaskHasBit(mask, j) ? 1 : 0;
      }
    }
  }
  const uint64_t size = uint64_t{textureCount} * sizeof(void*) +
                        uint64_t{passCount} * sizeof(S_PE_RUNTIME_PASS) +
                        paramSlots * sizeof(S_PE_PARAM_SLOT) +
                        samplerSlots * sizeof(S_PE_SAMPLER_SLOT);
  if (size > kMaxBlock) return false;
  // With no textures and no passes both pointers stay null, RuntimePass returns null and the loops
  // over passes do not run.
  if (size == 0) return true;
  runtime_ = static_cast<uint8_t*>(allocator_->AllocZeroed(static_cast<uint32_t>(size), kTag));
  if (runtime_ == nullptr) return false;

  // Pointers first, then the pass records, then the slots: every part
  // stays aligned for what it holds.
  uint8_t* at = runtime_;
  if (textureCount > 0) {
    texturePointers_ = new (at) S_DX9_GD_TEX_SLOT*[textureCount]();
    at += size_t{textureCount} * sizeof(void*);
  }
  if (passCount > 0) {
    runtimePasses_ = new (at) S_PE_RUNTIME_PASS[passCount]();
    at += size_t{passCount} * sizeof(S_PE_RUNTIME_PASS);
  }
  auto* paramSlot = reinterpret_cast<S_PE_PARAM_SLOT*>(at);
  auto* samplerSlot =
      reinterpret_cast<S_PE_SAMPLER_SLOT*>(at + paramSlots * sizeof(S_PE_PARAM_SLOT));
  for (uint32_t t = 0; t < header_.techniqueCount; ++t) {
    S_SPQ_TECHNIQUE technique{};
    GetTechnique(t, &technique);
    for (uint32_t j = 0; j < technique.passCount; ++j) {
      S_PE_RUNTIME_PASS& pass = runtimePasses_[technique.firstPass + j];
      S_SPQ_USAGE_MASK mask{};
      for (uint32_t p = 0; p < header_.paramCount; ++p) {
        GetParamMask(t, p, &mask);
        if (!MaskHasBit(mask, j)) continue;
        // Slots are handed out in a row, so the first pointer and a count describe a pass's share.
        // If parameter 0 is used by passes 0 and 1 and parameter 1 by pass 1 only, pass 0 gets
        // slot 0 and pass 1 gets slots 1 and 2.
        if (pass.params == nullptr) pass.params = paramSlot;
        S_PE_PARAM_SLOT* slot = new (paramSlot++) S_PE_PARAM_SLOT();
        slot->paramIndex = static_cast<uint16_t>(p);
        ++pass.paramCount;
      }
      for (uint32_t s = 0; s < header_.samplerCount; ++s) {
        GetSamplerMask(t, s, &mask);
        if (!MaskHasBit(mask, j)) continue;
        if (pass.samplers == nullptr) pass.samplers = samplerSlot;
        S_PE_SAMPLER_SLOT* slot = new (samplerSlot++) S_PE_SAMPLER_SLOT();
        slot->samplerIndex = static_cast<uint16_t>(s);
        ++pass.samplerCount;
      }
    }
  }
  // More slots than the first walk counted would end past the block, and the load fails.
  return reinterpret_cast<uint8_t*>(samplerSlot) <= runtime_ + size;
}

// ---------------------------------------------------- 5. table access ---

const char* CPostEffectShader::Name(uint32_t offset) const {
  // An offset outside the pool or a name without a terminator inside it gives null, so a returned
  // name ends within the pool. It points into the file data and lasts as long as the shader.
  if (offset >= header_.namePoolSize) return nullptr;
  const void* end = std::memchr(names_ + offset, 0, header_.namePoolSize - offset);
  return end == nullptr ? nullptr : reinterpret_cast<const char*>(names_ + offset);
}

bool CPostEffectShader::CopyRecord(const uint8_t* base, uint32_t count, uint32_t size,
                                   uint32_t index, void* out) const {
  // `out` stays untouched on failure. False past the end is also the stop condition of the loops
  // that count up until GetTexture or GetParam fails.
  if (base == nullptr || index >= count || out == nullptr) return false;
  std::memcpy(out, base + size_t{index} * size, size);
  return true;
}

bool CPostEffectShader::GetParam(uint32_t index, S_SPQ_PARAM* out) const {
  return CopyRecord(params_, header_.paramCount, sizeof *out, index, out);
}
bool CPostEffectShader::GetTexture(uint32_t index, S_SPQ_TEXTURE* out) const {
  return CopyRecord(textures_, header_.textureCount, sizeof *out, index, out);
}
bool CPostEffectShader::GetTextureDesc(uint32_t index, S_SPQ_TEXTURE_DESC* out) const {
  return CopyRecord(textureDescs_, header_.textureDescCount, sizeof *out, index, out);
}
bool CPostEffectShader::GetSampler(uint32_t index, S_SPQ_SAMPLER* out) const {
  return CopyRecord(samplers_, header_.samplerCount, sizeof *out, index, out);
}
bool CPostEffectShader::GetSamplerState(uint32_t index, S_SPQ_SAMPLER_STATE* out) const {
  return CopyRecord(samplerStates_, header_.samplerCount, sizeof *out, index, out);
}
bool CPostEffectShader::GetTechnique(uint32_t index, S_SPQ_TECHNIQUE* out) const {
  return CopyRecord(techniques_, header_.techniqueCount, sizeof *out, index, out);
}
bool CPostEffectShader::GetPass(uint32_t index, S_SPQ_PASS* out) const {
  return CopyRecord(passes_, header_.passCount, sizeof *out, index, out);
}
bool CPostEffectShader::GetPassDesc(uint32_t index, S_SPQ_PASS_DESC* out) const {
  return CopyRecord(passDescs_, header_.passDescCount, sizeof *out, index, out);
}
bool CPostEffectShader::GetRenderState(uint32_t index, S_SPQ_RENDER_STATE* out) const {
  return CopyRecord(renderStates_, header_.renderStateCount, sizeof *out, index, out);
}
bool CPostEffectShader::GetParamMask(uint32_t technique, uint32_t param,
                                     S_SPQ_USAGE_MASK* out) const {
  // Masks lie technique by technique: with 4 parameters, technique 2 and parameter 1 is record 9.
  // Both indices are tested here because parameter 5 of technique 0 would otherwise pass as record
  // 5, which belongs to technique 1.
  if (technique >= header_.techniqueCount || param >= header_.paramCount) return false;
  return CopyRecord(paramMasks_, header_.techniqueCount * uint32_t{header_.paramCount},
                    sizeof *out, technique * header_.paramCount + param, out);
}
bool CPostEffectShader::GetSamplerMask(uint32_t technique, uint32_t sampler,
                                       S_SPQ_USAGE_MASK* out) const {
  if (technique >= header_.techniqueCount || sampler >= header_.samplerCount) return false;
  return CopyRecord(samplerMasks_, header_.techniqueCount * uint32_t{header_.samplerCount},
                    sizeof *out, technique * header_.samplerCount + sampler, out);
}

S_PE_RUNTIME_PASS* CPostEffectShader::RuntimePass(uint32_t index) {
  return runtimePasses_ != nullptr && index < header_.passCount ? &runtimePasses_[index]
                                                                 : nullptr;
}

// ------------------- 6. descriptors, name-based setters and program binding ---

bool CPostEffectShader::GetPassDescriptor(uint32_t pass, S_SPQ_PASS_DESC* out,
                                          uint32_t* index) const {
  // `pass` is the file-wide index. A pass names its descriptor by index, so several passes can
  // share one.
  S_SPQ_PASS record{};
  if (!GetPass(pass, &record) || !GetPassDesc(record.descIndex, out)) return false;
  if (index != nullptr) *index = record.descIndex;
  return true;
}

namespace {

// Writes `size` bytes into every parameter whose hash at `field` is `hash`
// and whose value holds them.
bool WriteMatching(CPostEffectShader* shader, uint32_t S_SPQ_PARAM::*field, uint32_t hash,
                   const void* value, uint32_t size) {
  if (value == nullptr) return false;
  bool matched = false;
  S_SPQ_PARAM param{};
  for (uint32_t p = 0; shader->GetParam(p, &param); ++p) {
    // A larger parameter is accepted and only its first bytes change; a smaller one is skipped.
    // The container's setters, in contrast, want the exact size.
    if (param.*field != hash || param.valueSize < size) continue;
    std::memcpy(shader->DefaultArea() + param.valueOffset, value, size);
    matched = true;
  }
  return matched;
}

}  // namespace

bool CPostEffectShader::SetParamByName(const char* name, const void* value, uint32_t size) {
  return WriteMatching(this, &S_SPQ_PARAM::nameHash, HashName(name), value, size);
}

// Matches by semantic, so the parameter's own name does not matter, and more than one parameter
// may be written.
bool CPostEffectShader::SetRenderWeight(const void* value) {
  return WriteMatching(this, &S_SPQ_PARAM::semanticHash, kRenderWeightHash, value, 4);
}

bool CPostEffectShader::FindWeightTextureDescriptor(S_PE_WEIGHT_TEXTURE_DESC* out) const {
  constexpr uint32_t hash = HashName("texWeight");
  S_SPQ_TEXTURE texture{};
  for (uint32_t x = 0; GetTexture(x, &texture); ++x) {
    if (texture.nameHash != hash) continue;
    S_SPQ_TEXTURE_DESC desc{};
    // Only the first texture with that name hash is considered: a bad descriptor index ends the
    // search. `out` is filled only on success.
    if (!GetTextureDesc(texture.descIndex, &desc)) return false;
    out->formatCode = desc.formatCode;
    out->width = desc.width;
    out->height = desc.height;
    out->widthScale = desc.widthScale;
    out->heightScale = desc.heightScale;
    out->renderTarget = desc.renderTarget;
    return true;
  }
  return false;
}

pf::dx::CConstantTable* S_PE_RUNTIME_PASS::PixelConstants() const {
  return pixelProgram != nullptr ? pixelProgram->constants : nullptr;
}

// The vertex side has one more link than the pixel side: the wrapper can exist while its program
// does not, and then there are no constants to look up.
pf::dx::CConstantTable* S_PE_RUNTIME_PASS::VertexConstants() const {
  return vertexProgram != nullptr && vertexProgram->Program() != nullptr
             ? vertexProgram->Program()->constants
             : nullptr;
}

// Looks up by name, for each slot BuildRuntime made, where the pass's programs keep the constant.
// The programs have to be in place first, since a pass without them gets null handles.
void CPostEffectShader::ResolveHandles() {
  for (uint32_t r = 0; r < header_.passCount; ++r) {
    S_PE_RUNTIME_PASS& pass = runtimePasses_[r];
    pf::dx::CConstantTable* pixel = pass.PixelConstants();
    pf::dx::CConstantTable* vertex = pass.VertexConstants();
    for (uint32_t i = 0; i < pass.paramCount; ++i) {
      S_PE_PARAM_SLOT& slot = pass.params[i];
      S_SPQ_PARAM param{};
      GetParam(slot.paramIndex, &param);
      slot.typeCode = param.typeCode;
      const char* name = Name(param.nameOffset);
      if (name == nullptr) continue;
      slot.pixelHandle = pixel != nullptr ? pixel->GetConstantByName(nullptr, name) : nullptr;
      slot.vertexHandle = vertex != nullptr ? vertex->GetConstantByName(nullptr, name) : nullptr;
      pf::dx::ConstantDesc desc;
      uint32_t count = 1;
      // A constant may sit in either program or both. The pixel description is asked first and
      // gives the element count; the vertex one is asked only if that yields nothing.
      if ((slot.pixelHandle != nullptr &&
           pixel->GetConstantDesc(slot.pixelHandle, &desc, &count) == pf::S_OK) ||
          (slot.vertexHandle != nullptr &&
           vertex->GetConstantDesc(slot.vertexHandle, &desc, &count) == pf::S_OK)) {
        slot.elementCount = static_cast<uint16_t>(desc.elements);
      }
    }
    for (uint32_t i = 0; i < pass.samplerCount; ++i) {
      S_PE_SAMPLER_SLOT& slot = pass.samplers[i];
      S_SPQ_SAMPLER sampler{};
      GetSampler(slot.samplerIndex, &sampler);
      const char* name = Name(sampler.nameOffset);
      const pf::dx::ConstantHandle handle =
          pixel != nullptr && name != nullptr ? pixel->GetConstantByName(nullptr, name) : nullptr;
      pf::dx::ConstantDesc desc;
      uint32_t count = 1;
      // Samplers are looked up in the pixel program alone. The constant's register becomes the
      // texture stage; a sampler the program does not know keeps `found` as it was.
      if (handle != nullptr && pixel->GetConstantDesc(handle, &desc, &count) == pf::S_OK) {
        slot.found = 1;
        slot.stage = desc.registerIndex;
      }
    }
  }
}

// `pass` is relative to the technique here and is checked against its pass count, so a wrong one
// cannot reach the next technique's pass. The multi-level filter turns a negative result into
// kUnset.
int32_t GetPassTargetId(const CPostEffectShader* shader, uint32_t technique, uint32_t pass) {
  S_SPQ_TECHNIQUE record{};
  S_SPQ_PASS_DESC desc{};
  if (shader == nullptr || !shader->GetTechnique(technique, &record) || pass >= record.passCount ||
      !shader->GetPassDescriptor(uint32_t{record.firstPass} + pass, &desc)) {
    return -1;
  }
  return desc.outputId;
}

void CPostEffectShader::ReferenceSize(uint32_t* width, uint32_t* height) const {
  // The override wins over the device's display mode; with neither source the size is 0 by 0.
  if (sizeOverride) {
    *width = overrideWidth;
    *height = overrideHeight;
  } else if (device_ != nullptr) {
    // The mode's sizes are signed, so a negative one is turned into 0 instead of a huge unsigned
    // value.
    const S_DX9_GD_DISPLAY_MODE& mode = device_->GetDisplayMode();
    *width = mode.width > 0 ? static_cast<uint32_t>(mode.width) : 0;
    *height = mode.height > 0 ? static_cast<uint32_t>(mode.height) : 0;
  } else {
    *width = *height = 0;
  }
}

// Brings the container's changes into the shader's own tables: parameter values into the default
// area, texture pointers into texturePointers_. Unchanged entries are left out, so what the shader
// holds for them stays.
void CPostEffectShader::ApplyContainer(CPostEffectParamContainer* container) {
  if (container == nullptr) return;
  for (uint32_t p = 0; p < header_.paramCount; ++p) {
    for (S_PE_CONTAINER_ENTRY* e = container->FirstEntry(); e != nullptr;
         e = container->NextEntry(e)) {
      // Parameters and textures number their records separately, so index 3 may occur once as
      // each; the type code tells them apart.
      if (e->index != p || e->typeCode == kSpqTypeTexture) continue;
      if (e->changed != 0) {
        S_SPQ_PARAM param{};
        GetParam(p, &param);
        // A count of 0 is taken as 1. For a 16-byte type with 4 elements this gives 64 bytes, cut
        // to 48 if the parameter holds only 48.
        uint64_t bytes = uint64_t{SpqTypeSize(e->typeCode)} *
                         (e->elementCount != 0 ? e->elementCount : 1);
        // The entry holds the parameter's value size; never copy past it.
        if (bytes > param.valueSize) bytes = param.valueSize;
        std::memcpy(defaults_ + param.valueOffset, e->Value(), static_cast<size_t>(bytes));
        e->changed = 0;
      }
      break;
    }
  }
  for (uint32_t x = 0; x < header_.textureCount; ++x) {
    for (S_PE_CONTAINER_ENTRY* e = container->FirstEntry(); e != nullptr;
         e = container->NextEntry(e)) {
      if (e->index != x || e->typeCode != kSpqTypeTexture) continue;
      if (e->changed != 0) {
        // The entry's address may not be aligned for a pointer, so the value is copied as bytes.
        // Null goes through as well and replaces the earlier pointer.
        std::memcpy(&texturePointers_[x], e->Value(), sizeof texturePointers_[x]);
        e->changed = 0;
      }
      break;
    }
  }
}

}  // namespace hxgl
