#pragma once
// hxgl::CGBufferAccOptions: the process-wide table of G-buffer output
// options, one 16-byte entry per shader type, filled by the "GBuffer"
// accessories as their shaders are built and read by the deferred lighting
// set-up.

#include <cstdint>

#include "engine/core/memory/resource.h"

namespace hxgl {

class IMemoryAllocator;

// Key 0 marks a free entry. Shader type 0 is a valid type, so the key of
// shader type t is t + 1 (GBufferOptionKey).
struct S_GBUFFER_ACC_OPTION {
  uint32_t key;
  int32_t shaderType;
  uint32_t depthInMRT;
  uint32_t mrtCount;
};
static_assert(sizeof(S_GBUFFER_ACC_OPTION) == 16);

inline uint32_t GBufferOptionKey(int32_t shaderType) { return static_cast<uint32_t>(shaderType) + 1u; }

class CGBufferAccOptions final : public CResource {
 public:
  // Entries the "GBuffer" creator makes room for on first use.
  static constexpr uint32_t kDefaultCapacity = 32;

  // The one table of the process.
  static CGBufferAccOptions& Instance();

  // Allocates `capacity` zeroed entries (tag 6) from the system allocator;
  // once: a table that has its entries keeps them. False when the
  // allocation fails.
  bool Init(uint32_t capacity);
  // The entry with the key, or the first free entry claimed for it (then
  // *added is true); null for key 0, before Init or when the table is full.
  S_GBUFFER_ACC_OPTION* FindOrAdd(uint32_t key, bool* added);
  // The entry with the key, or null.
  const S_GBUFFER_ACC_OPTION* Find(uint32_t key) const;
  // Frees the entries; the table is empty and uninitialised again.
  void Destroy() override;

  uint32_t Capacity() const { return capacity_; }
  uint32_t UsedCount() const { return used_; }

 private:
  CGBufferAccOptions() = default;
  ~CGBufferAccOptions() override = default;

  IMemoryAllocator* allocator_ = nullptr;  // the entries'
  uint32_t capacity_ = 0;
  uint32_t used_ = 0;
  S_GBUFFER_ACC_OPTION* entries_ = nullptr;
};

}  // namespace hxgl
