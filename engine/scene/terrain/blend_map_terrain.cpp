// The blend-map terrain: loading a "QFTQ" file, the terrain's lifetime and
// the attaching of its shaders.
//
// Sections:
//   1. Lifetime
//   2. Loading
//   3. Shaders and technique ids

#include "engine/scene/terrain/blend_map_terrain.h"

#include <bit>
#include <cstring>
#include <new>

#include "engine/collision/height_field.h"
#include "engine/core/files/input_stream.h"
#include "engine/core/memory/align_up.h"
#include "engine/core/memory/dx9_system.h"
#include "engine/core/memory/i_memory_allocator.h"
#include "engine/gfx/dx9_graphics_device.h"
#include "engine/gfx/dx9_index_stream.h"
#include "engine/gfx/dx9_tex_context.h"
#include "engine/gfx/dx9_vertex_declaration.h"
#include "engine/gfx/dx9_vertex_stream.h"
#include "engine/gfx/shader.h"
#include "engine/scene/terrain/blend_map_terrain_shader.h"
#include "engine/scene/terrain/terrain_services.h"

namespace hxgl {

namespace {

// Builds a terrain from a byte stream and keeps its strips' technique fields in step with the
// attached shader. CreateFromStream hands the work to a CTerrainLoader, which reads the header and
// counts, allocates one block for the object and its tables, then fills the tables, the streams
// and the textures. The input is consumed front to back, so the reads must keep the file's order.
// Strips come out of the file holding technique ids; SetShader turns them into indices of the new
// shader and, on detaching, back into ids.
constexpr AllocTag kTerrainTag = MakeAllocTag(ALLOC_KIND_TEMPORARY_TABLE);
// Versions are compared as little-endian words of four ASCII digits: the bytes 30 34 32 30 of
// "0420" give 0x30323430.
constexpr uint32_t kVersion0420 = 0x30323430;  // "0420"
constexpr uint32_t kVersion0620 = 0x30323630;  // "0620"
constexpr uint32_t kMaxLayoutElements = 3;
constexpr uint32_t kMaxStripLayers = 3;

// A short read counts as failure. Sizes arrive in 64 bits so that a product of a count and a
// record size cannot wrap before it is checked against Read's 32-bit length.
bool ReadExactly(IInputStream* stream, void* out, uint64_t bytes) {
  return bytes <= UINT32_MAX && stream->Read(out, 0, static_cast<uint32_t>(bytes)) == bytes;
}

}  // namespace

// --- 1. Lifetime ---

CTerrain::~CTerrain() {
  // Runs after the derived destructor, which has by then given up its shaders and extra textures.
  HoldTexContext(&layerTextures, nullptr);
  HoldTexContext(&secondTextures, nullptr);
  ReleaseAndClear(&heightMap);
  if (declaration != nullptr) {
    // The declaration's own Release takes the device's lock.
    declaration->Release();
    declaration = nullptr;
  }
  ReleaseAndClear(&vertices);
  ReleaseAndClear(&indices);
}

// The allocator pointer lives inside the object, so it is copied out before the destructor runs.
// The destructor is virtual, so the derived part goes too, and for a loaded terrain the tables
// leave with the same block.
void CTerrain::Destroy() {
  IMemoryAllocator* owner = allocator;
  this->~CTerrain();
  owner->Free(this);
}

bool CTerrain::Initialize(CDX9GraphicsDevice*) { return true; }

CBlendMapTerrain::~CBlendMapTerrain() {
  ReleaseAndClear(&shader);
  ReleaseAndClear(&secondaryShader);
  HoldTexContext(&extraTexturesA, nullptr);
  HoldTexContext(&extraTexturesB, nullptr);
}

bool CBlendMapTerrain::Initialize(CDX9GraphicsDevice* device) {
  // Depth formats of 24 bits and more take the larger bias.
  const int32_t code = device != nullptr ? device->GetDisplayMode().depthFormat : 0;
  const bool deep = code == 5 || code == 19 || code == 31 || code == 32;
  // The bias is spelled as float bits: 0x395AC000 is about 0.000209 and 0x37800080 about
  // 0.0000153. A null device gives code 0 and therefore the smaller one.
  depthBias = std::bit_cast<float>(deep ? 0x395AC000u : 0x37800080u);
  // DrawOverlay uses depthBias only while this flag is set and passes 0 otherwise.
  flags |= kTerrainDepthBiasSet;
  return true;
}

// --- 2. Loading ---

// Reads one file into a terrain; every failure leaves the half-built
// terrain for the caller to release.
class CTerrainLoader {
 public:
  CTerrainLoader(IInputStream* stream, CDX9GraphicsDevice* device, IMemoryAllocator* allocator)
      : stream_(stream), device_(device), allocator_(allocator) {}

