// The post-effect system: creation and the creator chain, loading an
// effect (shader, techniques, functors), preparing its textures and
// reading its programs.
//
// Sections: 1. built-in creators  2. lifetime  3. functors and shared
//           programs  4. loading an effect

#include "engine/scene/posteffect/post_effect_system.h"

#include <cstring>

#include "engine/core/files/input_stream.h"
#include "engine/core/memory/align_up.h"
#include "engine/core/memory/dx9_system.h"
#include "engine/core/memory/i_memory_allocator.h"
#include "engine/gfx/dx9_graphics_device.h"
#include "engine/gfx/dx9_hl_shader.h"
#include "engine/gfx/dx9_texture.h"
#include "engine/gfx/dx9_vertex_declaration.h"
#include "engine/gfx/dx9_vertex_stream.h"
#include "engine/scene/posteffect/post_effect.h"
#include "engine/scene/posteffect/post_effect_dof_merge.h"
#include "engine/scene/posteffect/post_effect_functor_default.h"
#include "engine/scene/posteffect/post_effect_functor_kinds.h"
#include "engine/scene/posteffect/post_effect_functor_star.h"
#include "engine/scene/posteffect/post_effect_hex_dof.h"
#include "engine/scene/posteffect/post_effect_lens_flare.h"
#include "engine/scene/posteffect/post_effect_mgf.h"
#include "engine/scene/posteffect/post_effect_shader.h"
#include "engine/scene/posteffect/post_effect_texture_creator.h"
#include "engine/scene/posteffect/post_effect_texture_list.h"

