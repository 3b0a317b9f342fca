// Skin palette snapshots: the fill copies the skinned entries' palettes of
// both windows into block W's frame memory and chains them newest first;
// the drawing side uploads block R's copy, not the model's live matrices;
// opening the block again empties its chain.

#include "game/render/frame/palette_snapshots.h"

#include <gtest/gtest.h>

#include <vector>

#include "engine/gfx/dx9_graphics_device.h"
#include "engine/gfx/shader.h"
#include "engine/gfx/shader_state_manager.h"
#include "game/render/frame/render_queue.h"
#include "platform/testkit/gfx_capture.h"
#include "platform/testkit/sandbox.h"
#include "tests/engine/gfx/recording_test_device.h"
#include "tests/game/render/frame/render_queue_fixture.h"

namespace {

using render_frame_test::ProgramHeapWorld;

class SnapshotShader final : public hxgl::CShader {
 public:
  void Destroy() override {}
};

// Two palette tables: the first with one entry of two matrices, the second
// with four entries, entry 3 holding one matrix whose x translation is 30.
struct SnapshotBank {
  float first[32] = {};
  float second[4][16] = {};
  SkinPaletteEntry firstEntries[1];
  SkinPaletteEntry secondEntries[4];
  SkinPaletteTables tables;
  SkinPaletteEntry overrideEntries[1];
  float overrideMatrix[16] = {};
  SkinPaletteTables overrideTables;

  SnapshotBank() {
    for (int k = 0; k < 2; ++k) {
      for (int d = 0; d < 4; ++d) first[16 * k + 5 * d] = 1.0f;
      first[16 * k + 12] = static_cast<float>(10 + k);
    }
    for (int e = 0; e < 4; ++e) {
      for (int d = 0; d < 4; ++d) second[e][5 * d] = 1.0f;
      second[e][12] = static_cast<float>(27 + e);
      secondEntries[e] = SkinPaletteEntry{second[e], 1};
    }
    for (int d = 0; d < 4; ++d) overrideMatrix[5 * d] = 1.0f;
    overrideMatrix[12] = 77.0f;
    firstEntries[0] = SkinPaletteEntry{first, 2};
    tables = SkinPaletteTables{{firstEntries, secondEntries}, {1, 4}};
    overrideEntries[0] = SkinPaletteEntry{overrideMatrix, 1};
    overrideTables = SkinPaletteTables{{overrideEntries, nullptr}, {1, 0}};
  }
};

class PaletteSnapshotTest : public ::testing::Test {
 protected:
  void SetUp() override {
    queue_ = CreateRenderQueue();
    ASSERT_NE(queue_, nullptr);
    queue_->Init();
    queue_->AllocBuffers();
    skin_.model = &bank_.tables;
    // An opaque skinned entry of palette 10,003, an opaque static one, a
    // translucent skinned one of palette 0 and one whose palette is absent.
    meshes_[0].kind = 1;
    meshes_[0].paletteWord = 10003;
    meshes_[1].kind = 0;
    meshes_[2].kind = 1;
    meshes_[2].paletteWord = 0;
    meshes_[3].kind = 1;
    meshes_[3].paletteWord = 5;
    for (PrimDrawRecord& record : records_) record.skin = &skin_;
    for (int k = 0; k < 4; ++k) entries_[k] = PrimSetEntry{&meshes_[k], &records_[k]};
    coordinator_.entries = entries_;
    coordinator_.records = records_;
    coordinator_.recordCapacity = 4;
    coordinator_.opaqueTotal = 2;
    coordinator_.opaqueMax = 1024;
    coordinator_.translucentTotal = 2;
    coordinator_.translucentMax = 1024;
  }
  // The coordinator's arrays are the test's own.
  void TearDown() override {
    coordinator_.entries = nullptr;
    coordinator_.records = nullptr;
  }

