// "_A2G" motions: key decoding, the time conversion, reading and refusing
// files, curve sampling at its edges, and the pose, matrix and single-track
// operations.

#include "engine/scene/motion_data.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <vector>

#include "engine/core/files/byte_array_input_stream.h"
#include "engine/core/math/quaternion.h"
#include "tests/engine/scene/sample_skeleton_fixture.h"
#include "tools/data_writers/a2g_writer.h"
#include "tools/data_writers/m1g_writer.h"

namespace hxgl::test {
namespace {

namespace dw = datawriters;

// The stream is local and callers may pass a temporary vector, so the motion must not point into
// either after this returns. The caller owns the single reference it gets, or receives null when
// the bytes are refused.
CMotionData2* ReadMotionBytes(const std::vector<uint8_t>& bytes, IMemoryAllocator* allocator) {
  CByteArrayInputStream stream;
  stream.Open(bytes.data(), static_cast<uint32_t>(bytes.size()));
  return CMotionData2::CreateFromStream(allocator, &stream);
}

// starts and keys run in parallel: starts[i] is the frame at which keys[i] takes over. Kind 0 is
// rotation, 1 translation and 2 scale.
dw::A2gCurve MotionTestCurve(uint16_t kind, std::vector<uint16_t> starts, std::vector<dw::A2gKey> keys) {
  dw::A2gCurve c;
  c.kind = kind;
  c.starts = std::move(starts);
  c.keys = std::move(keys);
  return c;
}

// ------------------------------------------------- keys and time ---

TEST(MotionKeyTest, DecodesComponentsExponentsAndSigns) {
  struct Case {
    uint64_t word;
    float x, y, z;
  };
  // A component is a signed 20-bit integer scaled by 2 to the power of exponent minus 15. With
  // exponent 14, 3 becomes 1.5 and -2 becomes -1; with 0, 1 becomes 2 to the power of -15.
  const Case cases[] = {
      {dw::A2gPackWord(1, 0, 0, 15), 1.0f, 0, 0},
      {dw::A2gPackWord(1, 0, 0, 0), std::ldexp(1.0f, -15), 0, 0},
      {dw::A2gPackWord(-1, -524288, 524287, 15), -1.0f, -524288.0f, 524287.0f},
      {dw::A2gPackWord(0, 3, -2, 14), 0, 1.5f, -1.0f},
  };
  for (const Case& c : cases) {
    // The words for the higher powers are zero, so u = 0.5 has no effect and the constant term
    // comes out unchanged.
    const S_VECTOR4 v = DecodeMotionKey(S_MOTION_KEY{{c.word, 0, 0, 0}}, 0.5f);
    EXPECT_EQ(v.x, c.x);
    EXPECT_EQ(v.y, c.y);
    EXPECT_EQ(v.z, c.z);
    EXPECT_EQ(v.w, 0.0f);
  }
  // Each coefficient takes its power of u.
  const uint64_t one = dw::A2gPackWord(1, 0, 0, 15);
  const S_VECTOR4 cubic = DecodeMotionKey(S_MOTION_KEY{{one, one, one, one}}, 2.0f);
  EXPECT_EQ(cubic.x, 1.0f + 2.0f + 4.0f + 8.0f);
}

TEST(MotionKeyTest, AxisAngleConversions) {
  // The vector's direction is the axis and its length the angle. For a quarter turn the half angle
  // is 45 degrees, so y and w are both the square root of 0.5.
  const S_VECTOR4 quarterY = AxisAngleToQuat({0, 1.5707964f, 0, 0});
  EXPECT_NEAR(quarterY.y, std::sqrt(0.5f), 1e-6f);
  EXPECT_NEAR(quarterY.w, std::sqrt(0.5f), 1e-6f);
  const S_VECTOR4 back = QuatToAxisAngleVector(quarterY);
  EXPECT_NEAR(back.y, 1.5707964f, 1e-6f);
  EXPECT_EQ(back.w, 0.0f);
  // For a very small angle the sine of the half angle is the half angle itself, so the result is
  // exactly half the vector.
  const S_VECTOR4 tiny = AxisAngleToQuat({1e-6f, 0, 0, 0});
  EXPECT_EQ(tiny.x, 0.5e-6f);
  const S_MATRIX44 identity = AxisAngleToMatrix({1e-6f, 0, 0, 0});
  EXPECT_EQ(identity.m[0][0], 1.0f);
  EXPECT_EQ(identity.m[0][1], 0.0f);
  const S_MATRIX44 turn = AxisAngleToMatrix({0, 1.5707964f, 0, 0});
  EXPECT_NEAR(turn.m[0][2], -1.0f, 1e-6f);  // +x turns onto -z
}

// Motions obtained through Read are owned by the fixture, so a test may reuse its pointer for
// another motion without releasing the first.
class MotionDataTest : public SampleSkeletonTest {
 protected:
  void TearDown() override {
    // The motions come from the fixture's allocator, so they are given back before the base class
    // tears down.
    for (CMotionData2* m : motions_) m->Release();
    SampleSkeletonTest::TearDown();
  }
  CMotionData2* Read(const dw::A2gFile& file) {
    CMotionData2* m = ReadMotionBytes(dw::BuildA2g(file), &allocator_);
    // A refused file gives null and leaves nothing to release later.
    if (m != nullptr) motions_.push_back(m);
    return m;
  }

