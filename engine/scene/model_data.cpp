// The "_M1G" reader, the model data's release, the default stream callback
// and instancing.
//
// Sections: file constants, the reader (block, reading, chunks, geometry
// sections, skeletons and boxes, cloth and hair blocks, finishing), the
// model data, the default callback, instancing.

#include "engine/scene/model_data.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <iterator>
#include <new>
#include <type_traits>

#include "engine/core/files/input_stream.h"
#include "engine/core/memory/align_up.h"
#include "engine/core/memory/alloc_tag.h"
#include "engine/core/memory/dx9_system.h"
#include "engine/core/memory/i_memory_allocator.h"
#include "engine/gfx/dx9_graphics_device.h"
#include "engine/gfx/dx9_index_stream.h"
#include "engine/gfx/dx9_vertex_stream.h"
#include "engine/scene/file_tag.h"

namespace hxgl {

namespace {

// ------------------------------------------------------- file constants ---

constexpr auto Tag = FileTag;

// Each tag is compared in the byte order the file stores it: "_M1G" is the bytes 5F 4D 31 47, so
// the word a little-endian read gives is 0x47314D5F.
constexpr uint32_t kMagic = Tag("_M1G");
constexpr uint32_t kCounts = Tag("FM1G");
constexpr uint32_t kGeometry = Tag("GM1G");
constexpr uint32_t kBindMatrices = Tag("MM1G");
constexpr uint32_t kSkeleton = Tag("SM1G");
constexpr uint32_t kBoxes = Tag("LLOC");
constexpr uint32_t kExtraNodes = Tag("RTXE");
constexpr uint32_t kCloth = Tag("ONUN");
constexpr uint32_t kVerlet = Tag("VNUN");
constexpr uint32_t kSkinnedCloth = Tag("SNUN");
constexpr uint32_t kHair = Tag("RIAH");

// Versions are ordered as plain words, where the last character weighs most and the first least.
// So "1400" (0x30303431) is above "3200" (0x30303233), and the order of these five is 0100, 1100,
// 3200, 1400, 4400. A new comparison with < or <= has to be worked out on the words, not on the
// digits as they read.
constexpr uint32_t kVersion1100 = Tag("1100");
constexpr uint32_t kVersion0100 = Tag("0100");
constexpr uint32_t kVersion1400 = Tag("1400");
constexpr uint32_t kVersion4400 = Tag("4400");
constexpr uint32_t kVersion3200 = Tag("3200");

constexpr uint32_t kHeaderSize = 24;
constexpr uint32_t kChunkHeaderSize = 12;
// The longest count table. counts_ and left_ have this many slots whatever the file's version, so
// a word index is valid in both even when the file holds a shorter table.
constexpr uint32_t kCountWords = 48;
constexpr AllocTag kModelTag = MakeAllocTag(ALLOC_KIND_DISPLAY_LIST);  // kind 7: scene resources

// The words of the "FM1G" table.
enum : uint32_t {
  // These values index counts_ and left_, and they are word positions in the file's table, so they
  // can't be renumbered. kStateRecordsWord and kClothWords345Rest are folded into kMatrixRecords
  // and kClothWords345 by Run and read as zero from then on.
  kNodeMapEntries = 0, kLargestBoneCount = 1, kSkeletonCount = 2, kMatrixRecords = 3,
  kStateRecordsWord = 4, kMaterialCount = 5, kParamSetCount = 6, kParamCount = 7,
  kParamNameBytes = 8, kParamValueBytes = 9, kVertexBufferCount = 10, kLayoutCount = 11,
  kLayoutBufferIndices = 12, kPaletteCount = 13, kPaletteEntries = 14, kIndexBufferCount = 15,
  kMeshPartCount = 16, kDrawRecords = 17, kGroupCount = 18, kNamedMeshes = 19,
  kMeshPartIndices = 20, kBoxGroupCount = 21, kBoxCount = 22, kPonytailCount = 23,
  kPonytailWord3 = 24, kPonytailWord2 = 25, kClothCount = 26, kClothWords345 = 27,
  kClothWord1 = 28, kClothWord2 = 29, kClothWords345Rest = 30, kLayerValues = 31,
  kExtraNodeCount = 32, kVerletCount = 33, kVerletWord3 = 34, kVerletWord1 = 35,
  kVerletWord2 = 36, kSkinnedCount = 37, kSkinnedWord3 = 38, kSkinnedWord1 = 39,
  kSkinnedWord4 = 40, kSkinnedWord5 = 41, kSkinnedWord6 = 42, kSkinnedWord7 = 43,
  kHairCount = 44, kHairWord1 = 45, kHairWord2 = 46, kHairWord3 = 47,
};

// Shorter tables leave the words past their end at zero, and Take then refuses records of those
// kinds. A "0200" table stops before kExtraNodeCount (word 32), a "1200" table before the verlet
// counts (33 to 36), and a "2200" table before the skinned cloth and hair counts.
uint32_t CountWordsOfVersion(uint32_t version) {
  if (version == Tag("0200")) return 32;
  if (version == Tag("1200")) return 33;
  if (version == Tag("2200")) return 37;
  return kCountWords;
}

// The arrays after a cloth or hair record: each is the sum of record word
// x item size over its terms; a term that takes from an "FM1G" sum word
// counts its items there (a word that sizes two arrays is taken once).
struct S_SIM_ARRAY_TERM {
  // Index into the record's own words; the value found there is the term's item count.
  uint8_t word;
  uint8_t sumWord;
  uint16_t itemSize;  // 0: no term
  // False for a second or third array sized by a word that was already taken, since taking it
  // again would use up the file's sum too early.
  bool take;
};
struct S_SIM_ARRAY {
  // Unused terms are zero-filled by the initializer, and their itemSize of 0 makes ReadSimBlock
  // pass over them.
  S_SIM_ARRAY_TERM terms[3];
};

// Word 1 sizes both the 16-byte and the 24-byte array, which is why SizeBlock counts 40 bytes for
// it. Words 3 and 4 size one array together: with 10 and 5 it holds 15 items of 4 bytes, 60 bytes
// in the file. The order of the arrays is their order in the file.
constexpr S_SIM_ARRAY kClothArrays[] = {
    {{{1, kClothWord1, 16, true}}}, {{{1, kClothWord1, 24, false}}}, {{{2, kClothWord2, 48, true}}},
    {{{3, kClothWords345, 4, true}, {4, kClothWords345, 4, true}}}, {{{5, kClothWords345, 4, true}}}};
constexpr S_SIM_ARRAY kPonytailArrays[] = {{{{2, kPonytailWord2, 32, true}}},
                                           {{{3, kPonytailWord3, 4, true}}}};
constexpr S_SIM_ARRAY kVerletArrays[] = {
    {{{1, kVerletWord1, 16, true}}}, {{{1, kVerletWord1, 24, false}}}, {{{2, kVerletWord2, 48, true}}},
    {{{3, kVerletWord3, 4, true}}}};
// Word 1 sizes three arrays of 16, 32 and 4 bytes an item, the 52 bytes SizeBlock reserves for it.
// A change to an item size or an added array here needs the matching change in SizeBlock, or the
// block comes out too small and the read fails.
constexpr S_SIM_ARRAY kSkinnedArrays[] = {
    {{{1, kSkinnedWord1, 16, true}}}, {{{1, kSkinnedWord1, 32, false}}}, {{{1, kSkinnedWord1, 4, false}}},
    {{{3, kSkinnedWord3, 4, true}}},  {{{4, kSkinnedWord4, 48, true}}},  {{{5, kSkinnedWord5, 16, true}}},
    {{{6, kSkinnedWord6, 1, true}}},  {{{7, kSkinnedWord7, 8, true}}}};
// One array: word 1 x 28 bytes, word 2 x 4 and word 3 x 12 together.
constexpr S_SIM_ARRAY kHairArrays[] = {
    {{{1, kHairWord1, 28, true}, {2, kHairWord2, 4, true}, {3, kHairWord3, 12, true}}}};

}  // namespace

// ------------------------------------------------------------ the reader ---

class CModelDataReader {
 public:
  // The three pointers are borrowed for the length of one Run; the reader holds no reference to
  // them and releases none. One reader serves one model, because the counts and cursors are not
  // reset.
  CModelDataReader(IInputStream* stream, CDX9GraphicsDevice* device,
                   ICreateModelDataCallBack* callback)
      : stream_(stream), device_(device), callback_(callback) {}

  CModelData* Run(IMemoryAllocator* allocator);

 private:
  // ---- reading
  bool Read(void* out, uint64_t bytes) {
    // Sizes arrive as 64-bit products, so a count times an item size keeps its full value up to
    // this test; the stream itself takes 32-bit lengths.
    if (bytes > UINT32_MAX) return false;
    const uint32_t n = static_cast<uint32_t>(bytes);
    // An empty read succeeds without touching the stream or the pointer, so callers may pass null
    // for an empty array.
    if (n == 0) return true;
    if (stream_->Read(out, 0, n) != n) return false;
    // The position moves only after a complete read. A short read ends the whole load, so the
    // count needs no correction for the bytes that did arrive.
    consumed_ += n;
    return true;
  }
  bool ReadWord(uint32_t* out) { return Read(out, 4); }
  bool Skip(uint64_t bytes) {
    if (bytes > UINT32_MAX) return false;
    const uint32_t n = static_cast<uint32_t>(bytes);
    if (n != 0 && stream_->Skip(n) != n) return false;
    consumed_ += n;
    return true;
  }
  // Skips what is left of a chunk whose body started at `start`; false when
  // the reader went past its end.
  bool SkipToEnd(uint64_t start, uint64_t bodySize) {
    // The position is at or past `start`, so the difference can't wrap. With a body of 100 bytes
    // and 88 used, 12 are skipped; with 104 used the load fails, since the data of the next chunk
    // has been eaten into.
    const uint64_t used = consumed_ - start;
    return used <= bodySize && Skip(bodySize - used);
  }

