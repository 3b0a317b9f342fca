// The scene's model-object commands through the real channel: a skeleton
// plays an "_A2G" motion for 60 frames (apply to the skeleton, world
// update, palette) and, by the pose path (reset, apply to the pose, local
// matrices from the pose), gives the palettes of direct calls; the stack
// object's mesh group, parent and attach node come from the item header.

#include "engine/scene/scene_model_object_commands.h"

#include <gtest/gtest.h>

#include <vector>

#include "engine/core/files/byte_array_input_stream.h"
#include "engine/core/threads/model_object_channel.h"
#include "engine/scene/motion_data.h"
#include "engine/scene/skeleton.h"
#include "engine/scene/skin_palette.h"
#include "platform/testkit/clock.h"
#include "tests/engine/gfx/gfx_device_fixture.h"
#include "tests/engine/scene/model_test_support.h"
#include "tests/support/test_allocator.h"
#include "tools/data_writers/a2g_writer.h"
#include "tools/data_writers/m1g_writer.h"

namespace hxgl::test {
namespace {

namespace dw = datawriters;

class SceneCommandsTest : public GfxDeviceTest {
 protected:
  void SetUp() override {
    GfxDeviceTest::SetUp();
    ASSERT_NE(MakeDevice(), nullptr);
    model_ = LoadTestModel(dw::SampleM1g(), device_, &allocator_);
    ASSERT_NE(model_, nullptr);
    const std::vector<uint8_t> bytes = dw::BuildA2g(dw::SampleA2g());
    CByteArrayInputStream stream;
    stream.Open(bytes.data(), static_cast<uint32_t>(bytes.size()));
    motion_ = CMotionData2::CreateFromStream(&allocator_, &stream);
    ASSERT_NE(motion_, nullptr);
    // Two objects over the same model: the producer's, which the channel
    // copies, and one for the direct calls.
    for (Side* side : {&channelSide_, &directSide_}) {
      side->bones.assign(3, TestTranslation(0, 0, 0));
      side->palette.assign(2 * kPaletteMatrixFloats, -1.0f);
      side->object.SetModelData(model_);
      side->object.SetBoneMatrices(side->bones.data(), 2);
      side->object.SetPaletteBuffer(side->palette);
    }
    target_.assign(2 * kPaletteMatrixFloats, -2.0f);
    // The channel's creation sleeps until its worker runs.
    pf::testkit::Clock::SetMode(pf::ClockMode::kFast);
    ModelObjectCounts counts{};
    counts.items = 4;
    for (uint32_t& c : counts.commands) c = 4;
    const ModelObjectThreadSettings settings{nullptr, 0, 4};
    channel_ = CModelObjectChannel::Create(nullptr, &counts, nullptr, &settings, &SceneModelObjectCommands(), nullptr);
    ASSERT_NE(channel_, nullptr);
  }
  void TearDown() override {
    if (channel_ != nullptr) channel_->Release();
    if (motion_ != nullptr) motion_->Release();
    channelSide_.object.ReleaseResources();
    directSide_.object.ReleaseResources();
    if (model_ != nullptr) model_->Release();
    EXPECT_EQ(allocator_.LiveBlocks(), 0);
    GfxDeviceTest::TearDown();
  }

  ModelObjectItemHeader Header(std::initializer_list<uint8_t> commands) {
    ModelObjectItemHeader h{};
    h.modelInstance = &channelSide_.object;
    h.attachmentNodeIndex = 0xFFFF;
    h.attachmentExtraIndex = -1;
    uint32_t i = 0;
    for (uint8_t c : commands) h.commands[i++] = c;
    return h;
  }
  void Run(const ModelObjectItemHeader& header, const void* const* records) {
    ASSERT_TRUE(channel_->AppendItem(header, records));
    channel_->Flip();
    channel_->Flip();  // returns once the worker has run the item
  }
  void ExpectPalettesMatch(const char* what) {
    for (size_t i = 0; i < target_.size(); ++i) {
      ASSERT_NEAR(target_[i], directSide_.palette[i], 1e-5f) << what << " float " << i;
    }
  }

