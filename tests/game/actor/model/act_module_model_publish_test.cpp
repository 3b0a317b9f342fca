// What the model module reads of the status module's character object: the
// view tints, the turn limit, the reload, and the dirt, rim and shade rows
// it appends to the frame's tables for its render object.

#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <vector>

#include "engine/core/math/math_constants.h"
#include "engine/core/memory/program_heap.h"
#include "game/actor/core/act_data.h"
#include "game/actor/core/act_main_model_object.h"
#include "game/actor/core/act_module_status_base.h"
#include "game/actor/core/actor_frame_params.h"
#include "game/actor/core/actor_manager.h"
#include "game/actor/core/character_object.h"
#include "game/actor/model/act_module_model.h"
#include "game/actor/model/act_module_model_common.h"
#include "tests/game/actor/model/model_manager_fixture.h"

namespace model_publish_test {

// A character object with fixed answers that counts its reloads.
class FixedCharacter : public CharacterObject {
 public:
  // The index is not checked and the array holds two tints, so the caller must turn away view 2
  // before it asks.
  hxgl::S_VECTOR4 ViewTint(int32_t view) override { return tint[view]; }
  void WriteDirtParams(hxgl::S_VECTOR4* out) override { *out = dirt; }
  void WriteRimParams(hxgl::S_VECTOR4* colour, float* first, float* second) override {
    *colour = rim;
    *first = rimFirst;
    *second = rimSecond;
  }
  bool AllowsShade() override { return allowsShade; }
  void WriteShadeParams(hxgl::S_VECTOR4* out) override { *out = shade; }
  bool AllowsLinkedShade() override { return allowsLinkedShade; }
  // A value different from the one for the actor's own shade, so a published row shows which of
  // the two writers filled it.
  void WriteLinkedShadeParams(hxgl::S_VECTOR4* out) override { *out = linkedShade; }
  // The log pointer starts null and must be set before a reload. SetUp points it at the module's
  // own log, so releases and reloads land in one list and their order can be checked.
  void Reload() override { log->push_back("reload"); }
  float TurnLimit() override { return 1.5f; }

  hxgl::S_VECTOR4 tint[2] = {{0.5f, 0.25f, 1.0f, 0.75f}, {1.0f, 0.0f, 0.0f, 0.005f}};
  hxgl::S_VECTOR4 dirt{0.1f, 0.2f, 0.3f, 0.4f};
  hxgl::S_VECTOR4 rim{1.0f, 0.5f, 0.25f, 1.0f};
  float rimFirst = 2.0f;
  float rimSecond = 3.0f;
  bool allowsShade = true;
  hxgl::S_VECTOR4 shade{0.7f, 0.6f, 0.5f, 0.4f};
  bool allowsLinkedShade = true;
  hxgl::S_VECTOR4 linkedShade{0.9f, 0.8f, 0.7f, 0.6f};
  std::vector<std::string>* log = nullptr;
};

class BodyStatus : public CActModuleStatusBase {
 public:
  int32_t GetModelId() override { return body; }
  int32_t body = 5;
};

// A single-model module whose release is logged.
class LoggedModel : public CActModuleModel {
 public:
  // Clears the loaded flag as part of the release, so a test that wants a second release must set
  // the flag again.
  void ReleaseModelObjects() override {
    log.push_back("release");
    flags &= ~kModelLoaded;
  }
  std::vector<std::string> log;
};

using LinkedActor = CActDataTmpl<CActModuleActionBase, CActModuleCollisionBase, CActModuleInputBase,
                                 CActModuleModelBase, CActModuleMotionBase, CActModulePositionBase,
                                 CActModuleEffectBase, CActModuleBehaviorBase, CActModuleStatusBase>;

// Exact comparison is right here because the expected values are handed through, not computed. A
// NaN component would make even identical vectors differ.
bool Same(const hxgl::S_VECTOR4& a, const hxgl::S_VECTOR4& b) {
  return a.x == b.x && a.y == b.y && a.z == b.z && a.w == b.w;
}

class ModelPublishTest : public ModelManagerTest {
 protected:
  void SetUp() override {
    ModelManagerTest::SetUp();
    // A fatal assertion in the base set-up returns from that function alone, so this stops before
    // the manager is used.
    if (HasFatalFailure()) return;
    // Has to run before the tests publish: they count the rows they take from 0.
    BeginActorFrameParams(&manager_->drawSet);
    character_.log = &model_.log;
    status_.characterObject = &character_;
    model_.status = &status_;
    model_.category = 0;
    model_.mainObject = &dirtObject_;
  }
  void TearDown() override {
    // The main object is a member of this fixture, not a block from the manager's pool, so the
    // module lets go of it before the manager is torn down.
    model_.mainObject = nullptr;
    ModelManagerTest::TearDown();
  }
  // The render objects' slots and the manager's parameter tables are both indexed by this number,
  // the frame being built modulo the buffer count, so a slot and the row it names belong to the
  // same frame.
  static uint32_t F() { return RenderFrameBeingBuilt() % kActorFrameBuffers; }
  const ActorFrameParams& Built() const { return manager_->drawSet.frames[F()]; }

