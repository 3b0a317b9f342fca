// Sections: the container check, loading, the image.

#include "engine/effect/effect_data.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <new>
#include <vector>

#include "engine/core/files/input_stream.h"
#include "engine/core/memory/dx9_system.h"
#include "engine/core/memory/i_memory_allocator.h"
#include "engine/effect/collision_shape.h"
#include "engine/effect/effect_alloc_tag.h"
#include "engine/effect/effect_expression.h"
#include "engine/effect/emitter_shape.h"
#include "engine/effect/particle_emitter.h"
#include "engine/effect/particle_placement.h"
#include "engine/effect/particle_spawner.h"
#include "engine/effect/particle_group.h"
#include "engine/effect/particle_init_program.h"
#include "engine/effect/particle_node_check.h"
#include "engine/effect/particle_set.h"
#include "engine/effect/region_test.h"
#include "engine/effect/mesh_particle_group.h"
#include "engine/effect/nested_particle_group.h"
#include "engine/effect/quad_particle_group.h"
#include "engine/effect/chain_particle_group.h"
#include "engine/effect/trail_particle_group.h"

namespace hxgl {

namespace {

// The file bytes are followed by this many zero bytes in the image.
constexpr uint32_t kImagePadding = 16;

template <typename T>
T ReadAt(const uint8_t* image, uint64_t offset) {
  T value;
  std::memcpy(&value, image + offset, sizeof(T));
  return value;
}

bool Fits(uint64_t offset, uint64_t bytes, uint64_t size) { return offset <= size && bytes <= size - offset; }

// Where a link word at `at` inside a block of `size` bytes leads: the
// target's offset, or -1 when the link is 0 or the target lies outside.
int64_t LinkTarget(const uint8_t* block, uint64_t at, uint32_t size) {
  const int32_t link = ReadAt<int32_t>(block, at);
  const int64_t target = static_cast<int64_t>(at) + link;
  if (link == 0 || target < 0 || static_cast<uint64_t>(target) >= size) return -1;
  return target;
}

// The bytes one slot's field takes in a particle.
uint32_t SlotWidth(uint32_t slot) {
  switch (slot) {
    case 5: case 7: case 8: case 12: case 13: case 18: case 19:
      return 64;
    case 6: case 9: case 10: case 11: case 14: case 15: case 16: case 17:
    case 20: case 21: case 22: case 23: case 24: case 25: case 26:
      return 16;
    case PARTICLE_SLOT_OWNER:
      return sizeof(void*);
    default:
      return 4;
  }
}

// A slot field of `width` bytes inside a record of `stride` bytes, clear of
// the record's storage header.
bool SlotFits(int32_t offset, uint32_t width, uint32_t stride) {
  return offset >= static_cast<int32_t>(sizeof(EffectRecordHeader)) && offset % 4 == 0 &&
         uint64_t(uint32_t(offset)) + width <= stride;
}

// The particle bytes the fixed-place marks of init operation 16 write.
uint32_t LayoutMarkBytes(int16_t operand) {
  switch (operand) {
    case 0: return 164;
    case 1: return 276;
    default: return 208;
  }
}

// The particle byte ranges each fixed-place mark of init operation 16
// writes: mark 0 the empty-ring words of the facing trails, mark 1 those of
// the oriented trail, mark 2 the chain's style address.
struct MarkRange {
  uint32_t from;
  uint32_t to;
};
constexpr MarkRange kMarkRanges[3][2] = {{{80, 82}, {160, 164}}, {{128, 130}, {272, 276}}, {{200, 208}, {200, 208}}};

// The one group kind each mark is laid out for.
bool MarkFitsKind(uint32_t kind, int16_t mark) {
  switch (mark) {
    case 0: return kind == 4 || kind == 5;
    case 1: return kind == 6;
    case 2: return kind == 9;
    default: return false;
  }
}

// The draw command code the particles of a kind carry: the layouts copy it
// from template byte 32 and the draw table obeys it, so a code another
// kind's record does not hold (a callback, a mesh part, an inner command)
// would be taken from particle bytes that are not that. -1: the kind draws
// nothing.
int32_t KindCommandCode(uint32_t kind) {
  switch (kind) {
    case 0: return 0;
    case 1: return 1;
    case 2: return 2;
    case 4: case 5: case 6: case 9: return 5;
    case 7: return 6;
    default: return -1;
  }
}

// The template colour word a trail or chain kind's events write.
uint32_t TrailColourOffset(uint32_t kind) { return kind == kChainKind ? kChainColour : TrailLayoutOf(kind).colour; }

// Where a template field at `offset` lies once the template's gap is
// taken out, or -1 when the gap would carry it below `floor`.
int64_t MovedTemplateField(const ParticleGroup& group, uint32_t offset, uint32_t floor) {
  if (offset <= group.TemplateGapStart) return offset;
  if (group.TemplateGapSize > offset || offset - group.TemplateGapSize < floor) return -1;
  return offset - group.TemplateGapSize;
}

// A region test record: aligned for its transform's pointers, of a kind
// the table holds, with a shape node whose parameters it holds.
XF1G_FAULT_ID CheckRegion(const uint8_t* block, uint32_t size, uint64_t linkAt, SetBlockExtents* extents) {
  const int64_t at = LinkTarget(block, linkAt, size);
  if (at < 0 || at % 8 != 0 || !Fits(static_cast<uint64_t>(at), kRegionShapeAt + sizeof(EffectNodeHeader), size)) {
    return XF1G_BAD_NODE;
  }
  const int32_t kind = ReadAt<int32_t>(block, static_cast<uint64_t>(at) + offsetof(RegionTest, kind));
  if (kind < 0 || kind >= REGION_TEST_KIND_COUNT) return XF1G_BAD_NODE;
  const EffectNodeHeader shape = ReadAt<EffectNodeHeader>(block, static_cast<uint64_t>(at) + kRegionShapeAt);
  if (!IsEffectNodeKind(EFFECT_NODE_EMITTER_SHAPE, shape.kind)) return XF1G_BAD_SHAPE;
  // An attached point here is only a place: a region never binds, counts
  // or reads its resource words.
  if (shape.size != EmitterShapeNodeSize(shape.kind) ||
      !Fits(static_cast<uint64_t>(at), RegionTestBytes(shape.kind), size)) {
    return XF1G_BAD_SHAPE;
  }
  extents->Written(static_cast<uint64_t>(at), RegionTestBytes(shape.kind));
  return XF1G_OK;
}

// The frame tables and the pick table a layout reads past the group's
// common record, and the record bytes it reads them through: none may lie
// under a record the run time writes. `recordBytes`: the group's own
// record, registered already.
XF1G_FAULT_ID CheckLayoutTables(const uint8_t* block, uint32_t size, uint64_t groupAt, int32_t layout,
                                uint64_t recordBytes, SetBlockExtents* extents) {
  const uint32_t layoutBytes = LayoutGroupBytes(layout);
  if (!Fits(groupAt, layoutBytes, size)) return XF1G_BAD_PROGRAM;
  // The record's tail the layout reads is the group's own: a record placed
  // there (a spawner's reset sets a bit in its second word) would move the
  // table's link under the layout.
  if (layoutBytes > recordBytes) extents->Written(groupAt + recordBytes, layoutBytes - recordBytes);
  if (layout == 3 || layout == 5) return CheckFrameTableLink(block, size, groupAt + kLayoutWrapTable, extents);
  if (layout == 7) return CheckFrameTableLink(block, size, groupAt + kLayoutTrailAppearance, extents);
  if (layout != 6) return XF1G_OK;
  const uint16_t selector = ReadAt<uint16_t>(block, groupAt + kLayoutPickSelector);
  const uint16_t count = ReadAt<uint16_t>(block, groupAt + kLayoutPickSelector + 2);
  const int32_t offset = ReadAt<int32_t>(block, groupAt + kLayoutPickTable);
  if ((selector != 1 && selector != 3 && selector != 5) || count == 0 || offset == 0) return XF1G_OK;
  const int64_t table = static_cast<int64_t>(groupAt + kLayoutPickSelector) + offset;
  if (table < 0 || table % 4 != 0 || !Fits(static_cast<uint64_t>(table), 4 * (uint64_t{count} + 1), size)) {
    return XF1G_BAD_PROGRAM;
  }
  extents->Read(static_cast<uint64_t>(table), 4 * (uint64_t{count} + 1));
  return XF1G_OK;
}

// The particle layouts (init operation 0) a trail or chain group may use:
// the others write their fixed places over the kind's addresses.
bool LayoutFitsKind(uint32_t kind, int32_t layout) {
  if (kind == 4 || kind == 5) return layout == 3 || layout == 4;
  if (kind == 6) return layout == 5;
  if (kind == kChainKind) return layout == 8;
  if (kind == kNestedKind) return layout == 2;
  if (kind == kNestedQuadKind) return layout == 7;
  return true;
}

XF1G_FAULT_ID CheckProgram(const uint8_t* block, uint32_t size, const ParticleGroup& group, uint64_t groupAt,
                           uint32_t stride, SetBlockExtents* extents) {
  // A trail or chain particle holds its callback command (code, function,
  // argument) and the chain its style address only as its layout and marks
  // write them: without them the draw would call through stale heap bytes.
  const bool needsLayout = IsTrailKind(group.Kind) || group.Kind == kChainKind || IsNestedKind(group.Kind);
  const bool needsStyle = group.Kind == kChainKind;
  bool hasLayout = false;
  bool hasStyle = false;
  if (group.InitProgram == 0) return needsLayout ? XF1G_BAD_PROGRAM : XF1G_OK;
  const int64_t program = LinkTarget(block, groupAt + offsetof(ParticleGroup, InitProgram), size);
  if (program < 0 || !Fits(static_cast<uint64_t>(program), 4, size)) return XF1G_BAD_PROGRAM;
  const uint32_t count = ReadAt<uint32_t>(block, static_cast<uint64_t>(program));
  if (!Fits(static_cast<uint64_t>(program) + 4, 4 * uint64_t{count}, size)) return XF1G_BAD_PROGRAM;
  for (uint32_t i = 0; i < count; ++i) {
    const InitProgramEntry entry = ReadAt<InitProgramEntry>(block, static_cast<uint64_t>(program) + 4 + 4 * uint64_t{i});
    if (entry.operation < 0 || entry.operation >= static_cast<int32_t>(kInitOperationCount)) return XF1G_BAD_PROGRAM;
    const int32_t most = MaxInitOperand(entry.operation);
    if (most >= 0 && (entry.operand < 0 || entry.operand > most)) return XF1G_BAD_PROGRAM;
    if (!IsInitOperationSupported(entry.operation)) return XF1G_PROGRAM_NOT_SUPPORTED;
    uint32_t width = 0;
    switch (entry.operation) {
      case INIT_OP_LAYOUT: {
        if (!LayoutFitsKind(group.Kind, entry.operand)) return XF1G_BAD_PROGRAM;
        // The layouts read their template and write their particle at fixed
        // places; the strip layout also by a segment count from the template.
        const int64_t templateAt = LinkTarget(block, groupAt + offsetof(ParticleGroup, Template), size);
        uint64_t need = LayoutParticleBytes(entry.operand);
        if (entry.operand == 2 && Fits(static_cast<uint64_t>(templateAt), 332, size)) {
          need += 12 * uint64_t{ReadAt<uint32_t>(block, static_cast<uint64_t>(templateAt) + 328)};
        }
        if (stride < need || !Fits(static_cast<uint64_t>(templateAt), need, size)) return XF1G_BAD_PROGRAM;
        const uint64_t recordBytes = group.Kind == 7                 ? kMeshGroupBytes
                                     : IsNestedKind(group.Kind) ? kNestedGroupBytes
                                                                : sizeof(ParticleGroup);
        const XF1G_FAULT_ID tables = CheckLayoutTables(block, size, groupAt, entry.operand, recordBytes, extents);
        if (tables != XF1G_OK) return tables;
        // The layout writes fixed places below `need`: the owner pointer
        // must lie past them.
        const int32_t owner = group.SlotOffset[PARTICLE_SLOT_OWNER];
        if (owner >= 0 && static_cast<uint64_t>(owner) < need) return XF1G_BAD_SLOT;
        hasLayout = true;
        break;
      }
      case INIT_OP_INVERSE:
      case INIT_OP_COPY_MATRIX: width = 64; break;
      case INIT_OP_COPY_VECTOR: width = 16; break;
      case INIT_OP_COPY_SCALAR: width = 4; break;
      case INIT_OP_LAYOUT_MARKS: {
        // Each mark writes the fixed places of one kind's particle; mark 2
        // resolves the chain's style link at record byte 568, which other
        // kinds hold as something else.
        if (!MarkFitsKind(group.Kind, entry.operand)) return XF1G_BAD_PROGRAM;
        if (stride < LayoutMarkBytes(entry.operand)) return XF1G_BAD_PROGRAM;
        if (entry.operand == 2 && !Fits(groupAt, sizeof(ParticleGroup) + 12, size)) return XF1G_BAD_PROGRAM;
        // The owner pointer must not lie under the bytes the mark writes.
        const int32_t owner = group.SlotOffset[PARTICLE_SLOT_OWNER];
        if (owner >= 0) {
          const uint64_t from = static_cast<uint32_t>(owner);
          const uint64_t to = from + SlotWidth(PARTICLE_SLOT_OWNER);
          for (const MarkRange& range : kMarkRanges[entry.operand]) {
            if (from < range.to && range.from < to) return XF1G_BAD_SLOT;
          }
        }
        if (entry.operand == 2) hasStyle = true;
        break;
      }
      default: break;
    }
    if (width == 0) continue;
    const int32_t partner = SlotPartner[entry.operand];
    if (partner < 0) return XF1G_BAD_PROGRAM;
    for (const int32_t slot : {int32_t{entry.operand}, partner}) {
      const int32_t offset = group.SlotOffset[slot];
      if (offset >= 0 && !SlotFits(offset, width, stride)) return XF1G_BAD_SLOT;
    }
  }
  if ((needsLayout && !hasLayout) || (needsStyle && !hasStyle)) return XF1G_BAD_PROGRAM;
  return XF1G_OK;
}

// Kind 7's own fields: inside the block, no container yet (the word is
// the run time's), and a threshold and an index for every level.
XF1G_FAULT_ID CheckMeshGroup(const uint8_t* block, uint32_t size, uint64_t groupAt, SetBlockExtents* extents) {
  if (!Fits(groupAt, kMeshGroupBytes, size)) return XF1G_BAD_GROUP_RECORD;
  extents->Written(groupAt + sizeof(ParticleGroup), kMeshGroupBytes - sizeof(ParticleGroup));
  if (ReadAt<uint64_t>(block, groupAt + kMeshGroupContainer) != 0) return XF1G_BAD_GROUP_RECORD;
  const uint32_t levels = ReadAt<uint16_t>(block, groupAt + kMeshGroupLevelCount);
  if (levels == 0) return XF1G_OK;
  for (uint32_t link : {kMeshGroupThresholds, kMeshGroupIndices}) {
    const int64_t at = LinkTarget(block, groupAt + link, size);
    if (at < 0 || at % 4 != 0 || !Fits(static_cast<uint64_t>(at), uint64_t{levels} * 4, size)) {
      return XF1G_BAD_GROUP_RECORD;
    }
    extents->Read(static_cast<uint64_t>(at), uint64_t{levels} * 4);
  }
  return XF1G_OK;
}

// The group kinds this build runs.
bool IsGroupKindSupported(uint32_t kind) {
  switch (kind) {
    case 0: case 1: case 2: return true;
    case 3: case 8: return true;
    case 4: case 5: case 6: case 7: case 9: case 10: case 11: return true;
    default: return false;
  }
}

// The trail, chain and parameter kinds' own fields: the record's bytes past
// 560, what they link to, and the particle and template bytes the kind
// needs (`stride`, `templateBytes` are raised to them).
XF1G_FAULT_ID CheckTrailChainFields(const uint8_t* block, uint32_t size, uint64_t groupAt, const ParticleGroup& group,
                                    uint32_t* stride, uint32_t* templateBytes, SetBlockExtents* extents) {
  const uint32_t kind = group.Kind;
  if (IsParameterGroupKind(kind)) {
    *templateBytes = 60;  // the floats at 48..59 its events write
    // Those fields and the u16 at 44 move by the gap, never onto the
    // template's stride word nor before the template.
    for (uint32_t at : {44u, 48u, 52u, 56u}) {
      if (MovedTemplateField(group, at, 4) < 0) return XF1G_BAD_TEMPLATE;
    }
    return XF1G_OK;
  }
  if (!IsTrailKind(kind) && kind != kChainKind) return XF1G_OK;
  // The callback words at 32..63 are copied from the template as they lie;
  // the colour word the kind's events write moves by the gap, never into
  // them nor before the template.
  if (group.TemplateGapSize != 0 && group.TemplateGapStart < 64) return XF1G_BAD_TEMPLATE;
  if (MovedTemplateField(group, TrailColourOffset(kind), 64) < 0) return XF1G_BAD_TEMPLATE;
  if (kind == kChainKind) {
    if (!Fits(groupAt, kChainGroupBytes - 8, size)) return XF1G_BAD_GROUP_RECORD;
    extents->Read(groupAt + kChainSettingsLink, 16);
    if (ReadAt<int32_t>(block, groupAt + kChainSettingsLink) != 0) {
      const int64_t settings = LinkTarget(block, groupAt + kChainSettingsLink, size);
      if (settings < 0 || !Fits(static_cast<uint64_t>(settings), kChainSettingsBytes, size)) return XF1G_BAD_NODE;
      extents->Read(static_cast<uint64_t>(settings) + kChainTextureFlags, kChainSettingsBytes - kChainTextureFlags);
      const XF1G_FAULT_ID fault =
          CheckFrameTableLink(block, size, static_cast<uint64_t>(settings) + kChainAppearanceLink, extents);
      if (fault != XF1G_OK) return fault;
    }
    if (ReadAt<int32_t>(block, groupAt + kChainStyleLink) != 0) {
      const int64_t style = LinkTarget(block, groupAt + kChainStyleLink, size);
      if (style < 0 || !Fits(static_cast<uint64_t>(style), kChainStyleBytes, size)) return XF1G_BAD_NODE;
      extents->Read(static_cast<uint64_t>(style), kChainStyleBytes);
    }
    *stride = kChainParticleBytes;
    *templateBytes = kChainFacingRule + 4;
    return XF1G_OK;
  }
  if (!Fits(groupAt, kTrailGroupBytes, size)) return XF1G_BAD_GROUP_RECORD;
  extents->Read(groupAt + kTrailGroupFields, kTrailGroupBytes - kTrailGroupFields);
  TrailGroupFields fields;
  std::memcpy(&fields, block + groupAt + kTrailGroupFields, sizeof(fields));
  // A ring of at most 256 points (its indices are bytes), filled at a
  // positive interval.
  if (fields.TrailPointCount == 0 || fields.TrailPointCount > kTrailMaxPoints) return XF1G_BAD_GROUP_RECORD;
  if (!(fields.TrailInterval > 0.0f) || !std::isfinite(fields.TrailInterval)) return XF1G_BAD_GROUP_RECORD;
  const XF1G_FAULT_ID fault = CheckFrameTableLink(block, size, groupAt + kTrailGroupFields + 16, extents);
  if (fault != XF1G_OK) return fault;
  *stride = static_cast<uint32_t>(std::min<uint64_t>(TrailParticleBytes(kind, fields.TrailPointCount), 0x10000));
  *templateBytes = TrailLayoutOf(kind).colour + 4;
  return XF1G_OK;
}

// The template bytes the kind writes at run time, where they lie once the
// gap is taken out (the checks above keep each one inside the template):
// the trail and chain callback words at 48..63 (at fixed places), their
// u16 at 44 and colour word, the parameter kinds' u16 at 44 and floats at
// 48..59. Each range is written; the rest of the template is read.
void RegisterTemplate(const ParticleGroup& group, uint64_t templateAt, uint64_t extent, SetBlockExtents* extents) {
  std::vector<MarkRange> own;
  auto field = [&](uint32_t offset, uint32_t bytes) {
    const int64_t at = MovedTemplateField(group, offset, 0);
    if (at >= 0) own.push_back({static_cast<uint32_t>(at), static_cast<uint32_t>(at) + bytes});
  };
  if (IsTrailKind(group.Kind) || group.Kind == kChainKind) {
    own.push_back({48, 64});
    field(44, 2);
    field(TrailColourOffset(group.Kind), 4);
  } else if (IsParameterGroupKind(group.Kind)) {
    field(44, 2);
    for (uint32_t at : {48u, 52u, 56u}) field(at, 4);
  } else if (IsNestedKind(group.Kind)) {
    // Begin makes the template's transform, at its place in the particle.
    const uint32_t transform = NestedLayoutOf(group.Kind).transform;
    own.push_back({transform, transform + kNestedTransformBytes});
  }
  std::sort(own.begin(), own.end(), [](const MarkRange& a, const MarkRange& b) { return a.from < b.from; });
  uint64_t read = 0;
  uint64_t writtenFrom = 0;
  uint64_t writtenTo = 0;
  auto flush = [&]() {
    if (writtenTo <= writtenFrom) return;
    if (writtenFrom > read) extents->Read(templateAt + read, writtenFrom - read);
    extents->Written(templateAt + writtenFrom, writtenTo - writtenFrom);
    read = writtenTo;
  };
  for (const MarkRange& range : own) {
    if (range.to > extent) continue;
    if (writtenTo > writtenFrom && range.from <= writtenTo) {
      writtenTo = std::max<uint64_t>(writtenTo, range.to);
      continue;
    }
    flush();
    writtenFrom = range.from;
    writtenTo = range.to;
  }
  flush();
  if (extent > read) extents->Read(templateAt + read, extent - read);
}

// The groups a nested group's children may not be (every group already
// met in the set) and how deep the nesting has gone.
struct NestedWalk {
  std::vector<int64_t>* groups = nullptr;
  uint32_t depth = 0;
};
// Nested groups inside nested groups: each level is a recursion of the run
// time, so files may not go deeper than this.
constexpr uint32_t kMaxNestingDepth = 8;

XF1G_FAULT_ID CheckNestedFields(const uint8_t* block, uint32_t size, uint64_t groupAt, const ParticleGroup& group,
                                uint32_t stride, SetBlockExtents* extents, NestedWalk walk);

// One particle group record: inside its block and aligned for its run-time
// references, linked to its own set, of a kind this build runs, with no
// node whose family is not built, a template that holds every default the
// group reads, slots inside the particle and a program it can run.
XF1G_FAULT_ID CheckGroup(const uint8_t* block, uint32_t size, uint64_t groupAt, SetBlockExtents* extents,
                         NestedWalk walk = {}) {
  if (groupAt % 8 != 0 || !Fits(groupAt, sizeof(ParticleGroup), size)) return XF1G_BAD_GROUP_RECORD;
  extents->Written(groupAt, sizeof(ParticleGroup));
  ParticleGroup group;
  std::memcpy(static_cast<void*>(&group), block + groupAt, sizeof(group));
  if (LinkTarget(block, groupAt + offsetof(ParticleGroup, SetHeader), size) != 0) return XF1G_BAD_GROUP_RECORD;
  if (group.Kind >= kParticleGroupKinds) return XF1G_BAD_GROUP_RECORD;
  if (!IsGroupKindSupported(group.Kind)) return XF1G_GROUP_KIND_NOT_SUPPORTED;
  if (group.Kind == 7) {
    const XF1G_FAULT_ID fault = CheckMeshGroup(block, size, groupAt, extents);
    if (fault != XF1G_OK) return fault;
  }
  // The nested kinds keep their region and collision information elsewhere.
  const bool nested = IsNestedKind(group.Kind);
  if (nested) {
    if (!Fits(groupAt, kNestedGroupBytes, size)) return XF1G_BAD_GROUP_RECORD;
    extents->Written(groupAt + sizeof(ParticleGroup), kNestedGroupBytes - sizeof(ParticleGroup));
  }
  const uint64_t infoLink = nested ? kNestedGroupFields + offsetof(NestedGroupFields, CollisionInfo)
                                   : offsetof(ParticleGroup, CollisionInfo);
  const uint64_t regionLink =
      nested ? kNestedGroupFields + offsetof(NestedGroupFields, Region) : offsetof(ParticleGroup, Region);
  if (ReadAt<int32_t>(block, groupAt + infoLink) != 0) {
    // The information's header, then a collision shape node whole.
    const int64_t info = LinkTarget(block, groupAt + infoLink, size);
    if (info < 0 || info % 4 != 0 || !Fits(static_cast<uint64_t>(info), kCollisionInfoShape + 16, size)) {
      return XF1G_BAD_NODE;
    }
    const int32_t kind = ReadAt<int32_t>(block, static_cast<uint64_t>(info) + kCollisionInfoShape + 4);
    const uint32_t bytes = CollisionShapeNodeSize(kind);
    if (bytes == 0 || !Fits(static_cast<uint64_t>(info), kCollisionInfoShape + bytes, size)) return XF1G_BAD_NODE;
    extents->Written(static_cast<uint64_t>(info), kCollisionInfoShape + bytes);
  }
  if (ReadAt<int32_t>(block, groupAt + regionLink) != 0) {
    const XF1G_FAULT_ID fault = CheckRegion(block, size, groupAt + regionLink, extents);
    if (fault != XF1G_OK) return fault;
  }
  const int64_t templateAt = LinkTarget(block, groupAt + offsetof(ParticleGroup, Template), size);
  if (templateAt < 0 || !Fits(static_cast<uint64_t>(templateAt), 4, size)) return XF1G_BAD_TEMPLATE;
  const uint32_t stride = ReadAt<uint32_t>(block, static_cast<uint64_t>(templateAt));
  uint32_t fixedBytes = group.Kind == 7 ? kMeshParticleBytes : QuadParticleFixedBytes(group.Kind);
  uint32_t templateBytes = fixedBytes;
  if (nested) {
    // The layout's particle; the template holds the transform Begin makes.
    fixedBytes = LayoutParticleBytes(group.Kind == kNestedKind ? 2 : 7);
    templateBytes = NestedLayoutOf(group.Kind).transform + kNestedTransformBytes;
  }
  const XF1G_FAULT_ID kindFault =
      CheckTrailChainFields(block, size, groupAt, group, &fixedBytes, &templateBytes, extents);
  if (kindFault != XF1G_OK) return kindFault;
  if (stride < fixedBytes || stride % 8 != 0 || stride > 0xFFFF) return XF1G_BAD_TEMPLATE;
  if (!Fits(static_cast<uint64_t>(templateAt), kParticleCommand + 2, size)) return XF1G_BAD_TEMPLATE;
  const uint16_t code = ReadAt<uint16_t>(block, static_cast<uint64_t>(templateAt) + kParticleCommand);
  const int32_t kindCode = KindCommandCode(group.Kind);
  if (kindCode >= 0 ? code != kindCode : (code == 5 || code == 6 || code == 8)) return XF1G_BAD_TEMPLATE;
  // The template holds the storage header, the draw command's texture word
  // and colour, and the default of every slot (by the gap rule).
  uint64_t extent = templateBytes;
  // The texture word and the colour move by the gap like any slot: a gap
  // that would carry them before the template is refused.
  for (uint32_t at : {kParticleTextureWord, kParticleColour}) {
    if (at > group.TemplateGapStart) {
      if (group.TemplateGapSize > at) return XF1G_BAD_TEMPLATE;
      extent = std::max<uint64_t>(extent, uint64_t{at} - group.TemplateGapSize + 4);
    }
  }
  for (uint32_t slot = 0; slot < kParticleSlotCount; ++slot) {
    const int32_t offset = group.SlotOffset[slot];
    if (offset < 0) continue;
    if (!SlotFits(offset, SlotWidth(slot), stride)) return XF1G_BAD_SLOT;
    const uint32_t at = static_cast<uint32_t>(offset);
    // No slot shares a byte with the addresses the kind keeps in a particle.
    uint32_t pointers[kMaxParticlePointerRanges][2];
    const uint32_t pointerCount = ParticlePointerRanges(group.Kind, pointers, kMaxParticlePointerRanges);
    for (uint32_t i = 0; i < pointerCount; ++i) {
      if (at < pointers[i][1] && pointers[i][0] < at + SlotWidth(slot)) return XF1G_BAD_SLOT;
    }
    if (at > group.TemplateGapStart) {
      if (group.TemplateGapSize > at) return XF1G_BAD_TEMPLATE;
      extent = std::max<uint64_t>(extent, uint64_t{at} - group.TemplateGapSize + SlotWidth(slot));
    } else {
      extent = std::max<uint64_t>(extent, uint64_t{at} + SlotWidth(slot));
    }
  }
  if (!Fits(static_cast<uint64_t>(templateAt), extent, size)) return XF1G_BAD_TEMPLATE;
  // The template bytes the kind itself writes at run time (the callback
  // words of trails and chains, the parameter kinds' event fields) share no
  // byte with anything else.
  RegisterTemplate(group, static_cast<uint64_t>(templateAt), extent, extents);
  // The owner slot holds a pointer the group writes through when a particle
  // dies: no other slot may share its bytes, or a motion, rotation or copy
  // would put floats or file bytes into it.
  const int32_t ownerAt = group.SlotOffset[PARTICLE_SLOT_OWNER];
  if (ownerAt >= 0) {
    const uint64_t owner = static_cast<uint32_t>(ownerAt);
    const uint64_t ownerEnd = owner + SlotWidth(PARTICLE_SLOT_OWNER);
    for (uint32_t slot = 0; slot < kParticleSlotCount; ++slot) {
      const int32_t at = group.SlotOffset[slot];
      if (slot == PARTICLE_SLOT_OWNER || at < 0) continue;
      const uint64_t start = static_cast<uint32_t>(at);
      if (start < ownerEnd && owner < start + SlotWidth(slot)) return XF1G_BAD_SLOT;
    }
  }
  const XF1G_FAULT_ID fault = CheckProgram(block, size, group, groupAt, stride, extents);
  if (fault != XF1G_OK) return fault;
  if (!nested) return CheckGroupNodes(block, size, groupAt, group, stride, extents);
  const XF1G_FAULT_ID nodes = CheckNestedGroupNodes(block, size, groupAt, group, stride, extents);
  if (nodes != XF1G_OK) return nodes;
  return CheckNestedFields(block, size, groupAt, group, stride, extents, walk);
}

// An emitter shape node at a link: inside the block, of a kind whose
// parameters it holds. An attached point is always written, wherever it
// is linked from: an emitter binds counted resources into its shape and
// template, and a spawner's or nested emitter's node has its resource
// words cleared when the effect is built. Its pointer words are aligned.
XF1G_FAULT_ID CheckShapeLink(const uint8_t* block, uint32_t size, uint64_t linkAt, int32_t* kind,
                             SetBlockExtents* extents, bool written) {
  if (ReadAt<int32_t>(block, linkAt) == 0) return XF1G_OK;
  const int64_t at = LinkTarget(block, linkAt, size);
  if (at < 0 || at % 4 != 0 || !Fits(static_cast<uint64_t>(at), sizeof(EffectNodeHeader), size)) return XF1G_BAD_SHAPE;
  const EffectNodeHeader header = ReadAt<EffectNodeHeader>(block, static_cast<uint64_t>(at));
  if (!IsEffectNodeKind(EFFECT_NODE_EMITTER_SHAPE, header.kind)) return XF1G_BAD_SHAPE;
  if (header.kind == EMITTER_SHAPE_ATTACHED_POINT) {
    if (at % 8 != 0) return XF1G_BAD_SHAPE;
    written = true;
  }
  const uint32_t bytes = EmitterShapeNodeSize(header.kind);
  if (header.size != bytes || !Fits(static_cast<uint64_t>(at), bytes, size)) return XF1G_BAD_SHAPE;
  if (kind != nullptr) *kind = header.kind;
  if (written) {
    extents->Written(static_cast<uint64_t>(at), bytes);
  } else {
    extents->Read(static_cast<uint64_t>(at), bytes);
  }
  return XF1G_OK;
}

// An expression at a program-block link, checked against a context of
// `contextBytes`.
bool CheckExpressionLink(const uint8_t* block, uint32_t size, uint64_t linkAt, EFFECT_PROGRAM_TABLE_ID type,
                         uint32_t contextBytes) {
  if (ReadAt<int32_t>(block, linkAt) == 0) return true;
  const int64_t at = LinkTarget(block, linkAt, size);
  if (at < 0 || at % 4 != 0 || !Fits(static_cast<uint64_t>(at), kExprBlockHeaderBytes + 4, size)) return false;
  return ValidateExprProgram(type, block, block + size, block + at + kExprBlockHeaderBytes, nullptr, contextBytes);
}

bool IsOneOf(int64_t at, const std::vector<int64_t>& elements) {
  return std::find(elements.begin(), elements.end(), at) != elements.end();
}

// A spawner: inside its block, linked to its own set and to one of the
// set's groups, with sound expressions and shapes. Its expressions run
// against an emitter record; its particle transform against itself.
XF1G_FAULT_ID CheckSpawner(const uint8_t* block, uint32_t size, uint64_t at, const std::vector<int64_t>& groups,
                           SetBlockExtents* extents, uint32_t contextBytes = kEmitterRecordBytes) {
  if (at % 8 != 0 || !Fits(at, sizeof(ParticleSpawner), size)) return XF1G_BAD_SPAWNER_RECORD;
  extents->Written(at, sizeof(ParticleSpawner));
  if (LinkTarget(block, at + offsetof(ParticleSpawner, SetHeader), size) != 0) return XF1G_BAD_SPAWNER_RECORD;
  if (ReadAt<int32_t>(block, at + offsetof(ParticleSpawner, TargetGroup)) != 0 &&
      !IsOneOf(LinkTarget(block, at + offsetof(ParticleSpawner, TargetGroup), size), groups)) {
    return XF1G_BAD_SPAWNER_RECORD;
  }
  for (const size_t link : {offsetof(ParticleSpawner, VelocityShape), offsetof(ParticleSpawner, AxisNode),
                            offsetof(ParticleSpawner, DirectionShape)}) {
    const XF1G_FAULT_ID fault = CheckShapeLink(block, size, at + link, nullptr, extents, false);
    if (fault != XF1G_OK) return fault;
  }
  for (uint32_t e = 0; e < SPAWNER_EXPR_FIELD_COUNT; ++e) {
    static constexpr size_t kExprFields[SPAWNER_EXPR_FIELD_COUNT] = {
        offsetof(ParticleSpawner, CountExpr),       offsetof(ParticleSpawner, SpawnAngle),
        offsetof(ParticleSpawner, DirectionScale),  offsetof(ParticleSpawner, SpawnValueA),
        offsetof(ParticleSpawner, SpawnValueB),     offsetof(ParticleSpawner, SpawnValueC),
        offsetof(ParticleSpawner, SpawnScale),      offsetof(ParticleSpawner, SpawnValueD),
        offsetof(ParticleSpawner, SpawnValueE),     offsetof(ParticleSpawner, SpawnValueF),
        offsetof(ParticleSpawner, RedFactor),       offsetof(ParticleSpawner, GreenFactor),
        offsetof(ParticleSpawner, BlueFactor),      offsetof(ParticleSpawner, AlphaFactor)};
    if (!CheckExpressionLink(block, size, at + kExprFields[e], EFFECT_PROGRAM_SCALAR, contextBytes)) {
      return XF1G_BAD_EXPRESSION;
    }
  }
  if (!CheckExpressionLink(block, size, at + offsetof(ParticleSpawner, ParticleTransform), EFFECT_PROGRAM_MATRIX,
                           sizeof(ParticleSpawner))) {
    return XF1G_BAD_EXPRESSION;
  }
  return XF1G_OK;
}

// An emitter: inside its block, linked to its own set, with shapes the
// spawners' code runs, children among the set's spawners and field
// operators that write only its animatable values.
XF1G_FAULT_ID CheckEmitter(const uint8_t* block, uint32_t size, uint64_t at, const std::vector<int64_t>& spawners,
                           SetBlockExtents* extents, std::vector<int64_t>* attachedPoints) {
  if (at % 8 != 0 || !Fits(at, sizeof(ParticleEmitter), size)) return XF1G_BAD_EMITTER_RECORD;
  extents->Written(at, sizeof(ParticleEmitter));
  const ParticleEmitter* record = reinterpret_cast<const ParticleEmitter*>(block + at);
  if (LinkTarget(block, at + offsetof(ParticleEmitter, SetHeader), size) != 0) return XF1G_BAD_EMITTER_RECORD;
  int32_t shapeKind = -1;
  int32_t templateKind = -1;
  // Reset copies the template over the working shape, which the shape's
  // operators and Prepare then write.
  XF1G_FAULT_ID fault =
      CheckShapeLink(block, size, at + offsetof(ParticleEmitter, Shape), &shapeKind, extents, true);
  if (fault != XF1G_OK) return fault;
  fault = CheckShapeLink(block, size, at + offsetof(ParticleEmitter, ShapeTemplate), &templateKind, extents, false);
  if (fault != XF1G_OK) return fault;
  // Reset copies the template over the working shape.
  if (templateKind >= 0 && templateKind != shapeKind) return XF1G_BAD_SHAPE;
  // An attached point's counted resources belong to one emitter: a clone
  // takes one use per emitter, so a node two emitters share would be
  // counted twice and given back once.
  if (shapeKind == EMITTER_SHAPE_ATTACHED_POINT) {
    const int64_t shapeAt = LinkTarget(block, at + offsetof(ParticleEmitter, Shape), size);
    const int64_t templateAt =
        templateKind >= 0 ? LinkTarget(block, at + offsetof(ParticleEmitter, ShapeTemplate), size) : int64_t{-1};
    for (const int64_t node : {shapeAt, templateAt}) {
      if (node >= 0 && IsOneOf(node, *attachedPoints)) return XF1G_BAD_SHAPE;
    }
    attachedPoints->push_back(shapeAt);
    if (templateAt >= 0 && templateAt != shapeAt) attachedPoints->push_back(templateAt);
  }
  if (record->ChildCount != 0) {
    const int64_t table = LinkTarget(block, at + offsetof(ParticleEmitter, Children), size);
    if (table < 0 || !Fits(static_cast<uint64_t>(table), 4 * uint64_t{record->ChildCount}, size)) {
      return XF1G_BAD_EMITTER_RECORD;
    }
    for (uint32_t i = 0; i < record->ChildCount; ++i) {
      if (!IsOneOf(LinkTarget(block, static_cast<uint64_t>(table) + 4 * uint64_t{i}, size), spawners)) {
        return XF1G_BAD_EMITTER_RECORD;
      }
    }
  }
  return CheckEmitterOperators(block, size, at, extents);
}

// A table of `count` links at the link word `linkAt`, each to an element
// inside the block.
bool ReadLinkTable(const uint8_t* block, uint32_t size, uint64_t linkAt, uint32_t count,
                   std::vector<int64_t>* elements, SetBlockExtents* extents) {
  if (count == 0) return true;
  const int64_t table = LinkTarget(block, linkAt, size);
  if (table < 0 || table % 4 != 0 || !Fits(static_cast<uint64_t>(table), 4 * uint64_t{count}, size)) return false;
  extents->Read(static_cast<uint64_t>(table), 4 * uint64_t{count});
  for (uint32_t i = 0; i < count; ++i) {
    const int64_t element = LinkTarget(block, static_cast<uint64_t>(table) + 4 * uint64_t{i}, size);
    if (element < 0) return false;
    elements->push_back(element);
  }
  return true;
}

// A nested group's own elements: children met nowhere else in the set (no
// cycle, no group run twice) and not nested too deep; spawners that spawn
// only into those children, their expressions read against the particle;
// nested emitters whose emission state lies inside the particle and clear
// of the addresses it keeps, whose spawners are the group's own; force
// fields whole.
XF1G_FAULT_ID CheckNestedFields(const uint8_t* block, uint32_t size, uint64_t groupAt, const ParticleGroup& group,
                                uint32_t stride, SetBlockExtents* extents, NestedWalk walk) {
  if (walk.groups == nullptr || walk.depth >= kMaxNestingDepth) return XF1G_BAD_GROUP_RECORD;
  NestedGroupFields fields;
  std::memcpy(&fields, block + groupAt + kNestedGroupFields, sizeof(fields));
  const NestedLayout& layout = NestedLayoutOf(group.Kind);
  // The idle test reads the rate of the first NestedEmitterCount states.
  if (group.Kind == kNestedKind &&
      uint64_t{layout.states} + kNestedStateBytes * uint64_t{fields.NestedEmitterCount} > stride) {
    return XF1G_BAD_GROUP_RECORD;
  }
  auto linkAt = [&](size_t field) { return groupAt + kNestedGroupFields + field; };
  std::vector<int64_t> children;
  std::vector<int64_t> spawners;
  std::vector<int64_t> emitters;
  std::vector<int64_t> forceFields;
  if (!ReadLinkTable(block, size, linkAt(offsetof(NestedGroupFields, Children)), fields.ChildCount, &children,
                     extents) ||
      !ReadLinkTable(block, size, linkAt(offsetof(NestedGroupFields, Spawners)), fields.SpawnerCount, &spawners,
                     extents) ||
      !ReadLinkTable(block, size, linkAt(offsetof(NestedGroupFields, Emitters)), fields.NestedEmitterCount,
                     &emitters, extents) ||
      !ReadLinkTable(block, size, linkAt(offsetof(NestedGroupFields, Fields)), fields.FieldCount, &forceFields,
                     extents)) {
    return XF1G_BAD_LIST_LINK;
  }
  for (const int64_t child : children) {
    if (IsOneOf(child, *walk.groups)) return XF1G_BAD_GROUP_RECORD;
    walk.groups->push_back(child);
  }
  for (const int64_t child : children) {
    const XF1G_FAULT_ID fault =
        CheckGroup(block, size, static_cast<uint64_t>(child), extents, {walk.groups, walk.depth + 1});
    if (fault != XF1G_OK) return fault;
  }
  // Spawner expressions read the particle being served (or, outside a run,
  // a default emitter record).
  const uint32_t context = std::min<uint32_t>(stride, kEmitterRecordBytes);
  for (const int64_t at : spawners) {
    const XF1G_FAULT_ID fault = CheckSpawner(block, size, static_cast<uint64_t>(at), children, extents, context);
    if (fault != XF1G_OK) return fault;
  }
  uint32_t pointers[kMaxParticlePointerRanges][2];
  const uint32_t pointerCount = ParticlePointerRanges(group.Kind, pointers, kMaxParticlePointerRanges);
  const int32_t owner = group.SlotOffset[PARTICLE_SLOT_OWNER];
  for (const int64_t at : emitters) {
    if (at % 8 != 0 || !Fits(static_cast<uint64_t>(at), kNestedEmitterBytes, size)) return XF1G_BAD_NODE;
    extents->Written(static_cast<uint64_t>(at), kNestedEmitterBytes);
    NestedEmitter emitter;
    std::memcpy(static_cast<void*>(&emitter), block + at, sizeof(emitter));
    const uint64_t state = (emitter.Flags & kNestedQuadState) != 0
                               ? uint64_t{kNestedQuadLayout.states}
                               : kNestedLayout.states + kNestedStateBytes * uint64_t{emitter.StateIndex};
    const uint64_t stateEnd = state + kNestedStateBytes;
    if (stateEnd > stride) return XF1G_BAD_NODE;
    for (uint32_t i = 0; i < pointerCount; ++i) {
      if (state < pointers[i][1] && pointers[i][0] < stateEnd) return XF1G_BAD_NODE;
    }
    if (owner >= 0 && state < static_cast<uint64_t>(owner) + SlotWidth(PARTICLE_SLOT_OWNER) &&
        static_cast<uint64_t>(owner) < stateEnd) {
      return XF1G_BAD_SLOT;
    }
    const XF1G_FAULT_ID shape =
        CheckShapeLink(block, size, static_cast<uint64_t>(at) + offsetof(NestedEmitter, Shape), nullptr, extents,
                       false);
    if (shape != XF1G_OK) return shape;
    std::vector<int64_t> own;
    if (!ReadLinkTable(block, size, static_cast<uint64_t>(at) + offsetof(NestedEmitter, Spawners),
                       emitter.SpawnerCount, &own, extents)) {
      return XF1G_BAD_LIST_LINK;
    }
    for (const int64_t spawner : own) {
      if (!IsOneOf(spawner, spawners)) return XF1G_BAD_NODE;
    }
  }
  for (const int64_t at : forceFields) {
    const XF1G_FAULT_ID fault = CheckForceFieldNode(block, size, static_cast<uint64_t>(at), extents);
    if (fault != XF1G_OK) return fault;
  }
  return XF1G_OK;
}

// Every list table and element link of one particle set block lies inside
// the block, and so does every element.
XF1G_FAULT_ID CheckSetBlock(const uint8_t* block, uint32_t size) {
  const Xf1gSetHeader header = ReadAt<Xf1gSetHeader>(block, 0);
  if (header.subStepCount > ParticleSet::kMaxFixedSteps) return XF1G_BAD_WARM_UP;
  std::vector<int64_t> elements[4];
  SetBlockExtents extents;
  extents.Read(0, sizeof(Xf1gSetHeader));
  for (uint32_t list = 0; list < 4; ++list) {
    const uint32_t count = header.counts[list];
    if (count == 0) continue;
    const uint64_t linkAt = offsetof(Xf1gSetHeader, tables) + 4 * list;
    const int64_t table = static_cast<int64_t>(linkAt) + header.tables[list];
    if (header.tables[list] == 0 || table < 0 || !Fits(static_cast<uint64_t>(table), 4 * uint64_t{count}, size)) {
      return XF1G_BAD_LIST_LINK;
    }
    extents.Read(static_cast<uint64_t>(table), 4 * uint64_t{count});
    for (uint32_t i = 0; i < count; ++i) {
      const int64_t element = LinkTarget(block, static_cast<uint64_t>(table) + 4 * uint64_t{i}, size);
      if (element < 0) return XF1G_BAD_LIST_LINK;
      elements[list].push_back(element);
    }
  }
  // Groups first: spawners name them, emitters name spawners. A nested
  // group's children are none of the set's groups nor each other's.
  std::vector<int64_t> groups = elements[PARTICLE_LIST_GROUPS];
  for (const int64_t at : elements[PARTICLE_LIST_GROUPS]) {
    const XF1G_FAULT_ID fault = CheckGroup(block, size, static_cast<uint64_t>(at), &extents, {&groups, 0});
    if (fault != XF1G_OK) return fault;
  }
  for (const int64_t at : elements[PARTICLE_LIST_SPAWNERS]) {
    const XF1G_FAULT_ID fault =
        CheckSpawner(block, size, static_cast<uint64_t>(at), elements[PARTICLE_LIST_GROUPS], &extents);
    if (fault != XF1G_OK) return fault;
  }
  std::vector<int64_t> attachedPoints;
  for (const int64_t at : elements[PARTICLE_LIST_EMITTERS]) {
    const XF1G_FAULT_ID fault = CheckEmitter(block, size, static_cast<uint64_t>(at), elements[PARTICLE_LIST_SPAWNERS],
                                             &extents, &attachedPoints);
    if (fault != XF1G_OK) return fault;
  }
  for (const int64_t at : elements[PARTICLE_LIST_FORCE_FIELDS]) {
    const XF1G_FAULT_ID fault = CheckForceFieldNode(block, size, static_cast<uint64_t>(at), &extents);
    if (fault != XF1G_OK) return fault;
  }
  // The block is used in place: what the run time writes must not share a
  // byte with anything else the set reads or writes.
  if (!extents.Apart()) return XF1G_BAD_NODE;
  return XF1G_OK;
}

}  // namespace

// ---------------------------------------------------- the container check ---

XF1G_FAULT_ID CEffectData::CheckImage(const uint8_t* image, uint32_t size) {
  if (image == nullptr || size < sizeof(Xf1gHeader)) return XF1G_SHORT_HEADER;
  const Xf1gHeader header = ReadAt<Xf1gHeader>(image, 0);
  if (std::memcmp(header.magic, kXf1gMagic, 4) != 0) return XF1G_BAD_MAGIC;
  if (std::memcmp(header.version, kXf1gVersion, 4) != 0) return XF1G_BAD_VERSION;
  if (header.totalSize < sizeof(Xf1gHeader) || header.totalSize > size) return XF1G_BAD_TOTAL_SIZE;
  size = header.totalSize;
  if (!Fits(sizeof(Xf1gHeader), 4 * uint64_t{header.groupCount}, size)) return XF1G_BAD_GROUP_TABLE;
  for (uint32_t g = 0; g < header.groupCount; ++g) {
    const uint64_t groupAt = ReadAt<uint32_t>(image, sizeof(Xf1gHeader) + 4 * uint64_t{g});
    if (!Fits(groupAt, sizeof(Xf1gGroupRecord), size)) return XF1G_BAD_GROUP;
    const Xf1gGroupRecord group = ReadAt<Xf1gGroupRecord>(image, groupAt);
    uint64_t at = groupAt + sizeof(Xf1gGroupRecord);
    for (uint32_t e = 0; e < group.emitterCount; ++e) {
      if (!Fits(at, sizeof(Xf1gEmitterEntry) + sizeof(uint32_t), size)) return XF1G_BAD_EMITTER;
      at += sizeof(Xf1gEmitterEntry);
      const uint32_t setSize = ReadAt<uint32_t>(image, at);
      if (setSize < sizeof(Xf1gSetHeader) || !Fits(at, setSize, size)) return XF1G_BAD_SET_SIZE;
      const XF1G_FAULT_ID fault = CheckSetBlock(image + at, setSize);
      if (fault != XF1G_OK) return fault;
      at += setSize;
    }
  }
  return XF1G_OK;
}

// -------------------------------------------------------------- loading ---

CEffectData* CEffectData::CreateFromStream(IInputStream* stream, IMemoryAllocator* allocator,
                                           XF1G_FAULT_ID* fault) {
  XF1G_FAULT_ID ignored = XF1G_OK;
  if (fault == nullptr) fault = &ignored;
  if (allocator == nullptr) allocator = GetSystemAllocator();
  Xf1gHeader header;
  if (stream == nullptr || stream->Read(&header, 0, sizeof(header)) != sizeof(header)) {
    *fault = XF1G_SHORT_HEADER;
    return nullptr;
  }
  if (std::memcmp(header.magic, kXf1gMagic, 4) != 0) {
    *fault = XF1G_BAD_MAGIC;
    return nullptr;
  }
  if (std::memcmp(header.version, kXf1gVersion, 4) != 0) {
    *fault = XF1G_BAD_VERSION;
    return nullptr;
  }
  // Refused before anything is allocated: the rest to read is size - 20.
  const uint64_t bytes = sizeof(CEffectData) + uint64_t{header.totalSize} + kImagePadding;
  if (header.totalSize < sizeof(Xf1gHeader) || bytes > 0x7FFFFFFFu) {
    *fault = XF1G_BAD_TOTAL_SIZE;
    return nullptr;
  }
  void* block = allocator == nullptr ? nullptr
                                     : allocator->AllocZeroed(static_cast<uint32_t>(bytes),
                                                              EffectAllocTag);
  if (block == nullptr) {
    *fault = XF1G_NO_MEMORY;
    return nullptr;
  }
  CEffectData* data = new (block) CEffectData;
  uint8_t* image = static_cast<uint8_t*>(block) + sizeof(CEffectData);
  std::memcpy(image, &header, sizeof(header));
  const uint32_t rest = header.totalSize - static_cast<uint32_t>(sizeof(header));
  *fault = stream->Read(image, sizeof(header), rest) != rest ? XF1G_SHORT_DATA
                                                               : CheckImage(image, header.totalSize);
  if (*fault != XF1G_OK) {
    data->~CEffectData();
    allocator->Free(block);
    return nullptr;
  }
  data->allocator_ = allocator;
  data->image_ = image;
  data->imageSize_ = header.totalSize;
  data->refCount_ = 1;
  return data;
}

// ------------------------------------------------------------ the image ---

uint32_t CEffectData::GetGroupCount(const CEffectData* data) {
  return data == nullptr ? 0 : ReadAt<Xf1gHeader>(data->image_, 0).groupCount;
}

const uint8_t* CEffectData::GetGroupRecord(uint32_t index) const {
  if (index >= GetGroupCount(this)) return nullptr;
  return image_ + ReadAt<uint32_t>(image_, sizeof(Xf1gHeader) + 4 * uint64_t{index});
}

int32_t CEffectData::Release() {
  const int32_t count = --refCount_;
  if (count == 0) Destroy();
  return count;
}

void CEffectData::Destroy() {
  IMemoryAllocator* allocator = allocator_;
  this->~CEffectData();
  if (allocator != nullptr) allocator->Free(this);
}

}  // namespace hxgl