  struct Side {
    CModelObject object;
    std::vector<S_MATRIX44> bones;
    std::vector<float> palette;
  };
  TestAllocator allocator_;
  CModelData* model_ = nullptr;
  CMotionData2* motion_ = nullptr;
  Side channelSide_;
  Side directSide_;
  std::vector<float> target_;
  CModelObjectChannel* channel_ = nullptr;
};

TEST_F(SceneCommandsTest, MotionPlaysThroughTheChannelAsThroughDirectCalls) {
  S_MATRIX44 root;
  MatrixRotationZ(&root, 0.3f);
  root.m[3][0] = 5;
  for (int frame = 0; frame < 60; ++frame) {
    SCOPED_TRACE(frame);
    const float time = static_cast<float>(frame) / 60.0f;
    const MotionTimeArgs apply{motion_, time};
    const UpdateSkeletonWorldArgs world{0, &root};
    const SkinPaletteArgs palette{target_.data(), SKINNING_MODE_MATRICES, 0};
    const void* records[8] = {&apply, &world, &palette};
    Run(Header({MOC_APPLY_TO_SKELETON, MOC_UPDATE_SKELETON_WORLD, MOC_BUILD_SKIN_PALETTE}), records);

    CMotionData2::ApplyToSkeleton(motion_, &directSide_.object, time);
    UpdateSkeletonWorld(&root, &directSide_.object);
    ASSERT_TRUE(BuildSkinPaletteMatrices(&directSide_.object));
    ExpectPalettesMatch("skeleton path");
    if (HasFatalFailure()) return;
  }
  // The producer's own palette buffer was not the target.
  EXPECT_EQ(channelSide_.palette[0], -1.0f);

  // The pose path: reset, sample into the pose, local matrices from it.
  const MotionTimeArgs pose{motion_, 0.25f};
  const UpdateSkeletonWorldArgs world{0, nullptr};
  const SkinPaletteArgs palette{target_.data(), SKINNING_MODE_DUAL_QUATERNIONS, 0};
  const void* records[8] = {nullptr, &pose, nullptr, &world, &palette};
  Run(Header({MOC_POSE_RESET_TO_BIND, MOC_POSE_APPLY_MOTION, MOC_BUILD_LOCAL_BONE_MATRICES_FROM_POSE,
              MOC_UPDATE_SKELETON_WORLD, MOC_BUILD_SKIN_PALETTE}),
      records);
  S_POSE_RECORD direct[2];
  const S_POSE_BUFFER buffer{&directSide_.object, direct};
  ResetPoseToBind(&buffer);
  CMotionData2::ApplyToPose(&buffer, motion_, 0.25f);
  BuildLocalBoneMatricesFromPose(&directSide_.object, direct);
  UpdateSkeletonWorld(nullptr, &directSide_.object);
  ASSERT_TRUE(BuildSkinPaletteDualQuat(&directSide_.object));
  ExpectPalettesMatch("pose path");
}

TEST_F(SceneCommandsTest, StackObjectTakesTheHeadersSkeletonParentAndNode) {
  // The parent: bone 0 at (0, 50, 0), bone 1 at (0, 0, 60); node 1 maps
  // to bone 1.
  Side parent;
  parent.bones = {TestTranslation(0, 0, 0), TestTranslation(0, 50, 0), TestTranslation(0, 0, 60)};
  parent.object.SetModelData(model_);
  parent.object.SetBoneMatrices(parent.bones.data(), 2);
  ModelObjectItemHeader header = Header({MOC_BUILD_LOCAL_BONE_MATRICES, MOC_UPDATE_SKELETON_WORLD});
  header.attachment = &parent.object;
  header.attachmentNodeIndex = 1;
  const UpdateSkeletonWorldArgs world{0, nullptr};
  const void* records[8] = {nullptr, &world};
  Run(header, records);
  // Bone 0 hangs from the parent's bone 1; bone 1 sits (0, 1, 0) above it.
  EXPECT_EQ(channelSide_.bones[1].m[3][2], 60.0f);
  EXPECT_EQ(channelSide_.bones[2].m[3][1], 1.0f);
  EXPECT_EQ(channelSide_.bones[2].m[3][2], 60.0f);
  // The producer object itself is unchanged: no parent, no attach node.
  EXPECT_EQ(channelSide_.object.GetParent(), nullptr);
  EXPECT_EQ(channelSide_.object.attachNode, -1);

  // A skeleton index without a group runs nothing.
  header = Header({MOC_BUILD_LOCAL_BONE_MATRICES});
  header.skeletonIndex = 5;
  channelSide_.bones[1] = TestTranslation(9, 9, 9);
  Run(header, records);
  EXPECT_EQ(channelSide_.bones[1].m[3][0], 9.0f);
  parent.object.ReleaseResources();
}

}  // namespace
}  // namespace hxgl::test
