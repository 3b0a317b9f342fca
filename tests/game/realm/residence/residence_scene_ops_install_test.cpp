#include "game/realm/residence/residence_scene_ops_install.h"

#include <gtest/gtest.h>

#include <cstring>
#include <limits>

#include "engine/core/memory/program_heap.h"
#include "game/app/edit_picture_requests.h"
#include "game/app/scene_menu_model.h"
#include "game/realm/screens/residence_scene_ops.h"
#include "game/render/light/light_manager.h"
#include "game/render/view/view_module_gallery.h"
#include "game/render/view/view_module_slots.h"

namespace {

constexpr int32_t kResidenceView = 11;
constexpr int32_t kPreviewView = 13;

class ResidenceSceneAnswersTest : public ::testing::Test {
 protected:
  static constexpr uint32_t kBytes = 1u << 20;
  void SetUp() override {
    alignas(16) static uint8_t arena[kBytes];
    ASSERT_TRUE(GetProgramHeap().heap.Init(arena, kBytes));
    slots_ = CreateViewModuleSlots();
    ASSERT_NE(slots_, nullptr);
  }
  void TearDown() override {
    // The modules the tests put in place are theirs, not the slots'.
    slots_->active[0] = nullptr;
    DestroyViewModuleSlots();
    InstallResidenceSceneOps(nullptr);
  }
  const ResidenceSceneOps& Ops() const { return *GetResidenceSceneAnswers(); }

