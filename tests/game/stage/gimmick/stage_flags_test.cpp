// The sides' flags: setting pole and field flags and their sides from the
// banner designs, the frame's placement on the ground, the officer's banner
// on flag-bearing objects and the rebuilding of a flag's parts.

#include "game/stage/gimmick/stage_flags.h"

#include <gtest/gtest.h>

#include <array>
#include <numeric>

#include "game/stage/gimmick/gimmick_base_flag.h"
#include "game/stage/gimmick/gimmick_creator.h"
#include "game/stage/gimmick/gimmick_parts.h"
#include "game/stage/stage_gimmick_set.h"
#include "game/stage/stage_root.h"
#include "tests/support/gimmick_fixture.h"

namespace {

using hxgl::S_VECTOR4;

// The banner world the fakes answer from: side and officer designs, the
// designs that are usable and their colours (design d: red d / 10).
struct BannerWorld {
  // -1 means that the side has no banner design, which is also what a new world starts with.
  int32_t sideDesign[2] = {-1, -1};
  int32_t officerDesign = -1;
  bool usable[8] = {};
  bool preview = false;
  uint32_t modeFlags = 0;
  bool display = false;
  S_VECTOR4 displayPoint{0, -60, 0, 1};
  // Returns a reference to the pointer so that the fixture can set and clear it. The service
  // lambdas capture nothing and reach the running case's world through here.
  static BannerWorld*& Current() {
    static BannerWorld* current = nullptr;
    return current;
  }
};

class StageFlagsTest : public GimmickFixture {
 protected:
  void SetUp() override {
    // The parent's set-up comes first, since the lines below replace services and use objects that
    // belong to it.
    GimmickFixture::SetUp();
    BannerWorld::Current() = &banner_;
    // Sides other than 0 and 1 are answered with -1 before the two-element array is indexed.
    services_->sideBannerDesign = [](int32_t side) { return side == 0 || side == 1 ? B().sideDesign[side] : -1; };
    services_->officerBannerDesign = [](int32_t) { return B().officerDesign; };
    // A design that is out of range or not usable returns false and leaves the output alone. For a
    // usable one, red tells which design was asked for: design 4 gives 0.4.
    services_->bannerDesignColour = [](int32_t design, float out[4]) {
      if (design < 0 || design >= 8 || !B().usable[design]) return false;
      out[0] = static_cast<float>(design) / 10.0f;
      out[1] = 0.5f;
      out[2] = 0.25f;
      out[3] = 1.0f;
      return true;
    };
    services_->previewMode = [] { return B().preview; };
    // True as soon as one bit of the first mask is set in the world's flags; the second mask is
    // ignored.
    services_->gameModeFlags = [](uint32_t a, uint32_t) { return (a & B().modeFlags) != 0; };
    services_->modelDisplayBannerPoint = [](S_VECTOR4* out) {
      *out = B().displayPoint;
      return B().display;
    };
    // Word i holds 100 + i, so a model group read from an entry shows which index it came from:
    // 112 means word 12.
    std::iota(std::begin(words_), std::end(words_), 100);
    table_ = &set_.flags;
    table_->groupWords = words_;
    definition_.gimmickKind = 58;
    flag_.kind = 58;
    flag_.Attach(&owner_);
    owner_.gimmick = &flag_;
    owner_.flags = 0x8;
    pole_.flags = 0x8;
    pole_.position = {5000.0f, 0.0f, 6000.0f, 1.0f};
    // The pole and the field entry share one object and one flag. A call on either entry therefore
    // shows in the same cloth and the same design.
    Pole().key = 11;
    Pole().object = &pole_;
    Pole().partner = &flag_;
    Field().key = 21;
    Field().object = &pole_;
    Field().partner = &flag_;
  }
  void TearDown() override {
    // Some cases install a root that lives on their own stack, so the global pointer must be
    // dropped when they end.
    InstallStageRoot(nullptr);
    BannerWorld::Current() = nullptr;
    GimmickFixture::TearDown();
  }
  // Dereferences the current world, so it is valid only between SetUp and TearDown.
  static BannerWorld& B() { return *BannerWorld::Current(); }
  StageFlagEntry& Pole() { return table_->poles[3]; }
  StageFlagEntry& Field() { return table_->fields[7]; }
  const S_VECTOR4& Cloth() const { return parts_[1].clothColour[0]; }

