#include "tools/data_writers/xf1g_writer.h"

#include <bit>

#include "tools/data_writers/le_bytes.h"

namespace datawriters {

namespace {

uint32_t AlignUp4(size_t value) { return static_cast<uint32_t>((value + 3) & ~size_t{3}); }

void PutLink(std::vector<uint8_t>* out, uint32_t at, uint32_t target) {
  PutLe(out, at, static_cast<uint32_t>(static_cast<int32_t>(target) - static_cast<int32_t>(at)), 4);
}

void AppendMatrix(std::vector<uint8_t>* out, const std::array<float, 16>& m) {
  for (float value : m) AppendFloatLe(out, value);
}

}  // namespace

std::vector<uint8_t> BuildXf1gSet(const Xf1gSet& set) {
  std::vector<uint8_t> out;
  AppendLe(&out, 0, 4);  // total size, patched below
  AppendLe(&out, set.started, 4);
  for (const auto& list : set.lists) AppendLe(&out, list.size(), 4);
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
    tables[l] = static_cast<uint32_t>(out.size());
    out.resize(out.size() + 4 * set.lists[l].size(), 0);
  }
  std::vector<uint32_t> nodeAt;
  for (const Xf1gNode& node : set.nodes) {
    out.resize(AlignUp4(out.size()), 0);
    nodeAt.push_back(static_cast<uint32_t>(out.size()));
    out.insert(out.end(), node.bytes.begin(), node.bytes.end());
  }
  out.resize(AlignUp4(out.size()), 0);

  for (size_t l = 0; l < set.lists.size(); ++l) {
    if (set.lists[l].empty()) continue;
    PutLink(&out, static_cast<uint32_t>(24 + 4 * l), tables[l]);
    for (size_t i = 0; i < set.lists[l].size(); ++i) {
      const uint32_t node = set.lists[l][i];
      PutLink(&out, static_cast<uint32_t>(tables[l] + 4 * i), node < nodeAt.size() ? nodeAt[node] : 0);
    }
  }
  for (size_t n = 0; n < set.nodes.size(); ++n) {
    for (const Xf1gLink& link : set.nodes[n].links) {
      const uint32_t target = link.target < nodeAt.size() ? nodeAt[link.target] + link.offset : 0;
      PutLink(&out, nodeAt[n] + link.at, target);
    }
  }
  PutLe(&out, 0, out.size(), 4);
  return out;
}

std::vector<uint8_t> BuildXf1g(const Xf1gFile& file, Xf1gLayout* layout) {
  Xf1gLayout ignored;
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
    PutLe(&out, table + 4 * g, out.size(), 4);
    layout->groups.push_back(static_cast<uint32_t>(out.size()));
    AppendMatrix(&out, group.world);
    AppendFloatLe(&out, group.elapsed);
    AppendFloatLe(&out, group.startDelay);
    AppendFloatLe(&out, group.lifetime);
    AppendLe(&out, group.stateFlags, 4);
    AppendLe(&out, group.emitters.size(), 4);
    for (const Xf1gEmitter& emitter : group.emitters) {
      layout->emitters.push_back(static_cast<uint32_t>(out.size()));
      AppendLe(&out, emitter.kind, 4);
      AppendMatrix(&out, emitter.local);
      AppendFloatLe(&out, emitter.time);
      AppendLe(&out, emitter.words[0], 4);
      AppendLe(&out, emitter.words[1], 4);
      AppendLe(&out, emitter.flags, 4);
      layout->sets.push_back(static_cast<uint32_t>(out.size()));
      const std::vector<uint8_t> set = BuildXf1gSet(emitter.set);
      out.insert(out.end(), set.begin(), set.end());
    }
  }
  PutLe(&out, 8, out.size(), 4);
  return out;
}

}  // namespace datawriters
