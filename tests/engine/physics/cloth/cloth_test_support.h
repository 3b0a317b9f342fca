#pragma once
// Cloth fixtures: model data with variations, node maps and cloth records
// written by the "_M1G" writer (no geometry buffers, so no device), the
// attachment groups the files do not carry yet, a fake model attachment
// with settable node matrices, and a test kind on the cloth base object.

#include <algorithm>
#include <atomic>
#include <cstdint>
#include <functional>
#include <map>
#include <new>
#include <vector>

#include "engine/core/files/byte_array_input_stream.h"
#include "engine/core/math/matrix_product.h"
#include "engine/physics/cloth/cloth_base_object.h"
#include "engine/physics/cloth/cloth_object.h"
#include "engine/physics/cloth/ponytail_object.h"
#include "engine/physics/cloth/cloth_set.h"
#include "engine/physics/cloth/cloth_work_buffer.h"
#include "engine/physics/cloth/cloth_model_object.h"
#include "engine/scene/model_attachment.h"
#include "engine/scene/model_object.h"
#include "engine/scene/model_data.h"
#include "tools/data_writers/cloth_grid_writer.h"
#include "tools/data_writers/m1g_writer.h"
#include "tests/support/test_allocator.h"

namespace cloth_test {

inline hxgl::S_MATRIX44 Translation(float x, float y, float z) {
  return {{{1, 0, 0, 0}, {0, 1, 0, 0}, {0, 0, 1, 0}, {x, y, z, 1}}};
}
inline const hxgl::S_MATRIX44 kIdentity = Translation(0, 0, 0);

// One variation: the skeleton whose node map it uses and the cloth ids
// its draw entries name (kind 1).
struct Variation {
  uint32_t skeleton = 0;
  std::vector<uint16_t> clothIds;
  std::vector<uint16_t> otherKindIds;  // named with kind 0: not cloth
};

struct ClothModelSpec {
  std::vector<std::vector<uint16_t>> nodeMaps = {{0, 1, 2, 3}};
  std::vector<Variation> variations = {{}};
  uint32_t cloths = 0;
  uint32_t verlets = 0;
  uint32_t ponytails = 0;
  // Real records (grids from the cloth grid writer) written after the
  // placeholder ones above.
  std::vector<datawriters::M1gSimRecord> clothRecords;
  std::vector<datawriters::M1gSimRecord> verletRecords;
  std::vector<datawriters::M1gSimRecord> ponytailRecords;
  std::vector<datawriters::M1gSimRecord> skinnedRecords;
  // Bind records (bones) of skeleton 0 by palette slot.
  std::vector<datawriters::M1gBone> bones;
};

inline std::vector<uint8_t> BuildClothModelFile(const ClothModelSpec& spec) {
  namespace dw = datawriters;
  dw::M1gFile file;
  file.geometry.emplace();
  for (const Variation& v : spec.variations) {
    dw::M1gGroup group;
    group.skeleton = v.skeleton;
    for (uint16_t id : v.clothIds) group.meshes.push_back({"cloth", 1, 0, 0, id, {}});
    for (uint16_t id : v.otherKindIds) group.meshes.push_back({"plain", 0, 0, 0, id, {}});
    file.geometry->groups.push_back(group);
  }
  for (const std::vector<uint16_t>& map : spec.nodeMaps) {
    dw::M1gSkeleton skeleton;
    skeleton.nodeMap = map;
    uint16_t bones = 1;
    for (uint16_t slot : map) {
      if (slot != 0xFFFF && slot + 1 > bones) bones = static_cast<uint16_t>(slot + 1);
    }
    skeleton.bones.resize(bones);
    if (file.skeletons.empty() && !spec.bones.empty()) {
      if (skeleton.bones.size() < spec.bones.size()) skeleton.bones.resize(spec.bones.size());
      std::copy(spec.bones.begin(), spec.bones.end(), skeleton.bones.begin());
    }
    file.skeletons.push_back(skeleton);
  }
  if (spec.cloths + spec.ponytails + spec.clothRecords.size() + spec.ponytailRecords.size() > 0) {
    const bool old = spec.clothRecords.empty() && spec.ponytailRecords.empty();
    dw::M1gBlockChunk onun{"ONUN", old ? "3200" : "3300", {}};
    if (spec.cloths + spec.clothRecords.size() > 0) {
      std::vector<dw::M1gSimRecord> records(spec.cloths, {{0, 1, 0, 0, 0, 0}});
      records.insert(records.end(), spec.clothRecords.begin(), spec.clothRecords.end());
      onun.entries.push_back({1, records});
    }
    if (spec.ponytails + spec.ponytailRecords.size() > 0) {
      std::vector<dw::M1gSimRecord> records(spec.ponytails, {{0, 0, 1, 1}});
      records.insert(records.end(), spec.ponytailRecords.begin(), spec.ponytailRecords.end());
      onun.entries.push_back({2, records});
    }
    file.blocks.push_back(onun);
  }
  if (spec.verlets + spec.verletRecords.size() > 0) {
    std::vector<dw::M1gSimRecord> records(spec.verlets, {{0, 1, 1, 1}});
    records.insert(records.end(), spec.verletRecords.begin(), spec.verletRecords.end());
    file.blocks.push_back({"VNUN", "0100", {{1, records}}});
  }
  if (!spec.skinnedRecords.empty()) file.blocks.push_back({"SNUN", "0100", {{1, spec.skinnedRecords}}});
  return dw::BuildM1g(file);
}

inline hxgl::CModelData* LoadClothModel(const ClothModelSpec& spec, hxgl::IMemoryAllocator* allocator) {
  const std::vector<uint8_t> bytes = BuildClothModelFile(spec);
  hxgl::CByteArrayInputStream stream;
  stream.Open(bytes.data(), static_cast<uint32_t>(bytes.size()));
  return hxgl::CModelData::CreateFromStream(&stream, nullptr, allocator, nullptr);
}

// Attachment groups held by the fixture and hung on a model data (which
// files cannot carry yet); taken off again before the data goes.
class AttachmentTable {
 public:
  // Items of shape kinds 0-4 on the given nodes.
  void AddGroup(uint32_t kind, const std::vector<std::pair<uint32_t, int32_t>>& shapeAndNode) {
    std::vector<hxgl::S_CLOTH_ATTACHMENT_ITEM> items;
    for (const auto& [shape, node] : shapeAndNode) {
      hxgl::S_CLOTH_ATTACHMENT_ITEM item{};
      item.shapeKind = shape;
      item.node = node;
      item.local = kIdentity;
      items.push_back(item);
    }
    items_.push_back(std::move(items));
    groups_.push_back({kind, 0, nullptr});
  }
  void HangOn(hxgl::CModelData* data) {
    for (size_t i = 0; i < groups_.size(); ++i) {
      groups_[i].itemCount = static_cast<uint32_t>(items_[i].size());
      groups_[i].items = items_[i].data();
    }
    list_ = {static_cast<uint32_t>(groups_.size()), groups_.data()};
    data->clothAttachmentGroups = &list_;
  }
  hxgl::S_CLOTH_ATTACHMENT_ITEM* Item(uint32_t group, uint32_t i) { return &items_[group][i]; }