  ViewModuleSlots* slots_ = nullptr;
  CViewModuleGallery gallery_;
};

// A request for the kind that slot 0 shows, or is about to show, would
// restart the module and move the preview's camera back to its start.
TEST_F(ResidenceSceneAnswersTest, TheCameraIsAskedOnlyForAKindItNeitherShowsNorAwaits) {
  struct Case {
    int32_t pending;
    int32_t active;  // -1: no module
    int32_t asked;
    int32_t pendingAfter;
    uint8_t keepAfter;
  };
  const Case cases[] = {
      {-1, -1, kPreviewView, kPreviewView, 1},
      {-1, kPreviewView, kPreviewView, -1, 0},
      {-1, kResidenceView, kPreviewView, kPreviewView, 1},
      {kPreviewView, kResidenceView, kPreviewView, kPreviewView, 0},
      {kResidenceView, kPreviewView, kPreviewView, kPreviewView, 1},
  };
  for (const Case& c : cases) {
    slots_->pendingKind[0] = c.pending;
    slots_->keepCamera[0] = 0;
    gallery_.kind = c.active;
    slots_->active[0] = c.active >= 0 ? &gallery_ : nullptr;
    EXPECT_EQ(GetResidenceViewKind(slots_), c.pending >= 0 ? c.pending : c.active);
    Ops().requestCameraView(c.asked);
    EXPECT_EQ(slots_->pendingKind[0], c.pendingAfter) << c.pending << " " << c.active;
    EXPECT_EQ(slots_->keepCamera[0], c.keepAfter) << c.pending << " " << c.active;
    EXPECT_EQ(slots_->pendingKind[1], -1) << "the second camera is never asked";
  }
  EXPECT_EQ(GetResidenceViewKind(nullptr), -1);
  DestroyViewModuleSlots();
  EXPECT_FALSE(Ops().isGalleryViewShown()) << "no scene cameras";
  Ops().requestCameraView(kPreviewView);  // no scene cameras: nothing to ask
  slots_ = CreateViewModuleSlots();
  ASSERT_NE(slots_, nullptr);
}

// Only the module in place counts as shown: a pending request for the
// gallery view is not shown yet.
TEST_F(ResidenceSceneAnswersTest, TheGalleryViewIsShownOnlyOnceItsModuleIsInPlace) {
  struct Case {
    int32_t pending;
    int32_t active;  // -1: no module
    bool shown;
  };
  const Case cases[] = {{-1, -1, false},
                        {kPreviewView, -1, false},
                        {kPreviewView, kResidenceView, false},
                        {-1, kPreviewView, true},
                        {kResidenceView, kPreviewView, true}};
  for (const Case& c : cases) {
    slots_->pendingKind[0] = c.pending;
    gallery_.kind = c.active;
    slots_->active[0] = c.active >= 0 ? &gallery_ : nullptr;
    EXPECT_EQ(Ops().isGalleryViewShown(), c.shown) << c.pending << " " << c.active;
  }
}

// The armour selection's target records are the gallery viewer's own
// layout: every field arrives, the words too.
TEST_F(ResidenceSceneAnswersTest, ACameraTargetRecordReachesTheGalleryViewerWhole) {
  gallery_.kind = kPreviewView;
  slots_->active[0] = &gallery_;
  uint8_t record[96];
  const float values[8] = {1.0f, 180.0f, 45.0f, -10.0f, 900.0f, 1400.0f, 350.0f, 25.0f};
  std::memcpy(record, values, sizeof(values));
  for (int32_t i = 32; i < 96; ++i) record[i] = static_cast<uint8_t>(i);
  Ops().showCameraTarget(record);
  const ViewTargetParams* shown = GetGalleryTargetParams();
  ASSERT_NE(shown, nullptr);
  EXPECT_EQ(shown->modelHeight, 180.0f);
  EXPECT_EQ(shown->yawDegrees, 45.0f);
  EXPECT_EQ(shown->pitchDegrees, -10.0f);
  EXPECT_EQ(shown->defaultDistance, 900.0f);
  EXPECT_EQ(shown->maxDistance, 1400.0f);
  EXPECT_EQ(shown->minDistance, 350.0f);
  EXPECT_EQ(shown->liftSpan, 25.0f);
  EXPECT_EQ(shown->ids[0], 32);
  EXPECT_EQ(shown->ids[63], 95);
  Ops().showCameraTarget(nullptr);  // no record: the target stays
  EXPECT_EQ(GetGalleryTargetParams()->defaultDistance, 900.0f);
  // A value that is no number (the records are read from a file) leaves
  // the target it had.
  for (const int32_t field : {0, 4, 7}) {
    uint8_t bad[96];
    std::memcpy(bad, record, sizeof(bad));
    const float nan = std::numeric_limits<float>::quiet_NaN();
    std::memcpy(bad + 4 * field, &nan, sizeof(nan));
    Ops().showCameraTarget(bad);
    EXPECT_EQ(GetGalleryTargetParams()->defaultDistance, 900.0f) << field;
    EXPECT_EQ(GetGalleryTargetParams()->liftSpan, 25.0f) << field;
  }
  // Another kind on slot 0 is no gallery to aim.
  gallery_.kind = kResidenceView;
  Ops().showCameraTarget(record);
  EXPECT_EQ(GetGalleryTargetParams(), nullptr);
}

// A person outside the character table has no model to load and no
// preview to spawn; the set is the residence's own, installed as one.
TEST_F(ResidenceSceneAnswersTest, APreviewOutsideTheCharactersIsRefusedAndTheSetInstallsAsOne) {
  Ops().spawnOfficerPreview(-1);
  Ops().spawnOfficerPreview(2360);
  EXPECT_FALSE(IsResidenceSceneInstalled());
  InstallResidenceSceneAnswers();
  ASSERT_TRUE(IsResidenceSceneInstalled());
  EXPECT_EQ(&GetResidenceSceneOps(), GetResidenceSceneAnswers());
  EXPECT_TRUE(GetResidenceSceneOps().isCharaRscLoaderIdle()) << "no loader and no job queued";
}

// Taking the banner preview away drops the picture requests still queued
// for it, so none of them is served over the next banner shown.
TEST_F(ResidenceSceneAnswersTest, RemovingTheBannerPreviewDropsTheQueuedPictureRequests) {
  Ops().removeBannerPreview();  // no picture system: nothing to drop
  ASSERT_TRUE(CreatePictureRequests());
  PictureRequests* object = GetPictureRequests();
  PictureRequest ring[kPictureQueueCapacity];
  object->clothQueues[2] = PictureRequestQueue{ring, kPictureQueueCapacity, 0, 0, 0};
  ASSERT_TRUE(PushPictureRequest(object, PictureQueue::kCloth, 2, 0, 1, nullptr, 3, nullptr, 6));
  ASSERT_EQ(object->clothQueues[2].count, 1u);
  Ops().removeBannerPreview();
  EXPECT_EQ(object->clothQueues[2].count, 0u);
  EXPECT_EQ(ring[0].picture, -1);
  EXPECT_EQ(ring[0].slot, -1);
  object->clothQueues[2] = PictureRequestQueue{};
  DestroyPictureRequests();
}

// The appearance window's presets are all zero until the residence has
// read them: such a record is no lighting and leaves the scene's lights.
TEST_F(ResidenceSceneAnswersTest, ALoadedLightPresetLightsTheSceneAndAnUnreadOneLeavesIt) {
  LightManager* lights = CreateLightManager();
  ASSERT_NE(lights, nullptr);
  lights->InitDefaults();
  float* ambient = lights->GetAmbient(0);
  ASSERT_NE(ambient, nullptr);
  const float before = ambient[0];
  uint8_t record[96] = {};
  Ops().applyScenePosePreset(0, record);
  EXPECT_EQ(ambient[0], before) << "an unread preset";
  Ops().applyScenePosePreset(0, nullptr);
  EXPECT_EQ(ambient[0], before);
  ModelLightPreset preset;
  preset.ambient[0] = 0.375f;
  preset.colours[0][1] = 0.5f;
  std::memcpy(record, &preset, sizeof(record));
  Ops().applyScenePosePreset(2, record);
  EXPECT_EQ(ambient[0], 0.375f);
  ASSERT_NE(lights->GetDirectionalSlot(0, 0), nullptr);
  EXPECT_EQ(lights->GetDirectionalSlot(0, 0)->light.colour[1], 0.5f);
  DestroyLightManager();
}

}  // namespace
