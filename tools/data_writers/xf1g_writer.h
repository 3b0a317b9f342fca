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
#include <utility>
#include <vector>

#include "tools/data_writers/effect_expr_assembler.h"

namespace datawriters {

// A link target that names the set block's own header.
inline constexpr uint32_t kXf1gSetHeaderTarget = 0xFFFFFFFFu;

struct Xf1gLink {
  uint32_t at = 0;      // byte offset of the link word inside its node
  uint32_t target = 0;  // index of the node it designates (or kXf1gSetHeaderTarget)
  uint32_t offset = 0;  // bytes into that node
};

struct Xf1gNode {
  std::vector<uint8_t> bytes;
  std::vector<Xf1gLink> links;
  uint32_t align = 4;  // the node starts at a multiple of this inside the block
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

// A particle group: its record (the common 560 bytes and the kind's own
// bytes), its particle template and its init program, each a node of the
// set; AddParticleGroup appends them and lists the record in list C.
struct Xf1gParticleGroup {
  uint32_t kind = 0;
  uint32_t flags = 0;
  uint32_t capacityPerBlock = 0;
  uint32_t capacityScale = 1;
  uint32_t stride = 112;  // written as the template's first word
  // The template's bytes after its first word (defaults of the particle);
  // zero-filled to `templateBytes` when shorter.
  std::vector<uint8_t> defaults;
  uint32_t templateBytes = 112;
  std::array<int32_t, 76> slots;  // -1: no such slot
  uint32_t gapStart = 0xFFFFFFFFu;
  uint32_t gapSize = 0;
  uint8_t killFlags = 0;
  bool hasProgram = true;
  std::vector<std::array<int16_t, 2>> program;  // (operation, operand)
  std::vector<uint8_t> kindBytes;               // the record from byte 560 on
  std::vector<Xf1gLink> kindLinks;              // links inside kindBytes (record bytes)
  // Node links of the record, as node indices of the set (-1 none): the
  // UV frame table, the motion node, the region and the collision
  // information; and the operators' count and table node.
  int32_t appearance = -1;
  int32_t motion = -1;
  int32_t region = -1;
  int32_t collisionInfo = -1;
  uint32_t operatorCount = 0;
  int32_t operators = -1;

