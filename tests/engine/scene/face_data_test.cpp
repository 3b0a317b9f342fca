// Faces: reading and refusing "TOD2" expression sets and "PAC0" sequences,
// and playing a sequence into a pose: first keys, blends, walking back,
// weights, unmapped nodes and the keys that name nothing.

#include "engine/scene/face_data.h"

#include <gtest/gtest.h>

#include <cstring>
#include <vector>

#include "engine/core/files/byte_array_input_stream.h"
#include "tests/engine/scene/sample_skeleton_fixture.h"
#include "tests/support/test_allocator.h"
#include "tools/data_writers/face_writer.h"
#include "tools/data_writers/m1g_writer.h"

namespace hxgl::test {
namespace {

namespace dw = datawriters;

template <typename T>
T* ReadFaceBytes(const std::vector<uint8_t>& bytes, IMemoryAllocator* allocator) {
  CByteArrayInputStream stream;
  stream.Open(bytes.data(), static_cast<uint32_t>(bytes.size()));
  return T::Create(&stream, allocator);
}

dw::Tod2Expression FaceMove(std::vector<std::pair<uint16_t, float>> nodeX, uint8_t kind = 13) {
  dw::Tod2Expression e;
  e.kind = kind;
  for (auto [node, x] : nodeX) {
    dw::Tod2Entry entry;
    entry.node = node;
    entry.translation = {x, 0, 0};
    entry.scale = {1 + x, 1, 1};
    e.entries.push_back(entry);
  }
  return e;
}

// Expressions: 0 the base (node 0 at x 0), 1 node 0 at x 10, 2 node 0 at
// x 20 (kind 12, scale 21), 3 node 2 (unmapped) and node 1 at x 30, 4 the
// base of expression 3 (both nodes at x 0), 5 no entries.
dw::Tod2File FaceSet() {
  dw::Tod2File f;
  f.expressions = {FaceMove({{0, 0}}), FaceMove({{0, 10}}), FaceMove({{0, 20}}, 12),
                   FaceMove({{2, 5}, {1, 30}}), FaceMove({{2, 0}, {1, 0}}), FaceMove({})};
  return f;
}

TEST(FaceFileTest, ReadsExpressionsAndRefusesBadOnes) {
  TestAllocator allocator;
  CFaceData* face = ReadFaceBytes<CFaceData>(dw::BuildTod2(FaceSet()), &allocator);
  ASSERT_NE(face, nullptr);
  EXPECT_EQ(face->count, 6u);
  EXPECT_EQ(CFaceData::ExpressionKind(face->GetExpression(2)), 12);
  EXPECT_EQ(CFaceData::ExpressionKind(face->GetExpression(3)), 13);
  S_FACE_ENTRY entry;
  ASSERT_TRUE(CFaceData::GetEntry(face->GetExpression(3), 1, &entry));
  EXPECT_EQ(entry.node, 1);
  EXPECT_EQ(entry.translation.x, 30.0f);
  ASSERT_TRUE(CFaceData::GetEntry(face->GetExpression(2), 0, &entry));
  EXPECT_EQ(entry.scale.x, 21.0f);
  EXPECT_FALSE(CFaceData::GetEntry(face->GetExpression(5), 0, &entry));
  EXPECT_EQ(face->GetExpression(6), nullptr);
  EXPECT_EQ(allocator.Tags().back().kind, 7u);
  face->Release();
  EXPECT_EQ(allocator.LiveBlocks(), 0);

  const std::vector<uint8_t> good = dw::BuildTod2(FaceSet());
  struct Case {
    const char* name;
    void (*edit)(dw::Tod2File*);
  };
  const Case cases[] = {
      {"version", [](dw::Tod2File* f) { f->version = "0054"; }},
      {"expression before the data", [](dw::Tod2File* f) { f->offsetOverrides = {{1, 0}}; }},
      {"expression past the data", [](dw::Tod2File* f) { f->offsetOverrides = {{1, 1000}}; }},
      {"unknown kind", [](dw::Tod2File* f) { f->expressions[1].kind = 7; }},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    dw::Tod2File file = FaceSet();
    c.edit(&file);
    EXPECT_EQ(ReadFaceBytes<CFaceData>(dw::BuildTod2(file), &allocator), nullptr);
    EXPECT_EQ(allocator.LiveBlocks(), 0);
  }
  // The last expression (no entries, in the last 16 bytes) given an entry
  // that would run past the data.
  std::vector<uint8_t> pastTheEnd = good;
  pastTheEnd[pastTheEnd.size() - 16 + 4] = 1;
  EXPECT_EQ(ReadFaceBytes<CFaceData>(pastTheEnd, &allocator), nullptr);
  for (size_t n = 0; n < good.size(); ++n) {
    const std::vector<uint8_t> cut(good.begin(), good.begin() + static_cast<std::ptrdiff_t>(n));
    EXPECT_EQ(ReadFaceBytes<CFaceData>(cut, &allocator), nullptr) << n;
    EXPECT_EQ(allocator.LiveBlocks(), 0);
  }
}

TEST(FaceFileTest, ReadsSequencesOfExactlyTheirKeys) {
  TestAllocator allocator;
  dw::Pac0File one;
  one.frameRateCode = 45;
  one.channels[1] = {{3, 127, 9}};
  const std::vector<uint8_t> bytes = dw::BuildPac0(one);
  ASSERT_EQ(bytes.size(), 35u);
  CFaceSequenceData* sequence = ReadFaceBytes<CFaceSequenceData>(bytes, &allocator);
  ASSERT_NE(sequence, nullptr);
  EXPECT_EQ(sequence->frameRate, 30.0f);
  EXPECT_EQ(sequence->KeyCount(0), 0u);
  ASSERT_EQ(sequence->KeyCount(1), 1u);
  EXPECT_EQ(sequence->Keys(1)[0].expression, 3);
  EXPECT_EQ(sequence->Keys(1)[0].duration, 0);  // the first key's duration
  sequence->Release();

  dw::Pac0File sixty = one;
  sixty.frameRateCode = 60;
  sixty.channels[2] = {{1, 1, 4}, {2, 2, 6}};
  sequence = ReadFaceBytes<CFaceSequenceData>(dw::BuildPac0(sixty), &allocator);
  ASSERT_NE(sequence, nullptr);
  EXPECT_EQ(sequence->frameRate, 60.0f);
  EXPECT_EQ(sequence->Keys(2)[0].duration, 0);
  EXPECT_EQ(sequence->Keys(2)[1].duration, 6);
  sequence->Release();

  const std::vector<uint8_t> good = dw::BuildPac0(sixty);
  for (size_t n = 0; n < good.size(); ++n) {
    const std::vector<uint8_t> cut(good.begin(), good.begin() + static_cast<std::ptrdiff_t>(n));
    EXPECT_EQ(ReadFaceBytes<CFaceSequenceData>(cut, &allocator), nullptr) << n;
  }
  dw::Pac0File wrong = sixty;
  wrong.version = "2_01";
  EXPECT_EQ(ReadFaceBytes<CFaceSequenceData>(dw::BuildPac0(wrong), &allocator), nullptr);
  EXPECT_EQ(allocator.LiveBlocks(), 0);
}

class FacePlaybackTest : public SampleSkeletonTest {
 protected:
  void SetUp() override {
    SampleSkeletonTest::SetUp();
    skeleton_ = object_.GetSkeleton();
    face_ = ReadFaceBytes<CFaceData>(dw::BuildTod2(FaceSet()), &allocator_);
    ASSERT_NE(face_, nullptr);
  }
  void TearDown() override {
    if (sequence_ != nullptr) sequence_->Release();
    if (face_ != nullptr) face_->Release();
    SampleSkeletonTest::TearDown();
  }
  void Play(const dw::Pac0File& file) {
    if (sequence_ != nullptr) sequence_->Release();
    sequence_ = ReadFaceBytes<CFaceSequenceData>(dw::BuildPac0(file), &allocator_);
    ASSERT_NE(sequence_, nullptr);
    std::memset(states_, 0, sizeof states_);
  }
  void ResetPoses() {
    for (S_POSE_RECORD& r : pose_) r = {{-1, -1, -1, -1}, {0, 0, 0, 1}, {-1, -1, -1, -1}};
  }
  float At(float seconds, uint32_t bone = 0) {
    ResetPoses();
    ApplyFaceSequence(sequence_, states_, pose_, skeleton_, face_, seconds);
    return pose_[bone].translation.x;
  }

