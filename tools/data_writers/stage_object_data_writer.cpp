#include "tools/data_writers/stage_object_data_writer.h"

#include <bit>

#include "tools/data_writers/le_bytes.h"

namespace datawriters {

namespace {

void AppendFloats(std::vector<uint8_t>* out, const float* values, size_t count) {
  for (size_t i = 0; i < count; ++i) AppendFloatLe(out, values[i]);
}

void AppendBlock(std::vector<uint8_t>* out, const std::vector<uint8_t>& block) {
  AppendLe(out, 0, 8);
  AppendLe(out, block.size(), 4);
  AppendLe(out, 0, 4);
  out->insert(out->end(), block.begin(), block.end());
}

std::vector<uint8_t> PartBlock(const StageObjectDataFile& file) {
  std::vector<uint8_t> out;
  for (const StageObjectPartRecord& p : file.parts) {
    AppendFloats(&out, p.position.data(), 4);
    AppendFloats(&out, p.rotation.data(), 4);
    AppendFloats(&out, p.localMin.data(), 3);
    AppendFloats(&out, p.localMax.data(), 3);
    AppendLe(&out, static_cast<uint8_t>(p.collisionOption), 1);
    AppendLe(&out, p.material, 1);
    AppendLe(&out, static_cast<uint8_t>(p.lodClass), 1);
    AppendLe(&out, p.debrisClass, 1);
    AppendLe(&out, p.debrisFlags, 4);
    AppendLe(&out, p.obstacle, 1);
    AppendLe(&out, p.deployMark, 1);
    AppendLe(&out, p.kind, 1);
    AppendLe(&out, static_cast<uint8_t>(p.countByte), 1);
    AppendLe(&out, p.flags, 2);
    AppendLe(&out, p.effectSlots, 1);
    AppendLe(&out, p.farCollision, 1);
    AppendLe(&out, p.firstPlacement, 4);
    AppendLe(&out, p.shapeCount, 2);
    AppendLe(&out, p.boxCount, 2);
    AppendLe(&out, p.firstShape, 4);
    AppendLe(&out, p.firstBox, 4);
    AppendLe(&out, 0, 8);  // to 96 bytes
  }
  return out;
}

std::vector<uint8_t> GroupBlock(const StageObjectDataFile& file) {
  std::vector<uint8_t> out;
  for (const StageObjectGroupRecord& g : file.groups) {
    const size_t at = out.size();
    AppendFloats(&out, g.position.data(), 4);
    AppendFloats(&out, g.rotation.data(), 4);
    AppendFloats(&out, g.referencePoint.data(), 4);
    AppendLe(&out, g.firstPart, 4);
    AppendLe(&out, g.partCount, 2);
    AppendLe(&out, static_cast<uint16_t>(g.gimmickKind), 2);
    AppendLe(&out, static_cast<uint8_t>(g.durabilityClass), 1);
    AppendLe(&out, static_cast<uint8_t>(g.targetSide), 1);
    AppendLe(&out, g.hitFilter, 1);
    AppendLe(&out, static_cast<uint8_t>(g.pointMode), 1);
    AppendLe(&out, g.flags, 1);
    AppendLe(&out, 0, 1);
    AppendLe(&out, static_cast<uint16_t>(g.parameterNumber), 2);
    AppendLe(&out, static_cast<uint16_t>(g.linkId), 2);
    AppendLe(&out, static_cast<uint8_t>(g.param1), 1);
    AppendLe(&out, g.param2, 1);
    AppendLe(&out, static_cast<uint32_t>(g.placementIndex), 4);
    AppendLe(&out, static_cast<uint32_t>(g.battleWord), 4);
    out.resize(at + 512, 0);
    for (size_t s = 0; s < g.subEntries.size(); ++s) {
      PutLe(&out, at + 112 + s * 48, g.subEntries[s][0], 2);
      PutLe(&out, at + 114 + s * 48, g.subEntries[s][1], 2);
    }
  }
  return out;
}

}  // namespace

StageObjectCollisionRecord StageObjectShape(Float4 offset, int32_t templateKind, int32_t templateIndex) {
  return {offset,
          {std::bit_cast<float>(templateKind), std::bit_cast<float>(templateIndex), 0.0f, 0.0f}};
}

std::vector<uint8_t> BuildStageObjectDataFile(const StageObjectDataFile& file) {
  std::vector<uint8_t> out;
  AppendLe(&out, file.magic.value_or(0x4F424A44u), 4);
  AppendLe(&out, file.version.value_or(1), 2);
  AppendLe(&out, file.headerWord6, 2);
  AppendLe(&out, file.groupCountWord.value_or(static_cast<uint16_t>(file.groups.size())), 2);
  AppendLe(&out, file.headerWord10, 2);
  AppendLe(&out, file.keyCount, 2);
  AppendLe(&out, 0, 2);
  std::vector<uint8_t> parts = PartBlock(file);
  parts.resize(parts.size() + file.partBlockPadding, 0);
  AppendBlock(&out, parts);
  AppendBlock(&out, GroupBlock(file));
  std::vector<uint8_t> placements;
  for (const auto& p : file.placements) {
    AppendFloats(&placements, p[0].data(), 4);
    AppendFloats(&placements, p[1].data(), 4);
  }
  AppendBlock(&out, placements);
  std::vector<uint8_t> collisions;
  for (const auto& c : file.collisions) {
    AppendFloats(&collisions, c.first.data(), 4);
    AppendFloats(&collisions, c.second.data(), 4);
  }
  AppendBlock(&out, collisions);
  return out;
}

}  // namespace datawriters