  std::vector<CMotionData2*> motions_;
};

TEST_F(MotionDataTest, TimeConversionLimitsToTheLastFrame) {
  dw::A2gFile file = dw::SampleA2g();
  file.frameRate = 1.0f;
  file.frameCount = 100;
  const CMotionData2* m = Read(file);
  ASSERT_NE(m, nullptr);
  // Time becomes frames in 16.16 fixed point. Frame 150 lies past the end and is cut to 100.
  EXPECT_EQ(MotionTimeToFixed(m, 150.0f), 100u << 16);
  // 2.5 x 65536 is 163840, or 0x28000.
  EXPECT_EQ(MotionTimeToFixed(m, 2.5f), 0x28000u);
  EXPECT_EQ(MotionTimeToFixed(m, -1.0f), 100u << 16);  // negative: a large unsigned value
  // A time that is not a number samples the start of the motion.
  EXPECT_EQ(MotionTimeToFixed(m, std::nanf("")), 0u);

  // Truncated in 64 bits, then the low 32 kept: 70000 frames wrap.
  file.frameCount = 65535;
  const CMotionData2* longMotion = Read(file);
  ASSERT_NE(longMotion, nullptr);
  // 70000 x 65536 exceeds 32 bits, and the low half is frame 4464 (70000 - 65536). That is below
  // the frame count, so the limit does not catch it.
  EXPECT_EQ(MotionTimeToFixed(longMotion, 70000.0f), static_cast<uint32_t>(70000ull * 65536));
}

// ------------------------------------------------------- reading ---

TEST_F(MotionDataTest, ReadsEveryVersionsHeader) {
  dw::A2gFile old = dw::SampleA2g();
  old.version = "0200";
  // The sample's two tracks are extended to five with copies of the second, so the count read back
  // cannot be confused with the sample's own.
  old.tracks.resize(5, old.tracks[1]);
  CMotionData2* m = Read(old);
  ASSERT_NE(m, nullptr);
  EXPECT_EQ(m->trackCount, 5);
  EXPECT_EQ(m->mappingFlags, 0);
  EXPECT_EQ(m->mappingMode, 0u);
  EXPECT_EQ(m->GetRefCount(), 1);
  // The motion and its key table must both start on a 32-byte boundary.
  EXPECT_EQ(reinterpret_cast<uintptr_t>(m) % 32, 0u);
  EXPECT_EQ(reinterpret_cast<uintptr_t>(m->Keys()) % 32, 0u);

  dw::A2gFile mapped = dw::SampleA2g();
  mapped.version = "0400";
  mapped.mappingFlags = 3;
  mapped.flagByte = 9;
  mapped.frameRate = 60.0f;
  m = Read(mapped);
  ASSERT_NE(m, nullptr);
  EXPECT_EQ(m->trackCount, 2);
  EXPECT_EQ(m->mappingFlags, 3);
  // Nonzero mapping flags turn into a mode of 0x7FFFFFFF; the older version above, which has no
  // flags, gets 0.
  EXPECT_EQ(m->mappingMode, 0x7FFFFFFFu);
  EXPECT_EQ(m->flagByte, 9);
  EXPECT_EQ(m->frameRate, 60.0f);
  EXPECT_EQ(m->frameCount, 30);
  ASSERT_FALSE(allocator_.Tags().empty());
  EXPECT_EQ(allocator_.Tags().back().kind, 7u);
}

TEST_F(MotionDataTest, RefusesBadFilesLeavingNothing) {
  struct Case {
    const char* name;
    // A plain function pointer is enough because the lambdas in the table capture nothing.
    void (*edit)(dw::A2gFile*);
  };
  const Case cases[] = {
      {"version", [](dw::A2gFile* f) { f->version = "0500"; }},
      {"more than three curves", [](dw::A2gFile* f) { f->tracks[0].curveCount = 4; }},
      {"curve past the area", [](dw::A2gFile* f) { f->tracks[1].curveCount = 3; }},
      {"area smaller than its curves", [](dw::A2gFile* f) { f->curveAreaSize = 8; }},
      {"keys past the table", [](dw::A2gFile* f) { f->keyCount = 3; }},
      {"curve without keys", [](dw::A2gFile* f) { f->tracks[1].curves[0].starts.clear(); f->tracks[1].curves[0].keys.clear(); }},
      {"huge key count", [](dw::A2gFile* f) { f->keyCount = 0x10000000; }},
  };
  // Refusals are measured against this count rather than zero, so blocks the fixture already holds
  // do not matter.
  const int32_t before = allocator_.LiveBlocks();
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // Each case edits a fresh sample, so the refusal can come only from that one edit.
    dw::A2gFile file = dw::SampleA2g();
    c.edit(&file);
    EXPECT_EQ(Read(file), nullptr);
    EXPECT_EQ(allocator_.LiveBlocks(), before);
  }
  std::vector<uint8_t> bytes = dw::BuildA2g(dw::SampleA2g());
  bytes[0] = 'X';
  EXPECT_EQ(ReadMotionBytes(bytes, &allocator_), nullptr);