 private:
  std::vector<std::vector<hxgl::S_CLOTH_ATTACHMENT_ITEM>> items_;
  std::vector<hxgl::S_CLOTH_ATTACHMENT_GROUP> groups_;
  hxgl::S_MODEL_LIST<hxgl::S_CLOTH_ATTACHMENT_GROUP> list_;
};

// Anchor lists and inverse bind matrices held by the fixture and hung on
// a model data (which files cannot carry yet).
class AnchorTable {
 public:
  // One list of (node) entries; returns its index.
  uint32_t AddList(const std::vector<int32_t>& nodes) {
    std::vector<hxgl::S_CLOTH_ANCHOR> anchors;
    for (int32_t node : nodes) anchors.push_back({node, 0, 0});
    anchors_.push_back(std::move(anchors));
    return static_cast<uint32_t>(anchors_.size() - 1);
  }
  void SetInverseBind(uint32_t node, const hxgl::S_MATRIX44& m) {
    if (inverseBinds_.size() <= node) inverseBinds_.resize(node + 1, kIdentity);
    inverseBinds_[node] = m;
  }
  bool Empty() const { return anchors_.empty(); }
  void HangOn(hxgl::CModelData* data) {
    lists_.clear();
    for (auto& a : anchors_) lists_.push_back({static_cast<uint32_t>(a.size()), a.data()});
    list_ = {static_cast<uint32_t>(lists_.size()), lists_.data()};
    data->clothAnchorLists = &list_;
    if (!inverseBinds_.empty()) {
      binds_ = {static_cast<uint32_t>(inverseBinds_.size()), inverseBinds_.data()};
      data->inverseBindMatrices = &binds_;
    }
  }

