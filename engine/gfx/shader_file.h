#pragma once
// hxgl::CShaderFile: a loaded "LHSQ" shader library: the resident part
// (header, option groups, variants, pass table, pass records, shader
// tables, accessory declarations) kept for the library's life, and the
// bytecode part kept until every shader object has been made from it.
//
// Sections:
//   1. File records
//   2. Requirement records of the option matchers
//   3. The library object
//
// Every offset, count and extent of the resident part is checked when the
// library is read, so the accessors below never leave it.

#include <cstddef>
#include <cstdint>

#include "engine/core/memory/resource.h"

namespace hxgl {

class IInputStream;
class IMemoryAllocator;
class CDX9GraphicsDevice;
class CDX9HLVertexShader;
class CDX9HLPixelShader;
class CShaderAccessory;

// --- 1. File records ---

inline constexpr uint32_t kLhsqHeaderSize = 184;

// Little-endian, as stored.
struct S_LHSQ_HEADER {
  char magic[4];    // "LHSQ"
  char version[4];  // "7110"
  uint32_t totalSize;
  uint16_t reserved12;
  uint16_t kind;
  char inlineName[36];
  uint32_t vertexVersion;
  uint32_t pixelVersion;
  uint32_t passesPerTechnique;
  uint32_t systemMaskLow;  // the 64-bit system-parameter mask as two words
  uint32_t systemMaskHigh;
  uint32_t groupCounts[6];
  uint32_t variantCount;
  uint32_t variantSize;
  uint32_t vertexShaderCount;
  uint32_t pixelShaderCount;
  uint32_t accessoryCount;
  uint32_t nameOffset;
  uint32_t groupOffsets[6];
  uint32_t variantOffset;
  uint32_t passTableOffset;
  uint32_t vertexTableOffset;
  uint32_t pixelTableOffset;
  uint32_t accessoryTableOffset;
  uint32_t reserved164[2];
  uint32_t extensionOffset;
  uint32_t residentSize;
  uint32_t remainderSize;
};
static_assert(sizeof(S_LHSQ_HEADER) == kLhsqHeaderSize);
static_assert(offsetof(S_LHSQ_HEADER, inlineName) == 16);
static_assert(offsetof(S_LHSQ_HEADER, vertexVersion) == 52);
static_assert(offsetof(S_LHSQ_HEADER, systemMaskLow) == 64);
static_assert(offsetof(S_LHSQ_HEADER, groupCounts) == 72);
static_assert(offsetof(S_LHSQ_HEADER, nameOffset) == 116);
static_assert(offsetof(S_LHSQ_HEADER, groupOffsets) == 120);
static_assert(offsetof(S_LHSQ_HEADER, accessoryTableOffset) == 160);
static_assert(offsetof(S_LHSQ_HEADER, extensionOffset) == 172);
static_assert(offsetof(S_LHSQ_HEADER, remainderSize) == 180);

// Entry sizes of option groups 0..5.
inline constexpr uint32_t kLhsqGroupEntrySize[6] = {48, 4, 16, 8, 40, 4};

struct S_LHSQ_PASS_ENTRY {
  int16_t vertexShader;  // -1: none
  int16_t pixelShader;
  uint32_t recordOffset;
};
static_assert(sizeof(S_LHSQ_PASS_ENTRY) == 8);

struct S_LHSQ_SAMPLER {
  uint16_t vertexKind;
  uint16_t pixelKind;
  int16_t stage;
  int16_t texCoordSet;
  uint32_t nameOffset;
};
static_assert(sizeof(S_LHSQ_SAMPLER) == 12);

// A pass record: counts, then `samplerCount` samplers.
struct S_LHSQ_PASS_RECORD {
  uint16_t samplerCount;
  uint16_t extraSamplers;
};
static_assert(sizeof(S_LHSQ_PASS_RECORD) == 4);

struct S_LHSQ_SHADER_ENTRY {
  uint32_t offset;  // in the bytecode part
  uint32_t size;
};

struct S_LHSQ_OPTION_PAIR {
  uint32_t keyHash;
  uint32_t value;
};

// An accessory declaration: hash, flags (bit 1: required), option count m,
// m pairs, then the NUL-terminated name.
struct S_LHSQ_ACCESSORY_DECL {
  uint32_t nameHash;
  uint32_t flags;
  uint32_t optionCount;
};
static_assert(sizeof(S_LHSQ_ACCESSORY_DECL) == 12);
inline constexpr uint32_t kLhsqAccessoryRequired = 2;

// h = h x 27 + c over the characters as signed bytes, from 0.
uint32_t HashShaderName(const char* name);

// --- 2. Requirement records of the option matchers ---
// Each has the layout of an entry of its group.

struct S_SHADER_OPTION0 {
  uint32_t w[12];  // flags, 4 light counts, main light, fog mode, fog variant, shadow mode,
                   // shadow selector, shadow sub-mode, unused
};
struct S_SHADER_OPTION1 {
  uint32_t word;
};
struct S_SHADER_OPTION2 {
  uint32_t flags, kind, influences, streams;
};
struct S_SHADER_OPTION3 {
  uint32_t flags, word;
};
struct S_SHADER_OPTION4 {
  uint32_t flags;
  uint32_t stageCount;
  int16_t pairs[8][2];  // (a, b) per stage
};
struct S_SHADER_OPTION5 {
  int8_t values[4];
};
static_assert(sizeof(S_SHADER_OPTION0) == 48);
static_assert(sizeof(S_SHADER_OPTION2) == 16);
static_assert(sizeof(S_SHADER_OPTION3) == 8);
static_assert(sizeof(S_SHADER_OPTION4) == 40);
static_assert(sizeof(S_SHADER_OPTION5) == 4);

// --- 3. The library object ---

class CShaderFile : public CResource {
 public:
  // Resident part, then the bytecode block from `codeAllocator` (tag 6).
  static CShaderFile* CreateFromStream(IInputStream* stream, IMemoryAllocator* fileAllocator,
                                       IMemoryAllocator* codeAllocator);
  // The resident part only; null for a refused or short library.
  static CShaderFile* ReadResident(IInputStream* stream, IMemoryAllocator* allocator);