  // Every truncation is refused, with nothing left allocated.
  bytes = dw::BuildA2g(dw::SampleA2g());
  // The lengths run from empty to one byte short. The full length is left out because that file is
  // valid.
  for (size_t n = 0; n < bytes.size(); ++n) {
    const std::vector<uint8_t> cut(bytes.begin(), bytes.begin() + static_cast<std::ptrdiff_t>(n));
    EXPECT_EQ(ReadMotionBytes(cut, &allocator_), nullptr) << n;
    EXPECT_EQ(allocator_.LiveBlocks(), before) << n;
  }
  // The bytes are whole again here, so the null result comes from the failed allocation and not
  // from the data.
  allocator_.RefuseAllocation(1);
  EXPECT_EQ(ReadMotionBytes(bytes, &allocator_), nullptr);
}

// ------------------------------------------------------- sampling ---

TEST_F(MotionDataTest, CurveSamplingAtItsEdges) {
  // Translation keys at frames 0, 10 and 20 of a 40-frame motion; the
  // last key's interval ends at the frame count. Key 1 is a cubic
  // (1, 1, 1, 1) in x, so u = 1 gives 4.
  dw::A2gFile file;
  // At one frame per second the times in the table below are also frame numbers.
  file.frameRate = 1.0f;
  file.frameCount = 40;
  const uint64_t one = dw::A2gPackWord(1, 0, 0, 15);
  dw::A2gKey cubic;
  cubic.words = {one, one, one, one};
  dw::A2gTrack track;
  track.node = 0;
  // The keys cover frames 0 to 10 as a line from 0 to 10, 10 to 20 as a constant 5, and 20 to 40
  // as the cubic. Within an interval u runs from 0 to 1.
  track.curves = {MotionTestCurve(1, {0, 10, 20}, {dw::A2gLinearKey({0, 0, 0}, {10, 0, 0}),
                                                   dw::A2gConstantKey(5, 0, 0), cubic})};
  file.tracks = {track};
  CMotionData2* m = Read(file);
  ASSERT_NE(m, nullptr);
  const S_MOTION_CURVE* curve = m->FindCurve(m->tracks[0], MOTION_CURVE_TRANSLATION);
  ASSERT_NE(curve, nullptr);
  struct Case {
    float time;
    float x;
  };
  // On a boundary the later key wins, so frame 10 gives 5 and not 10. At frame 30 the cubic has u
  // = 10 / 20 = 0.5, which gives 1.875. Times 99 and -3 are both limited to frame 40, where u is
  // 1.
  const Case cases[] = {{0, 0},   {5, 5},    {9.5f, 9.5f}, {10, 5}, {19, 5},
                        {20, 1},  {30, 1.0f + 0.5f + 0.25f + 0.125f}, {40, 4}, {99, 4}, {-3, 4}};
  for (const Case& c : cases) {
    const S_VECTOR4 v = SampleMotionCurve(curve, m->Keys(), m->frameCount, MotionTimeToFixed(m, c.time));
    EXPECT_FLOAT_EQ(v.x, c.x) << c.time;
  }
  // An empty interval (two keys on one frame, or a last key on the last
  // frame) samples u = 0.
  file.tracks[0].curves[0].starts = {0, 0, 40};
  m = Read(file);
  ASSERT_NE(m, nullptr);
  curve = m->FindCurve(m->tracks[0], MOTION_CURVE_TRANSLATION);
  // The last key starts and ends at frame 40. With u = 0 only the cubic's constant term is left,
  // so x is 1 and not 4.
  EXPECT_FLOAT_EQ(SampleMotionCurve(curve, m->Keys(), 40, 40u << 16).x, 1.0f);
  // Two keys start at frame 0 and the second one is used, hence the constant 5.
  EXPECT_FLOAT_EQ(SampleMotionCurve(curve, m->Keys(), 40, 0).x, 5.0f);
}

TEST_F(MotionDataTest, PoseSamplingKeepsBindValuesOfAbsentCurves) {
  // Track 0 (bone 0): translation only. Track 1 (bone 1): rotation 90
  // degrees about y and scale.
  dw::A2gFile file;
  dw::A2gTrack t0;
  t0.node = 0;
  t0.curves = {MotionTestCurve(1, {0}, {dw::A2gConstantKey(1, 2, 3)})};
  dw::A2gTrack t1;
  t1.node = 1;
  t1.curves = {MotionTestCurve(0, {0}, {dw::A2gConstantKey(0, 1.5707964f, 0)}),
               MotionTestCurve(2, {0}, {dw::A2gConstantKey(2, 2, 2)})};
  file.tracks = {t0, t1};
  const CMotionData2* m = Read(file);
  ASSERT_NE(m, nullptr);
  ResetPose();
  // The filler proves that bind values are really written for absent curves; without it, values
  // left by ResetPose would pass as well.
  for (S_POSE_RECORD& r : pose_) r.rotation = {9, 9, 9, 9};
  const S_POSE_BUFFER pose = Pose();
  CMotionData2::ApplyToPose(&pose, m, 0.0f);
  EXPECT_EQ(pose_[0].translation.x, 1.0f);
  EXPECT_EQ(pose_[0].translation.w, 1.0f);
  EXPECT_EQ(pose_[0].rotation.w, 1.0f);  // bind rotation
  EXPECT_EQ(pose_[0].scale.x, 1.0f);     // bind scale
  EXPECT_EQ(pose_[1].translation.y, 1.0f);  // bind translation
  EXPECT_NEAR(pose_[1].rotation.y, std::sqrt(0.5f), 1e-4f);
  EXPECT_EQ(pose_[1].scale.x, 2.0f);
  EXPECT_EQ(pose_[1].scale.w, 0.0f);

  // The matrix form builds scale, rotation, translation from the same values.
  CMotionData2::ApplyToSkeleton(m, &object_, 0.0f);
  S_MATRIX44 expected;
  const S_VECTOR4 s = {2, 2, 2, 1};
  // This reads the rotation as a quaternion, so it has to come before the axis-angle pass below
  // overwrites the same record.
  MatrixFromScaleQuatTrans(&expected, &s, &pose_[1].rotation, &pose_[1].translation);
  for (int r = 0; r < 4; ++r) {
    for (int c = 0; c < 4; ++c) EXPECT_FLOAT_EQ(object_.GetBoneMatrices()[1].m[r][c], expected.m[r][c]);
  }

  // Axis-angle form: the vector as sampled; absent rotation copies the
  // bind words.
  CMotionData2::ApplyToAxisAnglePose(&pose, m, 0.0f);
  EXPECT_NEAR(pose_[1].rotation.y, 1.5707964f, 1e-4f);
  EXPECT_EQ(pose_[1].rotation.w, 0.0f);
  // The bind rotation is copied without conversion, so its quaternion w of 1 remains, while a
  // sampled vector has w = 0.
  EXPECT_EQ(pose_[0].rotation.w, 1.0f);
}

TEST_F(MotionDataTest, BlendsMoveFromCurrentTowardsSampled) {
  const CMotionData2* m = Read(dw::SampleA2g());
  ASSERT_NE(m, nullptr);
  const S_POSE_BUFFER pose = Pose();
  ResetPose();
  // The w of 5 shows that w is set and not blended: a blend would give 0.75 x 5 + 0.25 x 1 = 4,
  // and 1 is expected.
  pose_[1].translation = {10, 0, 0, 5};
  // Bone 1's track moves x from 0 to 3 over 30 frames: at frame 15, 1.5.
  CMotionData2::BlendIntoPose(m, &pose, 0.5f, 0.25f);
  // The weight belongs to the sampled side: 0.75 x 10 + 0.25 x 1.5 = 7.875.
  EXPECT_FLOAT_EQ(pose_[1].translation.x, 0.75f * 10 + 0.25f * 1.5f);
  EXPECT_EQ(pose_[1].translation.w, 1.0f);

  ResetPose();
  // At weight 1 nothing of the current pose may remain, so the result has to match a plain
  // ApplyToPose at the same time.
  CMotionData2::BlendIntoPose(m, &pose, 0.5f, 1.0f);
  S_POSE_RECORD sampled[2];
  // The blended records are copied out because ApplyToPose writes to the same pose.
  std::memcpy(sampled, pose_, sizeof sampled);
  ResetPose();
  CMotionData2::ApplyToPose(&pose, m, 0.5f);
  EXPECT_NEAR(pose_[0].rotation.y, sampled[0].rotation.y, 1e-6f);
  EXPECT_FLOAT_EQ(pose_[0].scale.y, sampled[0].scale.y);

  // Selectors: bone 0 left (1), bone 1 sampled (2).
  ResetPose();
  const S_POSE_RECORD bind0 = pose_[0];
  const uint8_t selectors[2] = {1, 2};
  CMotionData2::ApplyToPoseSelected(m, &pose, selectors, 0.5f, 0.5f);
  EXPECT_EQ(std::memcmp(&pose_[0], &bind0, sizeof bind0), 0);
  // Selector 2 ignores the weight: a half blend from the bind position x = 0 would give 0.75.
  EXPECT_FLOAT_EQ(pose_[1].translation.x, 1.5f);

  // The axis-angle blend at w = 1 ends at the sampled vector.
  ResetPose();
  const S_POSE_BUFFER p = Pose();
  // The blend reads the current rotations as axis-angle vectors, so the quaternions from ResetPose
  // must be converted first.
  ConvertPoseToAxisAngle(&p);
  CMotionData2::BlendIntoAxisAnglePose(m, &pose, 0.5f, 1.0f);
  EXPECT_NEAR(pose_[0].rotation.y, 0.5f, 1e-4f);
}

TEST_F(MotionDataTest, MappedTracksStopAtTheFirstUnmappedNode) {
  dw::A2gFile file;
  // With mapping on, a track's node is an index into the node map and not a bone number; entry 2
  // has no bone.
  file.mappingFlags = 1;
  dw::A2gTrack t;
  t.curves = {MotionTestCurve(1, {0}, {dw::A2gConstantKey(7, 7, 7)})};
  t.node = 1;  // -> bone 1
  dw::A2gTrack unmapped = t;
  unmapped.node = 2;
  dw::A2gTrack after = t;
  after.node = 0;
  // The unmapped track stands between two mapped ones, so the test can tell stopping from
  // skipping. Only the first track takes effect, and bone 0 keeps its x of 0.
  file.tracks = {t, unmapped, after};
  const CMotionData2* m = Read(file);
  ASSERT_NE(m, nullptr);
  ResetPose();
  const S_POSE_BUFFER pose = Pose();
  CMotionData2::ApplyToPose(&pose, m, 0.0f);
  EXPECT_EQ(pose_[1].translation.x, 7.0f);
  EXPECT_EQ(pose_[0].translation.x, 0.0f);
}

TEST_F(MotionDataTest, RootTrackAndSingleTracks) {
  const S_VECTOR4 untouched = {-1, -1, -1, -1};
  struct Case {
    const char* name;
    std::vector<dw::A2gTrack> tracks;
    bool found;
  };
  dw::A2gTrack rootWithTranslation;
  rootWithTranslation.node = 1;
  rootWithTranslation.curves = {MotionTestCurve(0, {0}, {dw::A2gConstantKey(0, 0, 0)}),
                                MotionTestCurve(1, {0}, {dw::A2gConstantKey(4, 5, 6)})};
  dw::A2gTrack rootWithout = rootWithTranslation;
  // The translation curve is last, so removing it leaves a track with rotation only.
  rootWithout.curves.pop_back();
  dw::A2gTrack rootEmpty;
  rootEmpty.node = 1;
  dw::A2gTrack other = rootWithTranslation;
  other.node = 0;
  // Here tracks with node 1 count as root and those with node 0 do not. In the second case a
  // usable root track follows an empty one and is still not found, so the search ends at the first
  // match.
  const Case cases[] = {
      {"no root track", {other}, false},
      {"root track without curves", {other, rootEmpty, rootWithTranslation}, false},
      {"root track without translation", {rootWithout}, false},
      {"root track", {other, rootWithTranslation}, true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    dw::A2gFile file;
    file.tracks = c.tracks;
    const CMotionData2* m = Read(file);
    ASSERT_NE(m, nullptr);
    S_VECTOR4 out = untouched;
    EXPECT_EQ(CMotionData2::SampleRootTrack(m, &out, 0.0f), c.found);
    if (c.found) {
      EXPECT_EQ(out.x, 4.0f);
      EXPECT_EQ(out.w, 1.0f);
    } else {
      // When nothing is found the output must keep its old bytes, so callers can set a default
      // beforehand.
      EXPECT_EQ(std::memcmp(&out, &untouched, sizeof out), 0);
    }
  }

  const CMotionData2* m = Read(dw::SampleA2g());
  ASSERT_NE(m, nullptr);
  S_VECTOR4 rotation = untouched;
  S_VECTOR4 translation = untouched;
  float sx = -1;
  float sz = -1;
  // The time here is already a fixed-point frame, 15, not seconds. A null pointer leaves out that
  // scale component, and a track without translation leaves the caller's value alone.
  CMotionData2::SampleTrack(m, &rotation, &translation, &sx, nullptr, &sz, 15u << 16);
  EXPECT_NEAR(rotation.y, std::sin(0.25f), 1e-4f);  // 0.5 rad about y
  EXPECT_EQ(std::memcmp(&translation, &untouched, sizeof translation), 0);
  EXPECT_EQ(sx, 1.0f);
  EXPECT_EQ(sz, 1.0f);

  S_POSE_RECORD record = {untouched, untouched, untouched};
  // The first argument picks track 1. Its missing rotation is still written, as x = 1 and w = 0,
  // whereas the missing scale stays as the caller left it.
  CMotionData2::SampleTrackRecord(1, m, &record, 15u << 16);
  EXPECT_EQ(record.rotation.x, 1.0f);
  EXPECT_EQ(record.rotation.w, 0.0f);
  EXPECT_FLOAT_EQ(record.translation.x, 1.5f);
  EXPECT_EQ(record.translation.w, 1.0f);
  EXPECT_EQ(std::memcmp(&record.scale, &untouched, sizeof untouched), 0);
}

TEST_F(MotionDataTest, BlendToLocalMatricesMixesTwoMotions) {
  const CMotionData2* a = Read(dw::SampleA2g());
  dw::A2gFile other = dw::SampleA2g();
  // Only the key of bone 1's curve differs between the two motions, so any change in the blend
  // comes from there.
  other.tracks[1].curves[0].keys = {dw::A2gConstantKey(8, 0, 0)};
  const CMotionData2* b = Read(other);
  ASSERT_NE(a, nullptr);
  ASSERT_NE(b, nullptr);
  // Bone 1: A at frame 0 has x = 0, B has 8: halfway is 4.
  CMotionData2::BlendToLocalMatrices(&object_, a, b, 0.0f, 0.0f, 0.5f);
  EXPECT_FLOAT_EQ(object_.GetBoneMatrices()[1].m[3][0], 4.0f);
  EXPECT_FLOAT_EQ(object_.GetBoneMatrices()[1].m[0][0], 1.0f);  // bind rotation and scale
  // Bone 0's scale (1, 2, 1) multiplies columns.
  EXPECT_FLOAT_EQ(object_.GetBoneMatrices()[0].m[1][1], 2.0f);
}

}  // namespace
}  // namespace hxgl::test