 private:
  std::vector<std::vector<hxgl::S_CLOTH_ANCHOR>> anchors_;
  std::vector<hxgl::S_CLOTH_ANCHOR_LIST> lists_;
  hxgl::S_MODEL_LIST<hxgl::S_CLOTH_ANCHOR_LIST> list_;
  std::vector<hxgl::S_MATRIX44> inverseBinds_;
  hxgl::S_MODEL_LIST<hxgl::S_MATRIX44> binds_;
};

// Node matrices set by the test (identity by default); node states equal
// the node matrices.
class FakeModelAttachment : public hxgl::IModelAttachment {
 public:
  void GetNodeMatrix(uint32_t node, hxgl::S_MATRIX44* out) const override {
    if (logQueries) queried.push_back(node);
    *out = Matrix(node);
  }
  void GetNodeInverseMatrix(uint32_t node, hxgl::S_MATRIX44* out) const override {
    hxgl::MatrixInverseAffine(&Matrix(node), out);
  }
  // Through the engine's product, so that live and snapshot reads agree.
  void MultiplyByNodeMatrix(uint32_t node, hxgl::S_MATRIX44* out, const hxgl::S_MATRIX44* m) const override {
    hxgl::MatrixProduct(out, m, &Matrix(node));
  }
  void GetNodeState(uint32_t node, hxgl::S_MATRIX44* out) const override { *out = Matrix(node); }
  hxgl::S_MATRIX44* GetNodeMatrixPointer(uint32_t node) override { return &matrices[node]; }

  const hxgl::S_MATRIX44& Matrix(uint32_t node) const {
    auto it = matrices.find(node);
    return it == matrices.end() ? kIdentity : it->second;
  }
  std::map<uint32_t, hxgl::S_MATRIX44> matrices;
  bool logQueries = false;
  mutable std::vector<uint32_t> queried;  // nodes GetNodeMatrix was asked for
};

// A cloth kind that records its steps: the snapshot and the work buffer
// it stepped with. Created in one block with a tail for `attachments`.
class TestClothKind : public hxgl::CClothObject {
 public:
  static TestClothKind* Create(hxgl::ClothSet* set, hxgl::CModelData* data, hxgl::IModelAttachment* owner,
                               int32_t node, uint32_t attachments = 0, uint32_t scratch = 0) {
    uint32_t size = 0;
    void* block = AllocateBlock(set, sizeof(TestClothKind), TailSizeFor(attachments), &size);
    if (block == nullptr) return nullptr;
    TestClothKind* kind = new (block) TestClothKind(size, set, data, owner, node);
    if (scratch > 0) kind->countsAsWorkBufferUser = set->ReserveScratch(scratch);
    return kind;
  }
  void Update(float dt, const hxgl::ClothPoseSnapshot* snapshot) override {
    if (onUpdate) onUpdate();
    lastDt = dt;
    lastSnapshot = snapshot;
    steppedWith = clothSet->workBuffer;
    steps.fetch_add(1);
  }
  void PublishResult() override {
    if (onPublish) onPublish();
    ++published;
  }

  std::atomic<int32_t> steps{0};
  std::function<void()> onUpdate;   // runs first in every step
  std::function<void()> onPublish;  // runs first in every publish
  float lastDt = 0;
  const hxgl::ClothPoseSnapshot* lastSnapshot = nullptr;
  hxgl::ClothWorkBuffer* steppedWith = nullptr;
  int32_t published = 0;

