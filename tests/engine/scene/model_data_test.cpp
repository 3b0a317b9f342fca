// The "_M1G" reader: the forms it accepts, what it refuses (leaving no
// block, stream or declaration behind), the palette offsets of the
// finishing step, instancing and the model name hash.

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <functional>
#include <string>
#include <vector>

#include "engine/core/files/byte_array_input_stream.h"
#include "engine/core/memory/i_memory_allocator.h"
#include "engine/gfx/dx9_index_stream.h"
#include "engine/gfx/dx9_vertex_stream.h"
#include "engine/scene/model_data.h"
#include "tests/engine/gfx/gfx_device_fixture.h"
#include "tests/support/test_allocator.h"
#include "tools/data_writers/m1g_writer.h"

namespace hxgl::test {
namespace {

namespace dw = datawriters;

// Builds model images in memory with the data writers, loads them through
// CModelData::CreateFromStream and checks the fields read, the refusals, the palette offsets and
// the instancing setup. A typical test starts from SampleM1g or FullM1g, changes one thing and
// passes the result to Load. The fixture watches two allocators: the TestAllocator handed to the
// loader, and the device's own, compared with a count taken in SetUp. A test therefore has to
// release each model it loaded before it calls ExpectNothingLeft, or the model's own blocks are
// reported as left over.
class ModelDataTest : public GfxDeviceTest {
 protected:
  void SetUp() override {
    GfxDeviceTest::SetUp();
    ASSERT_NE(MakeDevice(), nullptr);
    // Taken after MakeDevice, so that the blocks the device holds for itself belong to the
    // baseline and only what a load leaves behind shows as a difference.
    deviceBlocks_ = device_->GetAllocator()->GetUsedBlockCount();
  }
  // The stream is a local over the caller's bytes, and in the overload below the bytes are a
  // temporary as well. Whatever a test reads from the returned model must therefore be held by the
  // model, not point into the image. A refused file gives null.
  CModelData* Load(const std::vector<uint8_t>& bytes) {
    CByteArrayInputStream stream;
    stream.Open(bytes.data(), static_cast<uint32_t>(bytes.size()));
    return CModelData::CreateFromStream(&stream, device_, &allocator_, nullptr);
  }
  CModelData* Load(const dw::M1gFile& file) { return Load(dw::BuildM1g(file)); }
  // The loader's allocator must be back at zero blocks, the device's only at its baseline.
  // Checking both catches a load that frees its own memory but leaves behind an object made
  // through the device.
  void ExpectNothingLeft() {
    EXPECT_EQ(allocator_.LiveBlocks(), 0);
    EXPECT_EQ(device_->GetAllocator()->GetUsedBlockCount(), deviceBlocks_);
  }
  TestAllocator allocator_;
  int32_t deviceBlocks_ = 0;
};

// ------------------------------------------------------------ accepted ---

TEST_F(ModelDataTest, SampleModelLoadsWithEveryList) {
  CModelData* model = Load(dw::SampleM1g());
  ASSERT_NE(model, nullptr);
  // The caller gets the only reference, so the single Release at the end has to free everything;
  // ExpectNothingLeft then confirms it.
  EXPECT_EQ(model->GetRefCount(), 1);
  EXPECT_EQ(model->boundsMin.w, 1.0f);
  EXPECT_EQ(model->boundsMax.x, 1.0f);
  const S_MESH_GROUP* group = model->GetGroup(0);
  ASSERT_NE(group, nullptr);
  EXPECT_EQ(model->GetGroup(1), nullptr);
  ASSERT_NE(group->skeleton, nullptr);
  EXPECT_EQ(group->skeleton->activeBoneCount, 2);
  EXPECT_EQ(group->skeleton->nodeMap[2], 0xFFFF);
  EXPECT_EQ(group->skeleton->bones[1].parent, 0);
  const S_NAMED_MESH& mesh = group->meshes[0];
  EXPECT_EQ(mesh.hash, HashModelName("body"));
  // Loading records the name's hash but does not look the node up, so the index still holds the
  // unresolved marker.
  EXPECT_EQ(mesh.sceneNode, kSceneNodeUnresolved);
  EXPECT_EQ(mesh.partCount, 2u);
  // Both parts use palette 0: it counts once.
  EXPECT_EQ(group->paletteTotal, 2u);
  EXPECT_EQ(model->vertexBuffers->entries[0].stride, 12u);
  // The length is in bytes: 3 vertices of stride 12 make 36.
  EXPECT_EQ(model->vertexBuffers->entries[0].stream->length, 36u);
  EXPECT_EQ(model->indexBuffers->entries[0].stream->indexCount, 3u);
  EXPECT_NE(model->layouts->entries[0].declaration, nullptr);
  EXPECT_EQ(model->bindMatrices->count, 2u);
  EXPECT_EQ(model->bindMatrices->entries[1].m[3][1], -1.0f);
  EXPECT_EQ(model->materials->entries[0].textureCount, 1);
  EXPECT_EQ(model->materials->entries[0].valueB, 2);
  const S_MODEL_PARAM_SET& set = model->paramSets->entries[0];
  ASSERT_EQ(set.count, 2u);
  // "fBW" is always overridable; every handle starts unbound.
  EXPECT_EQ(set.params[0].binding, 0xFFFF0002u);
  EXPECT_STREQ(set.params[1].name, "vColor");
  // Only the upper half is compared. 0xFFFF there is the unbound mark, as in 0xFFFF0002 above, and
  // the lower half is not pinned down for this parameter.
  EXPECT_EQ(set.params[1].binding >> 16, 0xFFFFu);
  float fbw = 0;
  // The value is kept as raw storage, so its 4 bytes are copied into a float instead of being read
  // through a cast pointer.
  std::memcpy(&fbw, set.params[0].values, 4);
  EXPECT_EQ(fbw, 1.0f);
  model->Release();
  ExpectNothingLeft();
}

TEST_F(ModelDataTest, FileFormsThatLoad) {
  // Each case edits a fresh sample. A null check means that loading and releasing without
  // leftovers is all the case has to show.
  struct Case {
    const char* name;
    std::function<void(dw::M1gFile*)> change;
    std::function<void(const CModelData&)> check;
  };
  const Case cases[] = {
      {"header of 32 bytes", [](dw::M1gFile* f) { f->headerSize = 32; }, nullptr},
      {"unknown chunk between known ones",
       [](dw::M1gFile* f) { f->unknown = {{"ABCD", "0100", std::vector<uint8_t>(10, 0xEE)}}; },
       [](const CModelData& m) { EXPECT_EQ(m.skeletons->count, 1u); }},
      {"three 16-bit indices then padding",
       [](dw::M1gFile* f) { f->geometry->indexBuffers.push_back({32, {7, 8}, 0}); },
       [](const CModelData& m) {
         // The sample's own buffer holds 3 indices of 2 bytes, 6 bytes in all, so padding follows
         // before the next header. A reader that did not skip it would take the second buffer's
         // count and width from the wrong place; 2 indices of 4 bytes show that it landed
         // correctly.
         ASSERT_EQ(m.indexBuffers->count, 2u);
         EXPECT_EQ(m.indexBuffers->entries[1].stream->indexCount, 2u);
         EXPECT_EQ(m.indexBuffers->entries[1].stream->indexSize, 4);
       }},
      {"counts table 0200", [](dw::M1gFile* f) { f->countsVersion = "0200"; }, nullptr},
      {"counts table 1200", [](dw::M1gFile* f) { f->countsVersion = "1200"; }, nullptr},
      {"counts table 2200", [](dw::M1gFile* f) { f->countsVersion = "2200"; }, nullptr},
      {"geometry before 1400: no flags words, short groups",
       [](dw::M1gFile* f) { f->geometry->version = "1300"; },
       [](const CModelData& m) { EXPECT_EQ(m.vertexBuffers->entries[0].stride, 12u); }},
      {"geometry 1400", [](dw::M1gFile* f) { f->geometry->version = "1400"; }, nullptr},
      {"file version 3300", [](dw::M1gFile* f) { f->version = "3300"; }, nullptr},
      {"every chunk", [](dw::M1gFile* f) { *f = dw::FullM1g(); },
       [](const CModelData& m) {
         EXPECT_EQ(m.skeletons->count, 2u);
         EXPECT_EQ(m.cloths->count, 1u);
         EXPECT_EQ(m.cloths->entries[0].words[24], 0u);
         EXPECT_EQ(m.ponytails->count, 1u);
         EXPECT_EQ(m.verletCloths->count, 1u);
         EXPECT_EQ(m.hairs->entries[0].words[1], 1u);
         EXPECT_EQ(m.extraNodes->recordCount, 1u);
         EXPECT_EQ(m.extraNodes->anyNegative, 1u);
         // The second skeleton's layers above layer 0 take 0 + 1 bones.
         EXPECT_EQ(m.skeletons->entries[1].activeBoneCount, 1);
         // Word 7 of the skinned cloth record is 0: its own range {0, word 2 - 1}.
         const S_MODEL_SKINNED_CLOTH_RECORD& s = m.skinnedCloths->entries[0];
         // The array is read as two 32-bit words. An end of 3 means that word 2 of this record is
         // 4.
         uint32_t range[2];
         std::memcpy(range, s.arrays[7], 8);
         EXPECT_EQ(range[1], 3u);
         // Axes scaled to their half extents.
         const float* box = m.boxGroups->entries[0].boxes[0].values;
         // Values 8, 13 and 18 are the diagonal of three rows of four floats starting at 8, so
         // they show the three axes scaled by 2, 3 and 4. Value 20 is the first one after those
         // rows.
         EXPECT_FLOAT_EQ(box[8], 2.0f);
         EXPECT_FLOAT_EQ(box[13], 3.0f);
         EXPECT_FLOAT_EQ(box[18], 4.0f);
         EXPECT_FLOAT_EQ(box[20], 9.0f);
       }},
      {"cloth records of 84 bytes up to 3200",
       [](dw::M1gFile* f) {
         // One chunk carries two kinds of block: the one numbered 1 is read back below as a cloth,
         // the one numbered 2 as a ponytail.
         f->blocks = {{"ONUN", "3200", {{1, {{{0, 1, 0, 0, 0, 0}}}}, {2, {{{0, 0, 1, 1}}}}}}};
       },
       [](const CModelData& m) {
         EXPECT_EQ(m.cloths->entries[0].words[1], 1u);
         EXPECT_NE(m.ponytails->entries[0].arrays[0], nullptr);
       }},
      {"hair 0100: word 12 reads 20",
       [](dw::M1gFile* f) { f->blocks = {{"RIAH", "0100", {{1, {{{0, 1, 0, 0}}}}}}}; },
       [](const CModelData& m) { EXPECT_EQ(m.hairs->entries[0].words[12], 20u); }},
      {"an empty box chunk", [](dw::M1gFile* f) { f->boxes = std::vector<dw::M1gBoxGroup>{}; },
       [](const CModelData& m) { EXPECT_EQ(m.boxGroups, nullptr); }},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    dw::M1gFile f = dw::SampleM1g();
    c.change(&f);
    CModelData* model = Load(f);
    ASSERT_NE(model, nullptr);
    // Calling an empty std::function throws, so the cases without a check must be skipped here.
    if (c.check) c.check(*model);
    model->Release();
    ExpectNothingLeft();
  }
}

// ------------------------------------------------------------- refused ---

TEST_F(ModelDataTest, RefusedFilesLeaveNothing) {
  // A null change marks the one case that cannot be expressed in the M1gFile description and is
  // made by altering the finished bytes.
  struct Case {
    const char* name;
    std::function<void(dw::M1gFile*)> change;
  };
  // The explicit reference return type matters: with plain auto deduction the lambda would return
  // a copy of the geometry, and the edits in the table would be lost.
  auto g = [](dw::M1gFile* f) -> dw::M1gGeometry& { return *f->geometry; };
  // Each entry breaks one rule of a sample that otherwise loads, so a refusal can be traced to
  // that rule. Many of the index cases use the first value past the end, such as bind index 2 with
  // 2 bind matrices, to catch a bound that is off by one. The count overrides make the counts
  // chunk promise less than the file goes on to hold.
  const Case cases[] = {
      {"magic", [](dw::M1gFile* f) { f->magic = "_M2G"; }},
      {"version 7300", [](dw::M1gFile* f) { f->version = "7300"; }},
      {"version 3400", [](dw::M1gFile* f) { f->version = "3400"; }},
      {"header size below 24", [](dw::M1gFile* f) { f->headerSize = 20; }},
      {"first chunk not FM1G", nullptr},
      {"17 layout elements", [&](dw::M1gFile* f) { g(f).layouts[0].elements.resize(17); }},
      {"too few mesh parts counted", [](dw::M1gFile* f) { f->countOverrides[16] = 1; }},
      {"too few parameter value bytes", [](dw::M1gFile* f) { f->countOverrides[9] = 4; }},
      {"too few name bytes", [](dw::M1gFile* f) { f->countOverrides[8] = 3; }},
      {"too few bones promised", [](dw::M1gFile* f) { f->countOverrides[1] = 1; }},
      {"too few skeletons", [](dw::M1gFile* f) { f->countOverrides[2] = 0; }},
      {"too few cloth records",
       [](dw::M1gFile* f) {
         // Both halves are needed: the block supplies a record, and the override then makes the
         // counts chunk promise none.
         f->blocks = {{"VNUN", "0100", {{1, {{{0, 1, 1, 1}}}}}}};
         f->countOverrides[33] = 0;
       }},
      {"part layout out of list", [&](dw::M1gFile* f) { g(f).parts[1].layout = 1; }},
      {"part palette out of list", [&](dw::M1gFile* f) { g(f).parts[0].palette = 4; }},
      {"own state record out of list", [&](dw::M1gFile* f) { g(f).parts[0].stateRecord = 1; }},
      {"parameter set out of list", [&](dw::M1gFile* f) { g(f).parts[0].paramSet = 1; }},
      {"material out of list", [&](dw::M1gFile* f) { g(f).parts[0].material = 1; }},
      {"index buffer out of list", [&](dw::M1gFile* f) { g(f).parts[0].indexBuffer = 1; }},
      {"mesh part index out of list", [&](dw::M1gFile* f) { g(f).groups[0].meshes[0].parts[1] = 2; }},
      {"own bind index out of list", [&](dw::M1gFile* f) { g(f).palettes[0][1].bind = 2; }},
      {"layout buffer out of list", [&](dw::M1gFile* f) { g(f).layouts[0].buffers[0] = 1; }},
      {"skeleton index out of list", [&](dw::M1gFile* f) { g(f).groups[0].skeleton = 1; }},
      {"node map value beyond the bones", [](dw::M1gFile* f) { f->skeletons[0].nodeMap[2] = 2; }},
      {"bone parent beyond the bones", [](dw::M1gFile* f) { f->skeletons[0].bones[1].parent = 2; }},
      {"index width 8", [&](dw::M1gFile* f) { g(f).indexBuffers[0].width = 8; }},
      {"index flags byte 1 is 1", [&](dw::M1gFile* f) { g(f).indexBuffers[0].flags = 0x100; }},
      {"section type 10", [&](dw::M1gFile* f) { g(f).sections.push_back(10); }},
      {"no geometry", [](dw::M1gFile* f) { f->geometry.reset(); }},
      {"only the counts chunk", [](dw::M1gFile* f) { f->chunkCountOverride = 1; }},
      {"17 textures", [&](dw::M1gFile* f) { g(f).materials[0].textures.resize(17); }},
      {"group kind 2", [&](dw::M1gFile* f) { g(f).groups[0].kind = 2; }},
      {"primary groups starting again after a secondary",
       [&](dw::M1gFile* f) {
         // Both groups are copied before the list is replaced. The resulting order is primary,
         // secondary, primary, primary, secondary; each group is acceptable by itself, and it is
         // the return to primary groups after a secondary one that must be refused.
         dw::M1gGroup secondary = g(f).groups[0];
         secondary.kind = 1;
         const dw::M1gGroup primary = g(f).groups[0];
         g(f).groups = {primary, secondary, primary, primary, secondary};
       }},
      {"nine skeletons",
       [](dw::M1gFile* f) { f->skeletons.resize(9, f->skeletons[0]); }},
      {"hair version 0200", [](dw::M1gFile* f) { f->blocks = {{"RIAH", "0200", {}}}; }},
      {"more chunks counted than present", [](dw::M1gFile* f) { f->chunkCountOverride = 99; }},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    dw::M1gFile f = dw::SampleM1g();
    if (c.change) c.change(&f);
    // Built for the null change too, since that case overwrites a byte of the image. Offset 24 is
    // the first chunk's tag only while the sample's header is 24 bytes long.
    std::vector<uint8_t> bytes = dw::BuildM1g(f);
    if (!c.change) bytes[24] = 'X';  // the counts chunk's tag
    EXPECT_EQ(Load(bytes), nullptr);
    ExpectNothingLeft();
  }
}

TEST_F(ModelDataTest, OversizedStreamsAreRefusedBeforeTheDeviceMakesThem) {
  // The edits enlarge only the sizes stated in the headers; the image itself stays small. A
  // refusal alone would not tell the cases apart, because both kinds end in null, so the test also
  // looks at whether the device was asked for the buffer.
  struct Case {
    const char* name;
    std::function<void(std::vector<uint8_t>*)> grow;
    bool created;  // within the limit the device makes it, then the data runs short
  };
  // The sample's first vertex header follows "12 0 0 0" + count 3 at the
  // stride; its first index header is the one with count 3 and width 16.
  auto patch = [](std::vector<uint8_t>* bytes, std::vector<uint8_t> find, std::vector<uint8_t> put) {
    // The first match is patched, so the pattern must not occur earlier in the image. Find and put
    // have the same length, which keeps every later offset unchanged. A failed ASSERT leaves only
    // this lambda: the failure is recorded, but the test goes on with the unpatched bytes.
    auto at = std::search(bytes->begin(), bytes->end(), find.begin(), find.end());
    ASSERT_NE(at, bytes->end());
    std::copy(put.begin(), put.end(), at);
  };
  const Case cases[] = {
      {"vertex buffer of 96 MB", [&](std::vector<uint8_t>* b) {
         // Little-endian {0, 0, 0, 1} is 0x01000000, a stride of 16 MB; times 6 vertices that is
         // 96 MB.
         patch(b, {12, 0, 0, 0, 3, 0, 0, 0}, {0, 0, 0, 1, 6, 0, 0, 0});
       }, false},
      {"vertex buffer of 16 MB", [&](std::vector<uint8_t>* b) {
         // The same 16 MB stride with a single vertex stays within the limit, so the buffer is
         // created before the missing data is noticed.
         patch(b, {12, 0, 0, 0, 3, 0, 0, 0}, {0, 0, 0, 1, 1, 0, 0, 0});
       }, true},
      {"index buffer of 96 MB", [&](std::vector<uint8_t>* b) {
         // The count becomes 0x03000000, about 50 million indices; at 2 bytes each that is 96 MB.
         patch(b, {3, 0, 0, 0, 16, 0, 0, 0}, {0, 0, 0, 3, 16, 0, 0, 0});
       }, false},
      {"index buffer of 16 MB", [&](std::vector<uint8_t>* b) {
         patch(b, {3, 0, 0, 0, 16, 0, 0, 0}, {0, 0, 0, 1, 16, 0, 0, 0});
       }, true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    std::vector<uint8_t> bytes = dw::BuildM1g(dw::SampleM1g());
    c.grow(&bytes);
    // Without this, a create call recorded by an earlier case would be taken for one made by this
    // load.
    capture_.ClearCalls();
    EXPECT_EQ(Load(bytes), nullptr);
    // True when the name starts with "vertex". The case name thus decides which device call is
    // examined, so a renamed case must keep its first word.
    const bool vertex = std::string(c.name).rfind("vertex", 0) == 0;
    EXPECT_EQ(Calls(vertex ? "CreateVertexBuffer" : "CreateIndexBuffer").empty(), !c.created);
    ExpectNothingLeft();
  }
}

// FullM1g is used so that the cuts also fall inside the optional chunks. The whole image is loaded
// first: if it were refused for some other reason, the refusals below would prove nothing.
TEST_F(ModelDataTest, EveryTruncationIsRefused) {
  const std::vector<uint8_t> bytes = dw::BuildM1g(dw::FullM1g());
  CModelData* whole = Load(bytes);
  ASSERT_NE(whole, nullptr);
  whole->Release();
  for (size_t size = 0; size < bytes.size(); ++size) {
    const std::vector<uint8_t> cut(bytes.begin(), bytes.begin() + static_cast<std::ptrdiff_t>(size));
    CModelData* model = Load(cut);
    // Recorded without stopping, so that one run lists each bad length. The unexpected model is
    // still released, which keeps the final check limited to blocks that refused loads left
    // behind.
    if (model != nullptr) {
      ADD_FAILURE() << "a file cut at " << size << " loaded";
      model->Release();
    }
  }
  ExpectNothingLeft();
}

TEST_F(ModelDataTest, AllocationFailureLeavesNothing) {
  // The allocator is told to refuse a block during the load. The loader must then return null and
  // give back whatever it had already obtained.
  allocator_.RefuseAllocation(1);
  EXPECT_EQ(Load(dw::SampleM1g()), nullptr);
  ExpectNothingLeft();
}

// ------------------------------------------------------- palette offsets ---

// Three meshes: the first two share palette 0 across the boundary, the
// third uses palette 1 (3 entries).
dw::M1gFile PaletteFile(const char* version) {
  dw::M1gFile f = dw::SampleM1g();
  dw::M1gGeometry& g = *f.geometry;
  g.version = version;
  // Palette 1 gets 3 entries beside the 2 of palette 0, which is where the totals of 5 come from.
  // The last entry has its top bit set, marking a base index rather than an own one; the cast is
  // needed because the unsigned value would be a narrowing error inside the braces.
  g.palettes.push_back({{0, 0, 0}, {1, 1, 1}, {static_cast<int32_t>(0x80000005u), 0, 1}});
  g.parts.push_back(g.parts[0]);
  g.parts[2].palette = 1;
  // Mesh "a" uses palette 0, "b" uses palettes 0 and 1, and "c" uses palette 1. The number after
  // the name is the value that makes "b" skippable in later versions.
  g.groups[0].meshes = {{"a", 0, 0, 0, 0, {0}}, {"b", 3, 0, 0, 0, {1, 2}}, {"c", 0, 0, 0, 0, {2}}};
  dw::M1gGroup secondary;
  secondary.kind = 1;
  // The ordinals 2 and 1 run against the list order on purpose, so that following them and
  // renumbering give different offsets.
  secondary.meshes = {{"x", 0, 0, 2, 0, {0}}, {"y", 0, 0, 1, 0, {0}}};
  g.groups.push_back(secondary);
  return f;
}

TEST_F(ModelDataTest, PaletteOffsetsOfPrimaryAndSecondaryGroups) {
  // With "b" counted, it shares palette 0 with "a" at offset 0 and brings in palette 1 at 2, which
  // "c" shares: total 5. With "b" skipped, its offset stays 0 and "c" itself brings in palette 1
  // at 2, so the numbers are the same. For the secondary meshes, ordinals 2 and 1 pick the primary
  // offsets 2 and 0, while renumbering to 0 and 1 picks 0 and 0.
  struct Case {
    const char* version;
    uint32_t offsets[3];
    uint32_t total;
    uint32_t secondary[2];  // offsets of the secondary meshes
  };
  // Versions compare as little-endian words ("1500" is above "4400").
  // Above "1400" the value-3 mesh "b" is skipped; below "4400" the
  // secondary meshes are renumbered 0, 1 whatever their ordinal byte says.
  const Case cases[] = {
      {"1400", {0, 0, 2}, 5, {0, 0}},
      {"2400", {0, 0, 2}, 5, {0, 0}},
      {"4400", {0, 0, 2}, 5, {2, 0}},
      {"1500", {0, 0, 2}, 5, {2, 0}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.version);
    CModelData* model = Load(PaletteFile(c.version));
    ASSERT_NE(model, nullptr);
    const S_MESH_GROUP* primary = model->GetGroup(0);
    for (uint32_t k = 0; k < 3; ++k) EXPECT_EQ(primary->meshes[k].paletteOffset, c.offsets[k]) << k;
    EXPECT_EQ(primary->paletteTotal, c.total);
    const S_MESH_GROUP* secondary = model->GetGroup(1);
    EXPECT_EQ(secondary->paletteTotal, c.total);
    EXPECT_EQ(secondary->meshes[0].paletteOffset, c.secondary[0]);
    EXPECT_EQ(secondary->meshes[1].paletteOffset, c.secondary[1]);
    model->Release();
  }
  ExpectNothingLeft();
}

TEST_F(ModelDataTest, ValueThreeMeshesCountAfter1400Only) {
  // Mesh "b" (value 3) holds the only use of palette 1 here.
  dw::M1gFile f = PaletteFile("1500");
  // Dropping "c" makes the version visible in the total: 2 + 3 = 5 when "b" counts, 2 when it is
  // skipped. The secondary mesh with ordinal 2 now names no primary mesh, and the file must load
  // all the same.
  f.geometry->groups[0].meshes.pop_back();
  for (const char* version : {"1400", "1500"}) {
    SCOPED_TRACE(version);
    f.geometry->version = version;
    CModelData* model = Load(f);
    ASSERT_NE(model, nullptr);
    // Wrapped in std::string so that the text is compared and not the pointers.
    EXPECT_EQ(model->GetGroup(0)->paletteTotal, std::string(version) == "1400" ? 5u : 2u);
    model->Release();
  }
  ExpectNothingLeft();
}

TEST_F(ModelDataTest, ShortGroupRecordsComputeBindRanges) {
  struct Case {
    const char* name;
    std::vector<std::vector<dw::M1gPaletteEntry>> palettes;
    int32_t words[4];
  };
  // Bit 31 marks a base index, and the remaining bits hold the index itself.
  const int32_t base = static_cast<int32_t>(0x80000000u);
  // The words are the lowest own index, the length of the own span, then the same pair for base
  // indices. In the first case own indices 1 and 0 give 0 and 2, while base indices 7 and 4 give 4
  // and 7 - 4 + 1 = 4, although only two of those four are used. A kind with no entries gives -1
  // and 0.
  const Case cases[] = {
      {"own and base", {{{1, 0, 0}, {0, 1, 1}, {base | 7, 0, 0}, {base | 4, 0, 0}}}, {0, 2, 4, 4}},
      {"own only", {{{1, 0, 0}}}, {1, 1, -1, 0}},
      {"base only", {{{base | 2, 0, 0}}}, {-1, 0, 2, 1}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    dw::M1gFile f = dw::SampleM1g();
    f.geometry->version = "1300";
    f.geometry->palettes = c.palettes;
    CModelData* model = Load(f);
    ASSERT_NE(model, nullptr);
    for (uint32_t w = 0; w < 4; ++w) EXPECT_EQ(model->GetGroup(0)->words[w], c.words[w]) << w;
    model->Release();
  }
  ExpectNothingLeft();
}

// ------------------------------------------------------------ instancing ---

TEST_F(ModelDataTest, MaxInstanceCountFollowsTheIndexCounts) {
  struct Case {
    uint32_t indices;
    uint32_t expected;
  };
  // The first three results match 65535 x 8 = 524280 divided by the index count and rounded down:
  // 524280 / 9 gives 58253, and 524280 / 65535 gives 8. For 65536 indices the same division would
  // give 7, but the result must be 0.
  const Case cases[] = {{8, 65535}, {9, 58253}, {65535, 8}, {65536, 0}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.indices);
    dw::M1gFile f = dw::SampleM1g();
    // Only the number of indices matters here, so they are all zero.
    f.geometry->indexBuffers[0].indices.assign(c.indices, 0);
    CModelData* model = Load(f);
    ASSERT_NE(model, nullptr);
    EXPECT_EQ(model->GetMaxInstanceCount(), c.expected);
    model->Release();
  }
  dw::M1gFile none = dw::SampleM1g();
  none.geometry->indexBuffers.clear();
  // The parts and the mesh's part list have to go with the index buffers. A part left behind would
  // name a buffer outside the list, and the file would be refused.
  none.geometry->parts.clear();
  none.geometry->groups[0].meshes[0].parts.clear();
  CModelData* model = Load(none);
  ASSERT_NE(model, nullptr);
  // With no index buffer there is nothing to set a limit, so the largest 32-bit value comes back.
  EXPECT_EQ(model->GetMaxInstanceCount(), 0xFFFFFFFFu);
  model->Release();
  ExpectNothingLeft();
}

TEST_F(ModelDataTest, SetupInstancingExtendsEveryLayoutOnce) {
  CModelData* model = Load(dw::SampleM1g());
  ASSERT_NE(model, nullptr);
  S_DX9_GD_VERTEX_ELEMENT elements[3];
  ASSERT_EQ(BuildInstanceElements(elements), 3u);
  EXPECT_EQ(elements[2].offset, 32);
  EXPECT_EQ(elements[2].usageIndex, 2);
  ASSERT_TRUE(model->SetupInstancing(elements, 3, 100));
  EXPECT_EQ(model->instancingStatus, 0);
  EXPECT_EQ(model->instanceStreamCount, 1u);
  EXPECT_EQ(model->instanceSlots[0], 15);
  // The last element starts at byte 32 and takes 16 more, hence a stride of 48.
  EXPECT_EQ(model->instanceStrides[0], 48u);
  EXPECT_EQ(model->maxInstances, 100u);
  CDX9VertexDeclaration* extended = model->layouts->entries[0].declaration;
  ASSERT_NE(extended, nullptr);
  // The sample layout's single element plus the three instance elements.
  EXPECT_EQ(extended->elementCount, 4u);
  // The second call changes nothing.
  EXPECT_TRUE(model->SetupInstancing(elements, 1, 5));
  EXPECT_EQ(model->layouts->entries[0].declaration, extended);
  EXPECT_EQ(model->maxInstances, 100u);
  // The extended declaration took the place of the original one, so the check after this release
  // covers both.
  model->Release();
  ExpectNothingLeft();
}

TEST_F(ModelDataTest, SetupInstancingRefusesAnInstanceStreamTheLayoutUses) {
  CModelData* model = Load(dw::SampleM1g());
  ASSERT_NE(model, nullptr);
  // The first member is the stream number. Stream 0 already feeds the sample's own vertices, so it
  // cannot carry instance data as well.
  const S_DX9_GD_VERTEX_ELEMENT onStreamZero = {0, 0, 3, 0, 5, 3};
  EXPECT_FALSE(model->SetupInstancing(&onStreamZero, 1, 10));
  EXPECT_EQ(model->instancingStatus, -1);
  // A refusal must leave the layout as loaded, with its one element, and not half extended.
  EXPECT_EQ(model->layouts->entries[0].declaration->elementCount, 1u);
  model->Release();
  ExpectNothingLeft();
}

// ----------------------------------------------------------- name hash ---

TEST(ModelNameHashTest, EmptyOneCharacterAndTheLimit) {
  EXPECT_EQ(HashModelName(""), 0u);
  // The code of 'a' is 97, and 97 x 32 = 3104.
  EXPECT_EQ(HashModelName("a"), 3104u);
  const std::string first33(33, 'q');
  // Characters after the 33rd do not count, so two long names that differ only beyond that point
  // get the same hash.
  EXPECT_EQ(HashModelName((first33 + "tail").c_str()), HashModelName(first33.c_str()));
  // HashFunctorName gives another value for the same long name, so the two functions cannot stand
  // in for each other.
  EXPECT_NE(HashModelName((first33 + "tail").c_str()), HashFunctorName((first33 + "tail").c_str()));
}

}  // namespace
}  // namespace hxgl::test