  // Members are destroyed in reverse order, so the model goes first and the status, character and
  // render object it points to outlive it. Keep the model last.
  FixedCharacter character_;
  BodyStatus status_;
  CActDirtModelObject dirtObject_;
  LoggedModel model_;
};

TEST_F(ModelPublishTest, ViewTintsAndTurnLimitComeFromTheCharacterObject) {
  model_.FetchViewTint(0);
  model_.FetchViewTint(1);
  model_.FetchViewTint(2);  // no such view: nothing
  EXPECT_TRUE(Same(model_.viewTint[0], character_.tint[0]));
  EXPECT_TRUE(Same(model_.viewTint[1], character_.tint[1]));
  EXPECT_TRUE(model_.IsTranslucentInView(0));
  EXPECT_EQ(model_.GetTurnLimit(), 1.5f);

  // Without a character object the tints stay and the limit is a full turn.
  status_.characterObject = nullptr;
  // Overwrites the 0.5, 0.25, 1.0, 0.75 fetched earlier. Otherwise a fetch that repeated the old
  // tint could not be told from one that did nothing.
  model_.viewTint[0] = {1.0f, 1.0f, 1.0f, 1.0f};
  model_.FetchViewTint(0);
  EXPECT_TRUE(Same(model_.viewTint[0], hxgl::S_VECTOR4{1.0f, 1.0f, 1.0f, 1.0f}));
  EXPECT_EQ(model_.GetTurnLimit(), hxgl::kTwoPi);
  // The turn limit has two fallbacks: the status without a character object above, and no status
  // at all here.
  model_.status = nullptr;
  EXPECT_EQ(model_.GetTurnLimit(), hxgl::kTwoPi);
}

TEST_F(ModelPublishTest, ReloadNowReleasesALoadedModelThenReloadsTheCharacter) {
  // The module does not count as loaded yet, so neither the release nor the reload may happen.
  model_.ReloadNow();
  EXPECT_TRUE(model_.log.empty());
  model_.flags = kModelLoaded;
  model_.ReloadNow();
  EXPECT_EQ(model_.log, (std::vector<std::string>{"release", "reload"}));
  // No character object: the model is still released.
  model_.log.clear();
  status_.characterObject = nullptr;
  model_.flags = kModelLoaded;
  model_.ReloadNow();
  EXPECT_EQ(model_.log, (std::vector<std::string>{"release"}));
}

// Dirt is for persons with an ordinary body whose render object takes dirt.
TEST_F(ModelPublishTest, DirtIsPublishedOnlyForOrdinaryBodiesThatTakeDirt) {
  model_.PublishDirtParams();
  EXPECT_EQ(dirtObject_.dirtSlot[F()], 0);
  EXPECT_TRUE(Same(Built().dirt[0], character_.dirt));

  // Each case departs in one respect from category 0 with body 5, which was published above.
  // Bodies 100 and -1 lie just outside the accepted range of 0 to 99.
  const struct {
    const char* name;
    int32_t category;
    int32_t body;
  } silent[] = {{"special person", 1, 5}, {"object", 3, 5}, {"body past 99", 0, 100}, {"no body", 0, -1}};
  for (const auto& c : silent) {
    // The publication above left 0 in this slot, so it is reset to tell a new row from the old
    // one.
    dirtObject_.dirtSlot[F()] = kNoActorParamRow;
    model_.category = c.category;
    status_.body = c.body;
    model_.PublishDirtParams();
    EXPECT_EQ(dirtObject_.dirtSlot[F()], kNoActorParamRow) << c.name;
  }
  // The slot alone would not reveal a row that was appended but never recorded, so the fill count
  // is checked too: still the one row from the first call.
  EXPECT_EQ(Built().fill[kActorDirtTable], 1);

  // A render object without dirt takes no row.
  model_.category = 0;
  status_.body = 5;
  CActMainModelObject plain;
  model_.mainObject = &plain;
  model_.PublishDirtParams();
  EXPECT_EQ(Built().fill[kActorDirtTable], 1);
  // The plain object is local to this test, so the fixture's object is put back before it goes out
  // of scope.
  model_.mainObject = &dirtObject_;

  // Without a character object the zero value is published.
  status_.characterObject = nullptr;
  model_.PublishDirtParams();
  // Row 0 is taken and the refused calls added none, so this publication gets row 1.
  EXPECT_EQ(dirtObject_.dirtSlot[F()], 1);
  EXPECT_TRUE(Same(Built().dirt[1], hxgl::S_VECTOR4{0.0f, 0.0f, 0.0f, 0.0f}));
}

TEST_F(ModelPublishTest, RimRowsComeFromTheActorOrTheActorAnObjectStandsFor) {
  LinkedActor linked;
  FixedCharacter linkedCharacter;
  linkedCharacter.rim = {0.0f, 1.0f, 0.0f, 0.5f};
  linkedCharacter.rimFirst = 7.0f;
  linkedCharacter.rimSecond = 8.0f;
  linked.status.characterObject = &linkedCharacter;
  status_.heldLink = &linked;

  // For an object the linked actor's kind decides: 80 gives a row, 10 does not. Kind 110 also
  // takes a row when linked to kind 80, but the row holds zeros although the linked character has
  // a rim colour.
  const struct {
    const char* name;
    int32_t category;
    int32_t kind;
    int32_t linkedKind;
    bool published;
    const FixedCharacter* source;  // null: the zero record
  } cases[] = {
      {"rim person", 0, 70, -1, true, &character_},
      {"plain person", 0, 10, -1, false, nullptr},
      {"object on a rim actor", 3, 94, 80, true, &linkedCharacter},
      {"shot of a rim actor", 3, 110, 80, true, nullptr},
      {"object on a plain actor", 3, 100, 10, false, nullptr},
  };
  // Advances for published cases alone. Cases one, three and four take rows 0, 1 and 2, so the
  // table ends with a fill of 3.
  int32_t rows = 0;
  for (const auto& c : cases) {
    model_.category = c.category;
    status_.kind = c.kind;
    linked.status.kind = c.linkedKind;
    dirtObject_.rimSlot[F()] = kNoActorParamRow;
    model_.PublishRimParams();
    if (!c.published) {
      EXPECT_EQ(dirtObject_.rimSlot[F()], kNoActorParamRow) << c.name;
      continue;
    }
    ASSERT_EQ(dirtObject_.rimSlot[F()], rows) << c.name;
    const hxgl::S_VECTOR4 colour = c.source != nullptr ? c.source->rim : hxgl::S_VECTOR4{0.0f, 0.0f, 0.0f, 0.0f};
    EXPECT_TRUE(Same(Built().rimColours[rows], colour)) << c.name;
    // The first index picks the value of the pair and the second the row.
    EXPECT_EQ(Built().rimPairs[0][rows], c.source != nullptr ? c.source->rimFirst : 0.0f) << c.name;
    EXPECT_EQ(Built().rimPairs[1][rows], c.source != nullptr ? c.source->rimSecond : 0.0f) << c.name;
    ++rows;
  }
  EXPECT_EQ(Built().fill[kActorRimTable], rows);
  // The linked actor lives on this test's stack, so the fixture's status must not keep the
  // pointer.
  status_.heldLink = nullptr;
}

TEST_F(ModelPublishTest, ShadeIsPublishedForShadedPersonsAndObjectsStandingForOne) {
  LinkedActor linked;
  FixedCharacter linkedCharacter;
  linked.status.characterObject = &linkedCharacter;
  status_.heldLink = &linked;

  enum Source { kNone, kOwn, kLinked };
  // Kinds 46 and 47 mark the upper edge of the low set. The two object cases on kinds 94 and 106
  // give the actor's own permission the opposite value to the linked one, which shows that the
  // linked answer alone counts.
  const struct {
    const char* name;
    int32_t category;
    int32_t kind;
    bool allows;
    int32_t linkedKind;
    bool linkedAllows;
    Source source;
  } cases[] = {
      {"person", 0, 0, true, -1, true, kOwn},
      {"last low kind", 1, 46, true, -1, true, kOwn},
      {"unit kind", 0, 90, true, -1, true, kOwn},
      {"between the sets", 0, 47, true, -1, true, kNone},
      {"not allowed", 0, 10, false, -1, true, kNone},
      {"person id range 2", 2, 10, true, -1, true, kNone},
      {"object on a person", 3, 94, false, 87, true, kLinked},
      {"object on a person not allowing", 3, 106, true, 10, false, kNone},
      {"object on a kind past the sets", 3, 100, true, 50, true, kNone},
      {"shot of a person", 3, 110, true, 10, true, kNone},
      {"other category", 4, 10, true, -1, true, kNone},
  };
  int32_t rows = 0;
  for (const auto& c : cases) {
    model_.category = c.category;
    status_.kind = c.kind;
    character_.allowsShade = c.allows;
    linked.status.kind = c.linkedKind;
    // The linked character's ordinary shade permission stays true throughout, so asking it the
    // wrong question would publish a row in the case that does not allow one.
    linkedCharacter.allowsLinkedShade = c.linkedAllows;
    // Last frame's publication must not stand.
    model_.flags = c.source == kNone ? kModelShadePublished : 0;
    // A stale row number rather than the empty marker: an unpublished shade must actively reset
    // the slot, so leaving it at 17 fails the check below.
    dirtObject_.shadeSlot[F()] = 17;
    model_.PublishShadeParams();
    if (c.source == kNone) {
      EXPECT_EQ(model_.flags & kModelShadePublished, 0u) << c.name;
      EXPECT_EQ(dirtObject_.shadeSlot[F()], kNoActorParamRow) << c.name;
      continue;
    }
    EXPECT_NE(model_.flags & kModelShadePublished, 0u) << c.name;
    ASSERT_EQ(dirtObject_.shadeSlot[F()], rows) << c.name;
    const hxgl::S_VECTOR4& value = c.source == kOwn ? character_.shade : linkedCharacter.linkedShade;
    EXPECT_TRUE(Same(Built().shade[rows], value)) << c.name;
    ++rows;
  }
  // Three cases publish their own shade and one the linked shade, so the fill ends at 4.
  EXPECT_EQ(Built().fill[kActorShadeTable], rows);
  status_.heldLink = nullptr;

  // No character object: nothing is published.
  status_.characterObject = nullptr;
  // Category 0 and kind 0 are the values of the first case, which published, and the last case
  // left the permission true. The missing character object is therefore what stops the row.
  model_.category = 0;
  status_.kind = 0;
  model_.PublishShadeParams();
  EXPECT_EQ(dirtObject_.shadeSlot[F()], kNoActorParamRow);
}

}  // namespace model_publish_test
