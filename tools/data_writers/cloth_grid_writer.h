#pragma once
// Cloth grids for "_M1G" files: the mass-spring ("ONUN" kind 1) and Verlet
// ("VNUN") records of a rectangular particle grid with its rest positions,
// neighbour records, anchor skin records and strand start lists.
//
// Particle r x columns + c sits at (c x spacing, -r x spacing, 0) in the
// cloth's frame; the first `anchoredRows` rows are anchored, each anchored
// particle skinned with weight 1 to one entry of the model's anchor list.
// Neighbour records: left, right, up, down (-1 at the edges), then the
// rest lengths to the right and to the down neighbour.

#include <cstdint>
#include <vector>

#include "tools/data_writers/m1g_writer.h"

namespace datawriters {

struct ClothGridShape {
  uint32_t columns = 8;
  uint32_t rows = 8;
  float spacing = 10.0f;
  uint32_t anchoredRows = 1;
  // The anchor-list entry of each anchored particle (missing: entry 0).
  std::vector<uint8_t> anchorEntries;
};

// What both kinds' records say alike.
struct ClothGridCommon {
  ClothGridShape shape;
  int32_t node = 0;
  uint32_t anchorList = 0;
  std::vector<uint32_t> attachmentGroups;
  float gravityScale = 1.0f;
  float dragA = 0.0f;
  float dragB = 0.0f;
};

struct ClothGridSpec : ClothGridCommon {
  float stiffnessH = 1.0f;
  float stiffnessV = 1.0f;
  float stiffnessS = 1.0f;
  float strandLimitFactor = 1.1f;
  float collisionParameter = 0.0f;
  float baseRate = 60.0f;
  uint16_t subSteps = 1;
  bool planes = false;
  float warmUpTime = 0.0f;
  float warmUpStep = 0.0f;
  float gustAmount = 0.0f;
  float gustRate = 0.0f;
  float strandParameter = 1.0f;
  bool strandsDown = true;    // one A strand from every top-row particle
  bool strandsAcross = true;  // one B strand from every row's first particle
};

struct VerletGridSpec : ClothGridCommon {
  float damping = 0.0f;
  float stiffnessH = 1.0f;
  float stiffnessV = 1.0f;
  float stiffnessD = 0.0f;
  float angle1[3] = {0, 0, 0};  // lower, upper, softness
  float angle2[3] = {0, 0, 0};
  float collisionParameter = 0.0f;
  float rate = 60.0f;
  float warmUpTime = 0.0f;
  float warmUpStep = 0.0f;
  float gustAmount = 0.0f;
  float gustRate = 0.0f;
  bool keepDirection = false;
  uint8_t iterations = 1;
};

// A ponytail chain ("ONUN" kind 2, 80-byte records: chunk version
// "3300"): its joint table and attachment group list.
struct PonytailJointSpec {
  int32_t node = 0;
  float restLength = 10.0f;
  float halfWidthA = 1.0f;
  float halfWidthB = 1.0f;
};

struct PonytailSpec {
  int32_t rootNode = 0;
  int32_t tipNode = -1;
  std::vector<PonytailJointSpec> joints;
  std::vector<uint32_t> attachmentGroups;
  float gravityScale = 1.0f;
  float airDrag = 0.0f;
  float sphereStiffness = 0.0f;
  float twistStiffness = 0.0f;
  float bendStiffnessY = 0.0f;
  float bendStiffnessZ = 0.0f;
  float stretchLimit = 1.1f;
  float collisionParameter = 0.0f;
  float baseRate = 60.0f;
  uint8_t subSteps = 1;
  uint8_t keepRelative = 0;
  uint8_t sphereBits = 0;  // bit 0 +Y, 1 -Y, 2 -Z, 3 +Z
  float warmUpTime = 0.0f;
  float warmUpStep = 0.0f;
  float gustAmount = 0.0f;
  float gustRate = 0.0f;
};

// A skinned cloth ("SNUN"): a grid of strands (columns) of joints (rows),
// rest positions as the grid's, link records with the first
// `shape.anchoredRows` rows fixed, one driven node per vertex, skin
// records, chunks (tag and bytes, laid out one after the other in the
// chunk data) and simulated ranges.
struct SkinnedSkinSpec {
  uint32_t vertex = 0;
  std::vector<std::pair<int32_t, float>> influences;  // source, weight
};

struct SkinnedChunkSpec {
  uint32_t tag = 0;
  std::vector<uint8_t> bytes;
};

struct SkinnedClothSpec {
  ClothGridShape shape;
  int32_t node = 0;
  std::vector<int32_t> drivenNodes;  // missing: -1
  std::vector<uint32_t> attachmentGroups;
  std::vector<SkinnedSkinSpec> skins;
  std::vector<SkinnedChunkSpec> chunks;
  std::vector<std::pair<uint32_t, uint32_t>> ranges;  // first, last
  float gravityScale = 1.0f;
  float dragA = 0.0f;
  float dragB = 0.0f;
  float damping = 0.0f;
  float stiffnessH = 1.0f;
  float stiffnessV = 1.0f;
  float stiffnessD = 0.0f;
  float twist[3] = {0, 0, 0};
  float swing[3] = {0, 0, 0};
  float collisionParameter = 0.0f;
  float rate = 60.0f;
  float warmUpTime = 0.0f;
  float warmUpStep = 0.0f;
  float noiseAmplitude = 0.0f;
  float noiseFrequency = 0.0f;
  bool bendToRest = false;
  uint8_t iterations = 1;
};

// The blend weights of a "0WLB" chunk.
SkinnedChunkSpec SkinnedBlendChunk(const std::vector<float>& weights);

M1gSimRecord PonytailRecord(const PonytailSpec& spec);
M1gSimRecord SkinnedClothRecord(const SkinnedClothSpec& spec);

M1gSimRecord ClothGridRecord(const ClothGridSpec& spec);
M1gSimRecord VerletGridRecord(const VerletGridSpec& spec);

// A model of one variation drawing every given cloth (mass-spring k as k,
// Verlet k as 10000 + k) over a skeleton whose node map is 0..3.
M1gFile ClothGridModel(const std::vector<M1gSimRecord>& cloths, const std::vector<M1gSimRecord>& verlets);

// The three grid arrays every kind shares, as bytes.
std::vector<uint8_t> ClothGridRestPositions(const ClothGridShape& shape);
std::vector<uint8_t> ClothGridNeighbours(const ClothGridShape& shape);
std::vector<uint8_t> ClothGridAnchorSkins(const ClothGridShape& shape);

}  // namespace datawriters
