#pragma once
// hxgl::ShaderRegisterBlock: a table of up to 64 named shader parameters,
// each with its value (or a caller's array), its dirty element range and the
// places the bound vertex and pixel shaders expect it.
//
// Writers store values and raise dirty bits; binding a pass object maps the
// entries onto that shader's constants; one upload per draw sends exactly the
// entries that are dirty and bound. The register cache of a shader is this
// same record (S_REGISTER_CACHE): its slot kinds 1 and 4 are binding kinds 1
// and 4 here and its range flag is a non-zero element count.
//
// Sections:
//   1. Names and types
//   2. Pass objects and the register bitmap
//   3. The block and its entries
//   4. Names and handles
//   5. Setters
//   6. Buffers and dirty ranges
//   7. Binding to pass objects
//   8. Upload and register ranges

#include <cstddef>
#include <cstdint>

#include "pf/dx.h"

namespace hxgl {

class IMemoryAllocator;
class CDX9GraphicsDevice;
class CDX9HLVertexShader;
class CDX9HLPixelShader;

// --- 1. Names and types ---

enum SHADER_REG_TYPE_ID : uint16_t {
  SHADER_REG_NONE = 0,
  SHADER_REG_FLOAT = 1,
  SHADER_REG_FLOAT2 = 2,
  SHADER_REG_FLOAT3 = 3,
  SHADER_REG_FLOAT4 = 4,
  SHADER_REG_INT = 5,
  SHADER_REG_BOOL = 6,
  SHADER_REG_MATRIX = 7,
};

// Binding kinds of an entry's value.
enum SHADER_REG_KIND_ID : uint16_t {
  SHADER_REG_KIND_EMPTY = 0,
  SHADER_REG_KIND_INLINE = 1,
  SHADER_REG_KIND_BUFFER_ALT = 2,
  SHADER_REG_KIND_OBJECT = 3,
  SHADER_REG_KIND_BUFFER = 4,
};

// Stage-mask bits of a name record (bits 2-4 are carried, not read).
inline constexpr uint8_t kShaderStageVertex = 1;
inline constexpr uint8_t kShaderStagePixel = 2;

// Register sets of a register code (code = set x 4096 + register).
inline constexpr int16_t kShaderRegSetBool = 0;
inline constexpr int16_t kShaderRegSetInt = 1;
inline constexpr int16_t kShaderRegSetFloat = 2;

constexpr int16_t MakeRegisterCode(int16_t set, int16_t reg) {
  return static_cast<int16_t>(set * 4096 + reg);
}

// Bytes of one element of a type; 0 for none or an unknown type.
uint32_t ShaderRegElementSize(uint32_t type);

struct S_SHADER_REG_NAME {
  const char* name;
  uint8_t stageMask;
  uint8_t type;
  uint16_t count;  // 0: a single value
};

// A node of a name chain; entry index = base + position in `names`.
struct S_SHADER_REG_NAME_NODE {
  const S_SHADER_REG_NAME_NODE* next;
  uint32_t base;
  uint32_t count;
  const S_SHADER_REG_NAME* names;
};

// --- 2. Pass objects and the register bitmap ---

// One constant of a pass shader. A null handle with a code is a constant
// placed by register; a null handle with code -1 is no constant.
struct S_SHADER_PASS_BINDING {
  pf::dx::ConstantHandle handle;
  int16_t code;
  uint16_t rows;
};

// A vertex or pixel shader of a pass with its bindings (one of the two
// shader pointers is set; a reference is held on it by the owner).
struct S_SHADER_PASS_OBJECT {
  CDX9HLVertexShader* vertexShader;
  CDX9HLPixelShader* pixelShader;
  uint32_t bindingCount;
  S_SHADER_PASS_BINDING* bindings;
};

// Registers taken by explicitly placed constants: bool registers, integer
// registers, then float registers (bit r & 63 of word r / 64).
struct S_SHADER_REGISTER_BITMAP {
  uint32_t boolRegisters;
  uint32_t intRegisters;
  uint64_t floatRegisters[64];
};

// --- 3. The block and its entries ---

struct S_SHADER_REG_ENTRY {
  pf::dx::ConstantHandle vertexHandle;
  pf::dx::ConstantHandle pixelHandle;
  int16_t vertexCode;
  int16_t pixelCode;
  uint16_t type;
  uint16_t kind;
  uint16_t count;       // elements; 0: a single value
  uint16_t dirtyFirst;
  uint16_t dirtyCount;
  uint16_t vertexRows;  // elements the vertex binding can take
  uint16_t pixelRows;
  int16_t vertexSlot;   // position among the vertex-visible entries, or -1
  int16_t pixelSlot;
  uint16_t nameCount;   // the name record's count, restored by an unbind
  // Kind 1: the value. Kinds 2-4: the caller's elements and their bytes.
  alignas(16) uint8_t value[16];
  void* data;
  uint32_t dataBytes;
};

// The prefix of the state manager's object block: the entries the current
// shader library reads, in ascending order.
struct S_SHADER_ACTIVE_ENTRIES {
  uint64_t mask;
  uint32_t count;
  uint8_t indices[52];
};

struct alignas(16) ShaderRegisterBlock {
  uint64_t dirty;
  uint64_t bound;
  S_SHADER_PASS_OBJECT* vertexPass;
  S_SHADER_PASS_OBJECT* pixelPass;
  const S_SHADER_REG_NAME_NODE* names;
  IMemoryAllocator* allocator;  // null for blocks embedded in their owner
  int32_t refCount;
  uint32_t entryCount;
  uint32_t vertexSlots;
  uint32_t pixelSlots;
  // Set only on the object block of the state manager.
  S_SHADER_ACTIVE_ENTRIES* active;

