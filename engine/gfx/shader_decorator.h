#pragma once
// hxgl::CShaderDecorator<X>: a shader class X with the accessories its
// library declares, built in place right behind X's fields; and
// hxgl::CreateDecoratedShader<X>, which builds a whole shader (object,
// accessories, own register block, pass-object arrays, variant buffers) in
// one allocation from a loaded library.
//
// X provides a default constructor and, optionally, a static
// `ParameterNames()` giving its own parameter name chain.

#include <cstdint>
#include <new>

#include "engine/core/memory/alloc_tag.h"
#include "engine/core/memory/dx9_system.h"
#include "engine/core/memory/i_memory_allocator.h"
#include "engine/gfx/shader.h"
#include "engine/gfx/shader_accessory.h"

namespace hxgl {

class IInputStream;

// The library read from a stream (file and bytecode from the system
// allocator), or null (the library released) when its magic is not "LHSQ"
// or it cannot be read.
CShaderFile* ReadShaderStream(IInputStream* stream);
// The same from a memory blob.
CShaderFile* ReadShaderBlob(const void* data, uint32_t size);

template <typename X>
class CShaderDecorator final : public X {
 public:
  CShaderDecorator() { this->stateFlags &= ~SHADER_FLAG_DECORATED_COMMIT; }
  // The accessories go first (they may still look at the shader), then the
  // held resource, then X's own members.
  ~CShaderDecorator() override {
    DestroyAccessories(First());
    if (heldResource != nullptr) heldResource->Release();
    heldResource = nullptr;
  }

  // The chain starts at the first 16-byte boundary behind the whole object
  // (X's fields and the decorator's own).
  static constexpr uint32_t AccessoryOffset() { return RoundUp16(static_cast<uint32_t>(sizeof(CShaderDecorator))); }
  CShaderAccessory* First() {
    return reinterpret_cast<CShaderAccessory*>(reinterpret_cast<uint8_t*>(this) + AccessoryOffset());
  }

  bool ApplyRenderStates() override {
    if (!X::ApplyRenderStates()) return false;
    for (CShaderAccessory* a = First(); a != nullptr; a = a->next) {
      if (!a->OnApplyRenderStates(this)) return false;
    }
    return true;
  }
  void ReleaseRenderStates() override {
    for (CShaderAccessory* a = First(); a != nullptr; a = a->next) a->OnReleaseRenderStates(this);
    X::ReleaseRenderStates();
  }
  void CommitChanges() override {
    if ((this->stateFlags & SHADER_FLAG_VARIANT_REQUESTED) != 0) this->ResolveTechnique();
    this->stateFlags |= SHADER_FLAG_DECORATED_COMMIT;
    this->UpdatePassTable();
    for (CShaderAccessory* a = First(); a != nullptr; a = a->next) a->Apply(this);
    X::CommitChanges();
    this->stateFlags &= ~SHADER_FLAG_DECORATED_COMMIT;
  }
  CShaderAccessory* FindAccessory(const char* name) override { return FindAccessoryByName(First(), name); }
  // The class sees every bind before its accessories do: the physically
  // based classes keep kinds 26 and 27 here, the light-pass classes their
  // ids from 128.
  void SetResource(uint32_t kind, void* a, void* b) override {
    X::SetResource(kind, a, b);
    for (CShaderAccessory* acc = First(); acc != nullptr; acc = acc->next) acc->SetResource(kind, a, b, this);
  }
  bool ValidateMaterial() override {
    if (!X::ValidateMaterial()) return false;
    for (CShaderAccessory* a = First(); a != nullptr; a = a->next) {
      if (!a->InitParameters(this)) return false;
    }
    return true;
  }
  void BindSamplers(S_SHADER_SAMPLER_TABLE* table) override {
    X::BindSamplers(table);
    for (CShaderAccessory* a = First(); a != nullptr; a = a->next) a->OnBindSamplers(this);
  }
  bool SetVariant(uint32_t i) override {
    if (!X::SetVariant(i)) return false;
    constexpr uint32_t kBoth = SHADER_FLAG_DECORATED_COMMIT | SHADER_FLAG_VARIANT_UPDATES_PASSES;
    if ((this->stateFlags & kBoth) == kBoth) {
      for (CShaderAccessory* a = First(); a != nullptr; a = a->next) a->Apply(this);
    }
    return true;
  }