  // ---- the block and the counts
  bool SizeBlock(uint64_t* size) const;
  // Front allocations grow up from the model object and back allocations grow down from the
  // block's end, and the gap between the cursors is what is free. The block is not cleared as a
  // whole, so each piece is zeroed here, and readers rely on that for fields they don't fill. Zero
  // bytes give the current cursor, not null: an empty array is told by its count.
  uint8_t* AllocFront(uint64_t bytes) {
    bytes = RoundUp16(bytes);
    if (bytes > static_cast<uint64_t>(back_ - front_)) return nullptr;
    uint8_t* p = front_;
    front_ += bytes;
    std::memset(p, 0, bytes);
    return p;
  }
  // Same rules as AllocFront from the other end. Rounding each size to 16 keeps both cursors
  // 16-byte aligned, because the block starts aligned and its size is a multiple of 16.
  uint8_t* AllocBack(uint64_t bytes) {
    bytes = RoundUp16(bytes);
    if (bytes > static_cast<uint64_t>(back_ - front_)) return nullptr;
    back_ -= bytes;
    std::memset(back_, 0, bytes);
    return back_;
  }
  template <typename T>
  T* FrontArray(uint64_t n) {
    return reinterpret_cast<T*>(AllocFront(n * sizeof(T)));
  }
  template <typename T>
  S_MODEL_LIST<T>* NewList(uint64_t capacity, bool back = false) {
    auto* list = reinterpret_cast<S_MODEL_LIST<T>*>(AllocFront(sizeof(S_MODEL_LIST<T>)));
    if (list == nullptr) return nullptr;
    // A list without capacity keeps null entries. The count starts at zero in either case, and the
    // section readers raise it themselves.
    if (capacity != 0) {
      uint8_t* entries = back ? AllocBack(capacity * sizeof(T)) : AllocFront(capacity * sizeof(T));
      if (entries == nullptr) return nullptr;
      list->entries = reinterpret_cast<T*>(entries);
    }
    return list;
  }
  // Takes n items of a counted kind; false when the file's counts promised
  // fewer.
  bool Take(uint32_t word, uint64_t n) {
    // left_ starts as a copy of the file's sums, which also sized the block. Refusing a count here
    // keeps the sections together within what SizeBlock reserved, in whatever order they come.
    if (n > left_[word]) return false;
    left_[word] -= n;
    return true;
  }

  // A section's list: its count read and taken from `countWord`, the list
  // made and stored in *slot; null for a second section of the kind, a
  // short read or a count beyond the promise.
  template <typename T>
  S_MODEL_LIST<T>* BeginList(S_MODEL_LIST<T>** slot, uint32_t countWord, uint32_t* n, bool back = false) {
    // The capacity is exactly the count just read and the list's own count is still zero. Readers
    // that create device objects raise it entry by entry, so that after a failure the destructor
    // visits only finished entries.
    if (*slot != nullptr || !ReadWord(n) || !Take(countWord, *n)) return nullptr;
    *slot = NewList<T>(*n, back);
    return *slot;
  }
  // n entries read into a new front array (null for none).
  template <typename T>
  bool ReadFrontArray(T** out, uint64_t n) {
    *out = FrontArray<T>(n);
    // The pointer may be null only for an empty array; Read then does nothing with it.
    return (*out != nullptr || n == 0) && Read(*out, n * sizeof(T));
  }

  // ---- chunks
  bool ReadChunk();
  bool ReadGeometry(uint32_t version);
  bool ReadSection(uint32_t type, uint32_t version);
  bool ReadStateRecords();
  bool ReadMaterials();
  bool ReadParamSets();
  bool ReadVertexBuffers(uint32_t version);
  bool ReadLayouts();
  bool ReadPalettes();
  bool ReadIndexBuffers(uint32_t version);
  bool ReadMeshParts();
  bool ReadGroups(uint32_t version);
  bool ReadBindMatrices();
  bool ReadSkeleton(uint64_t chunkStart);
  bool ReadBoxes(uint64_t start, uint64_t bodySize);
  bool ReadExtraNodes(uint64_t start, uint64_t bodySize);
  bool ReadBlockChunk(uint32_t tag, uint32_t version, uint64_t start, uint64_t bodySize);
  template <typename R, size_t N>
  bool ReadSimBlock(S_MODEL_LIST<R>** list, uint32_t countWord, uint32_t count, uint32_t recordSize,
                    const S_SIM_ARRAY (&arrays)[N]);

  // ---- finishing
  bool CheckReferences() const;
  void FinishPalettes();