namespace hxgl {

namespace {

constexpr AllocTag kTag{ALLOC_KIND_POST_EFFECT, 0};

// ------------------------------------------------ 1. built-in creators ---

// The kind names are those pass descriptors carry, byte for byte.
CPostEffectFunctorCreator<CPostEffectFunctorDefault> g_defaultCreator("PostEffectFunctorDefault");
CPostEffectFunctorCreator<CPostEffectFunctorDOFMerge> g_dofMergeCreator("PostEffectFunctorDOFMerge");
CPostEffectFunctorCreator<CPostEffectFunctorMGF> g_mgfCreator("PostEffectFunctorMGF");
CPostEffectFunctorCreator<CPostEffectFunctorOnce> g_onceCreator("PostEffectFunctorOnce");
CPostEffectFunctorCreator<CPostEffectFunctorSwitchTex> g_switchTexCreator(
    "PostEffectFunctorSwitchTex");
CPostEffectFunctorCreator<CPostEffectFunctorRenderStarBase> g_starCreator(
    "PostEffectFunctorRenderStar");
CPostEffectFunctorCreator<CBrightnessAndContrastFunctor> g_brightnessCreator(
    "BrightnessAndContrast");
// Lookup compares the hash of these exact bytes, so changing a single letter would leave passes
// that carry this name without a creator.
CPostEffectFunctorCreator<CImageBasedColorCorrectFunctor> g_colorCorrectCreator(
    "ImabeBasedColorCorrect");
CPostEffectFunctorCreator<CPostEffectFunctorMRT> g_mrtCreator("PostEffectFunctorMRT");
CPostEffectFunctorCreator<CPostEffectFunctorRenderLensFlare> g_lensFlareCreator(
    "PostEffectFunctorRenderLensFlare");
CPostEffectFunctorCreator<CPostEffectFunctorRenderAnamorphicStarBase> g_anamorphicCreator(
    "PostEffectFunctorRenderAnamorphicStar");
CPostEffectFunctorCreator<CPostEffectFunctorRenderHexDOFBase> g_hexDofCreator(
    "PostEffectFunctorRenderHexDOF");

// Initialize links the creators in this order, and a lookup stops at the first one that reports a
// size for the hash.
IPostEffectFunctorCreator* const kBuiltInCreators[] = {
    &g_defaultCreator,   &g_dofMergeCreator,     &g_mgfCreator, &g_onceCreator,
    &g_switchTexCreator, &g_starCreator,         &g_brightnessCreator,
    &g_colorCorrectCreator, &g_mrtCreator,       &g_lensFlareCreator,
    &g_anamorphicCreator, &g_hexDofCreator,
};
constexpr uint32_t kBuiltInCount = sizeof kBuiltInCreators / sizeof kBuiltInCreators[0];

CPostEffectSystem* g_currentSystem = nullptr;

// One side of a described texture from the reference side in *side: the
// scaled reference plus the pixels when the scale is above 0, else the
// pixels when they are not 0. False for a side no texture can have.
bool DescribedSide(float scale, uint32_t pixels, uint32_t* side) {
  // With a reference side of 1280, a scale of 0.5 and 8 pixels, the result is 0.5 * 1280 + 8 =
  // 648. With scale 0 and 256 pixels it is 256, and with both 0 it stays 1280.
  double value = *side;
  if (scale > 0.0f) {
    value = static_cast<double>(scale) * *side + pixels;
  } else if (pixels != 0) {
    value = pixels;
  }
  // The range test is negated so that a NaN, which fails both comparisons, is refused too. It
  // comes before the cast because converting an out-of-range double to uint32_t is undefined.
  // Fractions are cut off, so 639.5 becomes 639, and *side keeps its old value on failure.
  if (!(value >= 1.0 && value <= kPostEffectMaxTextureSide)) return false;
  *side = static_cast<uint32_t>(value);
  return true;
}

}  // namespace

uint32_t BuiltInFunctorCreatorCount() { return kBuiltInCount; }

IPostEffectFunctorCreator* BuiltInFunctorCreator(uint32_t index) {
  return index < kBuiltInCount ? kBuiltInCreators[index] : nullptr;
}

// --------------------------------------------------------- 2. lifetime ---

CPostEffectSystem* CPostEffectSystem::Current() { return g_currentSystem; }

// An existing system is returned as it is: both arguments are ignored and no reference is added. A
// new system gets a single reference.
CPostEffectSystem* CPostEffectSystem::Create(IMemoryAllocator* allocator,
                                             CDX9GraphicsDevice* device) {
  if (g_currentSystem != nullptr) return g_currentSystem;
  if (allocator == nullptr) allocator = GetSystemAllocator();
  if (allocator == nullptr || device == nullptr) return nullptr;
  void* memory = allocator->Alloc(sizeof(CPostEffectSystem), kTag);
  if (memory == nullptr) return nullptr;
  auto* system = new (memory) CPostEffectSystem(allocator, device);
  // The system's reference on the device is taken before Initialize, since a failed Initialize
  // leads to Destroy, whose destructor call releases device_.
  device->AddRef();
  if (!system->Initialize()) {
    system->Destroy();
    // The failed system never became current, so this returns null.
    return g_currentSystem;
  }
  system->AddRef();
  g_currentSystem = system;
  return system;
}

bool CPostEffectSystem::Initialize() {
  if (!CreatePostEffectQuad(device_, &quad_, &declaration_)) return false;
  head_ = nullptr;
  IPostEffectFunctorCreator* tail = nullptr;
  for (IPostEffectFunctorCreator* creator : kBuiltInCreators) {
    // A creator listed twice must be skipped. Linking A, B, A without this check would reset A's
    // next pointer, cutting off B, and then hang A behind B, so a walk from head_ would see only
    // A.
    bool linked = false;
    for (IPostEffectFunctorCreator* c = head_; c != nullptr; c = c->GetNext()) {
      if (c == creator) linked = true;
    }
    if (linked) continue;
    creator->SetNext(nullptr);
    if (tail == nullptr) {
      head_ = creator;
    } else {
      tail->SetNext(creator);
    }
    tail = creator;
  }
  return true;
}

// The shared programs were created with the quad and the declaration, so they are released before
// them, and the device follows once these objects have been let go.
CPostEffectSystem::~CPostEffectSystem() {
  for (auto& set : shared_) {
    for (CPostEffectVertexShader*& shader : set) ReleaseAndClear(&shader);
  }
  ReleaseAndClear(&quad_);
  if (declaration_ != nullptr) declaration_->Release();
  declaration_ = nullptr;
  ReleaseAndClear(&device_);
  ReleaseAndClear(&textureCreator_);
}

void CPostEffectSystem::Destroy() {
  for (IPostEffectFunctorCreator* creator : kBuiltInCreators) creator->SetNext(nullptr);
  head_ = nullptr;
  // Both values are read now because the members are gone once the destructor has run. A system
  // whose Initialize failed was never current, so the global is left alone then.
  IMemoryAllocator* allocator = allocator_;
  const bool current = g_currentSystem == this;
  this->~CPostEffectSystem();
  allocator->Free(this);
  if (current) g_currentSystem = nullptr;
}

void CPostEffectSystem::SetTextureCreator(IPostEffectTextureCreator* creator) {
  // The new creator gets its reference before the old one is released, so setting the same creator
  // again cannot drop its last reference in between. Passing null just removes the current
  // creator.
  if (creator != nullptr) creator->AddRef();
  ReleaseAndClear(&textureCreator_);
  textureCreator_ = creator;
}

// ---------------------------------- 3. functors and shared programs ---

uint32_t CPostEffectSystem::FunctorSize(const char* kindName) const {
  // CreateEffect sums these sizes before it allocates, and CreateFunctor walks the same chain in
  // the same order, so the space reserved matches the space used as long as the chain stays
  // unchanged between the two.
  const uint32_t hash = HashName(kindName);
  for (IPostEffectFunctorCreator* c = head_; c != nullptr; c = c->GetNext()) {
    const uint32_t size = c->GetSize(hash);
    if (size != 0) return size;
  }
  return 0;
}

CPostEffectFunctor* CPostEffectSystem::CreateFunctor(void* memory, const char* kindName,
                                                     uint32_t* size) {
  const uint32_t hash = HashName(kindName);
  // Cleared up front so that a caller sees 0 on each failing path, including a creator that knows
  // the kind but builds nothing, as the built-in ones do for null memory.
  if (size != nullptr) *size = 0;
  for (IPostEffectFunctorCreator* c = head_; c != nullptr; c = c->GetNext()) {
    const uint32_t bytes = c->GetSize(hash);
    if (bytes == 0) continue;
    CPostEffectFunctor* functor = c->Create(memory, hash);
    if (functor == nullptr) return nullptr;
    functor->AddRef();
    if (size != nullptr) *size = bytes;
    return functor;
  }
  return nullptr;
}

// Kinds outside the sampling range report false, which makes ReadPrograms read their code from the
// file instead of skipping it.
bool CPostEffectSystem::HasSharedVertexShader(uint32_t kind, uint32_t variant) const {
  return kind < CPostEffectVertexShader::kSamplingKinds &&
         shared_[variant == 4 ? 0 : 1][kind] != nullptr;
}

CPostEffectVertexShader* CPostEffectSystem::GetVertexShader(uint32_t kind, uint32_t variant,
                                                            const void* code, uint32_t bytes) {
  // A user program is not kept in shared_: each call makes a new one, and its creation reference
  // goes to the caller.
  if (kind == CPostEffectVertexShader::kKindUser) {
    return CreatePostEffectVertexShader(kind, allocator_, device_, code, bytes, quad_,
                                        declaration_);
  }
  if (kind >= CPostEffectVertexShader::kSamplingKinds) return nullptr;
  // The set, not the exact variant, selects the slot. Once kind 2 has been made for variant 1, a
  // request for kind 2 with variant 3 also lands in shared_[1][2] and gets that same program, and
  // the code passed in is ignored.
  CPostEffectVertexShader*& slot = shared_[variant == 4 ? 0 : 1][kind];
  if (slot == nullptr) {
    slot = CreatePostEffectVertexShader(kind, allocator_, device_, code, bytes, quad_,
                                        declaration_);
    if (slot == nullptr) return nullptr;
  }
  // The creation reference stays with the slot until the system is destroyed, so the caller needs
  // one of its own.
  slot->AddRef();
  return slot;
}

CDX9Texture* CPostEffectSystem::GetRecordTexture(CPostEffect* effect, uint32_t index) {
  if (effect == nullptr || textureCreator_ == nullptr) return nullptr;
  const CPostEffectShader* shader = effect->Shader();
  S_SPQ_TEXTURE texture{};
  if (!shader->GetTexture(index, &texture)) return nullptr;
  // Both sides start as the shader's reference size and DescribedSide rewrites them in place, so a
  // record without a descriptor keeps the reference size.
  uint32_t width = 0, height = 0;
  shader->ReferenceSize(&width, &height);
  S_SPQ_TEXTURE_DESC desc{};
  if (shader->GetTextureDesc(texture.descIndex, &desc) &&
      (!DescribedSide(desc.widthScale, desc.width, &width) ||
       !DescribedSide(desc.heightScale, desc.height, &height))) {
    return nullptr;
  }
  // The option is inverted on the way: a renderTargetOption of 0 turns it on.
  return textureCreator_->GetTexture(width, height, desc.formatCode, desc.renderTargetOption == 0,
                                     desc.renderTarget != 0, desc.plainOption, texture.kind);
}

// ------------------------------------------------ 4. loading an effect ---

CPostEffect* CPostEffectSystem::LoadEffect(IInputStream* stream) {
  // The stream fixes the order: CreateEffect reads up to the end of the data block, and
  // ReadPrograms carries on from there. PrepareEffect does not use the stream. On failure the
  // single reference from CreateEffect is released.
  CPostEffect* effect = CreateEffect(stream);
  if (effect == nullptr) return nullptr;
  if (!PrepareEffect(effect) || !ReadPrograms(effect, stream)) {
    effect->Release();
    return nullptr;
  }
  return effect;
}

// The effect, its technique table, texture list, techniques and functors share one allocation. A
// first pass adds up their sizes, and a second moves the cursor `at` through the block with the
// same RoundUp16 steps. A piece added to the second pass must be added to the first as well, or
// the last objects run past the end of the block.
CPostEffect* CPostEffectSystem::CreateEffect(IInputStream* stream) {
  if (stream == nullptr) return nullptr;
  CPostEffectShader* shader = CPostEffectShader::Load(stream, allocator_, device_);
  if (shader == nullptr) return nullptr;
  const S_SPQ_HEADER& h = shader->Header();
  uint32_t callerSet = 0;
  S_SPQ_TEXTURE texture{};
  // Caller-set textures get no place in the list, in line with PrepareEffect, which skips them.
  // Container targets are skipped there too but still count towards the capacity.
  for (uint32_t x = 0; shader->GetTexture(x, &texture); ++x) {
    callerSet += texture.kind == kSpqTextureCallerSet ? 1 : 0;
  }
  const uint32_t listCapacity = h.textureCount - callerSet;

  // The name of the functor kind of global pass `g`, null for none.
  auto kindName = [shader](uint32_t g) -> const char* {
    S_SPQ_PASS_DESC desc{};
    if (!shader->GetPassDescriptor(g, &desc)) return nullptr;
    const char* name = shader->Name(desc.functorNameOffset);
    return name != nullptr && name[0] != '\0' ? name : nullptr;
  };
  size_t size = RoundUp16(sizeof(CPostEffect)) + RoundUp16(size_t{h.techniqueCount} * sizeof(void*)) +
                RoundUp16(CPostEffectTextureList::SizeFor(listCapacity));
  for (uint32_t t = 0; t < h.techniqueCount; ++t) {
    S_SPQ_TECHNIQUE technique{};
    shader->GetTechnique(t, &technique);
    size += RoundUp16(CPostEffectTechnique::SizeFor(technique.passCount));
    for (uint32_t j = 0; j < technique.passCount; ++j) {
      const char* name = kindName(uint32_t{technique.firstPass} + j);
      if (name != nullptr) size += RoundUp16(FunctorSize(name));
    }
  }
  // The size is passed to the allocator as 32 bits, so a larger sum is refused before the cast
  // could shorten it to a block that is too small.
  if (size > 0xFFFFFFFFu) {
    shader->Release();
    return nullptr;
  }
  auto* memory = static_cast<uint8_t*>(allocator_->Alloc(static_cast<uint32_t>(size), kTag));
  if (memory == nullptr) {
    shader->Release();
    return nullptr;
  }
  auto* effect = new (memory) CPostEffect();
  effect->AddRef();
  effect->allocator_ = allocator_;
  device_->AddRef();
  effect->device_ = device_;
  effect->shader_ = shader;  // the load reference becomes the effect's
  uint8_t* at = memory + RoundUp16(sizeof(CPostEffect));
  effect->techniques_ = reinterpret_cast<CPostEffectTechnique**>(at);
  // The block is not zeroed, so the table is cleared before anything later can fail. An effect
  // released half built then holds null for the techniques not yet constructed.
  for (uint32_t t = 0; t < h.techniqueCount; ++t) effect->techniques_[t] = nullptr;
  at += RoundUp16(size_t{h.techniqueCount} * sizeof(void*));
  effect->textureList_ = CPostEffectTextureList::Construct(at, listCapacity);
  at += RoundUp16(CPostEffectTextureList::SizeFor(listCapacity));

  for (uint32_t t = 0; t < h.techniqueCount; ++t) {
    S_SPQ_TECHNIQUE record{};
    shader->GetTechnique(t, &record);
    CPostEffectTechnique* technique = CPostEffectTechnique::Construct(at, t, record.passCount);
    at += RoundUp16(CPostEffectTechnique::SizeFor(record.passCount));
    effect->techniques_[t] = technique;
    // Raised one at a time, so the count covers just the techniques constructed so far if the
    // effect is released early.
    ++effect->techniqueCount_;
    for (uint32_t j = 0; j < record.passCount; ++j) {
      const uint32_t g = uint32_t{record.firstPass} + j;
      const char* name = kindName(g);
      if (name == nullptr) continue;
      uint32_t bytes = 0;
      CPostEffectFunctor* functor = CreateFunctor(at, name, &bytes);
      if (functor == nullptr) continue;  // a kind no creator knows: the pass never runs
      at += RoundUp16(bytes);
      functor->SetTextureList(effect->textureList_);
      functor->techniqueIndex = t;
      functor->passIndex = j;
      S_SPQ_PASS_DESC desc{};
      shader->GetPassDescriptor(g, &desc);
      // An option equal to kKeepOption leaves the functor's own value in place. Setup is called
      // after the texture list, the indices and the options have been set, so it can rely on them.
      for (uint32_t k = 0; k < 4; ++k) {
        if (desc.functorOptions[k] != CPostEffectFunctor::kKeepOption) {
          functor->options[k] = desc.functorOptions[k];
        }
      }
      functor->Setup(desc.functorArgs);
      if (!technique->AddFunctor(functor)) {
        // The functor goes first because it lies inside the effect's memory block.
        functor->Release();
        effect->Release();
        return nullptr;
      }
    }
  }
  return effect;
}

bool CPostEffectSystem::PrepareEffect(CPostEffect* effect) {
  CPostEffectShader* shader = effect->Shader();
  if (textureCreator_ != nullptr) textureCreator_->BeginFrame();
  S_SPQ_TEXTURE texture{};
  for (uint32_t x = 0; shader->GetTexture(x, &texture); ++x) {
    // Textures are set under their record index x, not a running count, so leaving out these two
    // kinds does not shift the others.
    if (texture.kind == kSpqTextureContainerTarget || texture.kind == kSpqTextureCallerSet) {
      continue;
    }
    // Without a texture creator this is null, so an effect with a texture to make cannot load
    // until SetTextureCreator has been given one.
    CDX9Texture* made = GetRecordTexture(effect, x);
    if (made == nullptr) return false;
    const char* semantic = texture.semanticHash != 0 ? shader->Name(texture.semanticOffset) : nullptr;
    effect->TextureList()->Set(x, shader->Name(texture.nameOffset), made, semantic);
    made->Release();
  }
  // Functors are prepared after the textures above have been put in the list. A null functor
  // belongs to a pass with no kind name or with a kind no creator knows, and is no failure.
  for (uint32_t t = 0; t < effect->TechniqueCount(); ++t) {
    CPostEffectTechnique* technique = effect->Technique(t);
    for (uint32_t j = 0; j < technique->PassCount(); ++j) {
      CPostEffectFunctor* functor = technique->Functor(j);
      if (functor != nullptr &&
          !functor->Prepare(effect, shader, textureCreator_, device_)) {
        return false;
      }
    }
  }
  if (textureCreator_ != nullptr) textureCreator_->EndFrame();
  return true;
}

namespace {

// A file's program counts are a handful; a count above this is damage and
// is refused before anything is sized by it.
constexpr uint32_t kMaxPrograms = 4096;

// Read from the stream as raw bytes, so the field order and the 12-byte size have to match the
// file.
struct S_VERTEX_PROGRAM_RECORD {
  uint32_t variant;
  uint32_t samplingKind;
  uint32_t size;
};
static_assert(sizeof(S_VERTEX_PROGRAM_RECORD) == 12);

}  // namespace

// The programs follow the data block: pixel programs (size, bytes), then
// vertex programs (record, bytes). Each pass takes its own reference on the
// programs its record names; the references made here are dropped at the
// end either way.
bool CPostEffectSystem::ReadPrograms(CPostEffect* effect, IInputStream* stream) {
  CPostEffectShader* shader = effect->Shader();
  const S_SPQ_HEADER& h = shader->Header();
  const uint32_t pixelCount = h.pixelProgramCount;
  const uint32_t vertexCount = h.vertexProgramCount;
  const uint32_t largest = h.largestProgramSize;
  // The limits also keep the sum below in range: 8192 pointers and 16 MB of code fit easily in a
  // 32-bit size.
  if (pixelCount > kMaxPrograms || vertexCount > kMaxPrograms || largest > (16u << 20)) {
    return false;
  }
  // One scratch block holds a code buffer of the largest program size, rounded up to 16 to align
  // what follows, and then the pixel and vertex pointer tables. The zero fill matters because the
  // release loops at the end walk both tables in full, including entries not reached after an
  // error. The extra byte keeps the request above zero when the file has no programs.
  const size_t tables = size_t{pixelCount + vertexCount} * sizeof(void*);
  auto* scratch = static_cast<uint8_t*>(
      allocator_->AllocZeroed(static_cast<uint32_t>(RoundUp16(largest) + tables + 1), kTag));
  if (scratch == nullptr) return false;
  auto** pixels = reinterpret_cast<CDX9HLPixelShader**>(scratch + RoundUp16(largest));
  auto** vertices = reinterpret_cast<CPostEffectVertexShader**>(pixels + pixelCount);

  bool ok = true;
  for (uint32_t i = 0; ok && i < pixelCount; ++i) {
    uint32_t bytes = 0;
    // The size is checked before the read because the code buffer holds only `largest` bytes. A
    // short read fails the load as well.
    ok = stream->Read(&bytes, 0, 4) == 4 && bytes <= largest &&
         stream->Read(scratch, 0, bytes) == bytes;
    if (ok) pixels[i] = device_->CreateHLPixelShader(scratch, bytes);
    ok = ok && pixels[i] != nullptr;
  }
  for (uint32_t i = 0; ok && i < vertexCount; ++i) {
    S_VERTEX_PROGRAM_RECORD record{};
    ok = stream->Read(&record, 0, sizeof record) == sizeof record && record.variant < 5 &&
         record.size <= largest;
    if (!ok) break;
    if (HasSharedVertexShader(record.samplingKind, record.variant)) {
      // The code of a program already shared still has to be passed over by its exact size, or the
      // next record would be read from the middle of it.
      ok = stream->Skip(record.size) == record.size;
      if (ok) vertices[i] = GetVertexShader(record.samplingKind, record.variant, nullptr, 0);
    } else {
      ok = stream->Read(scratch, 0, record.size) == record.size;
      if (ok) {
        // A kind that is neither a sampling kind nor the user kind gives null here, which fails
        // the load.
        vertices[i] = GetVertexShader(record.samplingKind, record.variant, scratch, record.size);
      }
    }
    ok = ok && vertices[i] != nullptr;
  }
  if (ok) {
    S_SPQ_PASS pass{};
    for (uint32_t r = 0; shader->GetPass(r, &pass); ++r) {
      S_PE_RUNTIME_PASS* runtime = shader->RuntimePass(r);
      if (runtime == nullptr) continue;
      // An index at or above the count leaves the pass's program as it was. AddRef comes before
      // the old program is released, in case both are the same object.
      if (pass.vertexProgram < vertexCount) {
        vertices[pass.vertexProgram]->AddRef();
        ReleaseAndClear(&runtime->vertexProgram);
        runtime->vertexProgram = vertices[pass.vertexProgram];
      }
      if (pass.pixelProgram < pixelCount) {
        pixels[pass.pixelProgram]->AddRef();
        ReleaseAndClear(&runtime->pixelProgram);
        runtime->pixelProgram = pixels[pass.pixelProgram];
      }
    }
    shader->ResolveHandles();
  }
  // Passes hold their own references by now and shared programs are also held by their slot, so
  // what is freed here is a program that neither holds.
  for (uint32_t i = 0; i < pixelCount; ++i) ReleaseAndClear(&pixels[i]);
  for (uint32_t i = 0; i < vertexCount; ++i) ReleaseAndClear(&vertices[i]);
  allocator_->Free(scratch);
  return ok;
}

}  // namespace hxgl