  // Until Allocate succeeds there is no terrain, so the first two failures just return null. From
  // then on one Release has to undo whatever ReadBody had finished.
  CBlendMapTerrain* Load() {
    // Zeroed because a "0420" file supplies only six words: word 6 then stays 0 and ReadBody does
    // not look for the second texture container.
    uint32_t contentFlags[7] = {};
    if (!ReadHeader(contentFlags)) return nullptr;
    if (!Allocate()) return nullptr;
    const bool ok = ReadBody(contentFlags) && terrain_->Initialize(device_);
    if (!ok) {
      terrain_->Release();
      return nullptr;
    }
    return terrain_;
  }

 private:
  bool ReadHeader(uint32_t contentFlags[7]) {
    uint8_t head[8];
    if (!ReadExactly(stream_, head, 8) || std::memcmp(head, "QFTQ", 4) != 0) return false;
    uint32_t version;
    std::memcpy(&version, head + 4, 4);
    // A word between the two limits, such as "0520" (0x30323530), is accepted and read with seven
    // flag words.
    if (version < kVersion0420 || version > kVersion0620) return false;
    const uint32_t flagBytes = version == kVersion0420 ? 24 : 28;
    return ReadExactly(stream_, contentFlags, flagBytes) && ReadExactly(stream_, &counts_, sizeof counts_);
  }

  // Sizes and carves up the single block. The counts come from the file, so the sums are done in
  // 64 bits and compared with the limit before being narrowed.
  bool Allocate() {
    const S_TERRAIN_COUNTS& c = counts_;
    // Without this test the subtraction below would wrap: 3 nodes with 5 leaves would give
    // 4294967294 inner nodes.
    if (c.leafNodes > c.nodes) return false;
    // Inner and leaf nodes have different strides, so the node area cannot be indexed like an
    // array; nodes are reached through pointers. Five nodes with four leaves take one inner stride
    // and four leaf strides.
    nodeBytes_ = uint64_t{kTerrainInnerNodeStride} * (c.nodes - c.leafNodes) +
                 uint64_t{kTerrainLeafNodeStride} * c.leafNodes;
    const uint64_t object = RoundUp16(sizeof(CBlendMapTerrain));
    const uint64_t layers = uint64_t{sizeof(S_TERRAIN_LAYER)} * c.layers;
    const uint64_t materials = uint64_t{sizeof(S_TERRAIN_MATERIAL)} * c.materials;
    const uint64_t patches = uint64_t{sizeof(S_TERRAIN_PATCH)} * c.patches;
    const uint64_t strips = uint64_t{sizeof(S_TERRAIN_STRIP)} * c.strips;
    // Nodes start on a 16-byte boundary: layers and materials are 16-byte
    // multiples already.
    const uint64_t total = object + layers + materials + nodeBytes_ + patches + strips;
    if (total > 0x7FFFFFFF) return false;
    auto* block = static_cast<uint8_t*>(
        allocator_->AllocAlignedZeroed(static_cast<uint32_t>(total), 16, kTerrainTag));
    if (block == nullptr) return false;
    terrain_ = new (block) CBlendMapTerrain();
    CBlendMapTerrain& t = *terrain_;
    // Stored right after construction because Destroy frees the block through it, also when a
    // later loading step fails.
    t.allocator = allocator_;
    t.counts = c;
    // Walks the block in the order object, layers, materials, nodes, patches, strips. The sizes
    // added here must be the ones summed in total, or the last table would run past the block.
    uint8_t* at = block + object;
    t.layers = reinterpret_cast<S_TERRAIN_LAYER*>(at);
    at += layers;
    t.materials = reinterpret_cast<S_TERRAIN_MATERIAL*>(at);
    at += materials;
    t.nodes = reinterpret_cast<S_TERRAIN_NODE*>(at);
    at += nodeBytes_;
    t.patches = reinterpret_cast<S_TERRAIN_PATCH*>(at);
    at += patches;
    t.strips = reinterpret_cast<S_TERRAIN_STRIP*>(at);
    return true;
  }

