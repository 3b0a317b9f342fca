// The stage's shaders by kind over a real scene and shader slot table:
// which kinds make a shader and which take a slot, the refusals, a record
// released after another shader took the slot it left free, the loaders'
// refusal of foreign blobs, and the stage shader set's binding and
// release.

#include <gtest/gtest.h>

#include <memory>
#include <vector>

#include "engine/core/files/byte_array_input_stream.h"
#include "engine/core/memory/memory_allocator.h"
#include "engine/core/memory/program_heap.h"
#include "engine/gfx/dx9_graphics_device.h"
#include "engine/gfx/general_shader.h"
#include "engine/gfx/shader.h"
#include "engine/scene/scene.h"
#include "game/render/frame/shader_slot_table.h"
#include "game/stage/stage_services.h"
#include "game/stage/stage_shader.h"
#include "game/stage/stage_shader_library.h"
#include "game/stage/stage_shader_set.h"
#include "tests/engine/core/memory/system_fixture.h"
#include "tests/support/scoped_services.h"
#include "tools/data_writers/lhsq_writer.h"
#include "tools/data_writers/linkdata_container_writer.h"

namespace {

using StageServicesScope = ScopedServices<&GetStageServices, &InstallStageServices>;

// Runs stage shader records against a real scene and slot table, all fed from one valid library
// image in library_. Records are made through Create, which hands that image to CreateStageShader;
// a registered kind also takes a slot in the shared table. The program heap, the slot table and
// the stage shader set are globals, so each test builds them up in SetUp and takes them down in
// TearDown. Records a test makes on its own are given back with EmptyStageShader, and those in the
// set go with the set.
class StageShaderTest : public ::testing::Test {
 protected:
  static constexpr uint32_t kArenaBytes = 4u << 20;

  // The heap gets its arena first, and the slot table is given the scene only once the scene is
  // known to exist.
  void SetUp() override {
    arena_ = std::make_unique<uint8_t[]>(kArenaBytes);
    ASSERT_TRUE(GetProgramHeap().heap.Init(arena_.get(), kArenaBytes));
    scene_ = hxgl::CScene::Create(nullptr, nullptr);
    ASSERT_NE(scene_, nullptr);
    GetShaderSlotTable().Init(scene_);
    library_ = datawriters::BuildLhsq({});
  }
  // The set goes first, while the slot table and the scene that its records refer to still stand.
  // The heap lets go of the arena last; arena_ itself is freed only when the fixture is destroyed,
  // so the global heap never points at freed memory.
  void TearDown() override {
    FreeStageShaderSet();
    GetShaderSlotTable().Clear();
    GetShaderSlotTable().Reset();
    scene_->Release();
    GetProgramHeap().heap.Init(nullptr, 0);
  }
  // True means that the record was accepted, not that it holds a shader: kinds 2, 5 and 13 succeed
  // with a null shader, so callers that need one must check record->shader.
  bool Create(StageShader* record, int32_t kind, int32_t index) {
    return CreateStageShader(record, kind, index, library_.data(), static_cast<uint32_t>(library_.size()));
  }
  static int32_t Refs(const hxgl::CShader* shader) { return shader->GetRefCount(); }

