/*
 * Builds simulation records for grid cloths, ponytails and skinned cloths, each a list of 32-bit
 * words plus byte arrays. Grid builders lay particles out row by row, so the index r x columns + c
 * ties together rest positions, neighbours, strand starts and anchor rows. The record functions
 * store counts in the words and push the arrays in a fixed order, as position alone tells the
 * fields apart. ClothGridModel wraps finished mass-spring and Verlet records in a small model
 * whose meshes refer to them by number.
 */
#include "tools/data_writers/cloth_grid_writer.h"

#include <bit>

#include "tools/data_writers/le_bytes.h"

namespace datawriters {

namespace {

uint32_t Bits(float f) { return std::bit_cast<uint32_t>(f); }

// The argument's type picks the overload and so the number of bytes written, one for uint8_t and
// four for the rest. Calls spell out uint32_t{0} or uint8_t{0} because another width would shift
// the fields behind it.
void Put(std::vector<uint8_t>* out, float value) { AppendFloatLe(out, value); }
void Put(std::vector<uint8_t>* out, int32_t value) { AppendLe(out, static_cast<uint32_t>(value), 4); }
void Put(std::vector<uint8_t>* out, uint32_t value) { AppendLe(out, value, 4); }
void Put(std::vector<uint8_t>* out, uint8_t value) { AppendLe(out, value, 1); }

std::vector<uint8_t> Words(const std::vector<uint32_t>& words) {
  std::vector<uint8_t> out;
  for (uint32_t w : words) Put(&out, w);
  return out;
}

uint32_t Count(const ClothGridShape& s) { return s.columns * s.rows; }
// Clamped to the grid: anchoredRows 5 with 4 columns and 3 rows gives 12 particles, not 20.
uint32_t Anchored(const ClothGridShape& s) { return s.columns * (s.anchoredRows < s.rows ? s.anchoredRows : s.rows); }

}  // namespace

std::vector<uint8_t> ClothGridRestPositions(const ClothGridShape& s) {
  std::vector<uint8_t> out;
  for (uint32_t r = 0; r < s.rows; ++r) {
    for (uint32_t c = 0; c < s.columns; ++c) {
      Put(&out, static_cast<float>(c) * s.spacing);
      Put(&out, -static_cast<float>(r) * s.spacing);
      Put(&out, 0.0f);
      Put(&out, 1.0f);
    }
  }
  return out;
}

// Each particle takes 24 bytes, four signed indices and two floats, and SkinnedClothRecord slices
// the result by that size, so the two must change together. With 3 columns and 2 rows, particle 4
// gets left 3, right 5, up 1 and down -1.
std::vector<uint8_t> ClothGridNeighbours(const ClothGridShape& s) {
  std::vector<uint8_t> out;
  for (uint32_t r = 0; r < s.rows; ++r) {
    for (uint32_t c = 0; c < s.columns; ++c) {
      const int32_t i = static_cast<int32_t>(r * s.columns + c);
      const int32_t columns = static_cast<int32_t>(s.columns);
      Put(&out, c > 0 ? i - 1 : -1);
      Put(&out, c + 1 < s.columns ? i + 1 : -1);
      Put(&out, r > 0 ? i - columns : -1);
      Put(&out, r + 1 < s.rows ? i + columns : -1);
      Put(&out, s.spacing);
      Put(&out, s.spacing);
    }
  }
  return out;
}

// Emits one 48-byte record per anchored particle and none for free ones, so the length follows the
// count stored in the third word of the mass-spring and Verlet records.
std::vector<uint8_t> ClothGridAnchorSkins(const ClothGridShape& s) {
  std::vector<uint8_t> out;
  for (uint32_t i = 0; i < Anchored(s); ++i) {
    // The grid's normal: (down - up) x (right - left) is +z.
    for (float f : {0.0f, 0.0f, 1.0f, 0.0f}) Put(&out, f);
    for (float f : {1.0f, 0.0f, 0.0f, 0.0f}) Put(&out, f);
    Put(&out, uint32_t{1});
    // With entries {2, 3} and four anchored particles, the skins use 2, 3, 0 and 0.
    const uint8_t entry = i < s.anchorEntries.size() ? s.anchorEntries[i] : 0;
    for (uint8_t b : {entry, uint8_t{0}, uint8_t{0}, uint8_t{0}}) Put(&out, b);
    Put(&out, uint32_t{0});
    Put(&out, uint32_t{0});
  }
  return out;
}

M1gSimRecord ClothGridRecord(const ClothGridSpec& spec) {
  const ClothGridShape& s = spec.shape;
  // Both strand families share one list, down strands first, and the two counts tell where it
  // splits. With 4 columns and 3 rows it holds 0, 1, 2, 3, then 0, 4, 8, so startsA is 4 and
  // startsB is 3.
  std::vector<uint32_t> starts;
  if (spec.strandsDown) {
    for (uint32_t c = 0; c < s.columns; ++c) starts.push_back(c);
  }
  const uint32_t startsA = static_cast<uint32_t>(starts.size());
  if (spec.strandsAcross) {
    for (uint32_t r = 0; r < s.rows; ++r) starts.push_back(r * s.columns);
  }
  const uint32_t startsB = static_cast<uint32_t>(starts.size()) - startsA;
  M1gSimRecord record;
  // The literal zeros hold places and must stay, or later words shift. One word packs subSteps
  // into its low 16 bits and planes into bit 24: 2 sub-steps with planes give 0x01000002.
  record.words = {static_cast<uint32_t>(spec.node),
                  Count(s),
                  Anchored(s),
                  startsA,
                  startsB,
                  static_cast<uint32_t>(spec.attachmentGroups.size()),
                  0,
                  0,
                  spec.anchorList,
                  Bits(spec.gravityScale),
                  Bits(spec.dragA),
                  Bits(spec.dragB),
                  Bits(spec.stiffnessH),
                  Bits(spec.stiffnessV),
                  Bits(spec.stiffnessS),
                  Bits(spec.strandLimitFactor),
                  Bits(spec.collisionParameter),
                  Bits(spec.baseRate),
                  uint32_t{spec.subSteps} | (spec.planes ? 1u << 24 : 0u),
                  Bits(spec.warmUpTime),
                  Bits(spec.warmUpStep),
                  Bits(spec.gustAmount),
                  Bits(spec.gustRate),
                  Bits(spec.strandParameter),
                  0};
  record.arrays = {ClothGridRestPositions(s), ClothGridNeighbours(s), ClothGridAnchorSkins(s), Words(starts),
                   Words(spec.attachmentGroups)};
  return record;
}

M1gSimRecord VerletGridRecord(const VerletGridSpec& spec) {
  const ClothGridShape& s = spec.shape;
  M1gSimRecord record;
  // Three iterations with keepDirection give 0x00030001.
  const uint32_t flags = (spec.keepDirection ? 1u : 0u) | (uint32_t{spec.iterations} << 16);
  record.words = {static_cast<uint32_t>(spec.node),
                  Count(s),
                  Anchored(s),
                  static_cast<uint32_t>(spec.attachmentGroups.size()),
                  spec.anchorList,
                  Bits(spec.gravityScale),
                  Bits(spec.dragA),
                  Bits(spec.dragB),
                  Bits(spec.damping),
                  Bits(spec.stiffnessH),
                  Bits(spec.stiffnessV),
                  Bits(spec.stiffnessD),
                  Bits(spec.angle1[0]),
                  Bits(spec.angle1[1]),
                  Bits(spec.angle1[2]),
                  Bits(spec.angle2[0]),
                  Bits(spec.angle2[1]),
                  Bits(spec.angle2[2]),
                  Bits(spec.collisionParameter),
                  Bits(spec.rate),
                  Bits(spec.warmUpTime),
                  Bits(spec.warmUpStep),
                  Bits(spec.gustAmount),
                  Bits(spec.gustRate),
                  flags};
  record.arrays = {ClothGridRestPositions(s), ClothGridNeighbours(s), ClothGridAnchorSkins(s),
                   Words(spec.attachmentGroups)};
  return record;
}

M1gSimRecord PonytailRecord(const PonytailSpec& spec) {
  M1gSimRecord record;
  // Each byte is widened before its shift, and bits 16 to 23 stay zero: subSteps 2, keepRelative 1
  // and sphereBits 5 give 0x05000102.
  const uint32_t bytes =
      uint32_t{spec.subSteps} | (uint32_t{spec.keepRelative} << 8) | (uint32_t{spec.sphereBits} << 24);
  record.words = {static_cast<uint32_t>(spec.rootNode),
                  static_cast<uint32_t>(spec.tipNode),
                  static_cast<uint32_t>(spec.joints.size()),
                  static_cast<uint32_t>(spec.attachmentGroups.size()),
                  Bits(spec.gravityScale),
                  Bits(spec.airDrag),
                  Bits(spec.sphereStiffness),
                  Bits(spec.twistStiffness),
                  Bits(spec.bendStiffnessY),
                  Bits(spec.bendStiffnessZ),
                  Bits(spec.stretchLimit),
                  Bits(spec.collisionParameter),
                  Bits(spec.baseRate),
                  bytes,
                  Bits(spec.warmUpTime),
                  Bits(spec.warmUpStep),
                  Bits(spec.gustAmount),
                  Bits(spec.gustRate),
                  0,
                  0};
  std::vector<uint8_t> joints;
  for (const PonytailJointSpec& j : spec.joints) {
    Put(&joints, j.node);
    // These three zero words and the one after the widths bring every joint to 32 bytes.
    for (int i = 0; i < 3; ++i) Put(&joints, uint32_t{0});
    Put(&joints, j.restLength);
    Put(&joints, j.halfWidthA);
    Put(&joints, j.halfWidthB);
    Put(&joints, uint32_t{0});
  }
  record.arrays = {joints, Words(spec.attachmentGroups)};
  return record;
}

SkinnedChunkSpec SkinnedBlendChunk(const std::vector<float>& weights) {
  // Appended low byte first, this tag reads 0WLB in the file.
  SkinnedChunkSpec chunk{0x424C5730u, {}};
  for (float w : weights) Put(&chunk.bytes, w);
  return chunk;
}

M1gSimRecord SkinnedClothRecord(const SkinnedClothSpec& spec) {
  const ClothGridShape& s = spec.shape;
  const uint32_t n = Count(s);
  std::vector<uint8_t> links;
  const std::vector<uint8_t> neighbours = ClothGridNeighbours(s);
  for (uint32_t i = 0; i < n; ++i) {
    // Joins the particle's 24 neighbour bytes with a fixed flag and a zero word into a 32-byte
    // link. With 8 columns and one anchored row, particles 0 to 7 get flag 1.
    links.insert(links.end(), neighbours.begin() + 24 * i, neighbours.begin() + 24 * (i + 1));
    Put(&links, i < Anchored(s) ? 1u : 0u);
    Put(&links, uint32_t{0});
  }
  std::vector<uint8_t> driven;
  for (uint32_t i = 0; i < n; ++i) Put(&driven, i < spec.drivenNodes.size() ? spec.drivenNodes[i] : -1);
  std::vector<uint8_t> skins;
  for (const SkinnedSkinSpec& skin : spec.skins) {
    Put(&skins, skin.vertex);
    Put(&skins, static_cast<uint32_t>(skin.influences.size()));
    // Sources and weights take four slots each, so a skin with two influences gets two more of
    // source 0 and weight 0, and records stay at 48 bytes.
    for (size_t k = 0; k < 4; ++k) Put(&skins, k < skin.influences.size() ? skin.influences[k].first : 0);
    for (size_t k = 0; k < 4; ++k) Put(&skins, k < skin.influences.size() ? skin.influences[k].second : 0.0f);
    Put(&skins, uint32_t{0});
    Put(&skins, uint32_t{0});
  }
  std::vector<uint8_t> table, data;
  for (const SkinnedChunkSpec& chunk : spec.chunks) {
    Put(&table, chunk.tag);
    // The offset is taken before the chunk's bytes are appended, so it marks their start: chunks
    // of 8 and 12 bytes get offsets 0 and 8.
    Put(&table, static_cast<uint32_t>(data.size()));
    Put(&table, uint32_t{0});
    Put(&table, uint32_t{0});
    data.insert(data.end(), chunk.bytes.begin(), chunk.bytes.end());
  }
  std::vector<uint8_t> ranges;
  for (const auto& [first, last] : spec.ranges) {
    Put(&ranges, first);
    Put(&ranges, last);
  }
  M1gSimRecord record;
  record.words = {static_cast<uint32_t>(spec.node),
                  n,
                  0,
                  static_cast<uint32_t>(spec.attachmentGroups.size()),
                  static_cast<uint32_t>(spec.skins.size()),
                  static_cast<uint32_t>(spec.chunks.size()),
                  static_cast<uint32_t>(data.size()),
                  static_cast<uint32_t>(spec.ranges.size()),
                  0,
                  0,
                  0,
                  0};
  // These 19 floats follow the 12 words above, which puts the flags in word 31; adding one moves
  // everything behind it.
  for (float f : {spec.gravityScale, spec.dragA, spec.dragB, spec.damping, spec.stiffnessH, spec.stiffnessV,
                  spec.stiffnessD, spec.twist[0], spec.twist[1], spec.twist[2], spec.swing[0], spec.swing[1],
                  spec.swing[2], spec.collisionParameter, spec.rate, spec.warmUpTime, spec.warmUpStep,
                  spec.noiseAmplitude, spec.noiseFrequency}) {
    record.words.push_back(Bits(f));
  }
  record.words.push_back((spec.bendToRest ? 1u : 0u) | (uint32_t{spec.iterations} << 16));
  // Zeros fill the record from 32 words up to its fixed 48.
  record.words.resize(48, 0);
  record.arrays = {ClothGridRestPositions(s), links, driven, Words(spec.attachmentGroups), skins, table, data, ranges};
  return record;
}

M1gFile ClothGridModel(const std::vector<M1gSimRecord>& cloths, const std::vector<M1gSimRecord>& verlets) {
  M1gFile file;
  file.geometry.emplace();
  M1gGroup group;
  for (size_t i = 0; i < cloths.size(); ++i) group.meshes.push_back({"cloth", 1, 0, 0, static_cast<uint16_t>(i), {}});
  for (size_t i = 0; i < verlets.size(); ++i) {
    // Counting from 10000 keeps these numbers apart from the mass-spring ones while there are at
    // most 10000 of those; the sum must also fit 16 bits.
    group.meshes.push_back({"verlet", 1, 0, 0, static_cast<uint16_t>(10000 + i), {}});
  }
  file.geometry->groups.push_back(group);
  M1gSkeleton skeleton;
  skeleton.nodeMap = {0, 1, 2, 3};
  skeleton.bones.resize(4);
  file.skeletons.push_back(skeleton);
  // A block is added only when it has records, in the same order the meshes above were numbered.
  if (!cloths.empty()) file.blocks.push_back({"ONUN", "3300", {{1, cloths}}});
  if (!verlets.empty()) file.blocks.push_back({"VNUN", "0100", {{1, verlets}}});
  return file;
}

}  // namespace datawriters