  // Each thing created is stored in the terrain before it is tested or filled, so on failure
  // Load's Release finds it there. Index size and element count are checked before the first code
  // that relies on them.
  bool ReadBody(const uint32_t contentFlags[7]) {
    CBlendMapTerrain& t = *terrain_;
    const S_TERRAIN_COUNTS& c = t.counts;
    S_TERRAIN_VERTEX_LAYOUT layout;
    if (!ReadExactly(stream_, &t.parameters, sizeof t.parameters) || !ReadExactly(stream_, &layout, sizeof layout) ||
        !ReadExactly(stream_, t.layers, uint64_t{sizeof(S_TERRAIN_LAYER)} * c.layers) ||
        !ReadExactly(stream_, t.materials, uint64_t{sizeof(S_TERRAIN_MATERIAL)} * c.materials)) {
      return false;
    }
    // The start-index division needs a real index size; the layout block
    // has room for three elements only.
    const uint8_t indexSize = t.parameters.indexSize;
    if ((indexSize != 2 && indexSize != 4) || layout.elementCount > kMaxLayoutElements) return false;
    if (!ReadNodes() || !ReadPatchesAndStrips()) return false;

    S_DX9_GD_VERTEX_ELEMENT elements[kMaxLayoutElements];
    // The file's element type and the device's are separate types, so the bytes are copied across.
    // The assertion covers only their size; the field order has to agree as well. All three slots
    // are copied, and elementCount tells the device how many to use.
    static_assert(sizeof(S_DX9_GD_VERTEX_ELEMENT) == sizeof(S_TERRAIN_VERTEX_ELEMENT));
    std::memcpy(elements, layout.elements, sizeof elements);
    t.declaration = device_->CreateVertexDeclaration(elements, layout.elementCount);
    if (t.declaration == nullptr) return false;
    t.vertexStride = layout.stride;

    // Sizes are read before the content: a damaged file must not reserve
    // gigabytes of streams.
    constexpr uint32_t kTerrainStreamMaxBytes = 256u << 20;
    if (c.vertexBytes > kTerrainStreamMaxBytes || c.indexBytes > kTerrainStreamMaxBytes) return false;
    // A stream of zero bytes is not created, and the terrain keeps a null pointer for it.
    if (c.vertexBytes > 0) {
      t.vertices = device_->CreateVertexStream(nullptr, c.vertexBytes, 0);
      if (t.vertices == nullptr || !FillStream(t.vertices, c.vertexBytes)) return false;
    }
    if (c.indexBytes > 0) {
      t.indices = device_->CreateIndexStream(0, nullptr, c.indexBytes,
                                             indexSize == 2 ? kIndexFormat16 : kIndexFormat32, 0);
      if (t.indices == nullptr || !FillStream(t.indices, c.indexBytes)) return false;
    }

    // A non-zero word announces one more block in the stream, so these tests must stay in file
    // order. Words 0 and 1 are not consulted here.
    if (contentFlags[2] != 0 && (t.layerTextures = device_->LoadTexContext(stream_, 0)) == nullptr) return false;
    if (contentFlags[3] != 0 && (t.extraTexturesA = device_->LoadTexContext(stream_, 0)) == nullptr) return false;
    if (contentFlags[4] != 0 && (t.extraTexturesB = device_->LoadTexContext(stream_, 0)) == nullptr) return false;
    if (contentFlags[5] != 0) {
      const TerrainHeightMapReader read = GetTerrainServices().readHeightMap;
      if (read != nullptr && (t.heightMap = read(stream_, allocator_)) == nullptr) return false;
    }
    if (contentFlags[6] != 0 && (t.secondTextures = device_->LoadTexContext(stream_, 0)) == nullptr) return false;
    return true;
  }