 private:
  TestClothKind(uint32_t size, hxgl::ClothSet* set, hxgl::CModelData* data, hxgl::IModelAttachment* owner,
                int32_t node)
      : CClothObject(size, sizeof(TestClothKind), set, data, owner, node, nullptr) {}
};

}  // namespace cloth_test

namespace cloth_test {

// A ponytail whose joints the test sets; its step does nothing.
class TestPonytailKind : public hxgl::CPonytailObject {
 public:
  static TestPonytailKind* Create(hxgl::ClothSet* set, hxgl::CModelData* data, hxgl::IModelAttachment* owner,
                                  const std::vector<int32_t>& jointNodes) {
    uint32_t size = 0;
    void* block = AllocateBlock(set, sizeof(TestPonytailKind), TailSizeFor(0), &size);
    if (block == nullptr) return nullptr;
    TestPonytailKind* kind = new (block) TestPonytailKind(size, set, data, owner);
    kind->storage.resize(jointNodes.size());
    for (size_t j = 0; j < jointNodes.size(); ++j) {
      kind->storage[j].nodeIndex = jointNodes[j];
      kind->storage[j].frame = Translation(static_cast<float>(j + 1), 0, 0);
    }
    kind->joints = kind->storage.data();
    kind->jointCount = static_cast<uint32_t>(jointNodes.size());
    return kind;
  }
  void Update(float, const hxgl::ClothPoseSnapshot*) override { ++steps; }

  std::vector<hxgl::PonytailJoint> storage;
  int32_t steps = 0;

 private:
  TestPonytailKind(uint32_t size, hxgl::ClothSet* set, hxgl::CModelData* data, hxgl::IModelAttachment* owner)
      : CPonytailObject(size, sizeof(TestPonytailKind), set, data, owner, 0, nullptr) {}
};

}  // namespace cloth_test

namespace cloth_test {

// The 8 x 8 grid of the tests: 10 cm spacing, the top row anchored, all
// stiffnesses 1, strands both ways, some air drag.
inline datawriters::ClothGridSpec DraggedGrid() {
  datawriters::ClothGridSpec spec;
  spec.dragA = 0.1f;
  spec.dragB = 0.02f;
  return spec;
}

// Sets made over one model from grid records (every record drawn by
// variation 0), the anchor and attachment tables hung on its data first.
// Extra sets share the model with owners of their own.
class ClothGridFixture {
 public:
  ~ClothGridFixture() { Clear(); }
  void Clear() {
    for (hxgl::ClothSet* set : sets) hxgl::DestroyClothSet(set);
    sets.clear();
    model.ReleaseResources();
    if (data != nullptr) data->Release();
    data = nullptr;
  }
  // Loads the model; false when the file is refused.
  bool Load(const std::vector<datawriters::M1gSimRecord>& cloths,
            const std::vector<datawriters::M1gSimRecord>& verlets = {}) {
    ClothModelSpec spec;
    spec.clothRecords = cloths;
    spec.verletRecords = verlets;
    spec.variations.resize(2);
    for (size_t i = 0; i < cloths.size(); ++i) spec.variations[0].clothIds.push_back(static_cast<uint16_t>(i));
    for (size_t i = 0; i < verlets.size(); ++i) {
      spec.variations[0].clothIds.push_back(static_cast<uint16_t>(hxgl::kClothIdVerletBase + i));
    }
    data = LoadClothModel(spec, &allocator);
    if (data == nullptr) return false;
    if (!anchors.Empty()) anchors.HangOn(data);
    attachments.HangOn(data);
    model.SetModelData(data);
    return true;
  }
  // A set with `owner` (null: the fixture's) as its model attachment.
  hxgl::ClothSet* MakeSet(FakeModelAttachment* owner = nullptr) {
    hxgl::ClothSet* set = hxgl::ClothSet::Create(&allocator, &model, owner != nullptr ? owner : &this->owner);
    if (set != nullptr) sets.push_back(set);
    return set;
  }

  TestAllocator allocator;
  AnchorTable anchors;
  AttachmentTable attachments;
  FakeModelAttachment owner;
  hxgl::CModelObject model;
  hxgl::CModelData* data = nullptr;
  std::vector<hxgl::ClothSet*> sets;
};

}  // namespace cloth_test
