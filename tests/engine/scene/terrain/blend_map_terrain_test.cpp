// Loading "QFTQ" terrain files: versions and their flag blocks, what the
// terrain holds, the optional containers and the height-map reader, every
// refusal of a malformed file (with nothing left behind), truncation at
// every offset; then attaching shaders (technique ids and indices) and
// collecting the technique ids.

#include <gtest/gtest.h>

#include <bit>
#include <string>

#include "engine/collision/height_field.h"
#include "engine/gfx/dx9_index_stream.h"
#include "engine/gfx/dx9_tex_context.h"
#include "engine/gfx/height_fog_shader.h"
#include "engine/scene/terrain/terrain_services.h"
#include "tests/engine/scene/terrain/terrain_test_support.h"
#include "tests/support/scoped_services.h"
#include "tools/data_writers/gt1g_writer.h"
#include "tools/data_writers/height_map_writer.h"

namespace hxgl::test {
namespace {

// Builds a texture container in memory holding `textures` identical textures. Each is 2 by 2
// texels, since both log2 sizes are 1. The tests tell containers apart by presence or slot count,
// so the contents never matter.
std::vector<uint8_t> TerrainLoadTexContainer(uint32_t textures) {
  datawriters::Gt1gWriter writer("0600");
  for (uint32_t i = 0; i < textures; ++i) {
    datawriters::Gt1gTexture t;
    t.formatCode = 1;
    t.log2Width = t.log2Height = 1;
    writer.Add(t);
  }
  return writer.Build();
}

// A 2 by 2 map with heights 0.5 * (i + j): 0 at the first sample, 0.5 at the next two and 1 at the
// last. It is serialized to bytes, so the loader meets it as a block inside the terrain file.
std::vector<uint8_t> TerrainLoadHeightMap() {
  return datawriters::BuildHeightMap(2, 2, 1.0f, [](int i, int j) { return 0.5f * (i + j); },
                                     [](int, int) { return false; });
}

// Has the signature of the `readHeightMap` service, so a test can install it. It reads from the
// stream's current position and hands the result straight to InitHeightFieldResource, both steps
// using the allocator the caller passes in.
CHeightFieldResource* TerrainLoadReadMap(IInputStream* stream, IMemoryAllocator* allocator) {
  return InitHeightFieldResource(ReadHeightMap(stream, allocator, kHeightFieldPrefix), allocator);
}

// Reports failure without touching the stream. That differs from having no reader installed: a
// null result refuses the file, while a missing reader only leaves the map unread.
CHeightFieldResource* TerrainLoadNoMap(IInputStream*, IMemoryAllocator*) { return nullptr; }

using TerrainServicesScope = ScopedServices<&GetTerrainServices, &InstallTerrainServices>;

using TerrainLoadTest = TerrainTest;

// Loads a root with four leaves and checks what loading derives from the file: node links, index
// offsets, stream objects and the depth bias. The values edited first are ones the checks below
// look for again.
TEST_F(TerrainLoadTest, AQuadtreeLoadsWithItsLinksAndStreams) {
  datawriters::TerrainFile file = datawriters::QuadtreeTerrain(1, 32.0f, true);
  // At two bytes per index, byte 12 is index 6, the value expected of `startIndex` below. The two
  // edits belong together: another index size gives another start.
  file.patches[2].startByte = 12;
  file.indexSize = 2;
  file.horizontalScale = 3.0f;
  file.renderStateWord = 0x111;
  CBlendMapTerrain* t = Load(file);
  ASSERT_NE(t, nullptr);
  EXPECT_EQ(t->GetRefCount(), 1);
  EXPECT_EQ(t->GetKind(), 549u);
  EXPECT_EQ(t->counts.nodes, 5u);
  EXPECT_EQ(t->counts.leafNodes, 4u);
  EXPECT_EQ(t->parameters.horizontalScale, 3.0f);
  EXPECT_EQ(t->parameters.renderStateWord, 0x111u);
  // The root's children are the four leaves, in file order, at their strides.
  const S_TERRAIN_NODE* root = t->Root();
  S_TERRAIN_NODE* const* children = TerrainNodeChildren(root);
  ASSERT_NE(children, nullptr);
  // Nodes are packed with the inner one first, then the leaves, and the two kinds have different
  // strides. With one inner node, leaf k therefore lies at the root's address plus one inner
  // stride plus k leaf strides.
  const uint8_t* base = reinterpret_cast<const uint8_t*>(root) + kTerrainInnerNodeStride;
  for (int k = 0; k < 4; ++k) {
    EXPECT_EQ(reinterpret_cast<const uint8_t*>(children[k]), base + k * kTerrainLeafNodeStride) << k;
    EXPECT_EQ(TerrainNodeChildren(children[k]), nullptr);
  }
  EXPECT_EQ(children[3]->centre[0], 8.0f);
  EXPECT_EQ(children[3]->centre[2], 8.0f);
  // Byte offsets into the index stream become index counts.
  EXPECT_EQ(t->patches[2].startIndex, 6u);
  ASSERT_NE(t->vertices, nullptr);
  ASSERT_NE(t->indices, nullptr);
  EXPECT_EQ(t->indices->indexSize, 2);
  EXPECT_NE(t->declaration, nullptr);
  EXPECT_EQ(t->vertexStride, 12u);
  // Initialize ran: the device's depth format 5 takes the larger bias.
  EXPECT_EQ(t->flags & kTerrainDepthBiasSet, kTerrainDepthBiasSet);
  // Comparing the bits demands this exact float; a bias that is merely close fails.
  EXPECT_EQ(std::bit_cast<uint32_t>(t->depthBias), 0x395AC000u);
  ASSERT_FALSE(allocator.Tags().empty());
  EXPECT_EQ(allocator.Tags()[0].kind, 21u);
  t->Release();
}

// Every file is given both containers and differs only in its version, so a missing second
// container can only come from the flag block that version selects. The containers hold two
// textures and one, so a slot count of 2 also shows that the layer container was not mixed up with
// the second.
TEST_F(TerrainLoadTest, VersionsDecideTheFlagBlock) {
  struct Case {
    const char* version;
    bool loads;
    bool secondContainer;  // read only by the 28-byte flag block
  } cases[] = {{"0420", true, false}, {"0520", true, true}, {"0620", true, true},
               {"0410", false, false}, {"0720", false, false}};
  for (const Case& c : cases) {
    datawriters::TerrainFile file = datawriters::QuadtreeTerrain(0, 8.0f, true);
    file.version = c.version;
    file.layerTextures = TerrainLoadTexContainer(2);
    file.secondTextures = TerrainLoadTexContainer(1);
    CBlendMapTerrain* t = Load(file);
    ASSERT_EQ(t != nullptr, c.loads) << c.version;
    // Refused versions end here, as there is no terrain to inspect or release.
    if (t == nullptr) continue;
    ASSERT_NE(t->layerTextures, nullptr) << c.version;
    EXPECT_EQ(t->layerTextures->GetSlotCount(), 2u) << c.version;
    EXPECT_EQ(t->secondTextures != nullptr, c.secondContainer) << c.version;
    t->Release();
  }
}

TEST_F(TerrainLoadTest, NoStreamBytesMeansNoStreams) {
  datawriters::TerrainFile file = datawriters::QuadtreeTerrain(1, 8.0f, true);
  file.vertexData.clear();
  file.indexData.clear();
  CBlendMapTerrain* t = Load(file);
  ASSERT_NE(t, nullptr);
  EXPECT_EQ(t->vertices, nullptr);
  EXPECT_EQ(t->indices, nullptr);
  t->Release();
}

// Takes one file through three reader states: none installed, one that works and one that returns
// null. The first load must come before the services scope installs a reader.
TEST_F(TerrainLoadTest, TheHeightMapIsReadByTheInstalledReader) {
  datawriters::TerrainFile file = datawriters::QuadtreeTerrain(0, 8.0f, true);
  file.heightMap = TerrainLoadHeightMap();
  {
    // Without a reader the block stays unread and the file still loads.
    CBlendMapTerrain* t = Load(file);
    ASSERT_NE(t, nullptr);
    EXPECT_EQ(t->heightMap, nullptr);
    t->Release();
  }
  TerrainServicesScope services;
  services->readHeightMap = &TerrainLoadReadMap;
  // Gives the loader something to read after the map. A reader that consumed too few or too many
  // bytes would leave the stream in the wrong place for this container.
  file.secondTextures = TerrainLoadTexContainer(1);
  CBlendMapTerrain* t = Load(file);
  ASSERT_NE(t, nullptr);
  ASSERT_NE(t->heightMap, nullptr);
  EXPECT_EQ(t->heightMap->Width(), 2u);
  // What follows the map was read from the right place.
  EXPECT_NE(t->secondTextures, nullptr);
  t->Release();
  // The same file loaded a moment ago, so the refusal comes from the reader's null result alone.
  services->readHeightMap = &TerrainLoadNoMap;
  EXPECT_EQ(Load(file), nullptr);
}

// Each case breaks one rule of a valid file with five nodes, 0 to 4, mostly by the first value out
// of range, such as child 5. The leaf count implies the inner count: 5 leaves of 5 nodes imply no
// inner node although the root is one, and 3 leaves imply two where there is one. The self-child
// case lowers the leaf count to 3 because node 1 becomes inner too, so the counts agree and only
// the link is wrong.
TEST_F(TerrainLoadTest, MalformedFilesAreRefused) {
  using datawriters::TerrainFile;
  struct Case {
    const char* name;
    void (*edit)(TerrainFile*);
  } cases[] = {
      {"child index past the nodes", [](TerrainFile* f) { f->nodes[0].children[1] = 5; }},
      {"child naming the root", [](TerrainFile* f) { f->nodes[0].children[1] = 0; }},
      {"a node its own child", [](TerrainFile* f) { f->nodes[1].flags = 1, f->nodes[1].children[0] = 1,
                                                    f->leafNodeCount = 3; }},
      {"a child of two parents", [](TerrainFile* f) { f->nodes[0].children[1] = 1; }},
      {"patch index past the patches", [](TerrainFile* f) { f->nodes[2].patch = 5; }},
      {"strips past the strip count", [](TerrainFile* f) { f->patches[4].firstStrip = 4, f->patches[4].stripCount = 2; }},
      {"material past the materials", [](TerrainFile* f) { f->patches[1].material = 1; }},
      {"negative material", [](TerrainFile* f) { f->patches[1].material = -1; }},
      {"layer past the layers", [](TerrainFile* f) { f->strips[3].layers[0] = 1; }},
      {"four layers on a strip", [](TerrainFile* f) { f->strips[3].layerCount = 4; }},
      {"four layout elements", [](TerrainFile* f) { f->elementCount = 4; }},
      {"seventeen layout elements", [](TerrainFile* f) { f->elementCount = 17; }},
      {"index size 3", [](TerrainFile* f) { f->indexSize = 3; }},
      {"index size 0", [](TerrainFile* f) { f->indexSize = 0; }},
      {"more inner nodes than counted", [](TerrainFile* f) { f->leafNodeCount = 5; }},
      {"fewer inner nodes than counted", [](TerrainFile* f) { f->leafNodeCount = 3; }},
      {"more leaves than nodes", [](TerrainFile* f) { f->leafNodeCount = 6; }},
      {"unusable element type", [](TerrainFile* f) { f->elements[0].type = 4; }},
      {"unaccepted version", [](TerrainFile* f) { f->version = "06 0"; }},
  };
  for (const Case& c : cases) {
    // Built afresh for each case, so that edits do not add up and hide which rule refused the
    // file.
    TerrainFile file = datawriters::QuadtreeTerrain(1, 8.0f, true);
    c.edit(&file);
    EXPECT_EQ(Load(file), nullptr) << c.name;
    EXPECT_EQ(allocator.LiveBlocks(), 0) << c.name;
  }
}

// Fills every optional container so that the cuts also fall inside those blocks, then loads each
// proper prefix of the file. Losing even the last byte must refuse it.
TEST_F(TerrainLoadTest, ATruncatedFileLeavesNothingBehind) {
  TerrainServicesScope services;
  // Without a reader the map block would stay unread, and cuts inside it would not exercise the
  // reader's failure path.
  services->readHeightMap = &TerrainLoadReadMap;
  datawriters::TerrainFile file = datawriters::QuadtreeTerrain(1, 8.0f, true);
  file.layerTextures = TerrainLoadTexContainer(1);
  file.extraTexturesA = TerrainLoadTexContainer(1);
  file.extraTexturesB = TerrainLoadTexContainer(1);
  file.heightMap = TerrainLoadHeightMap();
  file.secondTextures = TerrainLoadTexContainer(1);
  const std::vector<uint8_t> bytes = datawriters::BuildTerrainFile(file);
  IMemoryAllocator* system = GetSystemAllocator();
  const uint32_t systemBefore = system->GetUsedSize();
  // The whole file must load first, or the refusals below would prove nothing. Releasing it must
  // also bring the system allocator back to the baseline that each cut is compared with.
  CBlendMapTerrain* whole = LoadBytes(bytes);
  ASSERT_NE(whole, nullptr);
  whole->Release();
  EXPECT_EQ(system->GetUsedSize(), systemBefore);
  for (size_t cut = 0; cut < bytes.size(); ++cut) {
    const std::vector<uint8_t> part(bytes.begin(), bytes.begin() + static_cast<std::ptrdiff_t>(cut));
    ASSERT_EQ(LoadBytes(part), nullptr) << cut;
    ASSERT_EQ(allocator.LiveBlocks(), 0) << cut;
    // Streams, declarations and textures come from the device's side.
    ASSERT_EQ(system->GetUsedSize(), systemBefore) << cut;
  }
}

TEST_F(TerrainLoadTest, EveryRefusedAllocationLeavesNothingBehind) {
  const std::vector<uint8_t> bytes = datawriters::BuildTerrainFile(datawriters::QuadtreeTerrain(1, 8.0f, true));
  for (int32_t k = 1; k <= 2; ++k) {
    allocator.RefuseAllocation(k);
    EXPECT_EQ(LoadBytes(bytes), nullptr) << k;
    EXPECT_EQ(allocator.LiveBlocks(), 0) << k;
  }
  allocator.RefuseAllocation(0);
}

// --- techniques ---

using TerrainTechniqueTest = TerrainTest;

// Makes one strip per id, in the given order, all belonging to the single patch. Strip s thus
// carries `techniques[s]`, which lets the tests compare strips by position.
datawriters::TerrainFile TerrainWithTechniques(const std::vector<uint16_t>& techniques) {
  datawriters::TerrainFile file = datawriters::QuadtreeTerrain(0, 8.0f, true);
  file.strips.assign(techniques.size(), datawriters::TerrainStrip{});
  for (size_t i = 0; i < techniques.size(); ++i) file.strips[i].technique = techniques[i];
  file.patches[0].stripCount = static_cast<uint16_t>(techniques.size());
  return file;
}

// A strip's `technique` field holds an id while no shader is attached and an index into the
// shader's techniques while one is. The shader lists its ids in another order than the strips, so
// an unconverted field shows up.
TEST_F(TerrainTechniqueTest, AttachingTurnsIdsIntoIndicesAndBack) {
  CBlendMapTerrain* t = Load(TerrainWithTechniques({0, 0x2003, 0, 5}));
  ASSERT_NE(t, nullptr);
  CBlendMapTerrainShader* shader = MakeTerrainShader({5, 0x30000000, 0x2003, 0x10000000});
  ASSERT_NE(shader, nullptr);
  ASSERT_TRUE(t->SetShader(shader));
  // One reference is the test's and the other the terrain's; detaching must give the latter back.
  EXPECT_EQ(shader->GetRefCount(), 2);
  // Id 0 stands for 0x10000000.
  const uint16_t expected[] = {3, 2, 3, 0};
  for (int s = 0; s < 4; ++s) EXPECT_EQ(t->strips[s].technique, expected[s]) << s;
  // Detaching gives the ids back (0x10000000 truncated to 16 bits is 0).
  ASSERT_TRUE(t->SetShader(nullptr));
  EXPECT_EQ(shader->GetRefCount(), 1);
  const uint16_t ids[] = {0, 0x2003, 0, 5};
  for (int s = 0; s < 4; ++s) EXPECT_EQ(t->strips[s].technique, ids[s]) << s;
  // Attached again, every field is as it was.
  ASSERT_TRUE(t->SetShader(shader));
  for (int s = 0; s < 4; ++s) EXPECT_EQ(t->strips[s].technique, expected[s]) << s;
  // A second shader replaces the first: the ids go through the first.
  CBlendMapTerrainShader* other = MakeTerrainShader({0x10000000, 5, 0x2003});
  // The strips hold 3, 2, 3, 0 at this point. Looked up as ids, 3 would match nothing in `other`,
  // so they must first become 0, 0x2003, 0, 5 through the old shader, and then 0, 2, 0, 1.
  ASSERT_TRUE(t->SetShader(other));
  const uint16_t inOther[] = {0, 2, 0, 1};
  for (int s = 0; s < 4; ++s) EXPECT_EQ(t->strips[s].technique, inOther[s]) << s;
  EXPECT_EQ(shader->GetRefCount(), 1);
  // Releasing the terrain also drops its reference to the attached shader, which the next line
  // checks.
  t->Release();
  EXPECT_EQ(other->GetRefCount(), 1);
}

// In strip order, 5 becomes index 1 and 0 becomes index 0, then 7 is not found. The first two
// strips must return to their ids, while the last must be left alone: its 5 is still an id and
// would be out of range as an index into two techniques. The failed call keeps no reference to the
// shader.
TEST_F(TerrainTechniqueTest, AMissingTechniqueRevertsTheConvertedStrips) {
  CBlendMapTerrain* t = Load(TerrainWithTechniques({5, 0, 7, 5}));
  ASSERT_NE(t, nullptr);
  CBlendMapTerrainShader* shader = MakeTerrainShader({0x10000000, 5});
  EXPECT_FALSE(t->SetShader(shader));
  EXPECT_EQ(t->shader, nullptr);
  const uint16_t ids[] = {5, 0, 7, 5};
  for (int s = 0; s < 4; ++s) EXPECT_EQ(t->strips[s].technique, ids[s]) << s;
  EXPECT_EQ(shader->GetRefCount(), 1);
  t->Release();
}

TEST_F(TerrainTechniqueTest, TheShaderMustMatchTheTerrainsKind) {
  // A physically based terrain takes only the physically based variant.
  datawriters::TerrainFile file = TerrainWithTechniques({0});
  file.physicallyBased = 1;
  CBlendMapTerrain* t = Load(file);
  ASSERT_NE(t, nullptr);
  CBlendMapTerrainShader* shader = MakeTerrainShader({0x10000000});
  EXPECT_FALSE(t->SetShader(shader));
  EXPECT_EQ(t->shader, nullptr);
  EXPECT_EQ(t->strips[0].technique, 0);
  CBlendMapTerrainShader* pb = MakeTerrainShader({0x10000000}, "terrain", true);
  ASSERT_NE(pb, nullptr);
  EXPECT_TRUE(IsPhysicallyBasedBlendMapTerrainShader(pb));
  EXPECT_TRUE(t->SetShader(pb));
  EXPECT_TRUE(t->SetShader(nullptr));
  // Another shader class is not a terrain shader at all.
  datawriters::LhsqLibrary lib;
  lib.variantSize = 4;
  lib.variants.push_back(datawriters::LhsqWords({0x10000000}, 4));
  lib.passes = {{-1, -1, 0, {}}};
  const std::vector<uint8_t> image = datawriters::BuildLhsq(lib);
  CShader* plain = CreateHeightFogShader(image.data(), static_cast<uint32_t>(image.size()), device_, false);
  ASSERT_NE(plain, nullptr);
  // Turns the same terrain into the ordinary kind, so the physically based shader it accepted
  // before must now be refused. It is changed while no shader is attached.
  t->parameters.physicallyBased = 0;
  EXPECT_FALSE(t->SetShader(plain));
  EXPECT_FALSE(t->SetShader(pb));
  EXPECT_TRUE(t->SetShader(shader));
  // ReplaceShader swaps without converting anything.
  EXPECT_TRUE(t->ReplaceShader(plain));
  EXPECT_EQ(t->shader, plain);
  EXPECT_EQ(t->strips[0].technique, 0);
  // Takes `plain` off the terrain before the test gives up its own reference to it.
  t->ReplaceShader(nullptr);
  t->Release();
  plain->Release();
}

// The size argument counts bytes, so 4 has room for one id and `sizeof ids` for ten. Strips 5, 3,
// 5, 0 yield four ids: the two defaults come first whether used or not, 0 counts as 0x10000000,
// and the repeated 5 appears once.
TEST_F(TerrainTechniqueTest, CollectedIdsAreTheTwoDefaultsThenTheRestSorted) {
  CBlendMapTerrain* t = Load(TerrainWithTechniques({5, 3, 5, 0}));
  ASSERT_NE(t, nullptr);
  uint32_t ids[10] = {};
  EXPECT_EQ(t->CollectTechniqueIds(ids, 4), 1u);
  EXPECT_EQ(ids[0], 0x10000000u);
  // Still zero, so nothing was written past the one id that fits.
  EXPECT_EQ(ids[1], 0u);
  EXPECT_EQ(t->CollectTechniqueIds(ids, sizeof ids), 4u);
  const uint32_t expected[] = {0x10000000, 0x30000000, 3, 5};
  for (int i = 0; i < 4; ++i) EXPECT_EQ(ids[i], expected[i]) << i;
  // Room for three keeps the smallest id met first... in strip order: 5.
  EXPECT_EQ(t->CollectTechniqueIds(ids, 12), 3u);
  EXPECT_EQ(ids[2], 5u);
  EXPECT_EQ(t->CollectTechniqueIds(nullptr, 40), 0u);
  // With a shader attached the ids come through the shader's techniques.
  CBlendMapTerrainShader* shader = MakeTerrainShader({3, 0x10000000, 5});
  // The strips now hold indices 2, 0, 2, 1, which must be mapped back to 5, 3, 5 and 0x10000000
  // before collecting. The call above left 5 in `ids[2]`, so finding 3 there shows that the array
  // was filled anew.
  ASSERT_TRUE(t->SetShader(shader));
  EXPECT_EQ(t->CollectTechniqueIds(ids, sizeof ids), 4u);
  for (int i = 0; i < 4; ++i) EXPECT_EQ(ids[i], expected[i]) << i;
  t->Release();
}

}  // namespace
}  // namespace hxgl::test