  // Reads straight from the file into the locked stream memory, without a copy in between; serves
  // vertex and index streams alike.
  template <typename Stream>
  bool FillStream(Stream* target, uint32_t bytes) {
    void* memory = nullptr;
    target->Lock(&memory);
    if (memory == nullptr) return false;
    const bool read = ReadExactly(stream_, memory, bytes);
    // Unlocked even after a short read, so that a failed load does not release a stream that is
    // still locked.
    target->Unlock();
    return read;
  }

  // Nodes in file order, each at the next free place of the node area; the
  // children are first kept as indices in a scratch table, then turned into
  // pointers once every node has its place.
  bool ReadNodes() {
    CBlendMapTerrain& t = *terrain_;
    const uint32_t n = t.counts.nodes;
    if (n == 0) return true;
    // One entry per node, numbered as in the file. The zeroed allocation starts parents at 0, and
    // since a second parent already fails the load, the byte cannot overflow.
    struct Scratch {
      S_TERRAIN_NODE* node;
      int32_t children[4];
      uint8_t parents;
    };
    const uint64_t scratchBytes = uint64_t{sizeof(Scratch)} * n;
    if (scratchBytes > 0x7FFFFFFF) return false;
    auto* scratch =
        static_cast<Scratch*>(allocator_->AllocAlignedZeroed(static_cast<uint32_t>(scratchBytes), 16, kTerrainTag));
    if (scratch == nullptr) return false;
    // The outcome is kept in a variable so that the table is freed on success and failure alike.
    // Linking needs all nodes placed, since a child may come later in the file than its parent.
    const bool ok = PlaceNodes(scratch, n) && LinkNodes(scratch, n);
    allocator_->Free(scratch);
    return ok;
  }

  // A template because Scratch is local to ReadNodes and cannot be named here.
  template <typename Scratch>
  bool PlaceNodes(Scratch* scratch, uint32_t n) {
    uint8_t* area = reinterpret_cast<uint8_t*>(terrain_->nodes);
    uint64_t used = 0;
    for (uint32_t i = 0; i < n; ++i) {
      S_TERRAIN_NODE data;
      // Only the flags in this common part tell whether the record is an inner node, so the rest
      // is read in a second step of the matching length.
      if (!ReadExactly(stream_, &data, sizeof data)) return false;
      const bool inner = (data.flags & kTerrainNodeInner) != 0;
      const uint32_t stride = inner ? kTerrainInnerNodeStride : kTerrainLeafNodeStride;
      // A file whose inner-node count disagrees with its counts would
      // otherwise write past the node area.
      if (used + stride > nodeBytes_) return false;
      auto* node = reinterpret_cast<S_TERRAIN_NODE*>(area + used);
      std::memcpy(node, &data, sizeof data);
      uint8_t tail[kTerrainFileInnerNodeSize - sizeof(S_TERRAIN_NODE)];
      const uint32_t tailBytes = (inner ? kTerrainFileInnerNodeSize : kTerrainFileLeafNodeSize) - sizeof data;
      if (!ReadExactly(stream_, tail, tailBytes)) return false;
      scratch[i].node = node;
      for (int32_t k = 0; k < 4; ++k) {
        int32_t child = -1;
        // The four child indices start 20 bytes into the remainder of an inner record. They cannot
        // be copied into the node directly, because in memory a child is a pointer.
        if (inner) std::memcpy(&child, tail + 20 + 4 * k, 4);
        scratch[i].children[k] = child < 0 ? -1 : child;
      }
      used += stride;
    }
    // The nodes must fill the area exactly; a file with fewer inner nodes than its counts promise
    // ends short and is refused.
    return used == nodeBytes_;
  }

