#pragma once
// Xf1gWriter: builds the bytes of an effect file ("XF1G"): header, group
// table, group records with their emitter entries, and each emitter's
// particle set block built from nodes, with every self-relative link and
// every size computed.
//
//   datawriters::Xf1gFile file;
//   file.groups.push_back({});
//   file.groups[0].emitters.push_back({});
//   std::vector<uint8_t> image = datawriters::BuildXf1g(file);
//
// A particle set block is its 72-byte header, the link tables of its
// non-empty lists, then its nodes in order (each at a multiple of 4). A
// node's links name another node (and an offset inside it). Broken files
// are made by editing the bytes at the offsets the layout reports.

#include <array>
#include <cstdint>
#include <vector>

namespace datawriters {

struct Xf1gLink {
  uint32_t at = 0;      // byte offset of the link word inside its node
  uint32_t target = 0;  // index of the node it designates
  uint32_t offset = 0;  // bytes into that node
};

struct Xf1gNode {
  std::vector<uint8_t> bytes;
  std::vector<Xf1gLink> links;
};

struct Xf1gSet {
  uint32_t started = 0;
  uint16_t fadeActive = 0;
  uint16_t fadeMode = 0;
  float fadeDuration = 0.0f;
  float fadeElapsed = 0.0f;
  float fadeFactor = 1.0f;
  uint32_t subStepCount = 0;
  float subStepTime = 0.0f;
  std::vector<Xf1gNode> nodes;
  // The elements of lists A..D (emitters, spawners, groups, force fields)
  // as node indices.
  std::array<std::vector<uint32_t>, 4> lists;
};

inline constexpr std::array<float, 16> kXf1gIdentity = {1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1};

struct Xf1gEmitter {
  uint32_t kind = 1;  // 1 = particle effect
  std::array<float, 16> local = kXf1gIdentity;
  float time = 0.0f;
  std::array<uint32_t, 2> words = {0, 0};
  uint32_t flags = 1;  // bit 0 active
  Xf1gSet set;
};

struct Xf1gGroup {
  std::array<float, 16> world = kXf1gIdentity;
  float elapsed = 0.0f;
  float startDelay = 0.0f;
  float lifetime = -1.0f;  // below 0: endless
  uint32_t stateFlags = 1;  // bit 0 playing, bit 1 started
  std::vector<Xf1gEmitter> emitters;
};

struct Xf1gFile {
  std::array<char, 4> version = {'5', '2', '0', '0'};
  uint32_t headerWord = 0;  // the header word the readers skip
  std::vector<Xf1gGroup> groups;
};

// Where the parts of a built file lie, for tests that break them.
struct Xf1gLayout {
  std::vector<uint32_t> groups;    // group record offsets
  std::vector<uint32_t> emitters;  // emitter entry offsets, in file order
  std::vector<uint32_t> sets;      // particle set block offsets, in file order
};

inline constexpr uint32_t kXf1gHeaderBytes = 20;
inline constexpr uint32_t kXf1gGroupBytes = 84;
inline constexpr uint32_t kXf1gEmitterBytes = 84;
inline constexpr uint32_t kXf1gSetHeaderBytes = 72;

std::vector<uint8_t> BuildXf1gSet(const Xf1gSet& set);
std::vector<uint8_t> BuildXf1g(const Xf1gFile& file, Xf1gLayout* layout = nullptr);

}  // namespace datawriters