  IInputStream* stream_;
  CDX9GraphicsDevice* device_;
  ICreateModelDataCallBack* callback_;
  // Placed at the start of the block, so it is also the address that gets freed.
  CModelData* model_ = nullptr;
  // Bytes taken from the stream so far. Chunk and entry ends are found from it, so bytes that a
  // stream callback reads on its own must be added by hand.
  uint64_t consumed_ = 0;
  // The file's sums, fixed once Run has merged them. Code that needs the full capacity of a kind
  // uses these, not left_.
  uint64_t counts_[kCountWords] = {};
  uint64_t left_[kCountWords] = {};
  uint8_t* front_ = nullptr;
  uint8_t* back_ = nullptr;
  // Kept because FinishPalettes runs after all chunks and still depends on the geometry chunk's
  // version.
  uint32_t geometryVersion_ = 0;
  // The shader parameter value area: types 4 and 7 fill it downward.
  uint8_t* valuesLow_ = nullptr;
  // The two pointers close in on each other as values are placed, and the area is full when less
  // than the next value's size lies between them.
  uint8_t* valuesHigh_ = nullptr;
};

// Finds an upper bound from the counts alone, before any content is read. Every array that is
// allocated on its own adds up to 15 bytes of rounding, hence the extra 16 per array. Three
// layouts with 1, 2 and 2 buffer indices use 16 bytes each, 48 in all; the terms here give 5 * 4 +
// 3 * 16 = 68.
bool CModelDataReader::SizeBlock(uint64_t* size) const {
  const uint64_t* c = counts_;
  const uint64_t listHead = RoundUp16(sizeof(S_MODEL_LIST<S_MODEL_MESH_PART>));
  // Every list head, with room for the rounding of its entry array.
  uint64_t front = RoundUp16(sizeof(CModelData)) + 24 * (listHead + 16);
  front += RoundUp16(sizeof(S_MESH_GROUP_LIST)) + c[kGroupCount] * sizeof(S_MESH_GROUP);
  front += c[kNamedMeshes] * sizeof(S_NAMED_MESH) + 16 * c[kGroupCount];
  front += c[kMeshPartIndices] * 4 + 16 * c[kNamedMeshes];
  front += c[kIndexBufferCount] * sizeof(S_MODEL_INDEX_BUFFER);
  front += c[kVertexBufferCount] * sizeof(S_MODEL_VERTEX_BUFFER);
  front += c[kLayoutCount] * sizeof(S_MODEL_VERTEX_LAYOUT) + c[kLayoutBufferIndices] * 4 +
           16 * c[kLayoutCount];
  front += c[kPaletteCount] * sizeof(S_MODEL_BONE_PALETTE) + c[kPaletteEntries] * 12 +
           16 * c[kPaletteCount];
  front += c[kParamSetCount] * sizeof(S_MODEL_PARAM_SET) +
           c[kParamCount] * sizeof(S_MODEL_SHADER_PARAM) + 16 * c[kParamSetCount];
  front += c[kParamNameBytes] + 16 * c[kParamCount];  // names, each zero-terminated and rounded
  front += c[kMaterialCount] * sizeof(S_MODEL_MATERIAL);
  front += c[kMeshPartCount] * sizeof(S_MODEL_MESH_PART) + c[kDrawRecords] * 20 +
           16 * c[kMeshPartCount];
  front += c[kBoxGroupCount] * sizeof(S_MODEL_BOX_GROUP);
  front += c[kPonytailCount] * sizeof(S_MODEL_PONYTAIL_RECORD);
  front += c[kClothCount] * sizeof(S_MODEL_CLOTH_RECORD);
  front += c[kExtraNodeCount] * sizeof(S_MODEL_EXTRA_NODE);
  front += c[kVerletCount] * sizeof(S_MODEL_VERLET_RECORD);
  front += c[kSkinnedCount] * sizeof(S_MODEL_SKINNED_CLOTH_RECORD);
  front += c[kHairCount] * sizeof(S_MODEL_HAIR_RECORD);
  // ReadSkeleton makes this list at full capacity with the first skeleton chunk, so the room is
  // needed whatever the file's skeleton count is.
  front += kModelMaxSkeletons * sizeof(S_MODEL_SKELETON);

  uint64_t back = 0;
  back += RoundUp16(c[kMatrixRecords] * 64) + 16;  // bind matrices and state records together
  // The node map and the layer values of a skeleton share one array of 2-byte words, so one
  // rounding per skeleton is enough.
  back += (c[kNodeMapEntries] + c[kLayerValues]) * 2 + 16 * c[kSkeletonCount];
  // The table has no sum of bones, only the largest count, so every skeleton is reckoned at that
  // size.
  back += c[kSkeletonCount] * c[kLargestBoneCount] * sizeof(S_MODEL_BONE) + 16 * c[kSkeletonCount];
  back += c[kBoxCount] * sizeof(S_MODEL_BOX) + 16 * c[kBoxGroupCount];
  back += c[kPonytailWord2] * 32 + c[kPonytailWord3] * 4 + 32 * c[kPonytailCount];
  // The 80 bytes are 16 for each of a cloth record's five arrays. The lines around follow the same
  // pattern: 32 for two ponytail arrays, 64 for four verlet arrays, 128 for eight skinned cloth
  // arrays and 16 for the single hair array.
  back += c[kClothWord1] * 40 + c[kClothWord2] * 48 + c[kClothWords345] * 4 + 80 * c[kClothCount];
  back += c[kVerletWord1] * 40 + c[kVerletWord2] * 48 + c[kVerletWord3] * 4 + 64 * c[kVerletCount];
  back += c[kSkinnedWord1] * 52 + c[kSkinnedWord3] * 4 + c[kSkinnedWord4] * 48 +
          c[kSkinnedWord5] * 16 + c[kSkinnedWord6] + c[kSkinnedWord7] * 8 + 128 * c[kSkinnedCount];
  back += c[kHairWord1] * 28 + c[kHairWord2] * 4 + c[kHairWord3] * 12 + 16 * c[kHairCount];
  // Values start on 4-byte steps.
  back += RoundUp16(c[kParamValueBytes] + 4 * c[kParamCount]);

  *size = RoundUp16(front) + RoundUp16(back);
  // The allocator is given a 32-bit size, so a larger model is refused here before the cast in Run
  // could cut it short.
  return *size <= UINT32_MAX - 64;
}

// Works in a fixed order: file header, count table, block size, one allocation, the chunks, then
// the reference check and the palette step. Everything up to the allocation can simply return
// null; from then on a failure has to go through Destroy, which releases the streams and
// declarations made so far.
CModelData* CModelDataReader::Run(IMemoryAllocator* allocator) {
  uint32_t header[6];
  if (!Read(header, kHeaderSize) || header[0] != kMagic) return nullptr;
  // "3300" .. "6300": only the first character varies.
  if (header[1] < Tag("3300") || header[1] > Tag("6300")) return nullptr;
  // Word 3 is the offset of the first chunk. A header longer than the 24 bytes known here is
  // accepted and its remainder skipped.
  if (header[3] < kHeaderSize || !Skip(header[3] - kHeaderSize)) return nullptr;
  const uint32_t chunkCount = header[5];

  uint32_t chunk[3];
  // The count table has to be the first chunk, because the block is sized from it before anything
  // else can be stored.
  if (!Read(chunk, kChunkHeaderSize) || chunk[0] != kCounts) return nullptr;
  uint32_t table[kCountWords] = {};
  if (!Read(table, CountWordsOfVersion(chunk[1]) * 4)) return nullptr;
  // Widened to 64 bits so that the two sums below and the products in SizeBlock start from 64-bit
  // values.
  for (uint32_t i = 0; i < kCountWords; ++i) counts_[i] = table[i];
  // Bind matrices and state records are both 64-byte items and are taken from one common sum, so
  // it doesn't matter how the file divides them between the two words.
  counts_[kMatrixRecords] += counts_[kStateRecordsWord];
  counts_[kStateRecordsWord] = 0;
  counts_[kClothWords345] += counts_[kClothWords345Rest];
  counts_[kClothWords345Rest] = 0;
  std::memcpy(left_, counts_, sizeof left_);

  uint64_t size = 0;
  if (!SizeBlock(&size)) return nullptr;
  void* block = allocator->AllocAligned(static_cast<uint32_t>(size), 16, kModelTag);
  if (block == nullptr) return nullptr;
  std::memset(block, 0, sizeof(CModelData));
  // Destroy needs the allocator to free the block, so the allocator is set right after
  // construction, before any step that can fail.
  model_ = new (block) CModelData();
  // The one reference belongs to the caller of CreateFromStream.
  model_->refCount_ = 1;
  model_->allocator = allocator;
  model_->device = device_;
  front_ = static_cast<uint8_t*>(block) + RoundUp16(sizeof(CModelData));
  back_ = static_cast<uint8_t*>(block) + size;

  bool ok = true;
  // Starts at 1 because the count table was chunk 0. A chunk count of 0 or 1 reads nothing more
  // and ends in failure below, as no mesh groups exist then.
  for (uint32_t i = 1; ok && i < chunkCount; ++i) ok = ReadChunk();
  // A file without geometry has nothing to draw and nothing to finish.
  ok = ok && model_->meshGroups != nullptr && CheckReferences();
  if (!ok) {
    model_->Destroy();
    return nullptr;
  }
  // Runs only after CheckReferences has passed, since it follows part and palette indices without
  // testing them.
  FinishPalettes();
  return model_;
}

// --------------------------------------------------------------- chunks ---

bool CModelDataReader::ReadChunk() {
  uint32_t chunk[3];
  if (!Read(chunk, kChunkHeaderSize)) return false;
  const uint32_t tag = chunk[0];
  const uint32_t version = chunk[1];
  if (chunk[2] < kChunkHeaderSize) return false;
  // The size in a chunk header includes the 12 header bytes, so a chunk of size 12 has an empty
  // body.
  const uint64_t bodySize = chunk[2] - kChunkHeaderSize;
  const uint64_t start = consumed_;
  bool ok;
  switch (tag) {
    case kGeometry: ok = ReadGeometry(version); break;
    case kBindMatrices: ok = ReadBindMatrices(); break;
    // Passes the start of the chunk header, not of the body, because the bone offset in a skeleton
    // chunk is measured from there.
    case kSkeleton: ok = ReadSkeleton(start - kChunkHeaderSize); break;
    case kBoxes: ok = ReadBoxes(start, bodySize); break;
    case kExtraNodes: ok = ReadExtraNodes(start, bodySize); break;
    case kCloth: case kVerlet: case kSkinnedCloth: case kHair:
      ok = ReadBlockChunk(tag, version, start, bodySize);
      break;
    // An unknown chunk is no error: its size is known, so it can be stepped over.
    default: return Skip(bodySize);
  }
  // A reader may leave trailing bytes of its chunk unread, and they are skipped here. One that has
  // already skipped to the end leaves nothing to do, so doing it twice is harmless.
  return ok && SkipToEnd(start, bodySize);
}

bool CModelDataReader::ReadGeometry(uint32_t version) {
  if (model_->meshGroups != nullptr) return false;  // one geometry chunk per model
  geometryVersion_ = version;
  struct {
    uint32_t unused[2];
    float corners[6];
    uint32_t sectionCount;
  } head;
  static_assert(sizeof head == 36);
  if (!Read(&head, sizeof head)) return false;
  model_->boundsMin = {head.corners[0], head.corners[1], head.corners[2], 1.0f};
  model_->boundsMax = {head.corners[3], head.corners[4], head.corners[5], 1.0f};
  // Sections are read back to back without using a size, so each reader must consume its section
  // to the last byte. The type is the low half of the first word; the second word is read only to
  // step over it.
  for (uint32_t s = 0; s < head.sectionCount; ++s) {
    uint32_t section[2];
    if (!Read(section, 8) || !ReadSection(section[0] & 0xFFFFu, version)) return false;
  }
  return true;
}

bool CModelDataReader::ReadSection(uint32_t type, uint32_t version) {
  switch (type) {
    case 1: return ReadStateRecords();
    case 2: return ReadMaterials();
    case 3: return ReadParamSets();
    case 4: return ReadVertexBuffers(version);
    case 5: return ReadLayouts();
    case 6: return ReadPalettes();
    case 7: return ReadIndexBuffers(version);
    case 8: return ReadMeshParts();
    case 9: return ReadGroups(version);
    default: return false;  // no other type exists, and its size is unknown
  }
}

// ------------------------------------------------------ geometry sections ---

bool CModelDataReader::ReadStateRecords() {
  // The section starts with two words, of which only the first, the count, is used. That extra
  // word is why BeginList, which reads a single one, doesn't fit here.
  uint32_t head[2];
  if (model_->stateRecords != nullptr || !Read(head, 8) || !Take(kMatrixRecords, head[0])) {
    return false;
  }
  auto* list = NewList<S_MODEL_RECORD64>(head[0], true);
  if (list == nullptr || !Read(list->entries, uint64_t{head[0]} * 64)) return false;
  list->count = head[0];
  // Stored only once complete. Until then a failure leaves nothing to undo, because the list lies
  // in the model's block.
  model_->stateRecords = list;
  return true;
}

bool CModelDataReader::ReadBindMatrices() {
  uint32_t n;
  S_MODEL_LIST<S_MATRIX44>* list = BeginList(&model_->bindMatrices, kMatrixRecords, &n, true);
  if (list == nullptr || !Read(list->entries, uint64_t{n} * 64)) return false;
  list->count = n;
  return true;
}

bool CModelDataReader::ReadMaterials() {
  uint32_t n;
  S_MODEL_LIST<S_MODEL_MATERIAL>* list = BeginList(&model_->materials, kMaterialCount, &n);
  if (list == nullptr) return false;
  for (uint32_t i = 0; i < n; ++i) {
    uint32_t head[4];
    // The bound protects the fixed texture array inside the record; head[0] is read but not kept.
    if (!Read(head, 16) || head[1] > kModelMaxMaterialTextures) return false;
    S_MODEL_MATERIAL& m = list->entries[i];
    m.textureCount = static_cast<uint16_t>(head[1]);
    m.valueA = static_cast<uint16_t>(head[2]);
    m.valueB = static_cast<uint16_t>(head[3]);
    if (!Read(m.textures, uint64_t{head[1]} * 12)) return false;
    list->count = i + 1;
  }
  return true;
}

bool CModelDataReader::ReadParamSets() {
  uint32_t n;
  S_MODEL_LIST<S_MODEL_PARAM_SET>* list = BeginList(&model_->paramSets, kParamSetCount, &n);
  if (list == nullptr) return false;
  list->count = n;
  // Each value is rounded up to 4 bytes and so wastes at most 3, which the 4 bytes per parameter
  // cover. The area is allocated once for the whole file and lies in one piece.
  const uint64_t area = RoundUp16(counts_[kParamValueBytes] + 4 * counts_[kParamCount]);
  valuesLow_ = AllocBack(area);
  if (valuesLow_ == nullptr) return false;
  valuesHigh_ = valuesLow_ + area;
  uint64_t valueBytesLeft = counts_[kParamValueBytes];
  for (uint32_t i = 0; i < n; ++i) {
    S_MODEL_PARAM_SET& set = list->entries[i];
    uint32_t p;
    if (!ReadWord(&p) || !Take(kParamCount, p)) return false;
    set.params = FrontArray<S_MODEL_SHADER_PARAM>(p);
    if (set.params == nullptr && p != 0) return false;
    for (uint32_t k = 0; k < p; ++k) {
      uint32_t head[4];
      // head[0] is the size of the whole record: 16 bytes of head, the name, then the value. With
      // 40 and a name of 8 the value has 40 - 16 - 8 = 16 bytes. The 64-bit sum keeps a huge name
      // size from wrapping past the test.
      if (!Read(head, 16) || uint64_t{head[1]} + 16 > head[0]) return false;
      S_MODEL_SHADER_PARAM& param = set.params[k];
      param.nameSize = head[1];
      param.valueSize = head[0] - 16 - head[1];
      param.type = head[3];
      if (!Take(kParamNameBytes, head[1])) return false;
      // The extra byte stays zero from the allocation and ends the name, so the strcmp below stops
      // even if the file's name has no terminator.
      auto* name = reinterpret_cast<char*>(AllocFront(uint64_t{head[1]} + 1));
      if (name == nullptr || !Read(name, head[1])) return false;
      param.name = name;
      // Handles are bound by the shader; every parameter starts unbound.
      uint32_t binding = head[2] & 0xFFFFu;
      if (std::strcmp(name, "fBW") == 0) binding = MODEL_PARAM_OVERRIDABLE;
      // The low half holds the file's binding word, or the overridable mark for "fBW", and the
      // high half holds the handle.
      param.binding = binding | uint32_t{kModelParamUnbound} << 16;
      if (param.valueSize > valueBytesLeft) return false;
      valueBytesLeft -= param.valueSize;
      // A 6-byte value takes 8 bytes, so the next one starts on a 4-byte step again.
      const uint64_t room = (param.valueSize + 3u) & ~uint64_t{3};
      if (room > static_cast<uint64_t>(valuesHigh_ - valuesLow_)) return false;
      const uint32_t valueType = head[3] & 0xFFFFu;
      // Both ends are kept apart so that the values of these two types lie together at the top, in
      // reverse order of reading, and all others together at the bottom in file order.
      if (valueType == 4 || valueType == 7) {
        valuesHigh_ -= room;
        param.values = valuesHigh_;
      } else {
        param.values = valuesLow_;
        valuesLow_ += room;
      }
      if (!Read(param.values, param.valueSize)) return false;
      set.count = k + 1;
    }
  }
  return true;
}

bool CModelDataReader::ReadVertexBuffers(uint32_t version) {
  uint32_t n;
  S_MODEL_LIST<S_MODEL_VERTEX_BUFFER>* list = BeginList(&model_->vertexBuffers, kVertexBufferCount, &n);
  if (list == nullptr) return false;
  for (uint32_t i = 0; i < n; ++i) {
    S_MODEL_VERTEX_BUFFER_HEADER header{};
    // Files below 1400 have no fourth header word; it stays zero from the initializer.
    if (!Read(&header, version < kVersion1400 ? 12 : 16)) return false;
    uint32_t bytes = 0;
    // The callback reads the vertex data straight from the stream, out of sight of Read. The byte
    // count it reports is added even when it fails, and must equal what it really took, or the
    // chunk ends computed later are wrong.
    const bool made = callback_->CreateVertexStream(&list->entries[i], &bytes, &header, stream_, device_);
    consumed_ += bytes;
    if (!made || list->entries[i].stream == nullptr) return false;
    list->count = i + 1;
  }
  return true;
}

bool CModelDataReader::ReadLayouts() {
  uint32_t n;
  S_MODEL_LIST<S_MODEL_VERTEX_LAYOUT>* list = BeginList(&model_->layouts, kLayoutCount, &n);
  if (list == nullptr) return false;
  for (uint32_t i = 0; i < n; ++i) {
    S_MODEL_VERTEX_LAYOUT& layout = list->entries[i];
    uint32_t b;
    if (!ReadWord(&b) || !Take(kLayoutBufferIndices, b)) return false;
    if (!ReadFrontArray(&layout.bufferIndices, b)) return false;
    layout.bufferCount = b;
    uint32_t e;
    // Read onto the stack, because the elements are needed only to make the declaration; the
    // layout keeps that and not the list.
    S_DX9_GD_VERTEX_ELEMENT elements[kModelMaxLayoutElements];
    if (!ReadWord(&e) || e > kModelMaxLayoutElements || !Read(elements, uint64_t{e} * 8)) return false;
    // A layout can't be read without a device, so a null device fails for a file that has at least
    // one layout.
    layout.declaration = device_ != nullptr ? device_->CreateVertexDeclaration(elements, e) : nullptr;
    if (layout.declaration == nullptr) return false;
    // Counted only now that the declaration exists, so ReleaseLayouts finds a created declaration
    // in every entry it visits.
    list->count = i + 1;
  }
  return true;
}

bool CModelDataReader::ReadPalettes() {
  uint32_t n;
  S_MODEL_LIST<S_MODEL_BONE_PALETTE>* list = BeginList(&model_->palettes, kPaletteCount, &n);
  if (list == nullptr) return false;
  for (uint32_t i = 0; i < n; ++i) {
    S_MODEL_BONE_PALETTE& palette = list->entries[i];
    uint32_t m;
    if (!ReadWord(&m) || !Take(kPaletteEntries, m)) return false;
    if (!ReadFrontArray(&palette.entries, m)) return false;
    palette.entryCount = m;
    list->count = i + 1;
  }
  return true;
}

bool CModelDataReader::ReadIndexBuffers(uint32_t version) {
  uint32_t n;
  S_MODEL_LIST<S_MODEL_INDEX_BUFFER>* list = BeginList(&model_->indexBuffers, kIndexBufferCount, &n);
  if (list == nullptr) return false;
  for (uint32_t i = 0; i < n; ++i) {
    S_MODEL_INDEX_BUFFER_HEADER header{};
    if (!Read(&header, version < kVersion1400 ? 8 : 12)) return false;
    if (header.widthBits != 16 && header.widthBits != 32) return false;
    // Computed from the header and not from the callback's report, since the padding in the file
    // depends on the stored length.
    const uint64_t length = uint64_t{header.indexCount} * (header.widthBits / 8);
    if (length > UINT32_MAX) return false;
    uint32_t bytes = 0;
    const bool made = callback_->CreateIndexStream(&list->entries[i], &bytes, &header, stream_, device_);
    consumed_ += bytes;
    if (!made || list->entries[i].stream == nullptr) return false;
    list->count = i + 1;
    // Index data is padded to 4 bytes in the file: three 16-bit indices are 6 bytes with 2 to
    // skip, and four are 8 bytes with none.
    if (!Skip((4 - length % 4) % 4)) return false;
  }
  return true;
}

bool CModelDataReader::ReadMeshParts() {
  uint32_t n;
  S_MODEL_LIST<S_MODEL_MESH_PART>* list = BeginList(&model_->meshParts, kMeshPartCount, &n);
  if (list == nullptr) return false;
  for (uint32_t i = 0; i < n; ++i) {
    S_MODEL_MESH_PART& part = list->entries[i];
    if (!Read(part.words, 36)) return false;
    // The number of draw records that follow this part in the file; each is 20 bytes, as SizeBlock
    // counts them.
    const uint32_t d = part.words[MESH_PART_DRAW_COUNT];
    if (!Take(kDrawRecords, d)) return false;
    if (!ReadFrontArray(&part.draws, d)) return false;
    list->count = i + 1;
  }
  return true;
}

bool CModelDataReader::ReadGroups(uint32_t version) {
  uint32_t n;
  if (!ReadWord(&n) || !Take(kGroupCount, n)) return false;
  auto* list = reinterpret_cast<S_MESH_GROUP_LIST*>(AllocFront(sizeof(S_MESH_GROUP_LIST)));
  if (list == nullptr) return false;
  list->groups = FrontArray<S_MESH_GROUP>(n);
  if (list->groups == nullptr && n != 0) return false;
  // Set before the groups are read. Run takes a non-null list as the sign that the file had
  // geometry, and ReadGeometry refuses a second chunk by it.
  model_->meshGroups = list;
  // Short records lack the last four words. Those stay zero here, and FinishPalettes computes them
  // for primary groups under the same version test, so the two conditions have to change together.
  const bool shortRecords = version <= kVersion1400;
  const bool renumber = version < kVersion4400;
  uint32_t previousKind = UINT32_MAX;
  for (uint32_t i = 0; i < n; ++i) {
    S_MESH_GROUP& group = list->groups[i];
    uint32_t record[9] = {};
    if (!Read(record, shortRecords ? 20 : 36)) return false;
    const S_MODEL_LIST<S_MODEL_SKELETON>* skeletons = model_->skeletons;
    // Skeleton pointers are resolved at once, so the skeleton chunks have to come before the
    // geometry chunk. If none has been read, the group keeps a null skeleton.
    if (skeletons != nullptr) {
      group.skeleton = skeletons->Get(record[0]);
      if (group.skeleton == nullptr) return false;
    }
    // The top bit is a separate flag: 0x80000001 is kind 1 with the flag set. Only kinds 0
    // (primary) and 1 (secondary) are accepted.
    group.kind = record[1] & 0x7FFFFFFFu;
    group.flag = static_cast<uint8_t>(record[1] >> 31);
    if (group.kind > 1) return false;
    // The starting value UINT32_MAX makes the first group begin a run. Kinds 0, 0, 1 give
    // firstPrimary 0 and firstSecondary 2; kinds 0, 1, 0 fail at the third group, because
    // primaryCount is already 1.
    if (group.kind != previousKind) {
      // Each kind is one run of groups: the palette step indexes a kind by
      // its first group and its count, so a kind starting again is refused.
      if ((group.kind == 0 ? list->primaryCount : list->secondaryCount) != 0) return false;
      if (group.kind == 0) list->firstPrimary = i; else list->firstSecondary = i;
      previousKind = group.kind;
    }
    if (group.kind == 0) ++list->primaryCount; else ++list->secondaryCount;
    group.c1 = record[3];
    group.c2 = record[4];
    for (uint32_t w = 0; w < 4; ++w) group.words[w] = static_cast<int32_t>(record[5 + w]);
    // Added in 64 bits for the test. Once Take has accepted it, the sum is no more than a 32-bit
    // table word, so later loops can add c1 and c2 as 32-bit values.
    const uint64_t meshes = uint64_t{group.c1} + group.c2;
    if (!Take(kNamedMeshes, meshes)) return false;
    group.meshes = FrontArray<S_NAMED_MESH>(meshes);
    if (group.meshes == nullptr && meshes != 0) return false;
    list->total = i + 1;
    for (uint64_t m = 0; m < meshes; ++m) {
      struct {
        char name[16];
        uint16_t value;
        uint8_t value8;
        uint8_t ordinal;
        uint16_t clothRef;
        uint16_t unused;
        uint32_t partCount;
      } record28;
      static_assert(sizeof record28 == 28);
      if (!Read(&record28, sizeof record28)) return false;
      // The file's name may fill all 16 characters without a terminator; the 17th byte supplies it
      // for the hash.
      char name[17] = {};
      std::memcpy(name, record28.name, 16);
      S_NAMED_MESH& mesh = group.meshes[m];
      mesh.hash = HashModelName(name);
      mesh.sceneNode = kSceneNodeUnresolved;
      mesh.value = record28.value;
      mesh.value8 = record28.value8;
      // In versions below 4400 a secondary mesh gets its own position as ordinal in place of the
      // file's byte, so FinishPalettes pairs it with the primary mesh at the same position.
      mesh.ordinal = group.kind == 1 && renumber ? static_cast<uint8_t>(m) : record28.ordinal;
      mesh.clothRef = record28.clothRef;
      const uint32_t k = record28.partCount;
      if (!Take(kMeshPartIndices, k)) return false;
      if (!ReadFrontArray(&mesh.parts, k)) return false;
      mesh.partCount = k;
    }
  }
  return true;
}

// ---------------------------------------------------- skeletons and boxes ---

bool CModelDataReader::ReadSkeleton(uint64_t chunkStart) {
  // Each chunk holds one skeleton. The list is made with the first at its largest capacity,
  // because mesh groups keep pointers to the entries and these must not move.
  if (model_->skeletons == nullptr) {
    model_->skeletons = NewList<S_MODEL_SKELETON>(kModelMaxSkeletons);
    if (model_->skeletons == nullptr) return false;
  }
  S_MODEL_LIST<S_MODEL_SKELETON>* list = model_->skeletons;
  if (list->count >= kModelMaxSkeletons || !Take(kSkeletonCount, 1)) return false;
  S_MODEL_SKELETON& skeleton = list->entries[list->count];
  struct {
    uint32_t boneOffset;
    uint32_t word;
    uint16_t boneCount, mapLength, layerCount, unused;
  } head;
  static_assert(sizeof head == 16);
  if (!Read(&head, sizeof head)) return false;
  const uint32_t tableWords = uint32_t{head.mapLength} + head.layerCount;
  // The bone count is held against the largest count the file gave, since SizeBlock reserved the
  // bone arrays by it.
  if (head.boneCount > counts_[kLargestBoneCount] || !Take(kNodeMapEntries, head.mapLength) ||
      !Take(kLayerValues, head.layerCount)) {
    return false;
  }
  auto* table = reinterpret_cast<uint16_t*>(AllocBack(uint64_t{tableWords} * 2));
  if (table == nullptr || !Read(table, uint64_t{tableWords} * 2)) return false;
  // The bone records start at the chunk's offset, after the table's padding.
  const uint64_t here = consumed_ - chunkStart;
  // With three map words and no layers the table ends at 12 + 16 + 6 = 34, so the bones start at
  // 36 or later. An offset of 36 skips 2 bytes; a smaller one is refused, as it would lie in the
  // table or its padding.
  const uint64_t tableEnd = (here + 3) & ~uint64_t{3};
  if (head.boneOffset < tableEnd || !Skip(head.boneOffset - here)) return false;
  auto* bones = reinterpret_cast<S_MODEL_BONE*>(AllocBack(uint64_t{head.boneCount} * sizeof(S_MODEL_BONE)));
  if (bones == nullptr || !Read(bones, uint64_t{head.boneCount} * sizeof(S_MODEL_BONE))) return false;
  for (uint32_t i = 0; i < head.mapLength; ++i) {
    // 0xFFFF marks a node without a bone; any other entry must be a valid bone index.
    if (table[i] != 0xFFFF && table[i] >= head.boneCount) return false;
  }
  // A layer root's parent word names a node of the parent object, so only
  // the other bones' words must lie inside this skeleton.
  uint64_t nextLayerRoot = 0;
  uint32_t layerIndex = 0;
  for (uint32_t b = 0; b < head.boneCount; ++b) {
    if (b == nextLayerRoot) {
      // A layer value is one less than the layer's bone count. Values {4, 2} make bones 0 to 4 the
      // first layer and 5 to 7 the second, with roots 0 and 5. After the last layer the mark is
      // moved beyond the bones, so the rest are checked like ordinary bones.
      nextLayerRoot += layerIndex < head.layerCount ? uint64_t{table[head.mapLength + layerIndex]} + 1 : head.boneCount;
      ++layerIndex;
      continue;
    }
    if (bones[b].parent < -1 || bones[b].parent >= head.boneCount) return false;
  }
  skeleton.boneOffset = head.boneOffset;
  skeleton.word = head.word;
  skeleton.boneCount = head.boneCount;
  skeleton.mapLength = head.mapLength;
  skeleton.layerCount = head.layerCount;
  skeleton.nodeMap = table;
  skeleton.layers = table + head.mapLength;
  skeleton.bones = bones;
  // Bits 1 to 15 of the head's word select a layer, and the bones of the layers after it don't
  // count as active. With 8 bones, values {4, 2} and layer 0, that leaves 8 - 3 = 5. The sum is
  // signed and held at zero, because layer values may add up to more than the bone count.
  const uint32_t layer = (head.word >> 1) & 0x7FFFu;
  int64_t active = head.boneCount;
  for (uint32_t y = layer + 1; y < head.layerCount; ++y) active -= int64_t{skeleton.layers[y]} + 1;
  skeleton.activeBoneCount = static_cast<uint16_t>(std::max<int64_t>(active, 0));
  ++list->count;
  return true;
}

bool CModelDataReader::ReadBoxes(uint64_t start, uint64_t bodySize) {
  uint32_t present;
  if (model_->boxGroups != nullptr || !ReadWord(&present)) return false;
  // A zero first word means the chunk has no box data; boxGroups then stays null.
  if (present == 0) return SkipToEnd(start, bodySize);
  uint32_t head[3];
  if (!Read(head, 12) || !Take(kBoxGroupCount, head[2])) return false;
  auto* list = NewList<S_MODEL_BOX_GROUP>(head[2]);
  if (list == nullptr) return false;
  model_->boxGroups = list;
  for (uint32_t g = 0; g < head[2]; ++g) {
    S_MODEL_BOX_GROUP& group = list->entries[g];
    uint32_t word[2];
    if (!Read(word, 8) || !Take(kBoxCount, word[1])) return false;
    group.value = word[0];
    group.boxes = reinterpret_cast<S_MODEL_BOX*>(AllocBack(uint64_t{word[1]} * sizeof(S_MODEL_BOX)));
    if ((group.boxes == nullptr && word[1] != 0) ||
        !Read(group.boxes, uint64_t{word[1]} * sizeof(S_MODEL_BOX))) {
      return false;
    }
    group.boxCount = word[1];
    list->count = g + 1;
    // Each axis gets the length of its half extent; a zero axis stays zero.
    for (uint32_t b = 0; b < word[1]; ++b) {
      // Floats 4 to 6 are the half extents, and the axes start at 8, 12 and 16 with four floats
      // each. An axis (0, 2, 0) with half extent 3 has length 2 and is scaled by 1.5 to (0, 3, 0).
      // The length uses three components, but the fourth is scaled as well.
      float* v = group.boxes[b].values;
      for (uint32_t a = 0; a < 3; ++a) {
        float* axis = v + 8 + 4 * a;
        const float length = std::sqrt(axis[0] * axis[0] + axis[1] * axis[1] + axis[2] * axis[2]);
        if (length == 0.0f) continue;
        const float scale = v[4 + a] / length;
        for (uint32_t k = 0; k < 4; ++k) axis[k] *= scale;
      }
    }
  }
  return true;
}

bool CModelDataReader::ReadExtraNodes(uint64_t start, uint64_t bodySize) {
  uint32_t entries;
  if (!ReadWord(&entries)) return false;
  for (uint32_t e = 0; e < entries; ++e) {
    uint32_t kind;
    if (!ReadWord(&kind)) return false;
    // An entry of another kind is only its kind word, so nothing more is skipped for it.
    if ((kind & 0xFFFFu) != 1) continue;
    // The entry's size in head[0] counts from the kind word, which has already been read, hence
    // the 4 bytes back.
    const uint64_t entryStart = consumed_ - 4;
    uint32_t head[2];
    if (!Read(head, 8) || !Take(kExtraNodeCount, head[1])) return false;
    if (model_->extraNodes == nullptr) {
      model_->extraNodes = reinterpret_cast<S_MODEL_EXTRA_NODES*>(AllocFront(sizeof(S_MODEL_EXTRA_NODES)));
      if (model_->extraNodes == nullptr) return false;
      // Sized for the whole file's count and not for this entry's, so that entries, also those of
      // later chunks, append to one array without moving it.
      model_->extraNodes->records = FrontArray<S_MODEL_EXTRA_NODE>(counts_[kExtraNodeCount]);
    }
    S_MODEL_EXTRA_NODES* nodes = model_->extraNodes;
    S_MODEL_EXTRA_NODE* records = nodes->records + nodes->recordCount;
    if (head[1] != 0 && (nodes->records == nullptr || !Read(records, uint64_t{head[1]} * 48))) return false;
    for (uint32_t r = 0; r < head[1]; ++r) {
      // One mark for the whole model, set as soon as either of the first two words of a record is
      // negative.
      if (records[r].words[0] < 0 || records[r].words[1] < 0) nodes->anyNegative = 1;
    }
    nodes->recordCount += head[1];
    if (!SkipToEnd(entryStart, head[0])) return false;
  }
  return SkipToEnd(start, bodySize);
}

// ------------------------------------------------- cloth and hair blocks ---

template <typename R, size_t N>
bool CModelDataReader::ReadSimBlock(S_MODEL_LIST<R>** list, uint32_t countWord, uint32_t count,
                                    uint32_t recordSize, const S_SIM_ARRAY (&arrays)[N]) {
  // Ties each table of arrays to its record type, so that the index `a` below stays inside the
  // record's pointer array.
  static_assert(N == std::size(R{}.arrays));
  if (!Take(countWord, count)) return false;
  if (*list == nullptr) {
    *list = NewList<R>(counts_[countWord]);
    // Allocated at the file's full count, so a later block of the same kind appends after the
    // records already there.
    if (*list == nullptr) return false;
  }
  R* records = (*list)->entries + (*list)->count;
  for (uint32_t r = 0; r < count; ++r) {
    // A record shorter than its type leaves the remaining words zero, as old cloth records of 84
    // bytes in place of 100 do.
    if (!Read(records[r].words, recordSize)) return false;
    // The old hair record ends before word 12, which then reads 20.
    if constexpr (std::is_same_v<R, S_MODEL_HAIR_RECORD>) {
      if (recordSize == 48) records[r].words[12] = 20;
    }
  }
  // All records first, then each record's arrays in order.
  for (uint32_t r = 0; r < count; ++r) {
    const uint32_t* w = records[r].words;
    for (size_t a = 0; a < N; ++a) {
      const S_SIM_ARRAY& spec = arrays[a];
      uint64_t bytes = 0;
      for (const S_SIM_ARRAY_TERM& term : spec.terms) {
        if (term.itemSize == 0) continue;
        // Taken before the allocation, so a record can't claim more items than the file's sums
        // promised.
        if (term.take && !Take(term.sumWord, w[term.word])) return false;
        bytes += uint64_t{w[term.word]} * term.itemSize;
      }
      // An empty array leaves its pointer null. The count of the list is raised only after the
      // arrays of the whole block are in.
      if (bytes == 0) continue;
      records[r].arrays[a] = AllocBack(bytes);
      if (records[r].arrays[a] == nullptr || !Read(records[r].arrays[a], bytes)) return false;
    }
  }
  (*list)->count += count;
  return true;
}

bool CModelDataReader::ReadBlockChunk(uint32_t tag, uint32_t version, uint64_t start,
                                      uint64_t bodySize) {
  // This is the word order of the version constants, so "1400" counts as newer than "3200".
  const bool oldCloth = version <= kVersion3200;
  if (tag == kHair && version != kVersion1100 && version != kVersion0100) return false;
  uint32_t entries;
  if (!ReadWord(&entries)) return false;
  for (uint32_t e = 0; e < entries; ++e) {
    uint32_t kind;
    if (!ReadWord(&kind)) return false;
    kind &= 0xFFFFu;
    // A cloth chunk carries two kinds of block, cloths as 1 and ponytails as 2; the other chunks
    // use kind 1 only.
    const bool hasBlock = kind == 1 || (tag == kCloth && kind == 2);
    if (!hasBlock) continue;
    const uint64_t entryStart = consumed_ - 4;
    uint32_t head[2];
    if (!Read(head, 8)) return false;
    const uint32_t r = head[1];
    bool ok;
    if (tag == kCloth && kind == 1) {
      ok = ReadSimBlock(&model_->cloths, kClothCount, r, oldCloth ? 84 : 100, kClothArrays);
    } else if (tag == kCloth) {
      ok = ReadSimBlock(&model_->ponytails, kPonytailCount, r, oldCloth ? 64 : 80, kPonytailArrays);
    } else if (tag == kVerlet) {
      ok = ReadSimBlock(&model_->verletCloths, kVerletCount, r, 100, kVerletArrays);
    } else if (tag == kSkinnedCloth) {
      // A reference, because ReadSimBlock may create the list during the call and the loop below
      // needs the new pointer.
      S_MODEL_LIST<S_MODEL_SKINNED_CLOTH_RECORD>*& list = model_->skinnedCloths;
      ok = ReadSimBlock(&list, kSkinnedCount, r, 192, kSkinnedArrays);
      for (uint32_t i = 0; ok && i < r; ++i) {
        // ReadSimBlock has already added the r new records to the count. With 5 records now and r
        // = 2, the loop visits entries 3 and 4.
        S_MODEL_SKINNED_CLOTH_RECORD& c = list->entries[list->count - r + i];
        // Without ranges of its own a record gets a single one over everything word 2 counts: {0,
        // 9} for 10. The pointer leads into the record itself, which works because the list
        // doesn't move. words[7] stays 0 even though arrays[7] is then set.
        if (c.words[7] == 0) {
          c.ownRange[0] = 0;
          c.ownRange[1] = c.words[2] - 1;
          c.arrays[7] = reinterpret_cast<uint8_t*>(c.ownRange);
        }
      }
    } else {
      ok = ReadSimBlock(&model_->hairs, kHairCount, r, version == kVersion0100 ? 48 : 52, kHairArrays);
    }
    if (!ok || !SkipToEnd(entryStart, head[0])) return false;
  }
  return SkipToEnd(start, bodySize);
}

// ------------------------------------------------------------- finishing ---

bool CModelDataReader::CheckReferences() const {
  const CModelData& m = *model_;
  // A list that is absent counts as empty, so any index into it fails. A mesh part therefore needs
  // a layout, a palette, a parameter set, a material and an index buffer.
  auto count = [](const auto* list) -> uint32_t { return list == nullptr ? 0 : list->count; };
  const uint32_t bindCount = count(m.bindMatrices);
  if (m.palettes != nullptr) {
    for (uint32_t p = 0; p < m.palettes->count; ++p) {
      const S_MODEL_BONE_PALETTE& palette = m.palettes->entries[p];
      for (uint32_t e = 0; e < palette.entryCount; ++e) {
        const uint32_t bind = static_cast<uint32_t>(palette.entries[e].bindIndex);
        // Base-model references are checked where the base is known: at draw.
        if ((bind & kModelBaseBit) == 0 && bind >= bindCount) return false;
      }
    }
  }
  if (m.layouts != nullptr) {
    for (uint32_t l = 0; l < m.layouts->count; ++l) {
      const S_MODEL_VERTEX_LAYOUT& layout = m.layouts->entries[l];
      for (uint32_t b = 0; b < layout.bufferCount; ++b) {
        if (layout.bufferIndices[b] >= count(m.vertexBuffers)) return false;
      }
    }
  }
  const uint32_t partCount = count(m.meshParts);
  for (uint32_t i = 0; i < partCount; ++i) {
    const uint32_t* w = m.meshParts->entries[i].words;
    if (w[MESH_PART_LAYOUT] >= count(m.layouts) || w[MESH_PART_PALETTE] >= count(m.palettes) ||
        w[MESH_PART_PARAM_SET] >= count(m.paramSets) || w[MESH_PART_MATERIAL] >= count(m.materials) ||
        w[MESH_PART_INDEX_BUFFER] >= count(m.indexBuffers)) {
      return false;
    }
    // The state record index is checked only when the flag says the part uses it; otherwise the
    // word may hold anything.
    if ((w[MESH_PART_FLAGS] & kMeshPartOwnStateRecord) != 0 &&
        w[MESH_PART_STATE_RECORD] >= count(m.stateRecords)) {
      return false;
    }
  }
  for (uint32_t g = 0; g < m.meshGroups->total; ++g) {
    const S_MESH_GROUP& group = m.meshGroups->groups[g];
    for (uint32_t k = 0; k < group.c1 + group.c2; ++k) {
      const S_NAMED_MESH& mesh = group.meshes[k];
      for (uint32_t p = 0; p < mesh.partCount; ++p) {
        if (mesh.parts[p] >= partCount) return false;
      }
    }
  }
  return true;
}

// Lays the palettes of each primary group out in one running sequence: a mesh's paletteOffset is
// where its first palette starts, and paletteTotal is the number of entries in the group.
// Secondary groups copy the result, so the primary groups must be done first.
void CModelDataReader::FinishPalettes() {
  S_MESH_GROUP_LIST* list = model_->meshGroups;
  const bool skipValue3 = geometryVersion_ > kVersion1400;
  const bool computeWords = geometryVersion_ <= kVersion1400;
  for (uint32_t g = 0; g < list->total; ++g) {
    S_MESH_GROUP& group = list->groups[g];
    if (group.kind != 0) continue;
    uint32_t total = 0;
    const S_MODEL_BONE_PALETTE* previous = nullptr;
    int64_t ownMin = INT64_MAX, ownMax = -1, baseMin = INT64_MAX, baseMax = -1;
    for (uint32_t k = 0; k < group.c1 + group.c2; ++k) {
      S_NAMED_MESH& mesh = group.meshes[k];
      // A skipped mesh keeps offset 0 and adds nothing to the total. `previous` is left alone, so
      // the meshes on both sides of it can still share a palette.
      if (skipValue3 && mesh.value == 3) continue;
      mesh.paletteOffset = total;
      for (uint32_t p = 0; p < mesh.partCount; ++p) {
        const S_MODEL_MESH_PART& part = model_->meshParts->entries[mesh.parts[p]];
        const S_MODEL_BONE_PALETTE* palette = model_->palettes->Get(part.words[MESH_PART_PALETTE]);
        // Only neighbours share. If mesh 0 uses palettes of 10, 10 (the same one) and 5 entries,
        // the total is 15. When mesh 1 starts with that last palette, its offset goes from 15 back
        // to 10. A palette that returns after a different one is counted again.
        if (palette == previous) {
          // The shared palette was counted by the previous mesh: point there.
          if (p == 0) mesh.paletteOffset -= palette->entryCount;
          continue;
        }
        total += palette->entryCount;
        previous = palette;
        if (!computeWords) continue;
        for (uint32_t e = 0; e < palette->entryCount; ++e) {
          const uint32_t bind = static_cast<uint32_t>(palette->entries[e].bindIndex);
          // The base bit tells which model's bind matrices are meant; the index is what remains
          // without it, and the two kinds are ranged apart.
          const int64_t index = bind & ~kModelBaseBit;
          if ((bind & kModelBaseBit) != 0) {
            baseMin = std::min(baseMin, index);
            baseMax = std::max(baseMax, index);
          } else {
            ownMin = std::min(ownMin, index);
            ownMax = std::max(ownMax, index);
          }
        }
      }
    }
    group.paletteTotal = total;
    if (computeWords) {
      // Pairs of first index and length: own indices 3, 7 and 5 give 3 and 5. Without any index
      // the pair is -1 and 0. The second pair does the same for the base model's indices.
      group.words[0] = ownMax < 0 ? -1 : static_cast<int32_t>(ownMin);
      group.words[1] = ownMax < 0 ? 0 : static_cast<int32_t>(ownMax - ownMin + 1);
      group.words[2] = baseMax < 0 ? -1 : static_cast<int32_t>(baseMin);
      group.words[3] = baseMax < 0 ? 0 : static_cast<int32_t>(baseMax - baseMin + 1);
    }
  }
  // Secondary groups reuse the palettes of the primary group at their
  // position, and each mesh that of the primary mesh its ordinal names.
  for (uint32_t s = 0; s < list->secondaryCount; ++s) {
    // A secondary group without a primary partner keeps a palette total of 0.
    if (s >= list->primaryCount) break;
    S_MESH_GROUP& secondary = list->groups[list->firstSecondary + s];
    const S_MESH_GROUP& primary = list->groups[list->firstPrimary + s];
    secondary.paletteTotal = primary.paletteTotal;
    for (uint32_t k = 0; k < secondary.c1 + secondary.c2; ++k) {
      S_NAMED_MESH& mesh = secondary.meshes[k];
      // An ordinal beyond the primary group's meshes leaves the offset at 0.
      if (mesh.ordinal < primary.c1 + primary.c2) {
        mesh.paletteOffset = primary.meshes[mesh.ordinal].paletteOffset;
      }
    }
  }
}

// -------------------------------------------------------- the model data ---

CModelData* CModelData::CreateFromStream(IInputStream* stream, CDX9GraphicsDevice* device,
                                         IMemoryAllocator* allocator,
                                         ICreateModelDataCallBack* callback) {
  if (stream == nullptr) return nullptr;
  if (allocator == nullptr) {
    CDX9System* system = GetGlobalSystem();
    if (system == nullptr) return nullptr;
    allocator = system->GetAllocator();
  }
  // Lives on the stack, which is enough because the reader calls it only during Run.
  CDefaultCreateModelDataCallBack standard;
  CModelDataReader reader(stream, device, callback != nullptr ? callback : &standard);
  return reader.Run(allocator);
}

void CModelData::ReleaseLayouts(S_MODEL_LIST<S_MODEL_VERTEX_LAYOUT>* list) {
  if (list == nullptr) return;
  // Clears each pointer after releasing it, so another call on the same list finds nothing left to
  // release.
  for (uint32_t i = 0; i < list->count; ++i) {
    if (list->entries[i].declaration != nullptr) list->entries[i].declaration->Release();
    list->entries[i].declaration = nullptr;
  }
}

// Releases only what lies outside the model's block: device streams, declarations, `extra` and the
// extended layout list. The other lists and arrays go with the block when Destroy frees it.
CModelData::~CModelData() {
  if (indexBuffers != nullptr) {
    for (uint32_t i = 0; i < indexBuffers->count; ++i) ReleaseAndClear(&indexBuffers->entries[i].stream);
  }
  ReleaseLayouts(layouts);
  if (vertexBuffers != nullptr) {
    for (uint32_t i = 0; i < vertexBuffers->count; ++i) ReleaseAndClear(&vertexBuffers->entries[i].stream);
  }
  ReleaseAndClear(&extra);
  // The owned extended list lives in its own block.
  if (ownedLayouts != nullptr) {
    // After SetupInstancing both pointers name the same list, whose declarations were released
    // just above; the test avoids a second pass. The list's memory still has to be freed on its
    // own.
    if (ownedLayouts != layouts) ReleaseLayouts(ownedLayouts);
    allocator->Free(ownedLayouts);
    ownedLayouts = nullptr;
  }
}

void CModelData::Destroy() {
  // Copied first, because the member may no longer be read once the destructor has run.
  IMemoryAllocator* owner = allocator;
  this->~CModelData();
  owner->Free(this);
}

// --------------------------------------------------- the default callback ---

bool CDefaultCreateModelDataCallBack::CreateVertexStream(S_MODEL_VERTEX_BUFFER* out,
                                                         uint32_t* bytesRead,
                                                         const S_MODEL_VERTEX_BUFFER_HEADER* header,
                                                         IInputStream* stream,
                                                         CDX9GraphicsDevice* device) {
  *bytesRead = 0;
  const uint64_t length = uint64_t{header->stride} * header->vertexCount;
  // A zero length has to fail here: if the lock then gave no memory, 0 bytes read would equal the
  // length and pass as success.
  if (device == nullptr || length == 0 || length > kModelMaxStreamBytes) return false;
  // Created without data and then filled through the lock, so the file's bytes go directly into
  // the stream with no copy in between.
  CDX9VertexStream* vertices = device->CreateVertexStream(nullptr, static_cast<uint32_t>(length), header->flags);
  if (vertices == nullptr) return false;
  void* bytes = nullptr;
  vertices->Lock(&bytes);
  if (bytes != nullptr) {
    *bytesRead = stream->Read(bytes, 0, static_cast<uint32_t>(length));
    vertices->Unlock();
  }
  // Covers a failed lock and a short read alike. The new stream is released here, and `out` is
  // left untouched.
  if (*bytesRead != length) {
    vertices->Release();
    return false;
  }
  *out = {header->stride, 0, vertices};
  return true;
}

bool CDefaultCreateModelDataCallBack::CreateIndexStream(S_MODEL_INDEX_BUFFER* out, uint32_t* bytesRead,
                                                        const S_MODEL_INDEX_BUFFER_HEADER* header,
                                                        IInputStream* stream,
                                                        CDX9GraphicsDevice* device) {
  *bytesRead = 0;
  // The second byte of the flags must not be 1; such a buffer is refused before anything is read.
  if (device == nullptr || ((header->flags >> 8) & 0xFFu) == 1) return false;
  if (header->widthBits != 16 && header->widthBits != 32) return false;
  const uint64_t length = uint64_t{header->indexCount} * (header->widthBits / 8);
  if (length == 0 || length > kModelMaxStreamBytes) return false;
  // The width is passed as 1 for 16-bit and 2 for 32-bit indices. The padding after the data is
  // left for ReadIndexBuffers to skip.
  CDX9IndexStream* indices = device->CreateIndexStream(0, nullptr, static_cast<uint32_t>(length),
                                                       header->widthBits / 16, header->flags);
  if (indices == nullptr) return false;
  void* bytes = nullptr;
  indices->Lock(&bytes);
  if (bytes != nullptr) {
    *bytesRead = stream->Read(bytes, 0, static_cast<uint32_t>(length));
    indices->Unlock();
  }
  if (*bytesRead != length) {
    indices->Release();
    return false;
  }
  *out = {0, indices};
  return true;
}

// ------------------------------------------------------------- instancing ---

namespace {

// Bytes of a vertex element by its type code.
constexpr uint8_t kElementSize[31] = {4, 8, 12, 16, 2, 4, 4, 8, 8, 16, 4, 8, 4, 4, 4, 1,
                                      2, 2, 4, 3, 6, 2, 2, 2, 3, 6, 3, 6, 9, 6, 4};

}  // namespace

// Describes three four-float vectors in stream 15, one after another. Given to SetupInstancing
// they end at 32 + 16 = 48, which becomes the stride of that stream. `out` needs room for the
// three elements returned.
uint32_t BuildInstanceElements(S_DX9_GD_VERTEX_ELEMENT* out) {
  constexpr int8_t kFloat4 = 3;
  constexpr int8_t kTexCoord = 5;
  out[0] = {15, 0, kFloat4, 0, kTexCoord, 3};
  out[1] = {15, 16, kFloat4, 0, kTexCoord, 4};
  out[2] = {15, 32, kFloat4, 0, kTexCoord, 2};
  return 3;
}

// Takes the lowest limit over the index buffers, so one number holds for every one of them;
// 0xFFFFFFFF means that there is no buffer to set a limit.
uint32_t CModelData::GetMaxInstanceCount() const {
  if (indexBuffers == nullptr || indexBuffers->count == 0) return 0xFFFFFFFFu;
  uint32_t result = 0xFFFFFFFFu;
  for (uint32_t i = 0; i < indexBuffers->count; ++i) {
    const CDX9IndexStream* s = indexBuffers->entries[i].stream;
    const uint32_t indices = s == nullptr ? 0 : s->indexCount;
    uint32_t fit;
    // The bound is indices times instances up to 524280, which is 8 * 65535. So 8 indices or fewer
    // give the cap of 65535, 36 give 14563, and more than 65535 give 0. An entry without a stream
    // counts as having no indices and gets the cap.
    if (indices > 65535) fit = 0;
    else if (indices <= 8) fit = 65535;
    else fit = 524280 / indices;
    result = std::min(result, fit);
  }
  return result;
}

bool CModelData::SetupInstancing(const S_DX9_GD_VERTEX_ELEMENT* elements, uint32_t count,
                                 uint32_t maxInstanceCount) {
  // Works once per model: -1 means not done yet, and a later call returns true without looking at
  // its arguments. On failure the status and the current layouts stay as they were, so the call
  // can be repeated.
  if (instancingStatus != -1) return true;
  if (device == nullptr || (elements == nullptr && count != 0)) return false;
  uint32_t end[16] = {};
  uint32_t used = 0;
  for (uint32_t i = 0; i < count; ++i) {
    const S_DX9_GD_VERTEX_ELEMENT& e = elements[i];
    if (e.stream >= 16 || e.type < 0 || e.type >= 31) return false;
    used |= 1u << e.stream;
    // The stride of a stream is the furthest end of any of its elements, whatever their order.
    // Elements at offsets 0, 16 and 32 with 16 bytes each give 48.
    end[e.stream] = std::max<uint32_t>(end[e.stream], e.offset + kElementSize[e.type]);
  }
  uint8_t slots[kModelMaxInstanceStreams] = {};
  uint32_t strides[kModelMaxInstanceStreams] = {};
  uint32_t streams = 0;
  // Walks the stream numbers upward, so slots and strides are stored in ascending order of stream,
  // not in the order of the elements.
  for (uint32_t s = 0; s < 16; ++s) {
    if ((used & (1u << s)) == 0) continue;
    if (streams == kModelMaxInstanceStreams) return false;
    slots[streams] = static_cast<uint8_t>(s);
    strides[streams++] = end[s];
  }
  const uint32_t layoutCount = layouts == nullptr ? 0 : layouts->count;
  // The extended list has its own block: the model's block is full.
  const uint64_t bytes = RoundUp16(sizeof(S_MODEL_LIST<S_MODEL_VERTEX_LAYOUT>)) +
                         uint64_t{layoutCount} * sizeof(S_MODEL_VERTEX_LAYOUT);
  void* block = allocator->AllocAligned(static_cast<uint32_t>(bytes), 16, kModelTag);
  if (block == nullptr) return false;
  std::memset(block, 0, bytes);
  auto* list = static_cast<S_MODEL_LIST<S_MODEL_VERTEX_LAYOUT>*>(block);
  list->entries = reinterpret_cast<S_MODEL_VERTEX_LAYOUT*>(static_cast<uint8_t*>(block) +
                                                          RoundUp16(sizeof(*list)));
  for (uint32_t l = 0; l < layoutCount; ++l) {
    const S_MODEL_VERTEX_LAYOUT& old = layouts->entries[l];
    S_DX9_GD_VERTEX_ELEMENT merged[kModelMaxLayoutElements];
    const CDX9VertexDeclaration* decl = old.declaration;
    bool ok = decl != nullptr && decl->elementCount + count <= kModelMaxLayoutElements;
    for (uint32_t i = 0; ok && i < decl->elementCount; ++i) {
      merged[i] = decl->elements[i];
      // A layout that already reads from one of the instance streams can't be extended, because
      // two sources would claim the same stream.
      if ((used & (1u << merged[i].stream)) != 0) ok = false;
    }
    if (ok) {
      std::memcpy(merged + decl->elementCount, elements, count * sizeof *elements);
      // Copies the buffer index pointer too, so both lists share the arrays in the model's block;
      // only the declaration is new.
      list->entries[l] = old;
      list->entries[l].declaration = device->CreateVertexDeclaration(merged, decl->elementCount + count);
      ok = list->entries[l].declaration != nullptr;
    }
    if (!ok) {
      // The count doesn't include the layout that failed, so exactly the declarations made for
      // earlier layouts are released. The model's own list is still in use and unchanged.
      ReleaseLayouts(list);
      allocator->Free(block);
      return false;
    }
    list->count = l + 1;
  }
  // The model is changed only from here on, after the last step that can fail.
  for (uint32_t s = 0; s < kModelMaxInstanceStreams; ++s) {
    instanceSlots[s] = slots[s];
    instanceStrides[s] = strides[s];
  }
  instanceStreamCount = streams;
  // The file's declarations go; the extended ones are current and owned.
  ReleaseLayouts(layouts);
  layouts = list;
  ownedLayouts = list;
  maxInstances = maxInstanceCount;
  instancingStatus = 0;
  return true;
}

}  // namespace hxgl