  Xf1gParticleGroup() { slots.fill(-1); }
};

inline constexpr uint32_t kXf1gParticleGroupBytes = 560;

// Returns the node index of the group record.
uint32_t AddParticleGroup(Xf1gSet* set, const Xf1gParticleGroup& group);

// A trail group's own fields (kinds 4, 5, 6), record bytes 560..579 (the
// record written to byte 584).
struct Xf1gTrail {
  uint16_t flags = 0;
  uint16_t points = 8;
  float interval = 0.1f;
  float decay = 0.0f;
  float tension = 0.0f;
  int32_t appearance = -1;  // node index of the trail's UV frame table
};
// Writes the trail fields as the group's kind bytes (and the link).
void SetTrailFields(Xf1gParticleGroup* group, const Xf1gTrail& trail);

// A chain group's texture settings and style record (kind 9). The
// settings live in the group's own record (its link at 560 designates the
// record itself; flags at 576, length at 578, the UV frame table's link at
// 580); the style record is a node of its own after the group's (link at
// 568): laid out like a particle with its command head at 32, colour at
// 48 and width at 52.
struct Xf1gChain {
  uint16_t textureFlags = 0;
  uint16_t textureLength = 0;
  int32_t appearance = -1;
  bool withStyle = true;
  uint8_t styleDrawFlags = 0;
  uint16_t styleBlendMode = 0;
  uint16_t styleShadingKind = 0;
  uint16_t styleTextureWord = 0;
  uint32_t styleColour = 0xFFFFFFFFu;
  float styleWidth = 1.0f;
};
// Returns the node index of the group record.
uint32_t AddChainGroup(Xf1gSet* set, Xf1gParticleGroup group, const Xf1gChain& chain);

// An emitter shape node: header (size, kind), placement, parameters (the
// authored ones; the rest zero up to `paramCount`).
struct Xf1gEmitterShape {
  int32_t kind = 10;  // a point
  std::array<float, 16> placement = kXf1gIdentity;
  std::vector<float> params;
  uint32_t paramCount = 0;  // the kind's full parameter count
};

// Returns the node index of the shape.
uint32_t AddEmitterShape(Xf1gSet* set, const Xf1gEmitterShape& shape);
Xf1gNode EmitterShapeNode(const Xf1gEmitterShape& shape);

// A nested group (kinds 3 and 8): its nested emitters, and the spawners,
// child groups and force fields it holds (node indices of records already
// added; AddNestedGroup takes them out of lists B, C and D, which the
// nested group runs instead). Its own fields replace the common ones from
// record byte 512 on (motion, operators, kill flags, region, collision
// information), so the group's own `motion`, `operators`, `region`,
// `collisionInfo` and `killFlags` are written there; the record runs to
// byte 584 (layout 7 reads a frame table link at 580).
struct Xf1gNestedEmitter {
  uint32_t flags = 1;  // bits 0..2 rate mode (1: per second)
  uint32_t stateIndex = 0;
  Xf1gEmitterShape shape;
  std::vector<uint32_t> spawners;  // node indices of spawner records
};
struct Xf1gNested {
  std::vector<Xf1gNestedEmitter> emitters;
  std::vector<uint32_t> spawners;
  std::vector<uint32_t> children;
  std::vector<uint32_t> fields;
  uint32_t collisionWord = 0;
};
inline constexpr uint32_t kXf1gNestedGroupBytes = 584;
inline constexpr uint32_t kXf1gNestedEmitterBytes = 40;
// A nested group of `kind` (3 or 8) with its layout, placement and
// template defaults, `rates` the default rate of each emission state
// (kind 3: template words 328 and 332 + 12 i; kind 8: the one state at
// 368): kind 3 layout 2 (matrix at 32, transform at 96, age
// 320, states from 332), kind 8 layout 7 (command at 32, matrix at 64,
// transform at 144, the state at 368); slots 5 and 6 on the matrix.
Xf1gParticleGroup NestedGroupOf(uint32_t kind, uint32_t capacity, const std::vector<float>& rates);
// Returns the node index of the group record.
uint32_t AddNestedGroup(Xf1gSet* set, Xf1gParticleGroup group, const Xf1gNested& nested);

// An attachment transform (240 bytes, at a multiple of 8) that follows a
// matrix it is never handed: it stays at `matrix` (rigid), with its
// inverse, and follows no attachments.
Xf1gNode FollowingTransformNode(const std::array<float, 16>& matrix);

// A particle group's region test (384 bytes and its shape): a kind, a test
// mask, the attachment matrix (world to region while its transform stays
// the identity) and the shape.
struct Xf1gRegionTest {
  int32_t kind = 0;
  uint32_t testMask = 0;
  std::array<float, 16> attachment = kXf1gIdentity;
  Xf1gEmitterShape shape;
};
// Returns the node index of the record, for Xf1gParticleGroup::region.
uint32_t AddRegionTest(Xf1gSet* set, const Xf1gRegionTest& region);

// A particle spawner (160 bytes): its expressions become program-block
// nodes built by the expression assembler, its shapes shape nodes.
struct Xf1gSpawner {
  uint32_t flags = 0;
  uint32_t lifeBase = 0;
  uint32_t lifeRange = 0;
  uint32_t frameBase = 0;
  uint32_t frameRange = 0;
  int32_t targetGroup = -1;  // node index of a group record
  float inheritFactor = 0.0f;
  // (byte offset of the link in the record, program): 36 count, 40 the
  // particle transform (a matrix program), 52 angle, 60 direction scale,
  // 64..88 values, 92..104 colour factors.
  std::vector<std::pair<uint32_t, ExprArg>> expressions;
  // (byte offset of the link: 44 velocity, 48 axis, 56 direction, shape).
  std::vector<std::pair<uint32_t, Xf1gEmitterShape>> shapes;
};

inline constexpr uint32_t kXf1gSpawnerBytes = 160;

// Appends the spawner's nodes and lists it in list B; returns the node
// index of its record.
uint32_t AddSpawner(Xf1gSet* set, const Xf1gSpawner& spawner);

// A particle emitter (416 bytes) with its working shape, its children (node
// indices of spawner records) and its attachment transform's kind.
struct Xf1gParticleEmitter {
  uint32_t flags = 0;
  std::array<float, 12> paramDefaults = {1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1};
  float intensityDefault = 0.0f;
  Xf1gEmitterShape shape;
  bool withTemplate = false;  // a pristine copy of the shape as well
  std::vector<uint32_t> children;
  std::vector<uint32_t> operators;  // node indices of field operators
  int16_t transformKind = 1;  // follow a matrix
  uint16_t transformMode = 0;
};

inline constexpr uint32_t kXf1gEmitterRecordBytes = 416;

// Appends the emitter's nodes and lists it in list A; returns the node
// index of its record.
uint32_t AddParticleEmitter(Xf1gSet* set, const Xf1gParticleEmitter& emitter);

std::vector<uint8_t> BuildXf1gSet(const Xf1gSet& set);
std::vector<uint8_t> BuildXf1g(const Xf1gFile& file, Xf1gLayout* layout = nullptr);

}  // namespace datawriters
