#pragma once
// The "_M1G" model file writer: a model described by its content, written
// with the "FM1G" count table computed from that content, in any of the
// file's version forms. The counts can be overridden to build files whose
// promises are wrong.
//
// Chunks are written in the order bind matrices, skeletons, the unknown
// chunks, geometry, boxes, extra nodes, then the cloth and hair chunks.

#include <array>
#include <cstdint>
#include <map>
#include <optional>
#include <string>
#include <vector>

namespace datawriters {

struct M1gVertexBuffer {
  uint32_t stride = 4;
  std::vector<uint8_t> data;  // stride x vertex count bytes
  uint32_t flags = 0;         // written from geometry version "1400"
};

struct M1gIndexBuffer {
  uint32_t width = 16;
  std::vector<uint32_t> indices;
  uint32_t flags = 0;
};

struct M1gElement {
  uint16_t stream = 0;
  uint16_t offset = 0;
  uint8_t type = 2;
  uint8_t method = 0;
  uint8_t usage = 0;
  uint8_t usageIndex = 0;
};

struct M1gLayout {
  std::vector<uint32_t> buffers;
  std::vector<M1gElement> elements;
};

struct M1gPaletteEntry {
  int32_t bind = 0;
  uint32_t nodeA = 0;
  uint32_t nodeB = 0;
};

struct M1gMaterial {
  uint32_t valueA = 0;
  uint32_t valueB = 0;
  std::vector<uint16_t> textures;  // each a 12-byte entry led by the index
};

struct M1gParam {
  std::string name;
  uint32_t binding = 0;
  uint32_t type = 0;
  std::vector<uint8_t> value;
};

struct M1gPart {
  uint32_t flags = 1;
  uint32_t layout = 0;
  uint32_t palette = 0;
  uint32_t stateRecord = 0;
  uint32_t option = 0;
  uint32_t paramSet = 0;
  uint32_t material = 0;
  uint32_t indexBuffer = 0;
  std::vector<std::array<uint32_t, 5>> draws;
};

struct M1gMesh {
  std::string name;  // at most 16 bytes are written
  uint16_t value = 0;
  uint8_t value8 = 0;
  uint8_t ordinal = 0;
  uint16_t clothRef = 0;
  std::vector<uint32_t> parts;
};

struct M1gGroup {
  uint32_t skeleton = 0;
  uint32_t kind = 0;  // 0 primary, 1 secondary
  bool flag = false;
  uint32_t c2 = 0;    // the last c2 meshes are counted as the second run
  std::array<uint32_t, 4> words = {};  // written in the 36-byte form only
  std::vector<M1gMesh> meshes;
};

struct M1gGeometry {
  std::string version = "5400";
  std::array<float, 6> corners = {-1, -1, -1, 1, 1, 1};
  std::vector<std::array<uint32_t, 16>> stateRecords;
  std::vector<M1gMaterial> materials;
  std::vector<std::vector<M1gParam>> paramSets;
  std::vector<M1gVertexBuffer> vertexBuffers;
  std::vector<M1gLayout> layouts;
  std::vector<std::vector<M1gPaletteEntry>> palettes;
  std::vector<M1gIndexBuffer> indexBuffers;
  std::vector<M1gPart> parts;
  std::vector<M1gGroup> groups;
  // Section types in writing order; every listed section is written.
  std::vector<uint32_t> sections = {1, 2, 3, 4, 5, 6, 7, 8, 9};
};

struct M1gBone {
  std::array<float, 3> scale = {1, 1, 1};
  int32_t parent = -1;
  std::array<float, 4> rotation = {0, 0, 0, 1};
  std::array<float, 4> translation = {0, 0, 0, 1};
};

struct M1gSkeleton {
  uint32_t word = 0;  // bit 0 scaled bones, bits 1-15 the layer
  std::vector<uint16_t> nodeMap;
  std::vector<uint16_t> layers;
  std::vector<M1gBone> bones;
  uint32_t gap = 0;  // bytes between the padded table and the bones
};

struct M1gBoxGroup {
  uint32_t value = 0;
  std::vector<std::array<float, 24>> boxes;
};

// A cloth or hair record: its words (the array counts among them); the
// arrays the counts ask for are written after the records, each with the
// bytes given in `arrays` (which must be the size the counts ask for) or,
// when none are given, filled with a byte pattern.
struct M1gSimRecord {
  std::vector<uint32_t> words;
  std::vector<std::vector<uint8_t>> arrays = {};
};

struct M1gBlockEntry {
  uint32_t kind = 1;
  std::vector<M1gSimRecord> records;
  uint32_t padding = 0;  // bytes after the block's content
};

// "ONUN", "VNUN", "SNUN" or "RIAH".
struct M1gBlockChunk {
  std::string tag;
  std::string version = "3300";
  std::vector<M1gBlockEntry> entries;
};

struct M1gExtraEntry {
  uint32_t kind = 1;
  std::vector<std::array<int32_t, 12>> records;
};

struct M1gRawChunk {
  std::string tag;
  std::string version = "0000";
  std::vector<uint8_t> body;
};

struct M1gFile {
  std::string magic = "_M1G";
  std::string version = "6300";
  uint32_t headerSize = 24;
  std::string countsVersion = "0300";  // "0200", "1200", "2200": shorter tables
  std::optional<M1gGeometry> geometry;
  std::optional<std::vector<std::array<float, 16>>> bindMatrices;
  std::vector<M1gSkeleton> skeletons;
  std::optional<std::vector<M1gBoxGroup>> boxes;  // an empty list: presence word 0
  std::vector<M1gExtraEntry> extraNodes;          // no entries: no chunk
  std::vector<M1gBlockChunk> blocks;
  std::vector<M1gRawChunk> unknown;
  std::map<uint32_t, uint32_t> countOverrides;   // "FM1G" word -> value
  std::optional<uint32_t> chunkCountOverride;
};

// The 48 "FM1G" words the content asks for (before the overrides).
std::array<uint32_t, 48> M1gCounts(const M1gFile& file);

std::vector<uint8_t> BuildM1g(const M1gFile& file);

// Bytes of the arrays that follow a cloth or hair record, in file order.
std::vector<uint64_t> M1gRecordArrays(const std::string& tag, uint32_t kind,
                                      const std::vector<uint32_t>& words);

// A small skinned model: two bones, one vertex buffer and layout, one
// palette, one index buffer, two parts sharing the palette in one mesh.
M1gFile SampleM1g();
// The sample with every other chunk: a second skeleton with layers,
// boxes, extra nodes, each cloth and hair block kind and an unknown chunk.
M1gFile FullM1g();

}  // namespace datawriters