  const S_MODEL_SKELETON* skeleton_ = nullptr;
  CFaceData* face_ = nullptr;
  CFaceSequenceData* sequence_ = nullptr;
  S_FACE_CHANNEL_STATE states_[kFaceChannels] = {};
};

TEST_F(FacePlaybackTest, StepsBlendsAndWalksBack) {
  dw::Pac0File file;
  file.channels[0] = {{1, 127, 5}, {2, 127, 10}};
  Play(file);
  EXPECT_FLOAT_EQ(At(0.0f), 10.0f);  // the first key at once
  EXPECT_EQ(pose_[0].scale.x, -1.0f);  // kind 13 keeps the scale
  EXPECT_FLOAT_EQ(At(5.0f / 30), 15.0f);  // halfway through key 1
  EXPECT_EQ(states_[0].key, 1);
  EXPECT_EQ(states_[0].endFrame, 10u);
  EXPECT_FLOAT_EQ(At(20.0f / 30), 20.0f);  // past the end: key 1 alone
  EXPECT_FLOAT_EQ(pose_[0].scale.x, 21.0f);  // kind 12 writes the scale
  EXPECT_FLOAT_EQ(At(0.0f), 10.0f);
  EXPECT_EQ(states_[0].key, 0);
  EXPECT_EQ(states_[0].endFrame, 0u);
  EXPECT_FLOAT_EQ(At(-3.0f), 10.0f);
}

TEST_F(FacePlaybackTest, WeightsUnmappedNodesAndKeysNamingNothing) {
  dw::Pac0File weighted;
  weighted.channels[0] = {{1, 127, 0}, {2, 127, 0}};  // a zero-duration second key
  weighted.channels[1] = {{3, 64, 0}};
  weighted.baseExpressions = {0, 4, 0};
  Play(weighted);
  // Channel 1's expression names node 2 (unmapped) and node 1: only bone 1
  // moves, 64/127 of the way from its base entry.
  At(0.0f);
  EXPECT_FLOAT_EQ(pose_[1].translation.x, 30.0f * 64 / 127);
  EXPECT_FLOAT_EQ(At(1.0f / 30), 20.0f);  // the zero-duration key shows alone

  dw::Pac0File nothing;
  nothing.channels[0] = {{9, 127, 0}};
  nothing.channels[1] = {{1, 127, 0}};
  nothing.baseExpressions = {0, 9, 0};
  Play(nothing);
  EXPECT_EQ(At(0.0f), -1.0f);  // an expression and a base out of range
  EXPECT_EQ(pose_[1].translation.x, -1.0f);
}

}  // namespace
}  // namespace hxgl::test