  // A resource the decorated shader keeps alive for as long as it lives
  // (one reference, null until a user hands one over; no shader kind
  // hands one yet, so only its release order is in use).
  CSafeResource* heldResource = nullptr;
};

namespace shader_detail {

template <typename X>
concept HasParameterNames = requires { X::ParameterNames(); };

template <typename X>
const S_SHADER_REG_NAME_NODE* StaticNames() {
  if constexpr (HasParameterNames<X>) {
    return X::ParameterNames();
  } else {
    return nullptr;
  }
}

}  // namespace shader_detail

// Null when a required accessory is not registered, an accessory cannot be
// made, the accessories offer more than four shared parameter tables, the
// allocation or the set-up fails, or (with `prepareAll`) a pass
// object cannot be made. Every failure releases what was built and the
// caller's library reference; success hands that reference to the shader.
template <typename X>
CShader* CreateDecoratedShader(CShaderFile* library, CDX9GraphicsDevice* device, IMemoryAllocator* allocator,
                               bool prepareAll) {
  if (library == nullptr) return nullptr;
  uint32_t accessoryBytes = 0, parameters = 0;
  if (!library->MeasureAccessories(&accessoryBytes, &parameters)) {
    library->Release();
    return nullptr;
  }
  if (allocator == nullptr) allocator = GetSystemAllocator();
  const S_SHADER_REG_NAME_NODE* own = shader_detail::StaticNames<X>();
  const uint32_t entries = CountChainEntries(own) + parameters;
  const S_LHSQ_HEADER& h = library->Header();
  const uint32_t objectBytes = CShaderDecorator<X>::AccessoryOffset();
  const uint32_t blockBytes = entries != 0 ? RoundUp16(static_cast<uint32_t>(ShaderRegisterBlockSize(entries))) : 0;
  const uint32_t passBytes =
      RoundUp16(static_cast<uint32_t>((h.vertexShaderCount + h.pixelShaderCount) * sizeof(S_SHADER_PASS_OBJECT*)));
  const uint32_t variantBytes = h.variantCount != 0 ? RoundUp16(2 * h.variantSize) : 0;
  const uint64_t total = uint64_t{objectBytes} + accessoryBytes + blockBytes + passBytes + variantBytes;
  if (entries > kMaxShaderRegEntries || total > 0x7FFFFFFFu) {
    library->Release();
    return nullptr;
  }
  auto* memory = static_cast<uint8_t*>(
      allocator->AllocAlignedZeroed(static_cast<uint32_t>(total), 16, MakeAllocTag(ALLOC_KIND_SHADER)));
  if (memory == nullptr) {
    library->Release();
    return nullptr;
  }
  uint8_t* at = memory + objectBytes + accessoryBytes;
  void* blockStorage = entries != 0 ? at : nullptr;
  at += blockBytes;
  auto** vertexPasses = reinterpret_cast<S_SHADER_PASS_OBJECT**>(at);
  auto** pixelPasses = vertexPasses + h.vertexShaderCount;
  at += passBytes;
  uint8_t* variants = variantBytes != 0 ? at : nullptr;

  CShader* shader = nullptr;
  const S_SHADER_REG_NAME_NODE* chain = own;
  ShaderRegisterBlock* shared[4] = {};
  uint32_t sharedCount = 0;
  if (accessoryBytes != 0) {
    // The accessories first: should one fail, there is no shader to undo.
    CShaderAccessory* first = library->CreateAccessories(memory + objectBytes);
    if (first == nullptr) {
      allocator->Free(memory);
      library->Release();
      return nullptr;
    }
    chain = LinkAccessoryParameters(first, own);
    sharedCount = CollectSharedBlocks(first, shared, allocator);
    if (sharedCount > 4) {
      // A shader binds four accessory tables; one left out would leave its
      // parameters unbound without a word.
      DestroyAccessories(first);
      allocator->Free(memory);
      library->Release();
      return nullptr;
    }
    shader = new (memory) CShaderDecorator<X>();
  } else {
    shader = new (memory) X();
  }
  if (!shader->Setup(blockStorage, device, allocator, library, chain, sharedCount, shared, vertexPasses, pixelPasses,
                     variants) ||
      (prepareAll && !shader->CreateAllPassObjects())) {
    shader->Release();
    library->Release();
    return nullptr;
  }
  library->Release();
  return shader;
}

// A shader of class X from a library held in memory (file and bytecode from
// the system allocator); null unless the blob is an "LHSQ" library.
template <typename X>
CShader* CreateShaderFromBlob(const void* data, uint32_t size, CDX9GraphicsDevice* device,
                              IMemoryAllocator* allocator, bool prepareAll) {
  CShaderFile* library = ReadShaderBlob(data, size);
  return library != nullptr ? CreateDecoratedShader<X>(library, device, allocator, prepareAll) : nullptr;
}

}  // namespace hxgl