  template <typename Scratch>
  bool LinkNodes(Scratch* scratch, uint32_t n) {
    const S_TERRAIN_COUNTS& c = terrain_->counts;
    for (uint32_t i = 0; i < n; ++i) {
      S_TERRAIN_NODE* node = scratch[i].node;
      // Only nodes with geometry need a valid patch number; a node flagged as having none may hold
      // anything there.
      if ((node->flags & kTerrainNodeNoGeometry) == 0 && node->patch >= c.patches) return false;
      if ((node->flags & kTerrainNodeInner) == 0) continue;
      auto* inner = reinterpret_cast<S_TERRAIN_INNER_NODE*>(node);
      for (int32_t k = 0; k < 4; ++k) {
        // Example: with n = 5 and node 0 naming 1, 2, 3 and 4, each of those counts goes from 0 to
        // 1. If node 2 then names 3 again, the count is already 1 and the load fails.
        const int32_t child = scratch[i].children[k];
        if (child < 0) {
          inner->children[k] = nullptr;
          continue;
        }
        // The root and the node itself are nobody's child, and no node has
        // two parents: the walks below stay finite.
        if (static_cast<uint32_t>(child) >= n || child == 0 || static_cast<uint32_t>(child) == i ||
            scratch[child].parents++ != 0) {
          return false;
        }
        inner->children[k] = scratch[child].node;
      }
    }
    return true;
  }

  // A patch is stored in two places: its first 16 bytes ahead of the strips, its stream positions
  // behind them. Strip and material numbers are checked here so that drawing can index the tables
  // directly.
  bool ReadPatchesAndStrips() {
    CBlendMapTerrain& t = *terrain_;
    const S_TERRAIN_COUNTS& c = t.counts;
    for (uint32_t p = 0; p < c.patches; ++p) {
      if (!ReadExactly(stream_, &t.patches[p], 16)) return false;
      const S_TERRAIN_PATCH& patch = t.patches[p];
      // The sum is widened so that it cannot wrap. First strip 6 with 4 strips passes when the
      // terrain has 10 strips and fails when it has 9.
      if (uint64_t{patch.firstStrip} + patch.stripCount > c.strips || patch.material < 0 ||
          static_cast<uint32_t>(patch.material) >= c.materials) {
        return false;
      }
    }
    if (!ReadExactly(stream_, t.strips, uint64_t{sizeof(S_TERRAIN_STRIP)} * c.strips)) return false;
    for (uint32_t s = 0; s < c.strips; ++s) {
      const S_TERRAIN_STRIP& strip = t.strips[s];
      if (strip.layerCount > kMaxStripLayers) return false;
      for (uint32_t j = 0; j < strip.layerCount; ++j) {
        // Entries past layerCount are not checked, so code using a strip must stop at its count.
        if (strip.layers[j] >= c.layers) return false;
      }
    }
    for (uint32_t p = 0; p < c.patches; ++p) {
      uint32_t ranges[2];
      if (!ReadExactly(stream_, ranges, sizeof ranges)) return false;
      t.patches[p].vertexOffset = ranges[0];
      // The file gives a byte position, the draw call wants an index number: 600 becomes 300 with
      // 2-byte indices and 150 with 4-byte ones.
      t.patches[p].startIndex = ranges[1] / t.parameters.indexSize;
    }
    return true;
  }

