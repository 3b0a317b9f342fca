/*
 * Turns an in-memory description of an effect into the bytes of an XF1G image. The Add functions
 * append nodes to a set and join them by node index, and those that write group, spawner or
 * emitter records also enter the record in one of the set's four lists. BuildXf1gSet then places
 * header, tables and nodes and turns the indices into self-relative links, and BuildXf1g wraps the
 * finished sets in group and emitter records. An index is the size of the node vector just before
 * its node is appended, so nodes must never be removed or reordered before the build.
 */
#include "tools/data_writers/xf1g_writer.h"

#include <algorithm>
#include <bit>
#include <utility>

#include "tools/data_writers/le_bytes.h"

namespace datawriters {

namespace {

// Rounds up to a multiple of `align`, which must not be zero but need not be a power of two. With
// align 8, 356 becomes 360 and 344 stays 344.
uint32_t AlignUp(size_t value, uint32_t align) {
  return static_cast<uint32_t>((value + align - 1) / align * align);
}

// Stores the signed distance from the link word itself to its target, both measured from the start
// of the block. A word at 24 aiming at 72 holds 48; a target before the word gives a negative
// distance.
void PutLink(std::vector<uint8_t>* out, uint32_t at, uint32_t target) {
  PutLe(out, at, static_cast<uint32_t>(static_cast<int32_t>(target) - static_cast<int32_t>(at)), 4);
}

// Lets a float go through PutLe, which writes integer values, with its bit pattern unchanged.
uint32_t FloatBits(float value) { return std::bit_cast<uint32_t>(value); }

void AppendMatrix(std::vector<uint8_t>* out, const std::array<float, 16>& m) {
  for (float value : m) AppendFloatLe(out, value);
}

}  // namespace

// Appends the record, its template and, if wanted, its program, in that fixed order. AddChainGroup
// predicts the index of its style node from this order, so an extra node here would have to be
// counted there too.
uint32_t AddParticleGroup(Xf1gSet* set, const Xf1gParticleGroup& group) {
  const uint32_t record = static_cast<uint32_t>(set->nodes.size());
  Xf1gNode node;
  node.align = 8;
  std::vector<uint8_t>& out = node.bytes;
  out.assign(kXf1gParticleGroupBytes, 0);
  // The size word covers the common 560 bytes and the kind's own bytes, not the template or
  // program. A trail group with 24 kind bytes gets 584.
  PutLe(&out, 0, kXf1gParticleGroupBytes + group.kindBytes.size(), 4);
  PutLe(&out, 4, group.kind, 4);
  PutLe(&out, 8, group.flags, 4);
  PutLe(&out, 12, group.capacityPerBlock, 4);
  PutLe(&out, 16, group.capacityScale, 4);
  // The 76 slots fill bytes 32 to 335, ending just where gapStart begins. A slot of -1 is written
  // as all ones.
  for (size_t i = 0; i < group.slots.size(); ++i) {
    PutLe(&out, 32 + 4 * i, static_cast<uint32_t>(group.slots[i]), 4);
  }
  PutLe(&out, 336, group.gapStart, 4);
  PutLe(&out, 340, group.gapSize, 4);
  PutLe(&out, 344, 0xFFFFFFFFu, 4);  // not in the collision registry
  PutLe(&out, 520, group.operatorCount, 4);
  out[528] = group.killFlags;
  out.insert(out.end(), group.kindBytes.begin(), group.kindBytes.end());

  // These indices are fixed before the nodes exist, so the template must be the next node pushed
  // and the program the one after it. Without a program the word at 28 stays zero.
  const uint32_t templateNode = record + 1;
  node.links.push_back({20, templateNode, 0});
  node.links.push_back({24, kXf1gSetHeaderTarget, 0});
  uint32_t next = templateNode + 1;
  if (group.hasProgram) node.links.push_back({28, next++, 0});
  const std::array<std::pair<uint32_t, int32_t>, 5> nodeLinks = {{{512, group.appearance},
                                                                   {516, group.motion},
                                                                   {524, group.operators},
                                                                   {540, group.region},
                                                                   {544, group.collisionInfo}}};
  // Index 0 is a valid node, so only negative values mean none; their link words keep the zero
  // from the initial fill.
  for (const auto& [at, target] : nodeLinks) {
    if (target >= 0) node.links.push_back({at, static_cast<uint32_t>(target), 0});
  }
  // Kind links count from the start of the whole record, not from the start of kindBytes: kind
  // byte 16 is named as 576.
  node.links.insert(node.links.end(), group.kindLinks.begin(), group.kindLinks.end());
  set->nodes.push_back(std::move(node));

  Xf1gNode templ;
  templ.align = 8;
  // The stride takes the template's first four bytes, so defaults[0] lands at template byte 4.
  // Anyone filling defaults by template offset has to subtract 4, as NestedGroupOf does.
  AppendLe(&templ.bytes, group.stride, 4);
  templ.bytes.insert(templ.bytes.end(), group.defaults.begin(), group.defaults.end());
  // Padding only ever lengthens the template; defaults that run past templateBytes are kept whole.
  if (templ.bytes.size() < group.templateBytes) templ.bytes.resize(group.templateBytes, 0);
  set->nodes.push_back(std::move(templ));

  if (group.hasProgram) {
    Xf1gNode program;
    // A count word, then four bytes for each step: two steps make a node of 12 bytes.
    AppendLe(&program.bytes, group.program.size(), 4);
    for (const auto& [operation, operand] : group.program) {
      AppendLe(&program.bytes, static_cast<uint16_t>(operation), 2);
      AppendLe(&program.bytes, static_cast<uint16_t>(operand), 2);
    }
    set->nodes.push_back(std::move(program));
  }
  set->lists[2].push_back(record);
  return record;
}

// Replaces whatever kind bytes the group had but appends its link. Call it before
// AddParticleGroup, which copies both into the record.
void SetTrailFields(Xf1gParticleGroup* group, const Xf1gTrail& trail) {
  // To byte 584: the trail layouts read the frame table's link at 576 as a
  // group record of that length.
  std::vector<uint8_t>& out = group->kindBytes;
  out.assign(24, 0);
  PutLe(&out, 0, trail.flags, 2);
  PutLe(&out, 2, trail.points, 2);
  PutLe(&out, 4, FloatBits(trail.interval), 4);
  PutLe(&out, 8, FloatBits(trail.decay), 4);
  PutLe(&out, 12, FloatBits(trail.tension), 4);
  if (trail.appearance >= 0) group->kindLinks.push_back({576, static_cast<uint32_t>(trail.appearance), 0});
}

// The group is taken by value, so the caller's copy keeps its own kind bytes and links; here the
// kind bytes are replaced and the links added to.
uint32_t AddChainGroup(Xf1gSet* set, Xf1gParticleGroup group, const Xf1gChain& chain) {
  const uint32_t record = static_cast<uint32_t>(set->nodes.size());
  // The style node follows the record, the template and the optional program. For a record at
  // index 10 it is 13 with a program and 12 without.
  const uint32_t style = record + (group.hasProgram ? 3 : 2);
  group.kindBytes.assign(24, 0);
  PutLe(&group.kindBytes, 16, chain.textureFlags, 2);
  PutLe(&group.kindBytes, 18, chain.textureLength, 2);
  // The record links to itself here, so the built word holds -560, the way back from byte 560 to
  // the record's start.
  group.kindLinks.push_back({560, record, 0});
  if (chain.withStyle) group.kindLinks.push_back({568, style, 0});
  if (chain.appearance >= 0) group.kindLinks.push_back({580, static_cast<uint32_t>(chain.appearance), 0});
  AddParticleGroup(set, group);
  // Must come after AddParticleGroup, or the style node would not land on the index already
  // promised in the link at 568.
  if (chain.withStyle) {
    Xf1gNode node;
    node.align = 8;
    node.bytes.assign(64, 0);
    PutLe(&node.bytes, 32, 5, 2);
    node.bytes[34] = chain.styleDrawFlags;
    PutLe(&node.bytes, 40, chain.styleBlendMode, 2);
    PutLe(&node.bytes, 42, chain.styleShadingKind, 2);
    PutLe(&node.bytes, 44, chain.styleTextureWord, 2);
    PutLe(&node.bytes, 48, chain.styleColour, 4);
    PutLe(&node.bytes, 52, FloatBits(chain.styleWidth), 4);
    set->nodes.push_back(std::move(node));
  }
  return record;
}

// Kind 8 gets the single-state quad layout and any other kind the layout with a state array. The
// result still has to go through AddNestedGroup, which writes the nested fields.
Xf1gParticleGroup NestedGroupOf(uint32_t kind, uint32_t capacity, const std::vector<float>& rates) {
  Xf1gParticleGroup group;
  group.kind = kind;
  group.capacityPerBlock = capacity;
  group.flags = 0x20;  // running
  const bool quad = kind == 8;
  const uint32_t states = quad ? 1 : static_cast<uint32_t>(rates.size());
  // Two rates need 332 + 24 = 356 bytes, rounded to a stride of 360. The quad's 380 always becomes
  // 384, however many rates are given.
  group.stride = AlignUp(quad ? 380 : 332 + 12 * states, 8);
  group.templateBytes = group.stride;
  group.defaults.assign(group.stride - 4, 0);
  // Takes offsets as they stand in the template and shifts them by the four stride bytes that
  // defaults leaves out.
  auto put = [&](uint32_t at, uint32_t value) { PutLe(&group.defaults, at - 4, value, 4); };
  const uint32_t matrix = quad ? 64 : 32;
  // Steps of 20 bytes, four floats and one more, walk the diagonal of a 4x4 matrix; the zero fill
  // supplies the rest of the identity.
  for (uint32_t i = 0; i < 4; ++i) put(matrix + 20 * i, FloatBits(1.0f));
  if (quad) {
    put(32, 2);  // an oriented quad's command code, never drawn
    put(48, 0xFFFFFFFFu);
    // The quad keeps one state, so only the first rate counts, and an empty list gives 0.
    put(368, FloatBits(rates.empty() ? 0.0f : rates[0]));
  } else {
    put(328, states);
    for (uint32_t i = 0; i < states; ++i) put(332 + 12 * i, FloatBits(rates[i]));
  }
  // Slot 6 points 48 bytes into the matrix, at its fourth row, where the translation lies.
  group.slots[5] = static_cast<int32_t>(matrix);
  group.slots[6] = static_cast<int32_t>(matrix + 48);
  group.program = {{0, static_cast<int16_t>(quad ? 7 : 2)}, {1, 8}};
  return group;
}

// A nested record gives bytes from 512 on other meanings than a common one: 520 is the operator
// count in one and the operator link in the other. So the shared fields are saved, cleared for
// AddParticleGroup, and then written at their nested places.
uint32_t AddNestedGroup(Xf1gSet* set, Xf1gParticleGroup group, const Xf1gNested& nested) {
  // The group's own node links move to the nested places.
  const std::array<std::pair<uint32_t, int32_t>, 4> ownLinks = {
      {{512, group.motion}, {520, group.operators}, {528, group.region}, {568, group.collisionInfo}}};
  const uint8_t killFlags = group.killFlags;
  const uint32_t operatorCount = group.operatorCount;
  // Clearing must come before AddParticleGroup. Otherwise it would add links at the common
  // offsets, such as 516, which the nested layout uses for the operator count.
  group.appearance = group.motion = group.region = group.collisionInfo = group.operators = -1;
  group.operatorCount = 0;
  group.killFlags = 0;
  group.kindBytes.assign(kXf1gNestedGroupBytes - kXf1gParticleGroupBytes, 0);
  // Kind byte 12 is record byte 572.
  PutLe(&group.kindBytes, 12, nested.collisionWord, 4);
  const uint32_t record = AddParticleGroup(set, group);
  {
    // This reference holds only while no node is appended, hence the inner scope; the code after
    // it grows the vector and goes back through the index.
    std::vector<uint8_t>& out = set->nodes[record].bytes;
    PutLe(&out, 516, operatorCount, 4);
    out[524] = killFlags;
    PutLe(&out, 536, nested.emitters.size(), 4);
    PutLe(&out, 540, nested.spawners.size(), 4);
    PutLe(&out, 544, nested.children.size(), 4);
    PutLe(&out, 548, nested.fields.size(), 4);
    for (const auto& [at, target] : ownLinks) {
      if (target >= 0) set->nodes[record].links.push_back({at, static_cast<uint32_t>(target), 0});
    }
  }
  // The lists the nested group runs instead of the set.
  auto take = [](std::vector<uint32_t>* list, const std::vector<uint32_t>& nodes) {
    // Removes each occurrence from the list but leaves the node in the set, so indices stay valid
    // and the tables below can still link to it. An index that is not in the list changes nothing.
    for (uint32_t node : nodes) list->erase(std::remove(list->begin(), list->end(), node), list->end());
  };
  take(&set->lists[1], nested.spawners);
  take(&set->lists[2], nested.children);
  take(&set->lists[3], nested.fields);
  // Adds a table node of one link per target and links it from the record. For an empty list the
  // link stays zero, matching the zero count already written.
  auto table = [&](uint32_t linkAt, const std::vector<uint32_t>& targets) {
    if (targets.empty()) return;
    Xf1gNode node;
    node.bytes.assign(4 * targets.size(), 0);
    for (size_t i = 0; i < targets.size(); ++i) node.links.push_back({static_cast<uint32_t>(4 * i), targets[i], 0});
    // The table's index is read as the vector's size, so this line must run before the push.
    set->nodes[record].links.push_back({linkAt, static_cast<uint32_t>(set->nodes.size()), 0});
    set->nodes.push_back(std::move(node));
  };
  std::vector<uint32_t> emitters;
  // Each nested emitter becomes a record, its shape and, if it has spawners, a table of links to
  // them. These spawners are not taken out of list B here; that happens only for those also named
  // in nested.spawners.
  for (const Xf1gNestedEmitter& emitter : nested.emitters) {
    const uint32_t at = static_cast<uint32_t>(set->nodes.size());
    Xf1gNode node;
    node.align = 8;
    node.bytes.assign(kXf1gNestedEmitterBytes, 0);
    PutLe(&node.bytes, 0, kXf1gNestedEmitterBytes, 4);
    PutLe(&node.bytes, 4, emitter.flags, 4);
    PutLe(&node.bytes, 8, emitter.spawners.size(), 4);
    PutLe(&node.bytes, 12, emitter.stateIndex, 4);
    // Back link from the emitter to the group that holds it.
    node.links.push_back({28, record, 0});
    set->nodes.push_back(std::move(node));
    const uint32_t shape = AddEmitterShape(set, emitter.shape);
    // AddEmitterShape may have moved the nodes, so the record is looked up again by index.
    set->nodes[at].links.push_back({16, shape, 0});
    if (!emitter.spawners.empty()) {
      Xf1gNode spawners;
      spawners.bytes.assign(4 * emitter.spawners.size(), 0);
      for (size_t i = 0; i < emitter.spawners.size(); ++i) {
        spawners.links.push_back({static_cast<uint32_t>(4 * i), emitter.spawners[i], 0});
      }
      set->nodes[at].links.push_back({20, static_cast<uint32_t>(set->nodes.size()), 0});
      set->nodes.push_back(std::move(spawners));
    }
    emitters.push_back(at);
  }
  // Runs after the loop because the emitters' indices are known only once all their nodes are in
  // place.
  table(552, emitters);
  table(556, nested.spawners);
  table(560, nested.children);
  table(564, nested.fields);
  return record;
}

uint32_t AddEmitterShape(Xf1gSet* set, const Xf1gEmitterShape& shape) {
  set->nodes.push_back(EmitterShapeNode(shape));
  return static_cast<uint32_t>(set->nodes.size() - 1);
}

// Builds the shape without adding it to a set, so that AddRegionTest can also copy its bytes into
// a larger record.
Xf1gNode EmitterShapeNode(const Xf1gEmitterShape& shape) {
  Xf1gNode node;
  // The larger count wins, so authored parameters are never cut. Three parameters with a
  // paramCount of 5 give 80 + 20 = 100 bytes, the last two floats zero.
  uint32_t count = std::max<uint32_t>(shape.paramCount, static_cast<uint32_t>(shape.params.size()));
  if (shape.kind == 11) {  // an attached point: 152 bytes whose first words are pointers
    node.align = 8;
    // 18 words after the 80-byte head make the 152 bytes.
    count = std::max<uint32_t>(count, 18);
  }
  node.bytes.assign(80 + 4 * count, 0);
  PutLe(&node.bytes, 0, node.bytes.size(), 4);
  PutLe(&node.bytes, 4, static_cast<uint32_t>(shape.kind), 4);
  for (size_t i = 0; i < 16; ++i) PutLe(&node.bytes, 16 + 4 * i, FloatBits(shape.placement[i]), 4);
  for (size_t i = 0; i < shape.params.size(); ++i) PutLe(&node.bytes, 80 + 4 * i, FloatBits(shape.params[i]), 4);
  return node;
}

// Writes the matrix at 16 and its inverse at 80. AddParticleEmitter lays out the same structure by
// hand at byte 160, so a change of offsets here has to be made there as well.
Xf1gNode FollowingTransformNode(const std::array<float, 16>& matrix) {
  Xf1gNode node;
  node.align = 8;
  node.bytes.assign(240, 0);
  PutLe(&node.bytes, 0, 240, 4);
  PutLe(&node.bytes, 4, 1, 2);
  for (size_t i = 0; i < 16; ++i) PutLe(&node.bytes, 16 + 4 * i, FloatBits(matrix[i]), 4);
  // The inverse of a rigid matrix: the rotation transposed, the
  // translation turned back.
  const auto& m = matrix;
  // Starting from the identity leaves the last column at 0, 0, 0, 1, which the loops below do not
  // touch.
  std::array<float, 16> inverse = kXf1gIdentity;
  // Transposing inverts a pure rotation only. A matrix with a scale of 2 would keep the 2 instead
  // of getting 0.5, so callers must pass a rigid one.
  for (int r = 0; r < 3; ++r) {
    for (int c = 0; c < 3; ++c) inverse[4 * r + c] = m[4 * c + r];
  }
  for (int c = 0; c < 3; ++c) {
    // Uses the rotation just transposed, so it must follow that loop. With no rotation, a
    // translation of (5, 0, 0) becomes (-5, 0, 0).
    inverse[12 + c] = -(m[12] * inverse[c] + m[13] * inverse[4 + c] + m[14] * inverse[8 + c]);
  }
  for (size_t i = 0; i < 16; ++i) PutLe(&node.bytes, 80 + 4 * i, FloatBits(inverse[i]), 4);
  PutLe(&node.bytes, 224, 0xFFFFFFFFu, 4);
  PutLe(&node.bytes, 232, 0xFFFFFFFFu, 4);
  return node;
}

uint32_t AddRegionTest(Xf1gSet* set, const Xf1gRegionTest& region) {
  Xf1gNode node;
  node.align = 8;
  node.bytes.assign(384, 0);
  // The size word counts the fixed 384 bytes only; the shape appended behind them carries its own
  // size.
  PutLe(&node.bytes, 0, 384, 4);
  PutLe(&node.bytes, 4, static_cast<uint32_t>(region.kind), 4);
  PutLe(&node.bytes, 8, region.testMask, 4);
  // The transform at 16 follows a matrix it is never handed: it stays the
  // identity.
  const Xf1gNode transform = FollowingTransformNode(kXf1gIdentity);
  // The transform fills bytes 16 to 255 and the attachment matrix starts right after it. Copying
  // the bytes alone is enough, since neither the transform nor the shape has links.
  std::copy(transform.bytes.begin(), transform.bytes.end(), node.bytes.begin() + 16);
  for (size_t i = 0; i < 16; ++i) PutLe(&node.bytes, 256 + 4 * i, FloatBits(region.attachment[i]), 4);
  const Xf1gNode shape = EmitterShapeNode(region.shape);
  // The shape starts at 384, a multiple of 8 in a node aligned to 8, which keeps the alignment an
  // attached point asks for.
  node.bytes.insert(node.bytes.end(), shape.bytes.begin(), shape.bytes.end());
  set->nodes.push_back(std::move(node));
  return static_cast<uint32_t>(set->nodes.size() - 1);
}

// Pushes the record first and its expression and shape nodes after it, adding each link to the
// record once the node's index is known.
uint32_t AddSpawner(Xf1gSet* set, const Xf1gSpawner& spawner) {
  const uint32_t record = static_cast<uint32_t>(set->nodes.size());
  Xf1gNode node;
  node.align = 8;
  node.bytes.assign(kXf1gSpawnerBytes, 0);
  PutLe(&node.bytes, 0, kXf1gSpawnerBytes, 4);
  PutLe(&node.bytes, 4, spawner.flags, 4);
  PutLe(&node.bytes, 8, spawner.lifeBase, 4);
  PutLe(&node.bytes, 12, spawner.lifeRange, 4);
  PutLe(&node.bytes, 24, spawner.frameBase, 4);
  PutLe(&node.bytes, 28, spawner.frameRange, 4);
  PutLe(&node.bytes, 112, FloatBits(spawner.inheritFactor), 4);
  PutLe(&node.bytes, 124, FloatBits(1.0f), 4);
  node.links.push_back({108, kXf1gSetHeaderTarget, 0});
  if (spawner.targetGroup >= 0) node.links.push_back({32, static_cast<uint32_t>(spawner.targetGroup), 0});
  set->nodes.push_back(std::move(node));
  for (const auto& [at, program] : spawner.expressions) {
    Xf1gNode block;
    block.bytes = AssembleExprBlock(program);
    // Alignment counts from the start of the set block, not of the file.
    block.align = 16;
    // If two expressions name the same offset, both blocks are stored, but the later link
    // overwrites the earlier one at build time.
    set->nodes[record].links.push_back({at, static_cast<uint32_t>(set->nodes.size()), 0});
    set->nodes.push_back(std::move(block));
  }
  for (const auto& [at, shape] : spawner.shapes) {
    const uint32_t index = AddEmitterShape(set, shape);
    set->nodes[record].links.push_back({at, index, 0});
  }
  set->lists[1].push_back(record);
  return record;
}

// Appends the record, its working shape, the optional second shape and the tables of children and
// operators, then enters the record in list A.
uint32_t AddParticleEmitter(Xf1gSet* set, const Xf1gParticleEmitter& emitter) {
  const uint32_t record = static_cast<uint32_t>(set->nodes.size());
  Xf1gNode node;
  node.align = 8;
  node.bytes.assign(kXf1gEmitterRecordBytes, 0);
  PutLe(&node.bytes, 0, kXf1gEmitterRecordBytes, 4);
  PutLe(&node.bytes, 4, emitter.flags, 4);
  // Twelve floats fill bytes 60 to 107; the intensity follows at 112.
  for (size_t i = 0; i < 12; ++i) PutLe(&node.bytes, 60 + 4 * i, FloatBits(emitter.paramDefaults[i]), 4);
  PutLe(&node.bytes, 112, FloatBits(emitter.intensityDefault), 4);
  PutLe(&node.bytes, 120, emitter.children.size(), 4);
  PutLe(&node.bytes, 124, emitter.operators.size(), 4);
  // The attachment transform at 160: kind, mode, identity matrices, no
  // attachments.
  PutLe(&node.bytes, 164, static_cast<uint16_t>(emitter.transformKind), 2);
  PutLe(&node.bytes, 166, emitter.transformMode, 2);
  // The matrix and its inverse, at 16 and 80 within the transform at 160. Both are the identity,
  // which is its own inverse.
  for (uint32_t m : {176u, 240u}) {
    for (size_t i = 0; i < 16; ++i) PutLe(&node.bytes, m + 4 * i, FloatBits(kXf1gIdentity[i]), 4);
  }
  PutLe(&node.bytes, 384, 0xFFFFFFFFu, 4);
  PutLe(&node.bytes, 392, 0xFFFFFFFFu, 4);
  node.links.push_back({148, kXf1gSetHeaderTarget, 0});
  set->nodes.push_back(std::move(node));
  // Each node is added before the record's vector entry is taken again:
  // adding may move the nodes.
  const uint32_t shape = AddEmitterShape(set, emitter.shape);
  set->nodes[record].links.push_back({128, shape, 0});
  if (emitter.withTemplate) {
    // A second node with the same bytes, so a change to the working shape leaves this one as it
    // was.
    const uint32_t pristine = AddEmitterShape(set, emitter.shape);
    set->nodes[record].links.push_back({132, pristine, 0});
  }
  // The child and operator tables: links to nodes by index.
  for (const auto& [at, targets] : {std::pair{136u, &emitter.children}, std::pair{144u, &emitter.operators}}) {
    // An empty list gets no table: its link stays zero beside a count of zero.
    if (targets->empty()) continue;
    Xf1gNode table;
    table.bytes.assign(4 * targets->size(), 0);
    for (size_t i = 0; i < targets->size(); ++i) {
      table.links.push_back({static_cast<uint32_t>(4 * i), (*targets)[i], 0});
    }
    set->nodes[record].links.push_back({at, static_cast<uint32_t>(set->nodes.size()), 0});
    set->nodes.push_back(std::move(table));
  }
  set->lists[0].push_back(record);
  return record;
}

// Works in two passes, because a link may point to a node that comes later: first everything is
// placed and its offset noted, then the links are written. Offsets count from the start of this
// block.
std::vector<uint8_t> BuildXf1gSet(const Xf1gSet& set) {
  std::vector<uint8_t> out;
  AppendLe(&out, 0, 4);  // total size, patched below
  AppendLe(&out, set.started, 4);
  for (const auto& list : set.lists) AppendLe(&out, list.size(), 4);
  // The four links start at byte 24, after two words and four counts; an empty list keeps its
  // zero.
  for (size_t i = 0; i < set.lists.size(); ++i) AppendLe(&out, 0, 4);  // table links
  AppendLe(&out, set.fadeActive, 2);
  AppendLe(&out, set.fadeMode, 2);
  AppendFloatLe(&out, set.fadeDuration);
  AppendFloatLe(&out, set.fadeElapsed);
  AppendFloatLe(&out, set.fadeFactor);
  AppendLe(&out, 0, 8);  // the owner, written at run time
  AppendLe(&out, set.subStepCount, 4);
  AppendFloatLe(&out, set.subStepTime);

  std::array<uint32_t, 4> tables{};
  for (size_t l = 0; l < set.lists.size(); ++l) {
    if (set.lists[l].empty()) continue;
    // The first table starts right after the header at 72. If lists A and B hold one element each,
    // B's table is at 76.
    tables[l] = static_cast<uint32_t>(out.size());
    out.resize(out.size() + 4 * set.lists[l].size(), 0);
  }
  std::vector<uint32_t> nodeAt;
  for (const Xf1gNode& node : set.nodes) {
    // Raising the alignment to at least 4 keeps every node at a multiple of 4 and avoids a
    // division by zero in AlignUp. At 76, a node aligned to 8 moves to 80.
    out.resize(AlignUp(out.size(), node.align < 4 ? 4 : node.align), 0);
    nodeAt.push_back(static_cast<uint32_t>(out.size()));
    out.insert(out.end(), node.bytes.begin(), node.bytes.end());
  }
  // Node bytes can have any length, so the end is padded too; the next record in the file then
  // starts at a multiple of 4.
  out.resize(AlignUp(out.size(), 4), 0);

  for (size_t l = 0; l < set.lists.size(); ++l) {
    if (set.lists[l].empty()) continue;
    PutLink(&out, static_cast<uint32_t>(24 + 4 * l), tables[l]);
    for (size_t i = 0; i < set.lists[l].size(); ++i) {
      const uint32_t node = set.lists[l][i];
      // An index beyond the nodes resolves to offset 0, the block's header, and not to an empty
      // link: the word then holds minus its own position.
      PutLink(&out, static_cast<uint32_t>(tables[l] + 4 * i), node < nodeAt.size() ? nodeAt[node] : 0);
    }
  }
  for (size_t n = 0; n < set.nodes.size(); ++n) {
    for (const Xf1gLink& link : set.nodes[n].links) {
      // The header marker is tested first, as it would otherwise count as an index out of range.
      // For it the offset alone is the target; for an unknown node the offset is dropped.
      const uint32_t target = link.target == kXf1gSetHeaderTarget ? link.offset
                              : link.target < nodeAt.size() ? nodeAt[link.target] + link.offset
                                                            : 0;
      // Links are written in order, so the last of several at one offset stands.
      PutLink(&out, nodeAt[n] + link.at, target);
    }
  }
  // Patched last, so that the total includes the final padding.
  PutLe(&out, 0, out.size(), 4);
  return out;
}

// Appends header, group table and records in file order, filling in each offset as it is reached.
// With one group and one emitter the group is at 24, the emitter at 108 and its set at 192.
std::vector<uint8_t> BuildXf1g(const Xf1gFile& file, Xf1gLayout* layout) {
  Xf1gLayout ignored;
  // A local layout takes the place of a null one, so the code below can record offsets without
  // testing. The reset that follows drops what a reused layout held.
  if (layout == nullptr) layout = &ignored;
  *layout = {};
  std::vector<uint8_t> out = {'X', 'F', '1', 'G'};
  for (char c : file.version) out.push_back(static_cast<uint8_t>(c));
  AppendLe(&out, 0, 4);  // total size, patched below
  AppendLe(&out, file.headerWord, 4);
  AppendLe(&out, file.groups.size(), 4);
  const size_t table = out.size();
  out.resize(out.size() + 4 * file.groups.size(), 0);
  for (size_t g = 0; g < file.groups.size(); ++g) {
    const Xf1gGroup& group = file.groups[g];
    // Group table entries are offsets from the start of the file, unlike the self-relative links
    // in a set. The entry must be written before the record is appended, while the size still
    // equals its start.
    PutLe(&out, table + 4 * g, out.size(), 4);
    layout->groups.push_back(static_cast<uint32_t>(out.size()));
    AppendMatrix(&out, group.world);
    AppendFloatLe(&out, group.elapsed);
    AppendFloatLe(&out, group.startDelay);
    AppendFloatLe(&out, group.lifetime);
    AppendLe(&out, group.stateFlags, 4);
    AppendLe(&out, group.emitters.size(), 4);
    for (const Xf1gEmitter& emitter : group.emitters) {
      // Emitter and set offsets run on across groups in one flat list, so the second group's first
      // emitter follows the first group's last.
      layout->emitters.push_back(static_cast<uint32_t>(out.size()));
      AppendLe(&out, emitter.kind, 4);
      AppendMatrix(&out, emitter.local);
      AppendFloatLe(&out, emitter.time);
      AppendLe(&out, emitter.words[0], 4);
      AppendLe(&out, emitter.words[1], 4);
      AppendLe(&out, emitter.flags, 4);
      layout->sets.push_back(static_cast<uint32_t>(out.size()));
      // The set is built on its own from offset 0 and copied in as it is; its links hold
      // distances, so they stay right wherever the block lands.
      const std::vector<uint8_t> set = BuildXf1gSet(emitter.set);
      out.insert(out.end(), set.begin(), set.end());
    }
  }
  PutLe(&out, 8, out.size(), 4);
  return out;
}

}  // namespace datawriters