  S_SHADER_REG_ENTRY* Entries() { return reinterpret_cast<S_SHADER_REG_ENTRY*>(this + 1); }
  const S_SHADER_REG_ENTRY* Entries() const {
    return reinterpret_cast<const S_SHADER_REG_ENTRY*>(this + 1);
  }
  S_SHADER_REG_ENTRY* Entry(int32_t i) {
    return i >= 0 && static_cast<uint32_t>(i) < entryCount ? Entries() + i : nullptr;
  }
};
static_assert(sizeof(ShaderRegisterBlock) % alignof(S_SHADER_REG_ENTRY) == 0);

inline constexpr uint32_t kMaxShaderRegEntries = 64;

// Entries a chain names: the first node's base + count (at most 64).
uint32_t CountChainEntries(const S_SHADER_REG_NAME_NODE* chain);
// Bytes of a block with `entries` entries, header included.
size_t ShaderRegisterBlockSize(uint32_t entries);

// A block for the chain, reference count 1, from `allocator` (null: the
// system allocator) with `extraBytes` behind the entries; null on failure or
// for a chain of more than 64 entries.
ShaderRegisterBlock* CreateRegisterBlock(const S_SHADER_REG_NAME_NODE* chain,
                                         IMemoryAllocator* allocator, uint32_t extraBytes);
// Builds the entries from the chain in storage already sized for it (clears
// the header's masks and passes, sets names, entry and slot counts).
void InitRegisterEntries(ShaderRegisterBlock* block, const S_SHADER_REG_NAME_NODE* chain);
void AddRefRegisterBlock(ShaderRegisterBlock* block);
// Frees an allocated block at 0; embedded blocks are only counted.
void ReleaseRegisterBlock(ShaderRegisterBlock* block);

// --- 4. Names and handles ---

bool NameEquals(const char* name, const char* candidate);
// The name record of entry `index`, or null.
const S_SHADER_REG_NAME* FindNameRecord(const S_SHADER_REG_NAME_NODE* chain, uint32_t index);
int32_t FindNameInBlocks(const S_SHADER_REG_NAME_NODE* chain, const char* name);
// Entry index | (position in its node) << 8, or -1.
int32_t FindNameAndNodeIndex(const S_SHADER_REG_NAME_NODE* chain, const char* name);
// The handle (as above) of `name`: the cached index first, then the cached
// position in every node, then a full search; -1 when absent.
int32_t ResolveBlockHandle(const ShaderRegisterBlock* block, int32_t cached, const char* name);
// The entry index a handle and a name lead to, or -1. Without a name the
// handle's low byte is taken unchecked when it is below the entry count.
int32_t FindShaderParameterIndex(const ShaderRegisterBlock* block, uint32_t handle,
                                 const char* name);

// --- 5. Setters ---
// Inline setters store only a change (floats compared as floats, so -0
// equals +0 and a NaN always differs) and return whether they did.

bool SetCachedVec4(ShaderRegisterBlock* block, int32_t i, const float value[4]);
bool SetCachedFloat(ShaderRegisterBlock* block, int32_t i, float x);
bool SetCachedInt(ShaderRegisterBlock* block, int32_t i, int32_t n);
bool SetShaderRegFloat2(ShaderRegisterBlock* block, int32_t i, float x, float y);
bool SetShaderRegFloat3(ShaderRegisterBlock* block, int32_t i, float x, float y, float z);
// Several ints or bools inline (at most 4); a change marks the entry.
bool SetCachedInts(ShaderRegisterBlock* block, int32_t i, const int32_t* values, uint32_t n);

// Copy n elements into the entry's storage (bound array or inline room; cut
// to what it holds); dirty range [0, max(old end, n)). False without storage.
bool SetShaderRegFloatArray(const float* values, ShaderRegisterBlock* block, int32_t i, uint32_t n);
bool SetShaderRegFloat2Array(const float* values, ShaderRegisterBlock* block, int32_t i, uint32_t n);
bool SetShaderRegFloat3Array(const float* values, ShaderRegisterBlock* block, int32_t i, uint32_t n);
bool SetShaderRegVec4Array(const float* values, ShaderRegisterBlock* block, int32_t i, uint32_t n);
bool SetShaderRegMatrixArray(const float* values, ShaderRegisterBlock* block, int32_t i, uint32_t n);
bool SetShaderRegIntArray(const int32_t* values, ShaderRegisterBlock* block, int32_t i, uint32_t n);
// Typed dispatchers (float .. float4, int or bool, matrix).
bool SetShaderRegValue(const void* values, ShaderRegisterBlock* block, int32_t i, uint32_t type);
bool SetShaderRegArray(uint32_t n, const void* values, ShaderRegisterBlock* block, int32_t i,
                       uint32_t type);

// --- 6. Buffers and dirty ranges ---

// Binds a caller's elements (kind 4; Alt: kind 2) to a matrix or array
// entry; element count = bytes / element size, the dirty range cut to it. A
// null buffer unbinds (kind 0, the name's count, dirty bit cleared). False
// for an entry that takes no buffer.
bool BindRegisterBuffer(int32_t i, ShaderRegisterBlock* block, void* data, uint32_t bytes);
bool BindRegisterBufferAlt(int32_t i, ShaderRegisterBlock* block, void* data, uint32_t bytes);
// An engine array object: its byte size in the first word, its elements
// after a 16-byte header (kind 3).
bool BindRegisterObject(int32_t i, void* arrayObject, ShaderRegisterBlock* block);
// When entry i has storage: dirty bit i, range widened to cover
// [first, first + count).
void MarkRegisterRangeDirty(ShaderRegisterBlock* block, int32_t i, uint32_t first, uint32_t count);
// Every entry with a value: dirty, range [0, min(count, max(rows))).
void MarkAllRegistersDirty(ShaderRegisterBlock* block);

// --- 7. Binding to pass objects ---
// `first` is the block's first binding in the pass object; `force` marks
// every bound entry dirty. The object block walks its active entries only.

void BindBlockToVertexPass(ShaderRegisterBlock* block, S_SHADER_PASS_OBJECT* pass, uint32_t first,
                           bool force);
void BindBlockToPixelPass(ShaderRegisterBlock* block, S_SHADER_PASS_OBJECT* pass, uint32_t first,
                          bool force);
// Mask-selected entries with a pixel slot (A) or a vertex slot (B).
uint32_t CountRegsWithSlotA(const ShaderRegisterBlock* block, uint64_t mask);
uint32_t CountRegsWithSlotB(const ShaderRegisterBlock* block, uint64_t mask);

// --- 8. Upload and register ranges ---

// Sends the mask's entries to both bound stages and consumes their dirty
// ranges and bits.
void UploadBlock(ShaderRegisterBlock* block, CDX9GraphicsDevice* device, uint64_t mask);
// One stage only; dirty state is left for the full upload.
void UploadBlockVertex(ShaderRegisterBlock* block, CDX9GraphicsDevice* device, uint64_t mask);
void UploadBlockPixel(ShaderRegisterBlock* block, CDX9GraphicsDevice* device, uint64_t mask);

// Places the block's entries at the registers the bindings of `pass` name;
// -1 on success, else the index of the entry whose range collides.
int32_t AssignRegisterRanges(ShaderRegisterBlock* block, const S_SHADER_PASS_OBJECT* pass,
                             uint32_t first, S_SHADER_REGISTER_BITMAP* bitmap);
void MarkRegisterRange(int32_t code, S_SHADER_REGISTER_BITMAP* bitmap, uint32_t count);
// True when any register of the range is taken (other sets: false).
bool TestRegisterRange(int32_t code, const S_SHADER_REGISTER_BITMAP* bitmap, uint32_t count);
// Registers `elements` elements of an entry take (matrices four a piece; a
// single value counts as one element).
uint32_t ShaderRegisterRows(const S_SHADER_REG_ENTRY& e, uint32_t elements);
// True when two register ranges of one register set share a register.
bool RegisterRangesOverlap(int32_t a, uint32_t aRows, int32_t b, uint32_t bRows);
// Four words with only bit `a` set (none for a >= 128).
void MakeBit128Mask(uint32_t a, uint32_t out[4]);

// Makes an HL vertex shader current on the device (the batch drawn first),
// keeping a reference; null unbinds.
void SetCurrentVertexShaderObject(CDX9GraphicsDevice* device, CDX9HLVertexShader* shader);
// SetVectorArray on the current vertex shader's constant table.
void SetVectorArrayOnVertexShader(CDX9GraphicsDevice* device, pf::dx::ConstantHandle handle,
                                  const float* data, uint32_t n);

}  // namespace hxgl