  IInputStream* stream_;
  CDX9GraphicsDevice* device_;
  IMemoryAllocator* allocator_;
  // Read before there is a terrain to hold it, then copied into the terrain by Allocate.
  S_TERRAIN_COUNTS counts_{};
  // Set by Allocate; PlaceNodes uses it as the limit of the node area.
  uint64_t nodeBytes_ = 0;
  CBlendMapTerrain* terrain_ = nullptr;
};

CBlendMapTerrain* CBlendMapTerrain::CreateFromStream(IInputStream* stream, CDX9GraphicsDevice* device,
                                                     IMemoryAllocator* allocator) {
  if (allocator == nullptr) allocator = GetSystemAllocator();
  if (stream == nullptr || device == nullptr || allocator == nullptr) return nullptr;
  return CTerrainLoader(stream, device, allocator).Load();
}

// --- 3. Shaders and technique ids ---

uint32_t ShaderTechniqueCount(const CShader* shader) {
  // Returning 0 for a null shader or library is what lets ShaderTechniqueId use both after its
  // range test.
  return shader != nullptr && shader->library != nullptr ? shader->library->Header().variantCount : 0;
}

uint32_t ShaderTechniqueId(const CShader* shader, uint32_t i) {
  if (i >= ShaderTechniqueCount(shader) || shader->library->Header().variantSize < 4) return 0xFFFFFFFFu;
  const uint8_t* key = shader->library->VariantBlock(i);
  if (key == nullptr) return 0xFFFFFFFFu;
  uint32_t id;
  std::memcpy(&id, key, 4);
  return id;
}

// Ids are cut to 16 bits to fit the strip's field. The default id 0x10000000 thereby becomes 0,
// which SetShader expands again.
uint32_t CBlendMapTerrain::StripTechniqueId(const S_TERRAIN_STRIP& strip) const {
  if (shader == nullptr) return strip.technique;
  if (strip.technique >= ShaderTechniqueCount(shader)) return 0xFFFF;
  return ShaderTechniqueId(shader, strip.technique) & 0xFFFFu;
}

bool CBlendMapTerrain::SetShader(CShader* next) {
  if (shader != nullptr) {
    // Has to happen while the old shader is still attached, since the ids are looked up in its
    // library.
    for (uint32_t s = 0; s < counts.strips; ++s) {
      strips[s].technique = static_cast<uint16_t>(StripTechniqueId(strips[s]));
    }
    ReleaseAndClear(&shader);
  }
  if (next == nullptr) return true;
  if (!IsBlendMapTerrainShader(next) ||
      IsPhysicallyBasedBlendMapTerrainShader(next) != (parameters.physicallyBased != 0)) {
    return false;
  }
  const uint32_t techniques = ShaderTechniqueCount(next);
  for (uint32_t s = 0; s < counts.strips; ++s) {
    // Compared as full 32-bit ids: a strip holding 0 looks for 0x10000000, one holding 5 looks for
    // exactly 5.
    const uint32_t wanted = strips[s].technique == 0 ? kTerrainDefaultTechniqueId : strips[s].technique;
    uint32_t found = 0;
    while (found < techniques && ShaderTechniqueId(next, found) != wanted) ++found;
    if (found == techniques) {
      // Back to ids: the strips converted so far hold indices of `next`.
      for (uint32_t r = 0; r < s; ++r) {
        strips[r].technique = static_cast<uint16_t>(ShaderTechniqueId(next, strips[r].technique));
      }
      return false;
    }
    strips[s].technique = static_cast<uint16_t>(found);
  }
  // The reference is taken only after every strip has been converted, so a refused shader keeps
  // its count unchanged.
  next->AddRef();
  shader = next;
  return true;
}

bool CBlendMapTerrain::ReplaceShader(CShader* next) {
  // Taken before the old one is released, so that passing the shader already attached does not
  // destroy it. Strip fields stay as they are and are read as indices of the new shader, which
  // must therefore order its techniques the same way.
  if (next != nullptr) next->AddRef();
  ReleaseAndClear(&shader);
  shader = next;
  return true;
}

uint32_t CBlendMapTerrain::CollectTechniqueIds(uint32_t* ids, uint32_t byteSize) const {
  if (ids == nullptr) return 0;
  // Whole ids only: 11 bytes hold two.
  const uint32_t capacity = byteSize / 4;
  uint32_t n = 0;
  if (capacity >= 1) ids[n++] = kTerrainDefaultTechniqueId;
  if (capacity >= 2) ids[n++] = kTerrainSecondTechniqueId;
  // Entered only with room for at least three ids, so positions 0 and 1 are both filled. Once the
  // array is full the remaining strips are skipped, and the result need not contain the smallest
  // ids.
  for (uint32_t s = 0; s < counts.strips && n < capacity; ++s) {
    const uint32_t id = StripTechniqueId(strips[s]);
    // 0 is the default id cut to 16 bits, which position 0 already holds.
    if (id == 0) continue;
    // Positions 2.. are kept sorted without duplicates.
    uint32_t lo = 2, hi = n;
    while (lo < hi) {
      const uint32_t mid = (lo + hi) / 2;
      if (ids[mid] < id) {
        lo = mid + 1;
      } else {
        hi = mid;
      }
    }
    if (lo < n && ids[lo] == id) continue;
    // Example: positions 2 and 3 hold 5 and 9, and id 7 arrives. The search ends at lo = 3, 9
    // moves to position 4, 7 takes its place and n becomes 5.
    std::memmove(ids + lo + 1, ids + lo, (n - lo) * sizeof(uint32_t));
    ids[lo] = id;
    ++n;
  }
  return n;
}

}  // namespace hxgl
