/*
 * Turns a TerrainFile into the bytes of a terrain file, and builds a regular quadtree to put in
 * one. BuildTerrainFile makes one pass in file order: flags, counts, fixed-size parameters and
 * vertex layout, the record tables, then the raw streams and optional blocks. The records hold no
 * offsets to each other, only indices, so the tables' order and record sizes are what a reader
 * goes by. QuadtreeTerrain fills the same structure, which a caller may still change before
 * writing it.
 */
#include "tools/data_writers/terrain_file_writer.h"

#include "tools/data_writers/le_bytes.h"

namespace datawriters {

namespace {

void AppendZeros(std::vector<uint8_t>* out, size_t n) { out->insert(out->end(), n, 0); }

void AppendFloats(std::vector<uint8_t>* out, const float* values, size_t n) {
  for (size_t i = 0; i < n; ++i) AppendFloatLe(out, values[i]);
}

void AppendBytes(std::vector<uint8_t>* out, const std::vector<uint8_t>& bytes) {
  out->insert(out->end(), bytes.begin(), bytes.end());
}

}  // namespace

std::vector<uint8_t> BuildTerrainFile(const TerrainFile& f) {
  std::vector<uint8_t> out = {'Q', 'F', 'T', 'Q'};
  for (size_t i = 0; i < 4; ++i) out.push_back(i < f.version.size() ? static_cast<uint8_t>(f.version[i]) : '0');
  uint32_t flags[7];
  for (int i = 0; i < 7; ++i) flags[i] = f.flagWords[i];
  // The order counts twice: entry i raises flag word 2 + i, and the blocks are appended in this
  // order at the end of the file.
  const std::vector<uint8_t>* optional[5] = {&f.layerTextures, &f.extraTexturesA, &f.extraTexturesB, &f.heightMap,
                                             &f.secondTextures};
  for (int i = 0; i < 5; ++i) {
    // Flags are only raised, so a word the caller set stays set even when its block is empty.
    if (!optional[i]->empty()) flags[2 + i] = 1;
  }
  // "0420" has six flag words.
  const int flagCount = f.version == "0420" ? 6 : 7;
  // For "0420" the word left out is flags[6], the one that belongs to secondTextures.
  for (int i = 0; i < flagCount; ++i) AppendLe(&out, flags[i], 4);

  uint32_t leaves = 0;
  // A node is a leaf when bit 0 of its flags is clear; its child indices are not looked at.
  for (const TerrainNode& n : f.nodes) leaves += (n.flags & 1) == 0 ? 1 : 0;
  // The first six are numbers of records, the last two are sizes in bytes.
  const uint32_t counts[8] = {static_cast<uint32_t>(f.layers.size()),    static_cast<uint32_t>(f.materials.size()),
                              static_cast<uint32_t>(f.nodes.size()),     f.leafNodeCount.value_or(leaves),
                              static_cast<uint32_t>(f.patches.size()),   static_cast<uint32_t>(f.strips.size()),
                              static_cast<uint32_t>(f.vertexData.size()), static_cast<uint32_t>(f.indexData.size())};
  for (const uint32_t c : counts) AppendLe(&out, c, 4);

  // Parameters (80 bytes).
  AppendZeros(&out, 28);
  // At byte 28 of the parameters; the three floats further down start at byte 60 and the four
  // single bytes at 76.
  AppendLe(&out, f.renderStateWord, 4);
  AppendZeros(&out, 28);
  AppendFloatLe(&out, f.horizontalScale);
  AppendFloatLe(&out, f.leafPatchSize);
  AppendFloatLe(&out, f.distanceFactor);
  AppendZeros(&out, 4);
  out.push_back(f.depth);
  out.push_back(0);
  out.push_back(f.indexSize);
  out.push_back(f.physicallyBased);

  // Vertex layout (28 bytes, room for three elements).
  out.push_back(f.stride);
  out.push_back(f.elementCount.value_or(static_cast<uint8_t>(f.elements.size())));
  AppendZeros(&out, 2);
  for (size_t i = 0; i < 3; ++i) {
    // Unused slots are zeroed field by field, because a default TerrainElement has type 2 and
    // would look like a real element.
    const TerrainElement e = i < f.elements.size() ? f.elements[i] : TerrainElement{0, 0, 0, 0, 0};
    AppendLe(&out, e.stream, 2);
    AppendLe(&out, e.offset, 2);
    out.push_back(e.type);
    out.push_back(0);
    out.push_back(e.usage);
    out.push_back(e.usageIndex);
  }

  // 32 bytes a layer. The signed indices go through uint16_t, so -1 is written as 0xFFFF.
  for (const TerrainLayer& l : f.layers) {
    AppendLe(&out, static_cast<uint16_t>(l.textureIndex), 2);
    AppendLe(&out, static_cast<uint16_t>(l.secondTextureIndex), 2);
    out.push_back(l.flags);
    AppendZeros(&out, 3);
    AppendFloatLe(&out, l.parameterA);
    AppendFloatLe(&out, l.parameterB);
    AppendFloats(&out, l.vector, 4);
  }
  // 48 bytes a material.
  for (const TerrainMaterial& m : f.materials) {
    AppendFloatLe(&out, m.heightScale);
    AppendFloatLe(&out, m.heightOffset);
    AppendLe(&out, static_cast<uint16_t>(m.textureIndexB), 2);
    AppendLe(&out, static_cast<uint16_t>(m.textureBaseA), 2);
    AppendZeros(&out, 4);
    AppendFloats(&out, m.vector1, 4);
    AppendFloats(&out, m.vector2, 4);
  }
  // Records differ in length: 60 bytes for a leaf and 76 for an inner node, whose four child
  // indices follow. Node n can therefore be found only by walking the nodes before it.
  for (const TerrainNode& n : f.nodes) {
    AppendFloats(&out, n.centre, 4);
    AppendFloats(&out, n.halfExtents, 3);
    AppendZeros(&out, 4);
    AppendLe(&out, n.patch, 4);
    out.push_back(0);
    out.push_back(n.flags);
    AppendZeros(&out, 2 + 20);
    if ((n.flags & 1) != 0) {
      for (const int32_t c : n.children) AppendLe(&out, static_cast<uint32_t>(c), 4);
    }
  }
  // 16 bytes a patch; its two stream offsets are kept for a table of their own after the strips.
  for (const TerrainPatch& p : f.patches) {
    AppendLe(&out, p.firstStrip, 4);
    AppendLe(&out, p.stripCount, 2);
    AppendLe(&out, p.markA, 2);
    AppendLe(&out, p.markB, 2);
    AppendLe(&out, p.markC, 2);
    AppendLe(&out, static_cast<uint16_t>(p.material), 2);
    out.push_back(p.level);
    out.push_back(p.flags);
  }
  // 24 bytes a strip; all three layer slots are written whatever layerCount says.
  for (const TerrainStrip& s : f.strips) {
    AppendLe(&out, s.technique, 2);
    out.push_back(s.flags);
    out.push_back(s.textureOffset);
    out.push_back(s.layerCount);
    for (const uint8_t l : s.layers) out.push_back(l);
    AppendLe(&out, s.minIndex, 4);
    AppendLe(&out, s.vertexCount, 4);
    AppendLe(&out, s.startIndex, 4);
    AppendLe(&out, s.indexCount, 4);
  }
  // Second table of the patches, in the same order as the first, so that entry i of both describes
  // patch i.
  for (const TerrainPatch& p : f.patches) {
    AppendLe(&out, p.vertexOffset, 4);
    AppendLe(&out, p.startByte, 4);
  }
  AppendBytes(&out, f.vertexData);
  AppendBytes(&out, f.indexData);
  // An absent block is an empty vector and adds nothing, so the blocks present stand close
  // together.
  for (const std::vector<uint8_t>* block : optional) AppendBytes(&out, *block);
  return out;
}

// Builds the tree with a queue instead of recursion, which gives the breadth-first order. An
// entry's place in the queue is also its index in f.nodes, since each pass appends exactly one
// node. Depth 2 gives 1 + 4 + 16 = 21 nodes.
TerrainFile QuadtreeTerrain(uint8_t depth, float size, bool innerGeometry) {
  TerrainFile f;
  f.depth = depth;
  // Each level halves the side: size 64 at depth 2 gives leaf patches of 16. The shift needs a
  // depth below 32.
  f.leafPatchSize = size / static_cast<float>(1u << depth);
  f.layers.resize(1);
  f.materials.resize(1);
  f.vertexData.assign(64, 0);
  // Six 16-bit little-endian indices, 0 1 2 and 0 2 3, which fits the default indexSize of 2.
  f.indexData = {0, 0, 1, 0, 2, 0, 0, 0, 2, 0, 3, 0};
  struct Pending {
    float x, z, half;
    uint8_t level;
  };
  std::vector<Pending> queue = {{0.0f, 0.0f, size * 0.5f, 0}};
  for (size_t i = 0; i < queue.size(); ++i) {
    // A copy, because the push_back calls below may move the queue's storage and leave a reference
    // dangling.
    const Pending p = queue[i];
    TerrainNode node;
    node.centre[0] = p.x;
    node.centre[1] = 0.5f;
    node.centre[2] = p.z;
    node.halfExtents[0] = p.half;
    node.halfExtents[1] = 0.5f;
    node.halfExtents[2] = p.half;
    const bool inner = p.level < depth;
    node.flags = inner ? 1 : 0;
    if (inner && !innerGeometry) {
      // The flags become 5, and patch keeps its default 0, which here refers to no patch of this
      // node.
      node.flags |= 4;
    } else {
      // Both indices are taken before the push_back calls, so they name the patch and strip about
      // to be added.
      node.patch = static_cast<uint32_t>(f.patches.size());
      TerrainPatch patch;
      patch.firstStrip = static_cast<uint32_t>(f.strips.size());
      patch.level = p.level;
      f.patches.push_back(patch);
      f.strips.push_back(TerrainStrip{});
    }
    if (inner) {
      for (int k = 0; k < 4; ++k) {
        // The child's node index is the queue's size just before it is pushed: the root's children
        // get 1 to 4, and those of node 1 get 5 to 8.
        node.children[k] = static_cast<int32_t>(queue.size());
        const float h = p.half * 0.5f;
        // Child centres lie half the parent's half-size away: with size 64 the root's half is 32,
        // h is 16, and child 1 is centred on x 16, z -16.
        queue.push_back({p.x + ((k & 1) != 0 ? h : -h), p.z + ((k & 2) != 0 ? h : -h), h,
                         static_cast<uint8_t>(p.level + 1)});
      }
    }
    f.nodes.push_back(node);
  }
  return f;
}

}  // namespace datawriters