  ProgramHeapWorld world_;
  RenderQueue* queue_ = nullptr;
  SnapshotBank bank_;
  PrimSkinInstance skin_;
  PrimMesh meshes_[4];
  PrimDrawRecord records_[4];
  PrimSetEntry entries_[4];
  CSceneCoordinatorTemplate coordinator_;
};

TEST_F(PaletteSnapshotTest, BothWindowsSkinnedPalettesAreCopiedIntoBlockWsChain) {
  ASSERT_TRUE(queue_->BeginFrameBuffer());
  const uint32_t w = queue_->GetWriteIndex();
  queue_->RegisterDisplayListWithPalettes(0, 9, &coordinator_, false);
  const SkinPaletteRecord* chain = queue_->GetPaletteChain(w);
  // Newest first: the translucent entry's, then palette 10,003's.
  ASSERT_NE(chain, nullptr);
  EXPECT_EQ(chain->keyA, &skin_);
  EXPECT_EQ(chain->keyB, &meshes_[2]);
  EXPECT_EQ(chain->count, 2u);
  EXPECT_EQ(chain->matrices[16 + 12], 11.0f);
  EXPECT_NE(chain->matrices, bank_.first);
  EXPECT_TRUE(queue_->GetFrameMemory(w).Contains(chain->matrices));
  const SkinPaletteRecord* second = chain->next;
  ASSERT_NE(second, nullptr);
  EXPECT_EQ(second->keyB, &meshes_[0]);
  EXPECT_EQ(second->count, 1u);
  EXPECT_EQ(second->matrices[12], 30.0f);
  EXPECT_EQ(second->next, nullptr);
  // The list itself is filled as without palettes.
  EXPECT_EQ(queue_->GetDisplayList(0, 9)->opaqueCount[w], 2u);
  EXPECT_EQ(queue_->GetDisplayList(0, 9)->translucentCount[w], 2u);

  // A second fill into the block pushes its snapshots ahead of the first's;
  // with overrides the override set is copied.
  skin_.overrides = &bank_.overrideTables;
  coordinator_.opaqueTotal = 0;
  coordinator_.translucentTotal = 0;
  coordinator_.opaqueFirst = 0;
  coordinator_.translucentTotal = 1;
  coordinator_.translucentFirst = 0;
  coordinator_.entries = &entries_[2];
  queue_->RegisterDisplayListWithPalettes(0, 10, &coordinator_, true);
  const SkinPaletteRecord* newest = queue_->GetPaletteChain(w);
  ASSERT_NE(newest, nullptr);
  EXPECT_EQ(newest->next, chain);
  EXPECT_EQ(newest->matrices[12], 77.0f);
  queue_->EndFrameBuffer();

  // Reopening the block empties its chain.
  ASSERT_TRUE(queue_->AcquirePicture());
  queue_->ReleasePicture();
  ASSERT_TRUE(queue_->AcquirePicture());
  queue_->ReleasePicture();
  queue_->ResyncForWorker();
  for (int k = 0; k < 3; ++k) {
    ASSERT_TRUE(queue_->BeginFrameBuffer());
    EXPECT_EQ(queue_->GetPaletteChain(queue_->GetWriteIndex()), nullptr);
    queue_->EndFrameBuffer();
  }
}

TEST_F(PaletteSnapshotTest, ACopyThatDoesNotFitIsLeftOut) {
  FrameArena small;
  alignas(16) uint8_t room[128] = {};
  small.base = room;
  small.capacity = sizeof room;
  const SkinPaletteRecord* head = nullptr;
  // Palette 10,003 (64 bytes of matrices) fits once with its record; the
  // two-matrix palette 0 does not.
  SnapshotSkinPalettes(1, &small, &entries_[0], &head, false);
  ASSERT_NE(head, nullptr);
  const SkinPaletteRecord* first = head;
  SnapshotSkinPalettes(1, &small, &entries_[2], &head, false);
  EXPECT_EQ(head, first);
  SnapshotSkinPalettes(1, nullptr, &entries_[2], &head, false);
  EXPECT_EQ(ResolveSkinPalette(nullptr, &meshes_[0], false), nullptr);
  EXPECT_EQ(ResolveSkinPalette(&skin_, &meshes_[3], false), nullptr);
}

class PaletteSnapshotDrawTest : public PaletteSnapshotTest {
 protected:
  void SetUp() override {
    PaletteSnapshotTest::SetUp();
    device_ = MakeRecordingTestDevice("PaletteSnapshotDrawTest", 320, 240);
    ASSERT_NE(device_, nullptr);
    manager_ = hxgl::CShaderStateManager::GetOrCreate(device_, nullptr);
    ASSERT_NE(manager_, nullptr);
    shader_.manager = manager_;
  }
  void TearDown() override {
    shader_.manager = nullptr;
    if (manager_ != nullptr) manager_->Release();
    while (hxgl::GetGraphicsDevice() != nullptr) hxgl::GetGraphicsDevice()->Release();
    PaletteSnapshotTest::TearDown();
  }
  pf::testkit::GfxCapture capture_;
  hxgl::CDX9GraphicsDevice* device_ = nullptr;
  hxgl::CShaderStateManager* manager_ = nullptr;
  SnapshotShader shader_;
};

TEST_F(PaletteSnapshotDrawTest, TheDrawerUploadsBlockRsCopyNotTheLiveMatrices) {
  ASSERT_TRUE(queue_->BeginFrameBuffer());
  queue_->RegisterDisplayListWithPalettes(0, 9, &coordinator_, false);
  queue_->EndFrameBuffer();
  // The next step rewrites the model's matrices.
  bank_.second[3][12] = -1.0f;
  ASSERT_TRUE(queue_->TryAcquirePicture());
  manager_->BoneRows()[3] = 0.0f;
  EXPECT_TRUE(FindPaletteSnapshot(&skin_, &meshes_[0], &shader_));
  EXPECT_EQ(manager_->BoneRows()[3], 30.0f);
  EXPECT_FALSE(FindPaletteSnapshot(&skin_, &meshes_[1], &shader_));
  EXPECT_FALSE(FindPaletteSnapshot(&skin_, &meshes_[0], nullptr));
  queue_->ReleasePicture();
}

}  // namespace
