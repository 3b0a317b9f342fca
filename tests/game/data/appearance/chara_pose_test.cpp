#include "game/data/appearance/chara_pose.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <iterator>
#include <memory>
#include <vector>

#include "game/data/appearance/counted_id_table.h"
#include "game/data/state/all_edit_body_shape_data.h"
#include "game/data/state/edit_design_records.h"
#include "game/data/state/edit_officer_record.h"
#include "game/data/state/edit_part_cells.h"

namespace {

// Shape record r of the data (parts-size rows, then the slider rows).
float* PoseRecord(CAllEditBodyShapeData* data, int32_t r) {
  return r < 50 ? data->partsSize.rows[r] : data->extra[r - 50];
}

void SetPoseRecord(CAllEditBodyShapeData* data, int32_t r, std::initializer_list<float> nine) {
  float* row = PoseRecord(data, r);
  int32_t i = 0;
  for (float v : nine) row[i++] = v;
}

// Every shape row scale 1, offset and angles 0; every proportion block
// low and high end 1; every size and slider record scale 1: a data set
// that leaves a block at (1, 1, 1, 1), so each case shows only what it
// changes.
std::unique_ptr<CAllEditBodyShapeData> NeutralPoseData() {
  auto data = std::make_unique<CAllEditBodyShapeData>();
  for (auto& shape : data->shape) {
    for (auto& row : shape.rows) {
      std::fill(std::begin(row), std::end(row), 0.0f);
      row[0] = row[1] = row[2] = 1.0f;
    }
  }
  for (auto& size : data->size) {
    for (auto& row : size.rows) std::fill(std::begin(row), std::end(row), 1.0f);
  }
  for (int32_t r = 0; r < 150; ++r) SetPoseRecord(data.get(), r, {1, 1, 1, 0, 0, 0, 0, 0, 0});
  data->extraRowCount = 100;  // records 50..149
  return data;
}

CharaPoseInputs NeutralOfficer(bool male) {
  CharaPoseInputs in;
  in.officer = true;
  in.male = male;
  // Sliders at their neutral values.
  const uint8_t neutral[kCharaPoseSliderCount] = {5, 5, 5, 5, 3, 3, 3, 3, 3, 5, 6, 5, 10, 6,
                                                  5, 2, 2, 5, 5, 5, 5, 5, 5, 5, 5, 5, 0};
  std::memcpy(in.sliders, neutral, sizeof neutral);
  return in;
}

void ExpectVec(const float* v, float x, float y, float z, const char* what, int32_t bone) {
  EXPECT_NEAR(v[0], x, 1e-5f) << what << " bone " << bone;
  EXPECT_NEAR(v[1], y, 1e-5f) << what << " bone " << bone;
  EXPECT_NEAR(v[2], z, 1e-5f) << what << " bone " << bone;
}

class CharaPoseTest : public ::testing::Test {
 protected:
  std::unique_ptr<CAllEditBodyShapeData> data_ = NeutralPoseData();
  CharaPoseBlock block_{};
};

TEST_F(CharaPoseTest, TheBasePoseReplacesTheScaleAndAddsOffsetsAndAngles) {
  float* bone7 = data_->shape[3].rows[7];
  const float values[9] = {2, 3, 4, 0.5f, 0, -1, 0, 0, 0};
  std::memcpy(bone7, values, sizeof values);
  data_->shape[3].rows[110][0] = 6.0f;
  CharaPoseInputs in = NeutralOfficer(true);
  in.bodyShape = 3;
  BuildCharaPose(in, data_.get(), &block_);
  ExpectVec(block_.scale[7], 2, 3, 4, "scale", 7);
  EXPECT_EQ(block_.scale[7][3], 1.0f);
  ExpectVec(block_.offset[7], 0.5f, 0, -1, "offset", 7);
  EXPECT_EQ(block_.moved[7], 1);
  EXPECT_EQ(block_.turned[7], 0);
  EXPECT_FLOAT_EQ(block_.scale[110][0], 6.0f);
  // A scaled bone whose offset stays zero has not moved.
  EXPECT_EQ(block_.moved[110], 0);
  // The rotation of zero angles is the identity.
  EXPECT_FLOAT_EQ(block_.rotation[7][3], 1.0f);
  EXPECT_EQ(block_.rotation[7][0], 0.0f);
}

TEST_F(CharaPoseTest, TheProportionSlidersBlendTowardTheirEnds) {
  // Bone 20: low end (0.5, 0.6, 0.8), high end (2, 1.5, 3) in each block.
  for (auto& size : data_->size) {
    const float row[6] = {0.5f, 0.6f, 0.8f, 2.0f, 1.5f, 3.0f};
    std::memcpy(size.rows[20], row, sizeof row);
  }
  data_->size[2].rows[20][3] = 4.0f;  // female slider 1's high end x
  struct Case {
    bool male;
    int32_t p1, p2;
    float x, y, z;
  };
  const Case cases[] = {
      {true, 10, 10, 1, 1, 1},                  // neutral: untouched
      {true, 20, 10, 2, 1.5f, 3},               // the high end fully
      {true, 0, 10, 0.5f, 0.6f, 0.8f},          // the low end fully
      {true, 15, 10, 1.5f, 1.25f, 2},           // half way: target x 0.5 + 0.5
      {true, 5, 10, 0.75f, 0.8f, 0.9f},
      {true, 20, 0, 1.0f, 0.9f, 2.4f},          // both sliders multiply
      {false, 20, 10, 4, 1.5f, 3},              // a woman reads blocks 2 and 3
  };
  for (const Case& c : cases) {
    CharaPoseInputs in = NeutralOfficer(c.male);
    in.proportion1 = c.p1;
    in.proportion2 = c.p2;
    BuildCharaPose(in, data_.get(), &block_);
    ExpectVec(block_.scale[20], c.x, c.y, c.z, "proportion", c.p1 * 100 + c.p2);
  }
}

TEST_F(CharaPoseTest, TheSizesScaleTheirBones) {
  SetPoseRecord(data_.get(), 4, {2, 2, 2});            // head 2: bone 11
  SetPoseRecord(data_.get(), 5, {3, 1, 1});            // head 2: the head group
  SetPoseRecord(data_.get(), 13, {1, 5, 1});           // limb 3
  SetPoseRecord(data_.get(), 15 + 6 * 1 + 0, {7, 1, 1});  // torso 1, record 0: bones 3, 5, 4, 6
  SetPoseRecord(data_.get(), 15 + 6 * 1 + 5, {1, 1, 9});  // torso 1, record 5: bone 106
  SetPoseRecord(data_.get(), 45 + 4, {2, 2, 2, 0.5f, 0.25f, 0});  // chest 4
  CharaPoseInputs in = NeutralOfficer(false);
  in.head = 2;
  in.limb = 3;
  in.torso = 1;
  in.chest = 4;
  BuildCharaPose(in, data_.get(), &block_);
  ExpectVec(block_.scale[11], 2, 2, 2, "head", 11);
  for (int32_t bone : {12, 59, 60, 70, 81}) ExpectVec(block_.scale[bone], 3, 1, 1, "head group", bone);
  for (int32_t bone : {15, 17, 85, 86, 87, 16, 18, 90, 91, 92}) ExpectVec(block_.scale[bone], 1, 5, 1, "limb", bone);
  for (int32_t bone : {3, 4, 5, 6}) ExpectVec(block_.scale[bone], 7, 1, 1, "torso", bone);
  ExpectVec(block_.scale[106], 1, 1, 9, "torso", 106);
  // The chest record scales, then adds its second triple.
  for (int32_t bone : {82, 83}) ExpectVec(block_.scale[bone], 2.5f, 2.25f, 2, "chest", bone);
  ExpectVec(block_.scale[10], 1, 1, 1, "untouched", 10);

  // A man, or a soldier, has no chest.
  in.male = true;
  BuildCharaPose(in, data_.get(), &block_);
  ExpectVec(block_.scale[82], 1, 1, 1, "male chest", 82);
  in.male = false;
  in.officer = false;
  BuildCharaPose(in, data_.get(), &block_);
  ExpectVec(block_.scale[82], 1, 1, 1, "soldier chest", 82);
  ExpectVec(block_.scale[11], 2, 2, 2, "soldier head", 11);
}

TEST_F(CharaPoseTest, ASliderBlendsItsRecordsAndCopiesOntoTheMirrorBone) {
  // Slider 0 (neutral 5, max 10; bones 12, 59, 61): high records 50..52,
  // low records 53..55.
  SetPoseRecord(data_.get(), 52, {2, 1, 1, 0.4f, 0.2f, 0.1f, 0, 0.3f, 0.5f});
  SetPoseRecord(data_.get(), 55, {0.5f, 1, 1, -0.4f, 0, 0, 0, 0, 0});
  // Slider 12 (neutral 10, max 18; bone 61): records 100 and 101.
  SetPoseRecord(data_.get(), 100, {1, 1, 1, 0.1f, 0.2f, 0.6f, 0, 0, 0});
  // Slider 13 (neutral 6, max 12; bone 61): records 102 and 103.
  SetPoseRecord(data_.get(), 102, {1, 1, 1, 0.1f, 0.2f, 0.6f, 0.2f, 0.4f, 0.8f});
  // Slider 10 (neutral 6, max 6; bones 61, 71..74, 76): bone 72's low
  // record is 50 + 2 x 18 + 2 + 6.
  SetPoseRecord(data_.get(), 94, {3, 1, 1, 1, 0, 0, 0, 0, 0});
  struct Case {
    int32_t slider, value, bone;
    float sx, ox, oy, oz, ax, ay, az;
    int32_t mirror;
    float msx, mox, moy, moz, max, may, maz;
  };
  // Bone 61 belongs to sliders 0 and 9..13: each copies it onto 60 and
  // the last, slider 13, decides how the copy turns (offset z and the
  // angles negated) even while it stands at its neutral value.
  const Case cases[] = {
      // Full high side: scale x 2, offset and angles added.
      {0, 10, 61, 2, 0.4f, 0.2f, 0.1f, 0, 0.3f, 0.5f, 60, 2, 0.4f, 0.2f, -0.1f, 0, -0.3f, -0.5f},
      // 7 of 10: t = 0.4.
      {0, 7, 61, 1.4f, 0.16f, 0.08f, 0.04f, 0, 0.12f, 0.2f, 60, 1.4f, 0.16f, 0.08f, -0.04f, 0, -0.12f, -0.2f},
      // Full low side.
      {0, 0, 61, 0.5f, -0.4f, 0, 0, 0, 0, 0, 60, 0.5f, -0.4f, 0, 0, 0, 0, 0},
      // Slider 12 at 14: t = 0.5.
      {12, 14, 61, 1, 0.05f, 0.1f, 0.3f, 0, 0, 0, 60, 1, 0.05f, 0.1f, -0.3f, 0, 0, 0},
      // Slider 13 at 12: t = 1.
      {13, 12, 61, 1, 0.1f, 0.2f, 0.6f, 0.2f, 0.4f, 0.8f, 60, 1, 0.1f, 0.2f, -0.6f, -0.2f, -0.4f, -0.8f},
      // Slider 10 at its neutral maximum adds nothing; at 3 (t = 0.5) it
      // moves toward its low record. 72's last slider (16) is an ordinary
      // one: its mirror 64 takes offset x and angles y, z negated.
      {10, 6, 72, 1, 0, 0, 0, 0, 0, 0, 64, 1, 0, 0, 0, 0, 0, 0},
      {10, 3, 72, 2, 0.5f, 0, 0, 0, 0, 0, 64, 2, -0.5f, 0, 0, 0, 0, 0},
  };
  for (const Case& c : cases) {
    CharaPoseInputs in = NeutralOfficer(true);
    in.sliders[c.slider] = static_cast<uint8_t>(c.value);
    BuildCharaPose(in, data_.get(), &block_);
    const int32_t id = c.slider * 100 + c.value;
    ExpectVec(block_.scale[c.bone], c.sx, 1, 1, "scale", id);
    ExpectVec(block_.offset[c.bone], c.ox, c.oy, c.oz, "offset", id);
    ExpectVec(block_.angles[c.bone], c.ax, c.ay, c.az, "angles", id);
    ExpectVec(block_.scale[c.mirror], c.msx, 1, 1, "mirror scale", id);
    ExpectVec(block_.offset[c.mirror], c.mox, c.moy, c.moz, "mirror offset", id);
    ExpectVec(block_.angles[c.mirror], c.max, c.may, c.maz, "mirror angles", id);
    const bool moved = c.ox != 0 || c.oy != 0 || c.oz != 0;
    const bool turned = c.ax != 0 || c.ay != 0 || c.az != 0;
    EXPECT_EQ(block_.moved[c.bone], moved ? 1 : 0) << id;
    EXPECT_EQ(block_.turned[c.bone], turned ? 1 : 0) << id;
    EXPECT_EQ(block_.moved[c.mirror], moved ? 1 : 0) << id;
  }
}

TEST_F(CharaPoseTest, AFixedHeadKeepsItsBonesResetAndSkipsSliderZero) {
  for (int32_t bone : {12, 59, 60, 61, 62}) {
    const float row[9] = {2, 2, 2, 1, 0, 0, 0.5f, 0, 0};
    std::memcpy(data_->shape[0].rows[bone], row, sizeof row);
  }
  SetPoseRecord(data_.get(), 52, {3, 1, 1, 1, 0, 0, 0, 0, 0});  // slider 0's high record of bone 61
  // Slider 9 (bones 61, 71..74, 76): high record of bone 61 is 50 + 24.
  SetPoseRecord(data_.get(), 74, {1, 4, 1, 0, 0.5f, 0, 0, 0, 0});
  CharaPoseInputs in = NeutralOfficer(true);
  in.headFixed = true;
  in.sliders[0] = 10;
  in.sliders[9] = 8;
  BuildCharaPose(in, data_.get(), &block_);
  for (int32_t bone : {12, 59}) {
    ExpectVec(block_.scale[bone], 1, 1, 1, "fixed scale", bone);
    EXPECT_EQ(block_.scale[bone][3], 0.0f) << bone;
    ExpectVec(block_.offset[bone], 0, 0, 0, "fixed offset", bone);
    EXPECT_EQ(block_.moved[bone], 0) << bone;
    EXPECT_EQ(block_.turned[bone], 0) << bone;
  }
  // Slider 9 still acts on 61 and its mirror 60; slider 0 does not.
  ExpectVec(block_.scale[61], 1, 4, 1, "slider 9", 61);
  ExpectVec(block_.offset[61], 0, 0.5f, 0, "slider 9", 61);
  ExpectVec(block_.scale[60], 1, 4, 1, "slider 9 mirror", 60);
  // Bone 62 takes its base pose.
  ExpectVec(block_.scale[62], 2, 2, 2, "base", 62);
  EXPECT_EQ(block_.turned[62], 1);

  in.headFixed = false;
  BuildCharaPose(in, data_.get(), &block_);
  ExpectVec(block_.scale[61], 6, 8, 2, "unfixed", 61);
}

TEST_F(CharaPoseTest, TheRotationIsTheQuaternionOfTheAngles) {
  const float row[9] = {1, 1, 1, 0, 0, 0, 0, 0, 1.5707964f};
  std::memcpy(data_->shape[0].rows[30], row, sizeof row);
  const float tiny[9] = {1, 1, 1, 1e-6f, 0, 0, 1e-6f, 0, 0};
  std::memcpy(data_->shape[0].rows[31], tiny, sizeof tiny);
  BuildCharaPose(NeutralOfficer(true), data_.get(), &block_);
  const float h = std::sqrt(0.5f);
  EXPECT_NEAR(std::fabs(block_.rotation[30][2]), h, 1e-5f);
  EXPECT_NEAR(std::fabs(block_.rotation[30][3]), h, 1e-5f);
  EXPECT_NEAR(block_.rotation[30][0], 0.0f, 1e-6f);
  EXPECT_EQ(block_.turned[30], 1);
  EXPECT_EQ(block_.moved[30], 0);
  // Components within 1.1920929e-05 of zero count as zero.
  EXPECT_EQ(block_.moved[31], 0);
  EXPECT_EQ(block_.turned[31], 0);
}

TEST_F(CharaPoseTest, ValuesOutsideTheirRowsLeaveOutTheirStep) {
  // Poison the row just past each table a wrong index would reach.
  data_->size[3].rows[0][0] = 99.0f;
  const int32_t rows[] = {0, 9, 10, 14, 15, 44, 45, 49};
  for (int32_t r : rows) PoseRecord(data_.get(), r)[0] = 5.0f;
  struct Case {
    int32_t shape, head, limb, torso, chest;
  };
  const Case cases[] = {{12, 5, 5, 5, 5}, {255, 255, 200, 128, 9}, {-1, -1, -1, -1, -1}};
  for (const Case& c : cases) {
    CharaPoseInputs in = NeutralOfficer(false);
    in.bodyShape = c.shape;
    in.head = c.head;
    in.limb = c.limb;
    in.torso = c.torso;
    in.chest = c.chest;
    BuildCharaPose(in, data_.get(), &block_);
    for (int32_t b = 0; b < kCharaPoseBones; ++b) {
      ExpectVec(block_.scale[b], 1, 1, 1, "skipped", c.shape * 1000 + b);
      EXPECT_EQ(block_.scale[b][3], 0.0f) << b;  // no base pose
    }
  }
  // Without the data only the reset is done.
  BuildCharaPose(NeutralOfficer(true), nullptr, &block_);
  EXPECT_EQ(block_.scale[0][3], 0.0f);
  EXPECT_FLOAT_EQ(block_.rotation[0][3], 1.0f);
}

// The slider table as the designers define it: neutral value, maximum and
// bones of each slider, written out apart from the code's own table.
struct SliderRow {
  int32_t neutral, maximum;
  std::vector<int32_t> bones;
};
const SliderRow kSliderRows[kCharaPoseSliderCount] = {
    {5, 10, {12, 59, 61}}, {5, 10, {81}}, {5, 10, {81}}, {5, 10, {59, 81}}, {3, 10, {79}},
    {3, 6, {79}}, {3, 6, {79}}, {3, 10, {74}}, {3, 10, {76}}, {5, 8, {61, 71, 72, 73, 74, 76}},
    {6, 6, {61, 71, 72, 73, 74, 76}}, {5, 10, {61}}, {10, 18, {61}}, {6, 12, {61}}, {5, 8, {73}},
    {2, 4, {72}}, {2, 4, {72}}, {5, 8, {80}}, {5, 10, {80, 62, 70}}, {5, 10, {80}},
    {5, 10, {80}}, {5, 10, {80}}, {5, 10, {62, 70, 75, 77, 78}}, {5, 10, {62, 70, 75, 77, 78}},
    {5, 10, {62, 70}}, {5, 10, {75}}, {0, 10, {}},
};

// The sliders' other-side bones: 60 <-> 61, 63..69 <-> 71..77.
int32_t SliderMirrorOf(int32_t bone) {
  if (bone == 60 || bone == 61) return 121 - bone;
  if (bone >= 63 && bone <= 69) return bone + 8;
  if (bone >= 71 && bone <= 77) return bone - 8;
  return -1;
}

TEST_F(CharaPoseTest, EverySliderReadsItsOwnRecordsForEachOfItsBones) {
  // Each slider record gets its own scale x, so a wrong first record or
  // bone count in any row shows up as another record's value.
  for (int32_t r = 50; r < 150; ++r) PoseRecord(data_.get(), r)[0] = 1.0f + static_cast<float>(r) / 1000.0f;
  int32_t first = 0;  // bones of the sliders before this one
  for (int32_t k = 0; k < kCharaPoseSliderCount; ++k) {
    const SliderRow& row = kSliderRows[k];
    const int32_t count = static_cast<int32_t>(row.bones.size());
    const int32_t highRecord = 50 + 2 * first;
    struct Side {
      int32_t value, firstRecord;
      bool moves;
    };
    // At its maximum a slider reads its high records fully, at 0 its low
    // ones; slider 10's maximum is its neutral value, which reads nothing.
    const Side sides[] = {{row.maximum, highRecord, row.maximum != row.neutral},
                          {0, highRecord + count, row.neutral != 0}};
    for (const Side& side : sides) {
      CharaPoseInputs in = NeutralOfficer(true);
      in.sliders[k] = static_cast<uint8_t>(side.value);
      BuildCharaPose(in, data_.get(), &block_);
      float expected[kCharaPoseBones];
      std::fill(std::begin(expected), std::end(expected), 1.0f);
      if (side.moves) {
        for (int32_t j = 0; j < count; ++j) {
          const float x = 1.0f + static_cast<float>(side.firstRecord + j) / 1000.0f;
          expected[row.bones[j]] = x;
          const int32_t m = SliderMirrorOf(row.bones[j]);
          if (m >= 0) expected[m] = x;
        }
      }
      for (int32_t b = 0; b < kCharaPoseBones; ++b) {
        EXPECT_NEAR(block_.scale[b][0], expected[b], 1e-5f) << "slider " << k << " at " << side.value << " bone " << b;
      }
    }
    first += count;
  }
  EXPECT_EQ(first, 50);
  EXPECT_EQ(50 + 2 * first, 150);  // the last low record is 149
}

TEST_F(CharaPoseTest, SliderRecordsThePlainTableDidNotLoadAreLeftOut) {
  // Slider 25 (bone 75, mirror 67) reads records 148 and 149; slider 0
  // reads 50..55.
  SetPoseRecord(data_.get(), 148, {4, 1, 1, 0.5f, 0, 0, 0, 0, 0});
  SetPoseRecord(data_.get(), 52, {2, 1, 1, 0, 0, 0, 0, 0, 0});
  data_->extraRowCount = 60;  // records 50..109 loaded
  CharaPoseInputs in = NeutralOfficer(true);
  in.sliders[25] = 10;
  in.sliders[0] = 10;
  BuildCharaPose(in, data_.get(), &block_);
  for (int32_t bone : {75, 67}) {
    ExpectVec(block_.scale[bone], 1, 1, 1, "unloaded record", bone);
    ExpectVec(block_.offset[bone], 0, 0, 0, "unloaded record", bone);
  }
  ExpectVec(block_.scale[61], 2, 1, 1, "loaded record", 61);
  // Nothing loaded: no slider acts; a count past the table's rows reads
  // no further than them.
  data_->extraRowCount = 0;
  BuildCharaPose(in, data_.get(), &block_);
  ExpectVec(block_.scale[61], 1, 1, 1, "nothing loaded", 61);
  data_->extraRowCount = 100000;
  BuildCharaPose(in, data_.get(), &block_);
  ExpectVec(block_.scale[75], 4, 1, 1, "every row loaded", 75);
}

TEST_F(CharaPoseTest, SliderTwentySixHasNoBones) {
  CharaPoseInputs in = NeutralOfficer(true);
  in.sliders[26] = 10;
  BuildCharaPose(in, data_.get(), &block_);
  for (int32_t b = 0; b < kCharaPoseBones; ++b) ExpectVec(block_.offset[b], 0, 0, 0, "slider 26", b);
}

TEST(CharaPoseHorseTest, TheHorseTablesScaleTheirBones) {
  CharaPoseBlock block{};
  const uint8_t neutral[kCharaPoseHorseSliders] = {1, 1, 1, 2, 2, 2};
  BuildHorsePose(neutral, &block);
  for (int32_t b = 0; b < kCharaPoseBones; ++b) ExpectVec(block.scale[b], 1, 1, 1, "neutral horse", b);
  const uint8_t sliders[kCharaPoseHorseSliders] = {0, 4, 3, 0, 9, 4};
  BuildHorsePose(sliders, &block);
  ExpectVec(block.scale[16], 0.92f * 1.12f, 0.92f * 1.12f, 0.92f * 1.12f, "neck", 16);
  ExpectVec(block.scale[14], 0.92f * 1.14f, 0.92f, 0.92f, "legs", 14);
  ExpectVec(block.scale[11], 0.92f * 0.8f, 0.92f, 0.92f, "head", 11);
  ExpectVec(block.scale[5], 0.92f, 0.92f, 0.92f, "trunk: 9 is outside its rows", 5);
  ExpectVec(block.scale[27], 0.92f * 1.3f, 0.92f, 0.92f * 1.1f, "tail", 27);
  ExpectVec(block.scale[46], 1, 1, 1, "past the horse's bones", 46);
  EXPECT_EQ(block.moved[11], 0);
  EXPECT_EQ(block.rotation[11][3], 0.0f);
}

TEST(CharaPoseRecordTest, TheRecordsFeedTheirFields) {
  EditOfficerRecord officer{};
  uint8_t* o = reinterpret_cast<uint8_t*>(&officer);
  o[0] = 0x3;  // in use, female
  o[15] = 7;
  for (int32_t k = 0; k < kCharaPoseSliderCount; ++k) o[70 + k] = static_cast<uint8_t>(k);
  const uint8_t sizes[6] = {1, 2, 3, 4, 0, 2};  // head, p1, p2, limb, torso, chest
  std::memcpy(o + 97, sizes, sizeof sizes);
  CharaPoseInputs in;
  ASSERT_TRUE(ReadOfficerPoseInputs(&officer, &in));
  EXPECT_TRUE(in.officer);
  EXPECT_FALSE(in.male);
  EXPECT_EQ(in.bodyShape, 7);
  EXPECT_EQ(in.head, 1);
  EXPECT_EQ(in.proportion1, 2);
  EXPECT_EQ(in.proportion2, 3);
  EXPECT_EQ(in.limb, 4);
  EXPECT_EQ(in.torso, 0);
  EXPECT_EQ(in.chest, 2);
  EXPECT_EQ(in.sliders[26], 26);

  EditSoldierRecord soldier{};
  uint8_t* s = reinterpret_cast<uint8_t*>(&soldier);
  const uint8_t soldierBytes[8] = {1, 12, 8, 3, 2, 0, 0, 5};  // bytes 2..9
  std::memcpy(s + 2, soldierBytes, sizeof soldierBytes);
  ASSERT_TRUE(ReadSoldierPoseInputs(&soldier, &in));
  EXPECT_FALSE(in.officer);
  EXPECT_TRUE(in.male);
  EXPECT_EQ(in.bodyShape, 5);
  EXPECT_EQ(in.head, 1);
  EXPECT_EQ(in.proportion1, 12);
  EXPECT_EQ(in.proportion2, 8);
  EXPECT_EQ(in.limb, 3);
  EXPECT_EQ(in.torso, 2);
  EXPECT_FALSE(ReadOfficerPoseInputs(nullptr, &in));
  EXPECT_FALSE(ReadSoldierPoseInputs(nullptr, &in));
}

TEST(CharaPoseRecordTest, TheHeadPartsCellDecidesAFixedHead) {
  std::vector<uint8_t> cells(kEditPartCellTableBytes, 0);
  EditOfficerRecord officer{};
  officer.data.appearanceWords[0] = 3;
  officer.data.appearanceWords[5] = 66;
  // Part 0, male, number 3: offset 0 + 16 x 3. Part 5, number 0 (a man's
  // 66 reads 0): offset 10,720. Female part 5 number 66: 13,920 + 16 x 66.
  cells[16 * 3 + 14] = 0x10;
  cells[10720 + 14] = 0x10;
  cells[13920 + 16 * 66 + 14] = 0x08;  // another bit
  EXPECT_TRUE(IsHeadFixedByPart(&officer, cells.data(), 0));
  EXPECT_TRUE(IsHeadFixedByPart(&officer, cells.data(), 5));
  officer.data.flags |= 0x2;  // female: her own cells
  EXPECT_FALSE(IsHeadFixedByPart(&officer, cells.data(), 0));
  EXPECT_FALSE(IsHeadFixedByPart(&officer, cells.data(), 5));
  officer.data.flags = 0;
  officer.data.appearanceWords[0] = 10;  // past part 0's ten cells
  EXPECT_FALSE(IsHeadFixedByPart(&officer, cells.data(), 0));
  officer.data.appearanceWords[0] = -1;
  EXPECT_FALSE(IsHeadFixedByPart(&officer, cells.data(), 0));
  EXPECT_FALSE(IsHeadFixedByPart(&officer, cells.data(), 1));
  EXPECT_FALSE(IsHeadFixedByPart(&officer, nullptr, 0));
  EXPECT_FALSE(IsHeadFixedByPart(nullptr, cells.data(), 0));
}

}  // namespace