  BannerWorld banner_;
  int32_t words_[kStageSwappableGroupWords] = {};
  StageGimmickSet set_;
  StageFlagTable* table_ = nullptr;
  CGimmickBaseFlag flag_;
  StageObjectRecord pole_;
};

TEST_F(StageFlagsTest, APoleFlagTakesItsSidesBannerOrStaysWhiteWithTheSidesPlainDesign) {
  struct Case {
    int32_t side;
    int32_t sideDesign;  // of that side
    bool usable;
    float red;  // the cloth's first colour
    int32_t design;
    int32_t bannerDesign;
  };
  // A usable banner colours the cloth and raises design 1. Without one the cloth is white and the
  // side picks the plain design: 0 for side 0, 2 for sides 1 and 2.
  const Case cases[] = {
      {0, 4, true, 0.4f, 1, 4},
      {1, 5, true, 0.5f, 1, 5},
      {1, -1, false, 1.0f, 2, -1},  // a negative design: white, design 2
      {0, -1, false, 1.0f, 0, -1},  // and design 0 for side 0
      {0, 6, false, 1.0f, 0, -1},   // a design the part check refuses
      {2, 4, true, 1.0f, 2, -1},    // neutral: no banner
  };
  for (const Case& c : cases) {
    banner_ = BannerWorld{};
    if (c.side < 2) banner_.sideDesign[c.side] = c.sideDesign;
    // For the neutral side, side 0 is given the usable design 4, so a white cloth proves that no
    // other side's banner is borrowed.
    banner_.sideDesign[0] = c.side == 2 ? 4 : banner_.sideDesign[0];
    // The check keeps the design -1 from being used as an array index.
    if (c.sideDesign >= 0) banner_.usable[c.sideDesign] = c.usable;
    ASSERT_TRUE(SetPoleFlag(table_, 11, 1, 1, c.side)) << c.side;
    EXPECT_FLOAT_EQ(Cloth().x, c.red) << c.side << " " << c.sideDesign;
    EXPECT_EQ(flag_.design, c.design) << c.side << " " << c.sideDesign;
    EXPECT_EQ(flag_.bannerDesign, c.bannerDesign);
  }
  EXPECT_EQ(Pole().sideSlot, 1);
  EXPECT_EQ(Pole().type, 1);
  // The two arguments before the side choose the model: 1 * 8 + 1 * 4 = 12. The group is then word
  // 12 of the swappable list, here 112.
  EXPECT_EQ(Pole().modelIndex, 12);
  EXPECT_EQ(Pole().modelGroup, words_[12]);
  EXPECT_EQ(Pole().state, kStageFlagWaiting);
  EXPECT_EQ(Pole().sideValue, 2);
  EXPECT_EQ(flag_.sideSlot, 1);
  EXPECT_EQ(flag_.groupWord, 4);
  // No entry has key 12.
  Pole().state = 0;
  // The state was cleared just before, so the zero below shows that a failed lookup did not touch
  // the entry.
  EXPECT_FALSE(SetPoleFlag(table_, 12, 0, 0, 0));
  EXPECT_EQ(Pole().state, 0);
}

TEST_F(StageFlagsTest, AFieldFlagPicksItsModelGroupBySideAndAlwaysRaisesDesignOne) {
  struct Case {
    int32_t a, side, group;
  };
  // In these cases sides 0 and 1 take words 2 and 3 whatever `a` is, while the other sides take
  // word 34 + 4a: side 2 with a = 1 gives 38, and side 5 with a = 0 gives 34.
  const Case cases[] = {{0, 1, 3}, {1, 0, 2}, {1, 2, 38}, {0, 5, 34}};
  banner_.sideDesign[0] = 2;
  banner_.usable[2] = true;
  for (const Case& c : cases) {
    ASSERT_TRUE(SetFieldFlag(table_, 21, c.a, 9, c.side, 77));
    EXPECT_EQ(Field().modelGroup, words_[c.group]) << c.side;
    EXPECT_EQ(Field().modelIndex, c.a * 4 + 24);
    EXPECT_EQ(flag_.design, 1);
    // Side 0 is the one side with a usable design here. The others turn white but still raise
    // design 1, unlike a pole flag.
    EXPECT_FLOAT_EQ(Cloth().x, c.side == 0 ? 0.2f : 1.0f) << c.side;
  }
  EXPECT_EQ(Field().value, 9);
  EXPECT_EQ(Field().placement[2], 77);
  EXPECT_EQ(Field().state, kStageFlagWaiting);
  EXPECT_EQ(flag_.groupWord, 5);
}

TEST_F(StageFlagsTest, ASideChangeRecoloursFromSideOneForAnySideButZeroOrRaisesTheSideAsDesign) {
  banner_.sideDesign[1] = 3;
  banner_.usable[3] = true;
  // Side 2 has no design of its own and is coloured from side 1, so design 3 gives red 0.3. With a
  // banner found, design 1 is raised.
  ASSERT_TRUE(SetPoleFlagSide(table_, 11, 2));
  EXPECT_EQ(Pole().sideValue, 2);
  EXPECT_FLOAT_EQ(Cloth().x, 0.3f);
  EXPECT_EQ(flag_.design, 1);
  // With the banner unusable, the cloth turns white and the side number itself becomes the design,
  // here 3.
  banner_.usable[3] = false;
  ASSERT_TRUE(SetFieldFlagSide(table_, 21, 3));
  EXPECT_EQ(Field().sideValue, 3);
  EXPECT_FLOAT_EQ(Cloth().x, 1.0f);
  EXPECT_EQ(flag_.design, 3);
  EXPECT_FALSE(SetFieldFlagSide(table_, 99, 0));
}

TEST_F(StageFlagsTest, ASwapReappliesOnlyAFlagThatShowsAnotherSide) {
  ASSERT_TRUE(SetPoleFlag(table_, 11, 0, 1, 1));
  EXPECT_FLOAT_EQ(Cloth().x, 1.0f);
  // Side 1 gets its design after the flag was set, so the cloth stays white until the flag is
  // applied again.
  banner_.sideDesign[1] = 6;
  banner_.usable[6] = true;
  EXPECT_FALSE(SwapPoleFlagSide(table_, 1, 11));
  EXPECT_FLOAT_EQ(Cloth().x, 1.0f);
  // The argument is compared with the stored side 1: equal means nothing to do, different means
  // the flag is applied again from its stored values. That is why the red is 0.6 from side 1's
  // design and the model index is 0 * 8 + 1 * 4 = 4.
  EXPECT_TRUE(SwapPoleFlagSide(table_, 0, 11));
  EXPECT_FLOAT_EQ(Cloth().x, 0.6f);
  EXPECT_EQ(Pole().modelIndex, 4);
}

TEST_F(StageFlagsTest, RequestsSetPoleOrFieldFlagsOnTheActiveSet) {
  // The values after the key are passed on in the order of the setters' parameters. The pole
  // request's 1 gives model index 1 * 8 = 8, and the field request's 4, 1 and 8 become value, side
  // and placement.
  const StageFlagRequest pole{kStageFlagRequestPole, 11, 1, 0, 0, 0};
  const StageFlagRequest field{kStageFlagRequestField, 21, 0, 4, 1, 8};
  const StageFlagRequest other{2, 11, 0, 0, 0, 0};
  EXPECT_FALSE(ApplyFlagRequest(&pole)) << "no stage";
  // The one-argument form has no table of its own and finds it through the installed root's active
  // set, so it fails until a root is there.
  StageRoot root;
  root.sets[0].gimmickSet = &set_;
  root.defaultSet = 0;
  InstallStageRoot(&root);
  EXPECT_TRUE(ApplyFlagRequest(&pole));
  EXPECT_EQ(Pole().modelIndex, 8);
  EXPECT_TRUE(ApplyFlagRequest(&field));
  EXPECT_EQ(Field().value, 4);
  EXPECT_EQ(Field().placement[0], 8);
  EXPECT_FALSE(ApplyFlagRequest(&other));
  EXPECT_FALSE(ApplyFlagRequest(table_, nullptr));
}

TEST_F(StageFlagsTest, AWaitingPoleFlagIsPlacedUnderItsPoleOnlyWhenBothObjectsBearFlags) {
  ASSERT_TRUE(SetPoleFlag(table_, 11, 0, 0, 0));
  // These two values are expected one place lower after the placement: frames[1] moves to
  // frames[0] and frames[2] to frames[1].
  Pole().frames[1] = 1.0f;
  Pole().frames[2] = 2.0f;
  // Placement has several conditions, and a waiting flag stays waiting until they all hold: the
  // swappable list must be present and both objects must have flag bit 0x8. Nothing is moved
  // before that.
  table_->groupWords = nullptr;
  UpdateStageFlags(&set_);
  EXPECT_EQ(Pole().state, kStageFlagWaiting) << "no swappable list";
  table_->groupWords = words_;
  pole_.flags = 0;
  UpdateStageFlags(&set_);
  EXPECT_EQ(Pole().state, kStageFlagWaiting) << "the pole bears no flag";
  EXPECT_FLOAT_EQ(owner_.position.x, 0.0f);

  pole_.flags = 0x8;
  StageObjectPart poleParts[kParts];
  for (int32_t i = 0; i < kParts; ++i) poleParts[i].definition = &partDefinitions_[i];
  pole_.firstEntry = poleParts;
  pole_.entryCount = kParts;
  // Placing moves the pole's object and the flag's object, with their parts, to the pole's
  // position, then marks the flag's parts and gives them their collision group.
  UpdateStageFlags(&set_);
  EXPECT_EQ(Pole().state, kStageFlagPlaced);
  EXPECT_FLOAT_EQ(poleParts[1].position.x, 5000.0f);
  EXPECT_FLOAT_EQ(owner_.position.x, 5000.0f);
  EXPECT_FLOAT_EQ(owner_.position.z, 6000.0f);
  EXPECT_FLOAT_EQ(parts_[2].position.z, 6000.0f);
  EXPECT_FLOAT_EQ(Pole().frames[0], 1.0f);
  EXPECT_FLOAT_EQ(Pole().frames[1], 2.0f);
  EXPECT_EQ(parts_[0].flagPart, 1);
  EXPECT_EQ(parts_[0].collisionGroup, kGimmickCollisionGroup);
  // Placed once: a second frame leaves it.
  owner_.position.x = 1.0f;
  UpdateStageFlags(&set_);
  EXPECT_FLOAT_EQ(owner_.position.x, 1.0f);
}

TEST_F(StageFlagsTest, AFieldFlagIsRecolouredAndItsDesignRaisedAgainWhenPlaced) {
  banner_.sideDesign[1] = 7;
  banner_.usable[7] = true;
  ASSERT_TRUE(SetFieldFlag(table_, 21, 0, 0, 1, 0));
  // The colour and the visible part set by the call above are spoiled on purpose, so the checks
  // below can pass only if the placement applies both again.
  parts_[1].clothColour[0] = {0, 0, 0, 0};
  parts_[1].flags |= kStagePartHidden;
  UpdateStageFlags(&set_);
  EXPECT_EQ(Field().state, kStageFlagPlaced);
  EXPECT_FLOAT_EQ(Cloth().x, 0.7f);
  EXPECT_EQ(flag_.design, 1);
  EXPECT_EQ(parts_[1].flags & kStagePartHidden, 0u) << "design 1's part shown again";
}

// The gimmick set's frame step places the flags after its gimmicks.
TEST_F(StageFlagsTest, TheGimmickSetsStepPlacesTheWaitingFlags) {
  // The frame step must reach the same placement as UpdateStageFlags, under the same condition
  // that the swappable list is present.
  ASSERT_TRUE(SetFieldFlag(table_, 21, 0, 0, 1, 0));
  table_->groupWords = nullptr;
  UpdateGimmickSet(&set_, 1.0f / 60.0f);
  EXPECT_EQ(Field().state, kStageFlagWaiting) << "no swappable list";
  table_->groupWords = words_;
  UpdateGimmickSet(&set_, 1.0f / 60.0f);
  EXPECT_EQ(Field().state, kStageFlagPlaced);
  EXPECT_FLOAT_EQ(owner_.position.x, 5000.0f) << "under its spot";
  UpdateGimmickSet(nullptr, 1.0f / 60.0f);  // no set: nothing
}

TEST_F(StageFlagsTest, TheModelDisplaysBannerRaisesDesignOneOrStandsAtTheDisplaysPoint) {
  table_->banner = &flag_;
  UpdateStageFlags(&set_);
  EXPECT_EQ(flag_.state, 0) << "no model display";
  // The banner is served only in this mode and outside the preview, so the first two updates must
  // leave its state at 0.
  banner_.modeFlags = 0x1000 | 0x20;
  banner_.preview = true;
  UpdateStageFlags(&set_);
  EXPECT_EQ(flag_.state, 0) << "preview";
  banner_.preview = false;
  UpdateStageFlags(&set_);
  EXPECT_EQ(flag_.state, 4);
  EXPECT_EQ(flag_.design, 1);
  // When the display gives a point, the banner's object is moved there; the y of -60 comes from
  // the default point in BannerWorld.
  banner_.display = true;
  UpdateStageFlags(&set_);
  EXPECT_FLOAT_EQ(owner_.position.y, -60.0f);
}

TEST_F(StageFlagsTest, TheOfficersBannerColoursFlagsOnlyForAnOfficerInRangeWithAUsableDesign) {
  StageRoot root;
  // With set 1 as the default, the officer is read from ownerOfficer[1]. Leaving the other sets
  // alone shows that the active one is used.
  root.defaultSet = 1;
  InstallStageRoot(&root);
  banner_.officerDesign = 5;
  banner_.usable[5] = true;
  struct Case {
    int32_t officer;
    int32_t designBefore;
    bool usable;
    int32_t designAfter;
    float red;
  };
  // Officer 2102 is the last one accepted and 2103 the first refused, as is -1. An accepted
  // officer with a usable design colours the flag and raises design 1, except that design 3 is
  // left as it is.
  const Case cases[] = {
      {2103, 2, true, 2, 1.0f},  // out of range: unchanged
      {-1, 2, true, 2, 1.0f},
      {2102, 2, true, 1, 0.5f},
      {7, 3, true, 3, 1.0f},     // design 3 stays
      {7, 2, false, -1, 1.0f},   // no usable design: taken down
  };
  for (const Case& c : cases) {
    root.ownerOfficer[1] = c.officer;
    banner_.usable[5] = c.usable;
    // The flag is taken down, whitened and raised again before each case, because the case before
    // may have changed its colour or removed its design.
    flag_.design = CGimmickBaseFlag::kNoDesign;
    SetBaseFlagColour(&flag_, std::array<float, 4>{1, 1, 1, 1}.data());
    ASSERT_TRUE(flag_.SetBaseFlagDesign(c.designBefore));
    ApplyObjectFlagDesign(&owner_);
    EXPECT_EQ(flag_.design, c.designAfter) << c.officer;
    EXPECT_FLOAT_EQ(Cloth().x, c.red) << c.officer;
  }
  // Another flag kind is not touched.
  flag_.kind = 57;
  root.ownerOfficer[1] = 7;
  // With an unusable design a flag of kind 58 would be taken down. Design 2 surviving therefore
  // shows that the other kind was skipped.
  banner_.usable[5] = false;
  ASSERT_TRUE(flag_.SetBaseFlagDesign(2));
  StageObjectSet objects;
  objects.groups = &owner_;
  objects.groupCount = 1;
  ApplyFlagDesigns(&objects);
  EXPECT_EQ(flag_.design, 2);
}

TEST_F(StageFlagsTest, StageColoursGoToEveryFlagOrOnlyToTheBannerOfTheModelDisplay) {
  CGimmickBaseFlag banner;
  table_->banner = &banner;
  const float colour[4] = {0.9f, 0.8f, 0.7f, 1.0f};
  // In the normal mode the flags in the table's entries are coloured, while the banner keeps its
  // white.
  EXPECT_EQ(SetStageBaseFlagColours(table_, colour), &flag_);
  EXPECT_FLOAT_EQ(Cloth().x, 0.9f);
  EXPECT_FLOAT_EQ(banner.colour[0], 1.0f);
  // With these mode bits the choice is reversed: the banner takes 0.1 and the cloth keeps the 0.9
  // from the call before.
  banner_.modeFlags = 0x1000 | 0x40;
  const float other[4] = {0.1f, 0.1f, 0.1f, 1.0f};
  EXPECT_EQ(SetStageBaseFlagColours(table_, other), &banner);
  EXPECT_FLOAT_EQ(banner.colour[0], 0.1f);
  EXPECT_FLOAT_EQ(Cloth().x, 0.9f);
  // The designers' form over a whole stage set: the same flags; no set
  // colours nothing.
  const float third[4] = {0.3f, 0.3f, 0.3f, 1.0f};
  EXPECT_EQ(GetStageBaseFlag(third, &set_), &banner);
  EXPECT_FLOAT_EQ(banner.colour[0], 0.3f);
  EXPECT_EQ(GetStageBaseFlag(third, nullptr), nullptr);
}

TEST_F(StageFlagsTest, RebuildingTakesTheRecordsPartsAndMakesTheirCollisionAgain) {
  StagePartDefinition definitions[kParts];
  StageObjectPart recordParts[kParts];
  StageObjectRecord record;
  for (int32_t i = 0; i < kParts; ++i) {
    recordParts[i].definition = &definitions[i];
    recordParts[i].collisionData = &collision_;
    recordParts[i].localMax = {5.0f, 5.0f, 5.0f, 1.0f};
  }
  record.firstEntry = recordParts;
  record.entryCount = kParts;
  // The rebuild picks the collision group from the flag's kind, so kind 55 must lead to the plain
  // dynamic group.
  flag_.kind = 55;
  RebuildFlagParts(&flag_, &record);
  for (int32_t i = 0; i < kParts; ++i) {
    EXPECT_EQ(parts_[i].definition, &definitions[i]);
    EXPECT_EQ(parts_[i].collisionGroup, kGimmickCollisionGroupPlainDynamic);
    EXPECT_EQ(parts_[i].flagPart, 1);
  }
  // Attach hid every part without collision; rebuilding keeps them so.
  EXPECT_EQ(LiveObjects(), 0);
  flag_.kind = 58;
  // Showing the parts clears their hidden and no-collision bits and makes two live collision
  // objects for each part.
  ShowBaseFlagParts(&flag_);
  for (int32_t i = 0; i < kParts; ++i) EXPECT_EQ(parts_[i].flags & (kStagePartHidden | kStagePartNoCollision), 0u);
  EXPECT_EQ(LiveObjects(), kParts * 2);
  // The old collision objects must be released before new ones are made. Otherwise the count would
  // rise from kParts * 2 to kParts * 4.
  RebuildFlagParts(&flag_, &record);
  EXPECT_EQ(LiveObjects(), kParts * 2) << "released and made again";
}

TEST_F(StageFlagsTest, TheBannerDesignWordReachesTheClothPart) {
  banner_.sideDesign[0] = 6;
  banner_.usable[6] = true;
  ASSERT_TRUE(SetPoleFlag(table_, 11, 0, 0, 0));
  EXPECT_EQ(parts_[1].clothDesign, 6);
  // The second call must overwrite the design word with -1; if it left the word alone, the cloth
  // would keep showing design 6.
  banner_.usable[6] = false;
  ASSERT_TRUE(SetPoleFlag(table_, 11, 0, 0, 0));
  EXPECT_EQ(parts_[1].clothDesign, -1);
  EXPECT_EQ(parts_[1].clothSubDesign, 0);
}

TEST_F(StageFlagsTest, BasesAreFoundByKeyToPlaceRequestAndSetTheirDurability) {
  const S_VECTOR4 position{700.0f, 20.0f, 900.0f, 1.0f};
  const S_VECTOR4 angles{0.0f, 1.5707964f, 0.0f, 0.0f};
  // The boolean chooses the group searched, true for fields and false for poles, and the key is
  // not looked for in the other one.
  EXPECT_FALSE(PlaceBaseByKey(table_, true, 11, &position, &angles)) << "11 is a pole key";
  EXPECT_TRUE(PlaceBaseByKey(table_, false, 11, &position, &angles));
  EXPECT_FLOAT_EQ(owner_.position.x, 700.0f);
  EXPECT_FLOAT_EQ(pole_.position.z, 900.0f);
  // The angle is in radians and the rotation is a quaternion: half of 1.5707964 is about 0.785,
  // whose sine is 0.7071.
  EXPECT_NEAR(owner_.rotation.y, 0.70710677f, 1e-4f);  // the engine's fast sine
  EXPECT_NEAR(parts_[2].worldMatrix.m[3][0], 700.0f, 1e-3f);

  // The field entry's object carries the base gimmick.
  CGimmickBasic base;
  base.durability = 30.0f;
  base.maximumDurability = 50.0f;
  pole_.gimmick = &base;
  EXPECT_FLOAT_EQ(GetBaseDurability(table_, 21), 30.0f);
  EXPECT_FLOAT_EQ(GetBaseMaxDurability(table_, 21), 50.0f);
  // Both entries share pole_, which now carries the base, so searching the poles would have
  // returned 30 here.
  EXPECT_FLOAT_EQ(GetBaseDurability(table_, 11), 0.0f) << "poles are not searched";
  // Setting 80 exceeds the maximum of 50, so the maximum is raised to 80. The previous durability
  // is set to the same value, not left at 30.
  EXPECT_TRUE(SetBaseDurability(table_, 21, 80.0f));
  EXPECT_FLOAT_EQ(base.previousDurability, 80.0f);
  EXPECT_FLOAT_EQ(base.maximumDurability, 80.0f);
  EXPECT_TRUE(RequestBaseByKey(table_, 21));
  EXPECT_EQ(base.state, 4);
  EXPECT_FALSE(RequestBaseByKey(table_, 99));
  EXPECT_FALSE(SetBaseDurability(table_, 99, 1.0f));
}

TEST_F(StageFlagsTest, ABaseMovesAndTurnsWithItsFlag) {
  const S_VECTOR4 position{-300.0f, 10.0f, 40.0f, 1.0f};
  const S_VECTOR4 angles{0.0f, 1.5707964f, 0.0f, 0.0f};
  RotateBaseAndFlag(&Pole(), &angles);
  EXPECT_NEAR(pole_.rotation.y, 0.70710677f, 1e-4f);
  EXPECT_NEAR(owner_.rotation.y, 0.70710677f, 1e-4f) << "the flag's object turns too";
  EXPECT_NEAR(parts_[0].rotation.y, 0.70710677f, 1e-4f);
  MoveBaseAndFlag(&position, &Pole());
  EXPECT_FLOAT_EQ(pole_.position.x, -300.0f);
  EXPECT_FLOAT_EQ(owner_.position.z, 40.0f);
  EXPECT_FLOAT_EQ(parts_[1].position.x, -300.0f);
  EXPECT_NEAR(parts_[1].worldMatrix.m[3][0], -300.0f, 1e-3f) << "the matrices follow the move";
  // A quarter turn about y turns the x axis to -z, which puts -1 in the third column of the first
  // row. The move must keep this turn when it rebuilds the matrices.
  EXPECT_NEAR(parts_[1].worldMatrix.m[0][2], -1.0f, 1e-3f) << "with the turn";

  // Without its flag the base's object moves alone; null arguments do
  // nothing.
  Pole().partner = nullptr;
  const S_VECTOR4 elsewhere{1.0f, 2.0f, 3.0f, 1.0f};
  MoveBaseAndFlag(&elsewhere, &Pole());
  EXPECT_FLOAT_EQ(pole_.position.x, 1.0f);
  EXPECT_FLOAT_EQ(owner_.position.x, -300.0f);
  MoveBaseAndFlag(nullptr, &Pole());
  MoveBaseAndFlag(&elsewhere, nullptr);
  RotateBaseAndFlag(nullptr, &angles);
  RotateBaseAndFlag(&Pole(), nullptr);
  EXPECT_FLOAT_EQ(pole_.position.x, 1.0f);
}

TEST_F(StageFlagsTest, TheLoadingFillsFreeEntriesUntilTheTableIsFullAndAResetEmptiesIt) {
  table_->banner = &flag_;
  // The reset empties the entries and drops the banner but keeps the list of group words, so the
  // table can be filled again straight away.
  ResetStageFlagTable(table_);
  EXPECT_EQ(table_->banner, nullptr);
  EXPECT_EQ(table_->groupWords, words_);
  EXPECT_EQ(Pole().key, -1);
  // Entries are filled in index order, so key 100 + i lands in entry i and the last pole entry
  // gets 119.
  for (int32_t i = 0; i < kStagePoleFlags; ++i) ASSERT_TRUE(AddStageFlagEntry(table_, false, 100 + i, &pole_, &flag_));
  EXPECT_FALSE(AddStageFlagEntry(table_, false, 200, &pole_, &flag_)) << "full";
  EXPECT_EQ(table_->poles[19].key, 119);
  EXPECT_TRUE(AddStageFlagEntry(table_, true, 300, &pole_, &flag_));
  EXPECT_EQ(table_->fields[0].partner, &flag_);
  // -1 marks a free entry, so an entry added under that key could not be told from an empty one;
  // it is refused, as is a null object.
  EXPECT_FALSE(AddStageFlagEntry(table_, true, -1, &pole_, &flag_));
  EXPECT_FALSE(AddStageFlagEntry(table_, true, 301, nullptr, &flag_));
  EXPECT_TRUE(SetPoleFlag(table_, 119, 0, 0, 0));
}

TEST_F(StageFlagsTest, TheFreeEntriesKeyNamesNoFlag) {
  const S_VECTOR4 origin{0.0f, 0.0f, 0.0f, 1.0f};
  // Free entries carry the key -1, so a plain comparison would match the first of them. The
  // lookups have to refuse this key before they search.
  EXPECT_FALSE(SetPoleFlag(table_, -1, 0, 0, 0));
  EXPECT_FALSE(SetFieldFlag(table_, -1, 0, 0, 0, 0));
  EXPECT_FALSE(SetPoleFlagSide(table_, -1, 1));
  EXPECT_FALSE(SetFieldFlagSide(table_, -1, 1));
  EXPECT_FALSE(SwapPoleFlagSide(table_, 5, -1));
  EXPECT_FALSE(PlaceBaseByKey(table_, true, -1, &origin, &origin));
  // The setters put an entry into the waiting state, so a state of 0 throughout proves that no
  // free entry was taken for a flag.
  for (const StageFlagEntry& entry : table_->poles) EXPECT_EQ(entry.state, 0);
  for (const StageFlagEntry& entry : table_->fields) EXPECT_EQ(entry.state, 0);
}

}  // namespace
