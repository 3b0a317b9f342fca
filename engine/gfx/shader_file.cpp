/*
 * Loads a compiled shader library from a stream, checks it, and serves its tables, bytecode and
 * best-matching entries. ReadResident places the header and tables directly behind the object in
 * one allocation, and CreateFromStream adds the bytecode in a second block. Validate runs once
 * during loading, and most accessors rely on its checks instead of repeating them. To choose a
 * pass, the MatchOption functions each score one option group and return an entry index;
 * GetPassIndex combines the indices of groups 1 to 5 with a variant, and GetTechniqueStride gives
 * the distance between choices of group 0. The resulting pass entry names the vertex and pixel
 * shaders that the create functions build from bytecode.
 */
#include "engine/gfx/shader_file.h"

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <new>

#include "engine/core/files/file_device.h"
#include "engine/core/files/input_stream.h"
#include "engine/core/memory/alloc_tag.h"
#include "engine/core/memory/dx9_system.h"
#include "engine/core/memory/i_memory_allocator.h"
#include "engine/gfx/dx9_graphics_device.h"

namespace hxgl {

namespace {

constexpr AllocTag kShaderTag = MakeAllocTag(ALLOC_KIND_SHADER);

// Copying the bytes avoids any alignment demand on p, since table offsets in the library need not
// be multiples of four.
uint32_t U32(const uint8_t* p) {
  uint32_t v;
  std::memcpy(&v, p, 4);
  return v;
}

// The difference is taken modulo 2^32 and read as signed, so 0 and 0xffffffff are 1 apart.
// Negating in 64 bits keeps the lowest 32-bit value well defined.
uint32_t AbsDiff(uint32_t a, uint32_t b) {
  const int32_t d = static_cast<int32_t>(a - b);
  return static_cast<uint32_t>(d < 0 ? -static_cast<int64_t>(d) : d);
}

// [offset, offset + bytes) inside [0, limit).
bool Fits(uint64_t offset, uint64_t bytes, uint64_t limit) {
  // Subtracting from the limit, after checking the offset, avoids a sum that could wrap. Zero
  // bytes at the very end still fit.
  return offset <= limit && bytes <= limit - offset;
}

// A NUL-terminated text starting at `offset` inside [0, limit).
bool TextFits(const uint8_t* base, uint32_t offset, uint32_t limit) {
  return offset < limit && std::memchr(base + offset, 0, limit - offset) != nullptr;
}

}  // namespace

// A base-27 polynomial over sign-extended characters, wrapping at 32 bits: "ab" gives 97 * 27 + 98
// = 2717. Null and empty names both give 0. Option keys in the library are compared with this
// value, so changing the formula would break every lookup by name.
uint32_t HashShaderName(const char* name) {
  uint32_t h = 0;
  for (const char* c = name; c != nullptr && *c != '\0'; ++c) {
    h = h * 27u + static_cast<uint32_t>(static_cast<int32_t>(static_cast<signed char>(*c)));
  }
  return h;
}

// ------------------------------------------------------------- reading ---

CShaderFile* CShaderFile::ReadResident(IInputStream* stream, IMemoryAllocator* allocator) {
  if (stream == nullptr) return nullptr;
  if (allocator == nullptr) allocator = GetSystemAllocator();
  if (allocator == nullptr) return nullptr;
  S_LHSQ_HEADER header;
  if (stream->Read(&header, 0, kLhsqHeaderSize) != kLhsqHeaderSize) return nullptr;
  if (std::memcmp(header.magic, "LHSQ", 4) != 0 || std::memcmp(header.version, "7110", 4) != 0) {
    return nullptr;
  }
  // The signed comparison also turns away sizes with the top bit set, and it guarantees that the
  // subtraction for the remaining bytes below is at least 1.
  if (static_cast<int32_t>(header.residentSize) <= static_cast<int32_t>(kLhsqHeaderSize)) return nullptr;
  // Adding in 64 bits keeps a wrapped sum from matching the total by accident.
  if (uint64_t{header.residentSize} + header.remainderSize != header.totalSize) return nullptr;

  // Object and resident part share one allocation, so a single Free in Destroy returns both.
  const size_t bytes = sizeof(CShaderFile) + header.residentSize;
  if (bytes > UINT32_MAX) return nullptr;
  void* memory = allocator->Alloc(static_cast<uint32_t>(bytes), kShaderTag);
  if (memory == nullptr) return nullptr;
  auto* file = new (memory) CShaderFile();
  // The allocator is stored before anything can fail, because Destroy takes it from the object.
  file->allocator_ = allocator;
  file->header_ = header;
  auto* resident = reinterpret_cast<uint8_t*>(file + 1);
  // The header is copied in front of the tables so that file offsets, which count from the
  // library's start, index the resident block directly.
  std::memcpy(resident, &header, kLhsqHeaderSize);
  const uint32_t rest = header.residentSize - kLhsqHeaderSize;
  // The second argument of Read is a position in the destination, not in the stream; the stream
  // simply continues after the header.
  if (stream->Read(resident, kLhsqHeaderSize, rest) != rest || !file->Validate()) {
    file->Destroy();
    return nullptr;
  }
  // A kind-1 library may not read the object block's 'mWV'.
  if (header.kind == 1 && (file->GetSystemMask() >> 35 & 1) != 0) {
    file->Destroy();
    return nullptr;
  }
  // The count is set only after all checks. Failures before this point call Destroy directly,
  // later ones go through Release.
  file->refCount_ = 1;
  return file;
}

// Expects the stream at the start of a library and reads the bytecode straight after the resident
// part. The two blocks may come from different allocators, and a null one is replaced by the
// system allocator.
CShaderFile* CShaderFile::CreateFromStream(IInputStream* stream, IMemoryAllocator* fileAllocator,
                                           IMemoryAllocator* codeAllocator) {
  CShaderFile* file = ReadResident(stream, fileAllocator);
  if (file == nullptr) return nullptr;
  if (codeAllocator == nullptr) codeAllocator = GetSystemAllocator();
  const uint32_t size = file->header_.remainderSize;
  // At least one byte is requested, so a library with an empty bytecode part still gets a block
  // and is not mistaken for a failed allocation.
  void* code = codeAllocator != nullptr ? codeAllocator->Alloc(std::max<uint32_t>(size, 1), kShaderTag)
                                        : nullptr;
  if (code == nullptr || stream->Read(code, 0, size) != size) {
    if (code != nullptr) codeAllocator->Free(code);
    file->Release();
    return nullptr;
  }
  // The file takes ownership only once the read has succeeded; until then the block is freed by
  // hand above. The pointer and its allocator are set together because ReleaseBytecode needs both.
  file->code_ = code;
  file->codeAllocator_ = codeAllocator;
  return file;
}

// Every table of the resident part lies inside it, every pass record and
// sampler name too, and every bytecode extent inside the bytecode part.
bool CShaderFile::Validate() const {
  const S_LHSQ_HEADER& h = header_;
  const uint8_t* base = Resident();
  const uint32_t limit = h.residentSize;
  // GetName hands out a plain pointer, so whichever name is in use must have its terminator within
  // bounds.
  if (h.nameOffset != 0 ? !TextFits(base, h.nameOffset, limit)
                        : std::memchr(h.inlineName, 0, sizeof h.inlineName) == nullptr) {
    return false;
  }
  if (h.passesPerTechnique == 0) return false;
  for (uint32_t k = 0; k < 6; ++k) {
    // The offset of an empty group is not checked, and GroupEntry never uses it because every
    // index is out of range there.
    if (h.groupCounts[k] != 0 &&
        !Fits(h.groupOffsets[k], uint64_t{h.groupCounts[k]} * kLhsqGroupEntrySize[k], limit)) {
      return false;
    }
  }
  if (h.variantCount != 0 && !Fits(h.variantOffset, uint64_t{h.variantCount} * h.variantSize, limit)) {
    return false;
  }
  // N0 x .. x N6 x P entries of 8 bytes; stop as soon as the product can no
  // longer fit, so it never overflows.
  uint64_t entries = h.passesPerTechnique;
  const uint32_t counts[7] = {h.groupCounts[0], h.groupCounts[1], h.groupCounts[2], h.groupCounts[3],
                              h.groupCounts[4], h.groupCounts[5], h.variantCount};
  for (uint32_t n : counts) {
    // An empty group counts as one choice, as in GetPassIndex. With 2 passes, group counts 2, 0,
    // 3, 0, 0, 0 and 4 variants the table has 2 * 2 * 3 * 4 = 48 entries, or 384 bytes.
    entries *= std::max<uint32_t>(n, 1);
    if (entries * 8 > limit) return false;
  }
  if (!Fits(h.passTableOffset, entries * 8, limit)) return false;
  for (uint32_t i = 0; i < entries; ++i) {
    S_LHSQ_PASS_ENTRY e;
    std::memcpy(&e, base + h.passTableOffset + 8 * i, 8);
    // An index of -1 is accepted although it refers to no table entry. The count is widened so
    // that a large one does not turn negative in the comparison.
    if (e.vertexShader < -1 || e.vertexShader >= static_cast<int64_t>(h.vertexShaderCount)) return false;
    if (e.pixelShader < -1 || e.pixelShader >= static_cast<int64_t>(h.pixelShaderCount)) return false;
    if (!Fits(e.recordOffset, sizeof(S_LHSQ_PASS_RECORD), limit)) return false;
    S_LHSQ_PASS_RECORD record;
    std::memcpy(&record, base + e.recordOffset, sizeof record);
    // A record is a four-byte head followed by 12-byte samplers, each with its name offset in the
    // last four bytes.
    if (!Fits(e.recordOffset + uint64_t{4}, uint64_t{record.samplerCount} * 12, limit)) return false;
    for (uint32_t s = 0; s < record.samplerCount; ++s) {
      const uint32_t name = U32(base + e.recordOffset + 4 + 12 * s + 8);
      if (!TextFits(base, name, limit)) return false;
    }
  }
  const uint32_t shaderCounts[2] = {h.vertexShaderCount, h.pixelShaderCount};
  const uint32_t shaderTables[2] = {h.vertexTableOffset, h.pixelTableOffset};
  for (uint32_t t = 0; t < 2; ++t) {
    if (shaderCounts[t] == 0) continue;
    if (!Fits(shaderTables[t], uint64_t{shaderCounts[t]} * 8, limit)) return false;
    for (uint32_t i = 0; i < shaderCounts[t]; ++i) {
      const uint8_t* entry = base + shaderTables[t] + 8 * i;
      // Each table entry is an offset and a size within the bytecode part, hence the different
      // limit.
      if (!Fits(U32(entry), U32(entry + 4), h.remainderSize)) return false;
    }
  }
  if (h.accessoryCount != 0) {
    // Alignment matters here because AccessoryDecl returns a struct pointer into the block instead
    // of a copy.
    if (h.accessoryTableOffset % 4 != 0 ||
        !Fits(h.accessoryTableOffset, uint64_t{h.accessoryCount} * 4, limit)) {
      return false;
    }
    for (uint32_t i = 0; i < h.accessoryCount; ++i) {
      // Accessory entries are offsets from the start of their own table, not from the start of the
      // library.
      const uint64_t at = uint64_t{h.accessoryTableOffset} + U32(base + h.accessoryTableOffset + 4 * i);
      if (at % 4 != 0 || !Fits(at, sizeof(S_LHSQ_ACCESSORY_DECL), limit)) return false;
      const uint32_t options = U32(base + at + 8);
      // The name follows a 12-byte head and the 8-byte option pairs, so with two options it starts
      // 28 bytes in. Finding it below the limit also proves that the pairs before it are inside.
      const uint64_t name = at + 12 + uint64_t{options} * 8;
      if (name >= limit || !TextFits(base, static_cast<uint32_t>(name), limit)) return false;
    }
  }
  if (h.extensionOffset != 0 && h.extensionOffset >= limit) return false;
  // GetPassEntry bounds its index by this count, so Validate has to run before passes are read.
  const_cast<CShaderFile*>(this)->passEntries_ = static_cast<uint32_t>(entries);
  return true;
}

// Bytecode goes first, while the members are still alive. The allocator is copied out because it
// cannot be read after the destructor has run.
void CShaderFile::Destroy() {
  ReleaseBytecode();
  IMemoryAllocator* allocator = allocator_;
  this->~CShaderFile();
  allocator->Free(this);
}

void CShaderFile::ReleaseBytecode() {
  if (fileHandle_ != 0) {
    if (CDX9System* system = GetGlobalSystem(); system != nullptr && system->GetFileDevice() != nullptr) {
      system->GetFileDevice()->Close(&fileHandle_);
    }
    fileHandle_ = 0;
  }
  // The fields are cleared afterwards, so a second call does nothing and later shader creation
  // returns null.
  if (code_ != nullptr) codeAllocator_->Free(code_);
  code_ = nullptr;
  codeAllocator_ = nullptr;
}

// ------------------------------------------------------- shader objects ---

namespace {

// Bytecode of entry i: from the block, or read through the kept handle into
// the block's start.
const void* Bytecode(const uint8_t* resident, uint32_t table, uint32_t count, uint32_t i,
                     uint32_t residentSize, uint64_t handle, void* code, uint32_t* size) {
  if (code == nullptr || i >= count) return nullptr;
  // The index check above has to come first, since Validate covers only the extents that the table
  // counts.
  const uint32_t offset = U32(resident + table + 8 * i);
  *size = U32(resident + table + 8 * i + 4);
  if (handle == 0) return static_cast<const uint8_t*>(code) + offset;
  CDX9System* system = GetGlobalSystem();
  CFileDevice* device = system != nullptr ? system->GetFileDevice() : nullptr;
  uint64_t done = 0;
  // The bytecode follows the resident part in the file, so its offset is shifted by that size.
  // Each such read overwrites the start of the block: the result holds only until the next call,
  // and the block must be large enough for the extent. A short read counts as failure.
  if (device == nullptr ||
      device->ReadAt(handle, uint64_t{residentSize} + offset, code, *size, &done) != 0 || done != *size) {
    return nullptr;
  }
  return code;
}

}  // namespace

CDX9HLVertexShader* CShaderFile::CreateVertexShader(uint32_t i, CDX9GraphicsDevice* device) {
  uint32_t size = 0;
  const void* code = Bytecode(Resident(), header_.vertexTableOffset, header_.vertexShaderCount, i,
                              header_.residentSize, fileHandle_, code_, &size);
  // A null result covers an index out of range, absent bytecode, a failed read and a null device
  // alike.
  return code != nullptr && device != nullptr ? device->CreateHLVertexShader(code, size) : nullptr;
}

CDX9HLPixelShader* CShaderFile::CreatePixelShader(uint32_t i, CDX9GraphicsDevice* device) {
  uint32_t size = 0;
  const void* code = Bytecode(Resident(), header_.pixelTableOffset, header_.pixelShaderCount, i,
                              header_.residentSize, fileHandle_, code_, &size);
  return code != nullptr && device != nullptr ? device->CreateHLPixelShader(code, size) : nullptr;
}

// ------------------------------------------------------------ accessors ---

uint64_t CShaderFile::GetSystemMask() const {
  // The high word supplies bits 32 to 63, so bit 35, tested in ReadResident, is bit 3 of that
  // word.
  return uint64_t{header_.systemMaskHigh} << 32 | header_.systemMaskLow;
}

// The pointer leads into the resident block and is valid only as long as the file object.
const char* CShaderFile::GetName() const {
  if (header_.nameOffset != 0) return reinterpret_cast<const char*>(Resident() + header_.nameOffset);
  return reinterpret_cast<const char*>(Resident() + offsetof(S_LHSQ_HEADER, inlineName));
}

// Null for an unknown group or index. The matchers copy 48, 4, 16, 8, 40 and 4 bytes for groups 0
// to 5, so the entry size table has to agree with them.
const uint8_t* CShaderFile::GroupEntry(uint32_t k, uint32_t i) const {
  if (k >= 6 || i >= header_.groupCounts[k]) return nullptr;
  return Resident() + header_.groupOffsets[k] + size_t{i} * kLhsqGroupEntrySize[k];
}

const uint8_t* CShaderFile::VariantBlock(uint32_t i) const {
  if (i >= header_.variantCount) return nullptr;
  return Resident() + header_.variantOffset + size_t{i} * header_.variantSize;
}

bool CShaderFile::GetPassEntry(uint32_t i, S_LHSQ_PASS_ENTRY* out) const {
  if (i >= passEntries_ || out == nullptr) return false;
  std::memcpy(out, Resident() + header_.passTableOffset + size_t{i} * 8, 8);
  return true;
}

// Only the four-byte head is checked here; GetPassSampler checks each sampler it reads.
const uint8_t* CShaderFile::PassRecord(uint32_t offset) const {
  return Fits(offset, 4, header_.residentSize) ? Resident() + offset : nullptr;
}

bool CShaderFile::GetPassSampler(uint32_t recordOffset, uint32_t i, S_LHSQ_SAMPLER* out) const {
  const uint8_t* record = PassRecord(recordOffset);
  if (record == nullptr || out == nullptr) return false;
  S_LHSQ_PASS_RECORD counts;
  std::memcpy(&counts, record, 4);
  // The record offset comes from the caller and need not be one Validate has seen, so the bounds
  // are tested again.
  if (i >= counts.samplerCount || !Fits(recordOffset + 4 + uint64_t{i} * 12, 12, header_.residentSize)) {
    return false;
  }
  std::memcpy(out, record + 4 + 12 * i, 12);
  return true;
}

const char* CShaderFile::TextAt(uint32_t offset) const {
  return TextFits(Resident(), offset, header_.residentSize)
             ? reinterpret_cast<const char*>(Resident() + offset)
             : nullptr;
}

const S_LHSQ_ACCESSORY_DECL* CShaderFile::AccessoryDecl(uint32_t i) const {
  if (i >= header_.accessoryCount) return nullptr;
  const uint32_t table = header_.accessoryTableOffset;
  return reinterpret_cast<const S_LHSQ_ACCESSORY_DECL*>(Resident() + table + U32(Resident() + table + 4 * i));
}

// Options are compared by hash alone, and the first of several equal keys wins.
const S_LHSQ_OPTION_PAIR* FindAccessoryOption(const char* name, const S_LHSQ_ACCESSORY_DECL* decl) {
  if (decl == nullptr) return nullptr;
  const uint32_t hash = HashShaderName(name);
  const auto* pairs = reinterpret_cast<const S_LHSQ_OPTION_PAIR*>(decl + 1);
  for (uint32_t i = 0; i < decl->optionCount; ++i) {
    if (pairs[i].keyHash == hash) return &pairs[i];
  }
  return nullptr;
}

// The name starts right behind the last option pair, so it moves with the option count.
const char* AccessoryDeclName(const S_LHSQ_ACCESSORY_DECL* decl) {
  if (decl == nullptr) return nullptr;
  return reinterpret_cast<const char*>(reinterpret_cast<const S_LHSQ_OPTION_PAIR*>(decl + 1) +
                                       decl->optionCount);
}

// ------------------------------------------------------------ pass index ---

uint32_t CShaderFile::GetPassIndex(uint32_t g1, uint32_t g2, uint32_t g3, uint32_t g4, uint32_t g5,
                                   uint32_t variant) const {
  // A mixed-radix number with g1 as the highest digit and the variant as the lowest; an empty
  // group has radix 1. With counts 2 and 3 for groups 2 and 3, groups 4 and 5 empty, 4 variants
  // and 2 passes, the choice g1 = 1, g2 = 1, g3 = 2, variant 3 gives ((1 * 2 + 1) * 3 + 2) * 4 + 3
  // = 47, times 2 = 94. Digits are not range-checked, so one that is too large lands on another
  // combination.
  auto n = [](uint32_t v) { return std::max<uint32_t>(v, 1); };
  const uint32_t* c = header_.groupCounts;
  return header_.passesPerTechnique *
         (((((g1 * n(c[2]) + g2) * n(c[3]) + g3) * n(c[4]) + g4) * n(c[5]) + g5) * n(header_.variantCount) +
          variant);
}

// Setting g1 one past its last value yields the number of pass entries belonging to one choice of
// group 0.
uint32_t CShaderFile::GetTechniqueStride() const {
  return GetPassIndex(std::max<uint32_t>(header_.groupCounts[1], 1), 0, 0, 0, 0, 0);
}

// --------------------------------------------------------------- scoring ---

int32_t CShaderFile::MatchOption0(const S_SHADER_OPTION0* req, bool* exact) const {
  if (exact != nullptr) *exact = false;
  const uint32_t count = header_.groupCounts[0];
  if (count == 0 || req == nullptr) return -1;
  const uint32_t* r = req->w;
  const uint32_t R = r[0] & 0x37ff;
  int32_t result = -1;
  // H collects real mismatches and S mere surplus. S decides only among entries with H = 0, and
  // once such an entry is found no entry with a mismatch can replace it.
  uint32_t bestH = UINT32_MAX, bestS = UINT32_MAX;
  for (uint32_t i = 0; i < count; ++i) {
    uint32_t e[12];
    std::memcpy(e, GroupEntry(0, i), 48);
    // M holds the requested bits the entry lacks. Missing 0x80 costs just 1, while another bit
    // costs its value times 65536, so lacking 0x2 costs 131072.
    const uint32_t M = R - (e[0] & R);
    uint32_t H = ((M >> 7) & 1) + (M & ~0x80u) * 65536u;
    uint32_t S = (e[0] & ~R) != 0 ? 1 : 0;
    for (uint32_t k = 1; k <= 4; ++k) {
      // For a requested 3, an entry with 1 adds 512 to H. An entry with 5 adds 2 to S if its flag
      // bit for this word is set, otherwise 32 to H.
      if (e[k] < r[k]) {
        H += (r[k] - e[k]) * 256u;
      } else if ((e[0] >> (k - 1) & 1) != 0) {
        S += e[k] - r[k];
      } else {
        H += (e[k] - r[k]) * 16u;
      }
    }
    // With nothing requested in word 6, the entry's value is only surplus and word 7 is ignored.
    // Otherwise an entry value of 5 stands for any request except 4.
    if (r[6] == 0) {
      S += AbsDiff(e[6], 0);
    } else {
      if (e[6] != 5 || r[6] == 4) H += AbsDiff(e[6], r[6]);
      H += AbsDiff(e[7], r[7]);
    }
    H += AbsDiff(r[5], e[5]) * 4096u;
    const uint32_t rs = r[8], es = e[8];
    // Without bit 0x100 the entry's word 8 must match exactly. With it a larger value is normally
    // just surplus, but two different values of 7 or more still count as a mismatch.
    if ((e[0] & 0x100) == 0) {
      H += AbsDiff(rs, es);
    } else if (es >= 7 && rs >= 7 && es != rs) {
      H += AbsDiff(rs, es);
    } else if (es < rs) {
      H += rs - es;
    } else if ((rs & 4) != 0 && es > 7) {
      H += rs - es;  // zero or negative: a jittered request prefers the larger mode
    } else {
      S += es - rs;
    }
    // Words 9 and 10 matter only when word 8 is requested. An entry value of 5 in word 10
    // satisfies any request but 2.
    if (rs != 0) {
      H += AbsDiff(r[9], e[9]) * 4096u;
      if (!(e[10] == 5 && r[10] != 2)) H += AbsDiff(r[10], e[10]) * 256u;
    }
    if (H == 0) {
      if (exact != nullptr) *exact = true;
      if (S < bestS) {
        bestS = S;
        result = static_cast<int32_t>(i);
      }
      bestH = 0;
      // Nothing can beat an entry without mismatch or surplus, so the earliest such entry is
      // returned.
      if (S == 0) break;
    } else if (H < bestH) {
      bestH = H;
      result = static_cast<int32_t>(i);
    }
  }
  return result;
}

namespace {

// A score of an entry: 0 meets the requirement and ends the search; `met`
// marks a requirement met without ending it; `metIfBest` sets the exact
// flag to `met` whenever the entry becomes the best.
struct EntryScore {
  uint32_t value;
  bool met = false;
  bool metIfBest = false;
};

// The entry with the smallest score, the earlier on ties (`signedOrder`
// compares the scores as signed numbers).
template <typename Score>
int32_t PickEntry(uint32_t count, bool* exact, bool signedOrder, Score score) {
  int32_t result = -1;
  uint32_t best = 0;
  for (uint32_t i = 0; i < count; ++i) {
    const EntryScore s = score(i);
    if (s.value == 0) {
      if (exact != nullptr) *exact = true;
      return static_cast<int32_t>(i);
    }
    // Here the flag stays set once an entry has met the request, whichever entry is finally
    // returned.
    if (s.met && !s.metIfBest && exact != nullptr) *exact = true;
    // The first entry is taken whatever its score, so a group that is not empty yields an index.
    const bool better = result < 0 || (signedOrder ? static_cast<int32_t>(s.value) < static_cast<int32_t>(best)
                                                   : s.value < best);
    if (better) {
      best = s.value;
      result = static_cast<int32_t>(i);
      if (s.metIfBest && exact != nullptr) *exact = s.met;
    }
  }
  return result;
}

}  // namespace

int32_t CShaderFile::MatchOption1(const S_SHADER_OPTION1* req, bool* exact) const {
  if (exact != nullptr) *exact = false;
  if (header_.groupCounts[1] == 0 || req == nullptr) return -1;
  return PickEntry(header_.groupCounts[1], exact, true, [&](uint32_t i) {
    // The score is the set of differing bits, so the highest differing bit weighs most. Only the
    // request is masked: an entry bit outside the mask counts as a difference, and with bit 31 set
    // the score is negative and sorts first.
    return EntryScore{(req->word & 0xf1ff1) ^ U32(GroupEntry(1, i))};
  });
}

int32_t CShaderFile::MatchOption2(const S_SHADER_OPTION2* req, bool* exact) const {
  if (exact != nullptr) *exact = false;
  if (header_.groupCounts[2] == 0 || req == nullptr) return -1;
  const uint32_t M = req->flags & 0x1d;
  return PickEntry(header_.groupCounts[2], exact, false, [&](uint32_t i) {
    S_SHADER_OPTION2 e;
    std::memcpy(&e, GroupEntry(2, i), 16);
    uint32_t score = (M - (e.flags & M)) * 65536u;
    if ((e.flags & 4) == 0 && ((e.influences == 0) != (req->influences == 0))) {
      // One of the two counts is zero here, so the sum is the other one: 0 against 1 costs 1, 0
      // against 4 costs 65536.
      score += e.influences + req->influences == 1 ? 1 : 65536;
    }
    if ((e.flags & 0x20) != 0 && (req->flags & 0x20) == 0) score += 65536;
    if (((e.flags ^ req->flags) & 0xc0) != 0) score += 16777216;
    // Each side's capacity is the larger of kind + 1 and influences, and only a shortfall costs. A
    // request of kind 3 needs 4; an entry of kind 1 with 2 influences offers 2 and pays 2 * 4096 =
    // 8192.
    const int64_t d = int64_t{std::max(req->kind + 1, req->influences)} - std::max(e.kind + 1, e.influences);
    if (d > 0) score += static_cast<uint32_t>(d) * 4096u;
    if ((e.flags & 1) == 0) score += AbsDiff(e.kind, req->kind);
    // Each missing stream costs 65536, and having none when some are wanted, or some when none
    // are, costs far more. Extra streams are free if at least one was requested.
    if (e.streams < req->streams) {
      score += e.streams == 0 ? 16777216u : (req->streams - e.streams) * 65536u;
    } else if (req->streams == 0 && e.streams != 0) {
      score += 16777216u;
    }
    return EntryScore{score};
  });
}

int32_t CShaderFile::MatchOption3(const S_SHADER_OPTION3* req, bool* exact) const {
  if (exact != nullptr) *exact = false;
  if (header_.groupCounts[3] == 0 || req == nullptr) return -1;
  const uint32_t M = req->flags & 0xf;
  return PickEntry(header_.groupCounts[3], exact, false, [&](uint32_t i) {
    S_SHADER_OPTION3 e;
    std::memcpy(&e, GroupEntry(3, i), 8);
    uint32_t h = ((M - (e.flags & M)) * 65536u) + (e.word ^ req->word);
    if (h == 0) return EntryScore{0};
    // A flagged nibble accepts any source the entry offers in it.
    uint32_t covered = 0;
    for (uint32_t k = 0; k < 4; ++k) {
      const uint32_t nibble = 0xfu << (4 * k);
      if ((e.flags >> k & 1) != 0 && (h & nibble) != 0) {
        // Differences in bits the entry has set are forgiven, while bits only the request has
        // remain. Request 1 against entry 3 leaves 0 and counts as covered; request 4 against
        // entry 3 leaves 4.
        h &= ~(e.word & nibble);
        if ((h & nibble) == 0) ++covered;
      }
    }
    // An entry that covers everything is met but scores 1 to 4, so the search continues in case a
    // later one matches exactly.
    return h == 0 ? EntryScore{covered, true} : EntryScore{h * 4u + covered};
  });
}

int32_t CShaderFile::MatchOption4(const S_SHADER_OPTION4* req, bool* exact) const {
  if (exact != nullptr) *exact = false;
  if (header_.groupCounts[4] == 0 || req == nullptr) return -1;
  uint32_t R = req->flags & 0xfff;
  // Dependent bits are dropped when their base is absent: 0x80 needs 0x20, and 0x10 needs 0x20 or
  // 0x40. A request of 0x90 thus becomes 0, while 0x240 becomes 0x248.
  if ((R & 0x20) == 0) R &= ~0x80u;
  if ((R & 0x60) == 0) R &= ~0x10u;
  if ((R & 0x200) != 0) R |= 8;
  const uint32_t n = req->stageCount;
  return PickEntry(header_.groupCounts[4], exact, false, [&](uint32_t i) {
    S_SHADER_OPTION4 e;
    std::memcpy(&e, GroupEntry(4, i), 40);
    const uint32_t F = e.flags, d = e.stageCount;
    uint32_t s = (R - (F & R)) * 65536u;
    // If 0x40 is the only bit lacking, an entry with 0x100 can stand in at cost 1 and one with
    // 0x20 at cost 2, instead of 4194304.
    if (s != 0 && (R & 0x40) != 0) {
      const uint32_t x = R & ~0x40u;
      if ((F & x) == x && (F & 0x100) != 0) {
        s = 1;
      } else if ((F & x) == x && (F & 0x20) != 0) {
        s = 2;
      }
    }
    if ((F & 0x10) == 0) s += 65536u * ((F ^ R) & (0x20u | ((F & 0x100) == 0 ? 0x40u : 0u)));
    // For three requested stages, an entry with five costs 2 if bit 1 is set and 32 otherwise; an
    // entry with one costs 32 either way.
    if ((F & 1) != 0) {
      s += d < n ? (n - d) * 16u : d - n;
    } else {
      s += AbsDiff(n, d) * 16u;
    }
    if (n != 0 && d != 0) {
      if (e.pairs[0][1] == 0) {
        if (req->pairs[0][1] != 0) s += 16;
      } else if ((F & 0x102) == 0 && e.pairs[0][1] != req->pairs[0][1]) {
        s += 4;
      }
      if ((F & 2) == 0) {
        // Pair 0 was handled above, so the loop starts at 1. The cap of 8 bounds k when the
        // request has more stages.
        for (uint32_t k = 1; k < std::min<uint32_t>(n, 8); ++k) {
          s += static_cast<uint32_t>(std::abs(e.pairs[k][0] - req->pairs[k][0]) +
                                     std::abs(e.pairs[k][1] - req->pairs[k][1])) *
               16u;
        }
      }
    }
    if ((R & 0x20) != 0 && ((F ^ R) & 0x80) != 0) s += 1;
    // Scores under 16 count as exact, but the search goes on for a lower one, and the flag
    // describes the entry finally chosen.
    return EntryScore{s, s < 16, true};
  });
}

int32_t CShaderFile::MatchOption5(const S_SHADER_OPTION5* req, bool* exact) const {
  if (exact != nullptr) *exact = false;
  if (header_.groupCounts[5] == 0 || req == nullptr) return -1;
  return PickEntry(header_.groupCounts[5], exact, false, [&](uint32_t i) {
    S_SHADER_OPTION5 e;
    std::memcpy(&e, GroupEntry(5, i), 4);
    auto diff = [&](int k) { return static_cast<uint32_t>(std::abs(e.values[k] - req->values[k])); };
    // The three differences act as digits in base 256, the first weighing most: 1, 0, 0 scores
    // 65536 and loses to 0, 255, 255 with 65535.
    return EntryScore{(diff(0) * 256u + diff(1)) * 256u + diff(2)};
  });
}

}  // namespace hxgl
