#pragma once
// Writer of "QFTQ" terrain files (test fixtures, fuzz seeds, benchmarks):
// counts, parameters, vertex layout, layers, materials, the quadtree's
// nodes, patches, strips, the stream bytes and the optional containers and
// height map, each written as given (nothing is checked, so broken files
// can be written too).
//
//   datawriters::TerrainFile file = datawriters::QuadtreeTerrain(2, 64.0f, true);
//   std::vector<uint8_t> bytes = datawriters::BuildTerrainFile(file);

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace datawriters {

struct TerrainElement {
  uint16_t stream = 0;
  uint16_t offset = 0;
  uint8_t type = 2;   // three floats
  uint8_t usage = 0;  // position
  uint8_t usageIndex = 0;
};

struct TerrainLayer {
  int16_t textureIndex = 0;
  int16_t secondTextureIndex = -1;
  uint8_t flags = 1;
  float parameterA = 1.0f;
  float parameterB = 0.0f;
  float vector[4] = {};
};

struct TerrainMaterial {
  float heightScale = 1.0f;
  float heightOffset = 0.0f;
  int16_t textureIndexB = -1;
  int16_t textureBaseA = 0;
  float vector1[4] = {};
  float vector2[4] = {};
};

// Node flags: bit 0 inner (then the four child indices are written), bit 2
// no geometry.
struct TerrainNode {
  float centre[4] = {0, 0, 0, 1};
  float halfExtents[3] = {1, 1, 1};
  uint32_t patch = 0;
  uint8_t flags = 0;
  int32_t children[4] = {-1, -1, -1, -1};
};

struct TerrainPatch {
  uint32_t firstStrip = 0;
  uint16_t stripCount = 1;
  uint16_t markA = 1, markB = 1, markC = 1;
  int16_t material = 0;
  uint8_t level = 0;
  uint8_t flags = 2;
  uint32_t vertexOffset = 0;
  uint32_t startByte = 0;  // bytes into the index stream
};

struct TerrainStrip {
  uint16_t technique = 0;
  uint8_t flags = 0;
  uint8_t textureOffset = 0;
  uint8_t layerCount = 1;
  uint8_t layers[3] = {};
  uint32_t minIndex = 0;
  uint32_t vertexCount = 3;
  uint32_t startIndex = 0;
  uint32_t indexCount = 3;
};

struct TerrainFile {
  std::string version = "0620";
  // Content-flag words 0..6; words 2..6 are raised to 1 for every optional
  // block given below.
  uint32_t flagWords[7] = {};
  uint32_t renderStateWord = 0;
  float horizontalScale = 1.0f;
  float leafPatchSize = 8.0f;
  float distanceFactor = 1.0f;
  uint8_t depth = 0;
  uint8_t indexSize = 2;
  uint8_t physicallyBased = 0;
  uint8_t stride = 12;
  std::vector<TerrainElement> elements = {TerrainElement{}};
  std::optional<uint8_t> elementCount;   // written instead of elements.size()
  std::optional<uint32_t> leafNodeCount; // written instead of the count of leaf nodes
  std::vector<TerrainLayer> layers;
  std::vector<TerrainMaterial> materials;
  std::vector<TerrainNode> nodes;
  std::vector<TerrainPatch> patches;
  std::vector<TerrainStrip> strips;
  std::vector<uint8_t> vertexData;
  std::vector<uint8_t> indexData;
  // Complete blocks as read by their readers ("GT1G" containers, a height
  // map); empty: absent.
  std::vector<uint8_t> layerTextures;
  std::vector<uint8_t> extraTexturesA;
  std::vector<uint8_t> extraTexturesB;
  std::vector<uint8_t> heightMap;
  std::vector<uint8_t> secondTextures;
};

std::vector<uint8_t> BuildTerrainFile(const TerrainFile& file);

// A full quadtree of `depth` levels below the root over the square
// [-size/2, size/2] in x and z (y from 0 to 1), nodes in breadth-first
// order; child k lies towards +x when bit 0 of k is set and towards +z when
// bit 1 is set. Every leaf has a patch; inner nodes have one too when
// `innerGeometry`, else they are marked without geometry. Each patch has
// one strip of one layer and the level of its node; 64 bytes of vertices
// and 12 of indices.
TerrainFile QuadtreeTerrain(uint8_t depth, float size, bool innerGeometry);

}  // namespace datawriters