  SystemArena system_;
  std::unique_ptr<uint8_t[]> arena_;
  hxgl::CScene* scene_ = nullptr;
  std::vector<uint8_t> library_;
};

TEST_F(StageShaderTest, EachKindMakesItsShaderAndOnlyTheRegisteredKindsTakeASlot) {
  struct Case {
    int32_t kind;
    bool makes;
    bool registered;
  };
  // Kind 11's maker belongs to the game rendering, reached through the
  // services; a fake stands in here.
  StageServicesScope services;
  // Kind 11 is expected to make a shader only because this maker is installed; without one
  // LoadStageHeightFogShader answers null. The lambda borrows the general loader, since any
  // non-null shader will do.
  services->createHeightFogShader = [](const void* bytes, uint32_t size) {
    return LoadStageGeneralShader(bytes, size);
  };
  // Making a shader and taking a slot are independent. Kind 2 takes a slot with no shader, kind 3
  // makes a shader with no slot, kind 0 does both, and kinds 5 and 13 do neither yet are still
  // accepted.
  const Case cases[] = {{0, true, true},    {1, true, true},    {2, false, true},   {3, true, false},
                        {4, true, false},   {5, false, false},  {6, true, true},    {7, true, true},
                        {8, true, false},   {9, true, true},    {10, true, false},  {11, true, false},
                        {12, true, false},  {13, false, false}, {14, true, true},   {15, true, true},
                        {16, true, false}};
  for (const Case& c : cases) {
    StageShader record;
    ASSERT_TRUE(Create(&record, c.kind, 5)) << c.kind;
    EXPECT_EQ(record.kind, c.kind);
    EXPECT_EQ(record.shaderIndex, 5);
    EXPECT_EQ(record.shader != nullptr, c.makes) << c.kind;
    EXPECT_EQ(StageShaderKindMakesShader(c.kind), c.makes) << c.kind;
    EXPECT_EQ(IsRegisteredStageShaderKind(c.kind), c.registered) << c.kind;
    if (c.registered) {
      // Fatal rather than a plain expectation, because the slot indexes slotIndex two lines on and
      // -1 would read before the array.
      ASSERT_GE(record.slot, 0) << c.kind;
      // For kind 2 both sides are null: the slot is taken by its index alone.
      EXPECT_EQ(GetShaderSlotTable().GetShader(record.slot), record.shader) << c.kind;
      EXPECT_EQ(GetShaderSlotTable().slotIndex[record.slot], 5) << c.kind;
    } else {
      EXPECT_EQ(record.slot, -1) << c.kind;
    }
    EmptyStageShader(&record);
    EXPECT_EQ(record.shader, nullptr);
    EXPECT_EQ(record.kind, -1);
    EXPECT_EQ(record.slot, -1);
    EXPECT_EQ(record.shaderIndex, kShaderSlotFreeIndex);
    // Every slot must be free again before the next kind starts, so a slot left behind is reported
    // under the kind that left it.
    for (int32_t s = 0; s < kShaderSlotCount; ++s) ASSERT_EQ(GetShaderSlotTable().GetShader(s), nullptr) << c.kind;
  }
}

TEST_F(StageShaderTest, ARecordThatHoldsAShaderOrAnUnknownKindIsRefusedUnchanged) {
  StageShader record;
  ASSERT_TRUE(Create(&record, 1, 7));
  hxgl::CShader* first = record.shader;
  const int32_t slot = record.slot;
  // Both the kind and the index differ from the first call, so a refusal that had already
  // overwritten part of the record would show in the checks below.
  EXPECT_FALSE(Create(&record, 14, 9));
  EXPECT_EQ(record.shader, first);
  EXPECT_EQ(record.kind, 1);
  EXPECT_EQ(record.slot, slot);
  EXPECT_EQ(record.shaderIndex, 7);
  EmptyStageShader(&record);

  // The known kinds run from 0 to 16, so -1 and 17 are the nearest values outside. Unlike kinds 5
  // and 13, which make nothing but are accepted, these return false and leave the record at its
  // empty values.
  for (int32_t kind : {-1, 17, 1000}) {
    StageShader other;
    EXPECT_FALSE(Create(&other, kind, 3)) << kind;
    EXPECT_EQ(other.kind, -1);
    EXPECT_EQ(other.slot, -1);
  }
  EXPECT_FALSE(CreateStageShader(nullptr, 1, 3, library_.data(), static_cast<uint32_t>(library_.size())));
}

TEST_F(StageShaderTest, AForeignOrMissingBlobMakesNoShaderButARegisteredKindStillTakesItsSlot) {
  std::vector<uint8_t> foreign = library_;
  foreign[0] ^= 0xFF;  // the magic
  StageShader record;
  // The blob's failure is not the record's: creation still returns true, and the record keeps its
  // slot with a null shader. The caller has to empty it like any other record.
  ASSERT_TRUE(CreateStageShader(&record, 1, 4, foreign.data(), static_cast<uint32_t>(foreign.size())));
  EXPECT_EQ(record.shader, nullptr);
  EXPECT_GE(record.slot, 0);
  EmptyStageShader(&record);

  // A null pointer with a size and a valid pointer with size 0 are each enough for a refusal.
  EXPECT_EQ(LoadStageGeneralShader(nullptr, 100), nullptr);
  EXPECT_EQ(LoadStageTerrainShader(library_.data(), 0), nullptr);
  EXPECT_EQ(LoadStageWaterShader(foreign.data(), static_cast<uint32_t>(foreign.size())), nullptr);
  EXPECT_EQ(LoadStageConstantColorShader(foreign.data(), static_cast<uint32_t>(foreign.size())), nullptr);
  EXPECT_EQ(LoadStagePbrTerrainShader(foreign.data(), static_cast<uint32_t>(foreign.size())), nullptr);
  // Without the game rendering's maker there is no height fog.
  EXPECT_EQ(LoadStageHeightFogShader(library_.data(), static_cast<uint32_t>(library_.size())), nullptr);
}

TEST_F(StageShaderTest, ALibraryOffAStreamIsBuiltFromTheGivenAllocatorAndRefusalsGiveItAllBack) {
  std::vector<uint8_t> arena(1u << 20);
  hxgl::CMemoryAllocator allocator;
  ASSERT_TRUE(allocator.InitOver(arena.data(), static_cast<uint32_t>(arena.size())));
  // Measured after InitOver, so whatever the allocator uses for itself is part of the baseline and
  // the later comparisons see only what the loads took.
  const uint32_t empty = allocator.GetUsedSize();
  // Loads from the first `size` bytes, which may be fewer than the vector holds; that is how the
  // truncated cases are made. For an empty vector the stream is never opened, and the loader has
  // to refuse it in that state.
  const auto load = [&](const std::vector<uint8_t>& bytes, uint32_t size) {
    hxgl::CByteArrayInputStream stream;
    if (!bytes.empty()) {
      EXPECT_TRUE(stream.Open(bytes.data(), size));
    }
    return LoadStageShaderLibrary<hxgl::CGeneralShader>(&allocator, &stream, hxgl::GetGraphicsDevice());
  };
  const auto whole = static_cast<uint32_t>(library_.size());

  hxgl::CShader* shader = load(library_, whole);
  ASSERT_NE(shader, nullptr);
  // The caller owns the only reference, so the single Release below destroys the shader.
  EXPECT_EQ(Refs(shader), 1);
  EXPECT_GT(allocator.GetUsedSize(), empty) << "library and shader come from the given allocator";
  shader->Release();
  EXPECT_EQ(allocator.GetUsedSize(), empty) << "the shader gave its library back with itself";

  std::vector<uint8_t> magic = library_;
  // The image starts with its magic, and the version begins at byte 4. Each copy changes one byte,
  // so only one check can be the cause of the refusal.
  magic[0] = 'X';
  std::vector<uint8_t> version = library_;
  version[4] = '9';
  struct Case {
    const char* name;
    const std::vector<uint8_t>* bytes;
    uint32_t size;
  };
  const std::vector<uint8_t> none;
  const Case cases[] = {
      {"another magic", &magic, whole},
      {"another version", &version, whole},
      {"cut in its header", &library_, 100},
      {"cut in its bytecode", &library_, whole - 1},
      {"an empty stream", &none, 0},
  };
  // The sizes cut the image in two places: 100 bytes end inside the header, while whole - 1 lacks
  // only the last bytecode byte. Used size must return to the baseline after each case, because a
  // library may already have been allocated when the fault is found.
  for (const Case& c : cases) {
    EXPECT_EQ(load(*c.bytes, c.size), nullptr) << c.name;
    EXPECT_EQ(allocator.GetUsedSize(), empty) << c.name << ": the refused library is given back";
  }
  EXPECT_EQ(LoadStageShaderLibrary<hxgl::CGeneralShader>(&allocator, nullptr, nullptr), nullptr);

  // Without an allocator the system's serves.
  hxgl::CByteArrayInputStream stream;
  ASSERT_TRUE(stream.Open(library_.data(), whole));
  shader = LoadStageShaderLibrary<hxgl::CGeneralShader>(nullptr, &stream, hxgl::GetGraphicsDevice());
  ASSERT_NE(shader, nullptr);
  // The local allocator is untouched, which shows that the null argument did not fall back to one
  // used earlier.
  EXPECT_EQ(allocator.GetUsedSize(), empty);
  shader->Release();
}

TEST_F(StageShaderTest, ReleasingAShaderlessRecordLeavesTheShaderThatTookItsSlot) {
  // Kind 2 leaves its slot looking free; the next shader takes it.
  StageShader empty;
  ASSERT_TRUE(Create(&empty, 2, 10));
  StageShader other;
  ASSERT_TRUE(Create(&other, 1, 11));
  // The test depends on this reuse: both records now name the same slot, but only the second has a
  // shader in it.
  ASSERT_EQ(other.slot, empty.slot);
  const int32_t refs = Refs(other.shader);

  // Emptying has to notice that the slot's shader is not this record's. Clearing by slot number
  // alone would unregister the other shader and drop a reference it still needs.
  EmptyStageShader(&empty);
  EXPECT_EQ(GetShaderSlotTable().GetShader(other.slot), other.shader);
  EXPECT_EQ(Refs(other.shader), refs);
  RebindStageShaderRecord(&empty);  // nothing: it is empty now
  EmptyStageShader(&other);
}

TEST_F(StageShaderTest, AFullSlotTableLeavesTheShaderWithTheRecord) {
  std::vector<StageShader> filler(kShaderSlotCount);
  // Kind 1 is registered, so each record takes one slot, and kShaderSlotCount of them fill the
  // table.
  for (StageShader& r : filler) ASSERT_TRUE(Create(&r, 1, 1));
  StageShader late;
  ASSERT_TRUE(Create(&late, 0, 2));
  // A full table gives kShaderSlotCount, one past the last valid slot, and not -1. A test for slot
  // >= 0 therefore does not prove that the slot can be used as an index.
  EXPECT_EQ(late.slot, kShaderSlotCount);
  ASSERT_NE(late.shader, nullptr);
  // One reference, the record's own: the table took none, so emptying the record is what frees the
  // shader.
  EXPECT_EQ(Refs(late.shader), 1);
  EmptyStageShader(&late);  // releases it without touching a slot
  for (StageShader& r : filler) EmptyStageShader(&r);
}

TEST_F(StageShaderTest, TheSharedDataIsMadeOnceWithoutRecordsAndKeepsThemOnceBuilt) {
  StageShaderSet* shared = CreateSharedStageData();
  ASSERT_NE(shared, nullptr);
  EXPECT_EQ(GetStageShaderSet(), shared);
  EXPECT_EQ(shared->entries, nullptr) << "made without records";
  BindStageShaders(shared);  // nothing to bind, nothing to release
  ReleaseStageShaders(shared);
  EXPECT_EQ(CreateSharedStageData(), shared) << "made once";
  // The holder can exist before its records do, so a non-null set does not mean that entries is
  // non-null.
  ASSERT_EQ(CreateStageShaderSet(), shared) << "the set builds its records in the same holder";
  StageShader* records = shared->entries;
  ASSERT_NE(records, nullptr);
  EXPECT_EQ(CreateSharedStageData(), shared);
  EXPECT_EQ(shared->entries, records) << "asking again keeps the records";
  FreeStageShaderSet();
  EXPECT_EQ(GetStageShaderSet(), nullptr);
}

TEST_F(StageShaderTest, TheSetBindsItsFirstFortyThreeRegisteredEntriesAndReleasesAll) {
  StageShaderSet* set = CreateStageShaderSet();
  ASSERT_NE(set, nullptr);
  ASSERT_NE(set->entries, nullptr);
  // The set has 45 entries, 0 to 44; Entry answers null on either side of that range, so its
  // result needs a check before use.
  EXPECT_EQ(set->Entry(45), nullptr);
  EXPECT_EQ(set->Entry(-1), nullptr);
  for (int32_t i = 0; i < kStageShaderSetEntries; ++i) {
    EXPECT_EQ(set->entries[i].kind, -1);
    EXPECT_EQ(set->entries[i].shaderIndex, kShaderSlotFreeIndex);
  }
  ASSERT_TRUE(Create(set->Entry(0), 0, 20));
  // Entry 42 is the last one that binding reaches and 43 the first it passes over; together they
  // pin the limit of 43 entries.
  ASSERT_TRUE(Create(set->Entry(42), 1, 21));
  ASSERT_TRUE(Create(set->Entry(43), 9, 22));  // registered, yet never bound
  ASSERT_TRUE(Create(set->Entry(44), 3, 23));

  // Another screen's shaders took the scene's entries meanwhile.
  hxgl::CShader* shaders[3] = {set->entries[0].shader, set->entries[42].shader, set->entries[43].shader};
  // Clearing the scene's entries first means that anything found at 20 or 21 afterwards was put
  // there by BindStageShaders and is not left over from creation.
  for (int32_t index : {20, 21, 22}) hxgl::SetSceneNodeObject(scene_, nullptr, static_cast<uint32_t>(index));
  BindStageShaders(set);
  EXPECT_EQ(scene_->nodeObjects[20], shaders[0]);
  EXPECT_EQ(scene_->nodeObjects[21], shaders[1]);
  EXPECT_EQ(scene_->nodeObjects[22], nullptr);

  // Release covers all 45 entries, including 43 and 44, which binding never touches.
  ReleaseStageShaders(set);
  for (int32_t i = 0; i < kStageShaderSetEntries; ++i) {
    EXPECT_EQ(set->entries[i].shader, nullptr);
    EXPECT_EQ(set->entries[i].kind, -1);
    EXPECT_EQ(set->entries[i].shaderIndex, kShaderSlotFreeIndex);
  }
  for (int32_t s = 0; s < kShaderSlotCount; ++s) EXPECT_EQ(GetShaderSlotTable().GetShader(s), nullptr);
  BindStageShaders(nullptr);
  ReleaseStageShaders(nullptr);
}

TEST_F(StageShaderTest, DestroyingTheSetGivesItsBlocksBackToTheProgramHeap) {
  const uint32_t before = GetProgramHeap().heap.GetFreeBytes();
  StageShaderSet* set = CreateStageShaderSet();
  ASSERT_NE(set, nullptr);
  ASSERT_TRUE(Create(set->Entry(3), 1, 30));
  // Creating again returns the same holder with fresh records, so shaders held by the old ones are
  // released and pointers to them must not be kept.
  EXPECT_EQ(CreateStageShaderSet(), set);  // rebuilt in place
  EXPECT_EQ(set->entries[3].shader, nullptr);
  FreeStageShaderSet();
  EXPECT_EQ(GetStageShaderSet(), nullptr);
  // Equal free bytes after a build, a rebuild and one free show that the rebuild gave back the
  // first records as well.
  EXPECT_EQ(GetProgramHeap().heap.GetFreeBytes(), before);
  // Freeing when there is no set does nothing.
  FreeStageShaderSet();
}

TEST_F(StageShaderTest, ASetWithoutRoomForItsRecordsIsNotReportedMade) {
  // Room for the holder, not for the 45 records.
  alignas(16) static uint8_t small[512];
  ASSERT_TRUE(GetProgramHeap().heap.Init(small, sizeof small));
  EXPECT_EQ(CreateStageShaderSet(), nullptr);
  // The failed build leaves its holder installed, so GetStageShaderSet can be non-null after
  // CreateStageShaderSet returned null. Entry then answers null for index 0 too, and the holder
  // still has to be freed.
  ASSERT_NE(GetStageShaderSet(), nullptr) << "the holder fits";
  EXPECT_EQ(GetStageShaderSet()->entries, nullptr);
  EXPECT_EQ(GetStageShaderSet()->Entry(0), nullptr);
  FreeStageShaderSet();
  EXPECT_EQ(GetStageShaderSet(), nullptr);
}

// The stage shader file: one library per entry, `count` entries.
std::vector<uint8_t> ShaderFile(const std::vector<uint8_t>& library, int32_t count = kStageShaderSetEntries) {
  datawriters::LinkDataContainerWriter file(0);
  for (int32_t i = 0; i < count; ++i) file.Add(library);
  return file.Build();
}

TEST_F(StageShaderTest, TheSetLoadsEachEntryWithItsKindAndRegistersTheSlottedOnes) {
  StageServicesScope services;
  // Entry 44 is kind 11, so without this maker its shader would be null and the check in the loop
  // would fail.
  services->createHeightFogShader = [](const void* bytes, uint32_t size) {
    return LoadStageGeneralShader(bytes, size);
  };
  StageShaderSet* set = CreateStageShaderSet();
  ASSERT_NE(set, nullptr);
  const std::vector<uint8_t> file = ShaderFile(library_);
  ASSERT_TRUE(set->LoadImage(file.data(), static_cast<uint32_t>(file.size())));
  struct Case {
    int32_t entry, kind, shaderIndex;
    bool slotted;
  };
  // The shader index is not the entry number: entry 3 goes to 10 and entry 8 to 45, while the
  // listed entries from 22 to 42 lie 94 above their own number, as 22 + 94 = 116. Entries 43 and
  // 44 can share 139 because neither takes a slot.
  const Case cases[] = {{0, 0, 0, true},      {3, 0, 10, true},    {8, 0, 45, true},    {21, 0, 64, true},
                        {22, 9, 116, true},   {26, 0, 120, true},  {41, 9, 135, true},  {42, 6, 136, true},
                        {43, 8, 139, false},  {44, 11, 139, false}};
  for (const Case& c : cases) {
    const StageShader& record = set->entries[c.entry];
    EXPECT_EQ(record.kind, c.kind) << c.entry;
    EXPECT_EQ(record.shaderIndex, c.shaderIndex) << c.entry;
    EXPECT_NE(record.shader, nullptr) << c.entry;
    EXPECT_EQ(record.slot >= 0, c.slotted) << c.entry;
    if (c.slotted) {
      EXPECT_EQ(GetShaderSlotTable().GetShader(record.slot), record.shader) << c.entry;
    }
  }
  // A second load empties the entries first rather than refusing the
  // entries that already hold shaders.
  ASSERT_TRUE(set->LoadImage(file.data(), static_cast<uint32_t>(file.size())));
  EXPECT_NE(set->entries[0].shader, nullptr);
  EXPECT_EQ(GetShaderSlotTable().GetShader(set->entries[0].slot), set->entries[0].shader);
  ReleaseStageShaders(set);
  for (int32_t s = 0; s < kShaderSlotCount; ++s) EXPECT_EQ(GetShaderSlotTable().GetShader(s), nullptr);
}

TEST_F(StageShaderTest, AShortOrDamagedShaderFileIsRefusedAndAForeignBlobLeavesItsEntryEmpty) {
  StageShaderSet* set = CreateStageShaderSet();
  ASSERT_NE(set, nullptr);
  // One entry short, 44 instead of 45: the container itself is well formed, so the count is what
  // gets it refused.
  const std::vector<uint8_t> shortFile = ShaderFile(library_, kStageShaderSetEntries - 1);
  EXPECT_FALSE(set->LoadImage(shortFile.data(), static_cast<uint32_t>(shortFile.size())));
  const uint8_t junk[3] = {1, 2, 3};
  EXPECT_FALSE(set->LoadImage(junk, sizeof junk));
  EXPECT_FALSE(set->LoadImage(nullptr, 0));

  // Blobs of another kind make no shader; the registered entries keep
  // their slots empty and the load goes on.
  const std::vector<uint8_t> foreign = ShaderFile({'N', 'O', 'P', 'E', 0, 0, 0, 0});
  ASSERT_TRUE(set->LoadImage(foreign.data(), static_cast<uint32_t>(foreign.size())));
  EXPECT_EQ(set->entries[0].shader, nullptr);
  // The kind is set even though no shader was made, so a kind other than -1 does not prove that an
  // entry can draw.
  EXPECT_EQ(set->entries[0].kind, 0);
  EXPECT_EQ(set->entries[44].kind, kStageShaderKindHeightFog);

  // A set whose records the heap could not make loads nothing.
  StageShaderSet empty;
  const std::vector<uint8_t> file = ShaderFile(library_);
  EXPECT_FALSE(empty.LoadImage(file.data(), static_cast<uint32_t>(file.size())));
}

}  // namespace