  // Closes a kept file handle, frees the bytecode, then the object.
  void Destroy() override;
  int32_t AddRef() { return AddRefUnderGlobalLock(); }
  int32_t Release() { return ReleaseUnderGlobalLock(); }

  // The device's HL shader from bytecode entry i, or null (no bytecode left,
  // i out of range, or a failed creation).
  CDX9HLVertexShader* CreateVertexShader(uint32_t i, CDX9GraphicsDevice* device);
  CDX9HLPixelShader* CreatePixelShader(uint32_t i, CDX9GraphicsDevice* device);
  // Drops the bytecode (and the kept file handle) once every shader object
  // exists.
  void ReleaseBytecode();
  bool HasBytecode() const { return code_ != nullptr; }
  // A loader that reads the bytecode lazily hands over its open handle; the
  // bytecode block then serves as the read buffer.
  void KeepFileHandle(uint64_t handle) { fileHandle_ = handle; }

  // Option matchers: the best entry of group k for the requirement (-1 for
  // an absent group); `exact` (may be null) tells whether one met it.
  int32_t MatchOption0(const S_SHADER_OPTION0* req, bool* exact) const;
  int32_t MatchOption1(const S_SHADER_OPTION1* req, bool* exact) const;
  int32_t MatchOption2(const S_SHADER_OPTION2* req, bool* exact) const;
  int32_t MatchOption3(const S_SHADER_OPTION3* req, bool* exact) const;
  int32_t MatchOption4(const S_SHADER_OPTION4* req, bool* exact) const;
  int32_t MatchOption5(const S_SHADER_OPTION5* req, bool* exact) const;

  // P x (((((g1 N2 + g2) N3 + g3) N4 + g4) N5 + g5) N6 + variant), absent
  // counts taken as 1. GetTechniqueStride: one step of group 0.
  uint32_t GetPassIndex(uint32_t g1, uint32_t g2, uint32_t g3, uint32_t g4, uint32_t g5,
                        uint32_t variant) const;
  uint32_t GetTechniqueStride() const;
  uint32_t GetPassEntryCount() const { return passEntries_; }

  const S_LHSQ_HEADER& Header() const { return header_; }
  uint64_t GetSystemMask() const;
  uint32_t GroupCount(uint32_t k) const { return k < 6 ? header_.groupCounts[k] : 0; }
  const char* GetName() const;
  // Entry i of group k (its group's entry size), or null.
  const uint8_t* GroupEntry(uint32_t k, uint32_t i) const;
  const uint8_t* VariantBlock(uint32_t i) const;
  bool GetPassEntry(uint32_t i, S_LHSQ_PASS_ENTRY* out) const;
  // The record at a pass entry's offset, its samplers, and their names.
  const uint8_t* PassRecord(uint32_t offset) const;
  bool GetPassSampler(uint32_t recordOffset, uint32_t i, S_LHSQ_SAMPLER* out) const;
  const char* TextAt(uint32_t offset) const;
  // Accessory object bytes (each raised to 16) and parameter count of the
  // declarations whose creators are registered; false when a required one
  // is not.
  bool MeasureAccessories(uint32_t* bytes, uint32_t* parameters) const;
  // Builds the registered accessories in place from `memory` on, linked in
  // declaration order; null (with those built destroyed) when one fails, or
  // when none is registered.
  CShaderAccessory* CreateAccessories(void* memory) const;
  // Declaration i (its header is 4-byte aligned inside the file), or null.
  const S_LHSQ_ACCESSORY_DECL* AccessoryDecl(uint32_t i) const;
  const uint8_t* Resident() const { return reinterpret_cast<const uint8_t*>(this + 1); }

 private:
  CShaderFile() = default;
  ~CShaderFile() override = default;
  bool Validate() const;

  IMemoryAllocator* allocator_ = nullptr;
  uint64_t fileHandle_ = 0;
  void* code_ = nullptr;
  IMemoryAllocator* codeAllocator_ = nullptr;
  uint32_t passEntries_ = 0;
  alignas(16) S_LHSQ_HEADER header_{};
};

// The option pair of `decl` whose key hash equals the name's, first wins;
// null when none.
const S_LHSQ_OPTION_PAIR* FindAccessoryOption(const char* name, const S_LHSQ_ACCESSORY_DECL* decl);
// The declaration's name (after its option pairs).
const char* AccessoryDeclName(const S_LHSQ_ACCESSORY_DECL* decl);

}  // namespace hxgl
