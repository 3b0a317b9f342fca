// The model display: what the record says it shows, which camera record
// each of its ids chooses and whether the viewer takes it at once or
// blends to it, the lighting presets into the frame's lights, the camera
// modes, the kind-0 preset with the viewer's angles, and the per-tick
// camera blend between presets.

#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <memory>
#include <vector>

#include "engine/core/math/vector4.h"
#include "engine/core/memory/program_heap.h"
#include "game/app/edit_table.h"
#include "game/app/edit_table_access.h"
#include "game/app/mode_services.h"
#include "game/app/scene_menu_model.h"
#include "game/app/scene_render_systems.h"
#include "game/data/state/weapon_record.h"
#include "game/render/light/light_manager.h"
#include "game/render/manager/render_mgr.h"
#include "game/render/view/view_module_gallery.h"
#include "game/render/view/view_module_slots.h"
#include "tests/support/scoped_services.h"

namespace {

// Sets ids, modes and flags on a display record, runs the update or blend functions, and checks
// what reaches the record, a gallery viewer in slot 0 and the light manager. Camera records are
// marked by their default distance, so a single float in the viewer's current or next record tells
// which one was chosen. The fixture puts a program heap over its own arena; the tests that need a
// viewer, lights or tables create them on top, and TearDown destroys those before it takes the
// arena away from the heap.
constexpr uint32_t kHeapBytes = 32u << 20;
constexpr float kDegToRad = 0.017453292f;

// A record whose camera records are told apart by their default distance:
// officer n 100 + n, entryC n 200 + n, weapon type n 300 + n, view preset
// p 1000 + p.
void Fill(CModelDispMgr* record) {
  // The marks run from 100 to 199, 200 to 479, 300 to 424 and 1000 to 1074. EntryC 103 and weapon
  // type 3 would both read 303, so a new case should keep its entryC id below 100 to stay
  // distinct.
  for (int32_t i = 0; i < kModelOfficerRecords; ++i) record->officerRecords[i].defaultDistance = 100.0f + i;
  for (int32_t i = 0; i < kModelEntryCRecords; ++i) record->entryCRecords[i].defaultDistance = 200.0f + i;
  for (int32_t i = 0; i < kModelWeaponTypeRecords; ++i) record->weaponTypeRecords[i].defaultDistance = 300.0f + i;
  for (int32_t i = 0; i < kModelViewPresets; ++i) record->viewPresets[i].defaultDistance = 1000.0f + i;
}

class ModelDisplayTest : public ::testing::Test {
 protected:
  void SetUp() override {
    // The 16 spare bytes pay for the alignment: rounding up to a multiple of 16 moves the base by
    // at most 15, so kHeapBytes still fit behind it. An address ending in 8 moves up by 8.
    arena_ = std::make_unique<uint8_t[]>(kHeapBytes + 16);
    auto* base = reinterpret_cast<uint8_t*>((reinterpret_cast<uintptr_t>(arena_.get()) + 15) & ~uintptr_t{15});
    ASSERT_TRUE(GetProgramHeap().heap.Init(base, kHeapBytes, true));
    record_ = std::make_unique<CModelDispMgr>();
    Fill(record_.get());
  }
  void TearDown() override {
    // The owners go while the heap still has its arena. The calls are made whether or not the test
    // created the owner, so each must accept that there is nothing to destroy.
    DestroyViewModuleSlots();
    DestroyRenderMgr();
    DestroyLightManager();
    DestroyEditTable();
    ReleaseWeaponTable();
    // The arena goes with the fixture: no later test may find the heap over it.
    GetProgramHeap().heap.Init(nullptr, 0);
  }

  // Slot 0's viewer in `kind`, as a model screen's step sets it.
  CViewModuleGallery* Viewer(int32_t kind) {
    // The render manager and the slots are made on the first call and used again later, so a test
    // can change the kind without a second set-up. The result is null when slot 0 holds no gallery
    // viewer, which is why callers assert on it first.
    if (GetRenderMgr() == nullptr) CreateRenderMgr();
    ViewModuleSlots* slots = GetViewModuleSlots();
    if (slots == nullptr) {
      slots = CreateViewModuleSlots();
      if (slots == nullptr) return nullptr;
      slots->AllocateStorage();
    }
    RequestViewModule(slots, 0, kind, 1);
    SetViewModule();
    return dynamic_cast<CViewModuleGallery*>(slots->active[0]);
  }

  std::unique_ptr<uint8_t[]> arena_;
  std::unique_ptr<CModelDispMgr> record_;
};

// An id out of range counts as absent, and the search goes on to the next one. The cases sit on
// the edges: officers end at 2102, entryA at 99, entryC at 279, weapons at 4943 and entryD at 41.
// EntryA 100 with entryC 279 therefore gives kind 2, and with no valid id left the kind is 5.
TEST_F(ModelDisplayTest, TheKindIsTheFirstValidIdInOrder) {
  struct Case {
    const char* name;
    int32_t officer, officer2, a, c, weapon, d;
    int32_t kind;
  };
  const Case cases[] = {
      {"nothing", -1, -1, -1, -1, -1, -1, 5},
      {"an officer beats the rest", 2102, -1, 1, 1, 1, 1, 0},
      {"the second officer id", -1, 0, 1, -1, -1, -1, 0},
      {"an officer id out of range", 2103, -1, -1, -1, -1, -1, 5},
      {"entryA before entryC", -1, -1, 99, 5, -1, -1, 1},
      {"entryA out of range", -1, -1, 100, 279, -1, -1, 2},
      {"entryC out of range", -1, -1, -1, 280, 4943, -1, 3},
      {"a weapon out of range", -1, -1, -1, -1, 4944, 41, 4},
      {"entryD out of range", -1, -1, -1, -1, -1, 42, 5},
  };
  for (const Case& c : cases) {
    record_->officerId = c.officer;
    record_->officerId2 = c.officer2;
    record_->entryA = c.a;
    record_->entryC = c.c;
    record_->weaponId = c.weapon;
    record_->entryD = c.d;
    EXPECT_EQ(GetModelDisplayKind(record_.get()), c.kind) << c.name;
  }
  EXPECT_EQ(GetModelDisplayKind(nullptr), 5);
}

// View presets are found at kind * 15 + camera mode. With mode 1, entryA's kind 2 gives preset 31
// and distance 1031, and entryB's kind 3 gives preset 46 and 1046. Presets go into the viewer's
// next record and blend unless instant is set; the own records of officers, entryC and weapon
// types go straight into current.
TEST_F(ModelDisplayTest, EachIdChoosesItsCameraRecordAndTheViewerTakesItAtOnceOrBlendsToIt) {
  ASSERT_TRUE(CreateEditTable());
  ASSERT_TRUE(AllocateWeaponTable());
  // The edit table is indexed by officer id less 850, so ids 1000 and 1200 are entries 150 and
  // 350.
  GetEditTableOfficer(1000 - 850)->data.flags = 0x2;  // presets of kind 1
  GetEditTableOfficer(1200 - 850)->data.flags = 0x1;  // kind 0
  GetWeaponTable()->records[7].type = 3;
  GetWeaponTable()->records[8].type = 125;  // no such type record
  struct Case {
    const char* name;
    int32_t officer, officer2, a, b, c, weapon, d;
    uint8_t instant;
    int32_t kind;        // after the update
    float current;       // the viewer's current record (its distance)
    float next;          // the viewer's next record; its blend restarted when changed
  };
  // Camera mode 1; the viewer starts with 1.0 in both records.
  const Case cases[] = {
      {"an officer's own record", 5, -1, 3, -1, -1, -1, -1, 0, 0, 105.0f, 1.0f},
      {"officers of 100 and above share record 0", 150, -1, -1, -1, -1, -1, -1, 0, 0, 100.0f, 1.0f},
      {"an edit officer's kind from its record", 1000, -1, -1, -1, -1, -1, -1, 0, 1, 1.0f, 1016.0f},
      {"an edit officer as second id", 3, 1200, -1, -1, -1, -1, -1, 0, 0, 1.0f, 1001.0f},
      {"entryA", -1, -1, 3, 4, 5, 7, 2, 0, 2, 1.0f, 1031.0f},
      {"entryA at once", -1, -1, 3, -1, -1, -1, -1, 1, 2, 1031.0f, 1.0f},
      {"entryC before entryB", -1, -1, -1, 4, 9, 7, 2, 0, 0, 209.0f, 1.0f},
      {"entryB", -1, -1, -1, 9, -1, 7, 2, 0, 3, 1.0f, 1046.0f},
      {"a weapon's type record", -1, -1, -1, -1, -1, 7, 2, 0, 0, 303.0f, 1.0f},
      {"a weapon of an unknown type keeps the camera", -1, -1, -1, -1, -1, 8, 2, 0, 0, 1.0f, 1.0f},
      {"entryD", -1, -1, -1, -1, -1, -1, 2, 0, 4, 1.0f, 1061.0f},
      {"nothing", -1, -1, -1, -1, -1, -1, -1, 0, 0, 1.0f, 1.0f},
  };
  CViewModuleGallery* viewer = Viewer(12);
  ASSERT_NE(viewer, nullptr);
  for (const Case& c : cases) {
    // Fill never gives a distance of 1, so a 1 left after the update means that the record was not
    // written. Blend starts at 1 for the same reason: a new target has to put it back to 0.
    viewer->current.defaultDistance = 1.0f;
    viewer->next.defaultDistance = 1.0f;
    viewer->blend = 1.0f;
    record_->cameraMode = 1;
    record_->kind = 0;
    record_->officerId = c.officer;
    record_->officerId2 = c.officer2;
    record_->entryA = c.a;
    record_->entryB = c.b;
    record_->entryC = c.c;
    record_->weaponId = c.weapon;
    record_->entryD = c.d;
    record_->instant = c.instant;
    UpdateModelDisplay(record_.get());
    EXPECT_EQ(record_->kind, c.kind) << c.name;
    EXPECT_EQ(viewer->current.defaultDistance, c.current) << c.name;
    EXPECT_EQ(viewer->next.defaultDistance, c.next) << c.name;
    EXPECT_EQ(viewer->blend, c.next != 1.0f ? 0.0f : 1.0f) << c.name;
    // The long condition means that no id was given, in which case nothing is applied and the flag
    // keeps its value. The entryA case with instant 1 is the one that shows it being cleared.
    EXPECT_EQ(record_->instant, c.officer == -1 && c.officer2 == -1 && c.a == -1 && c.b == -1 && c.c == -1 &&
                                        c.weapon == -1 && c.d == -1
                                    ? c.instant
                                    : 0)
        << c.name << ": cleared by an apply";
  }
  // Without the edit table an edit officer takes kind 0.
  DestroyEditTable();
  record_->officerId = 1000;
  record_->officerId2 = -1;
  // Kind 3 is planted so that the 0 below must have been written by the update.
  record_->kind = 3;
  UpdateModelDisplay(record_.get());
  EXPECT_EQ(record_->kind, 0);
}

TEST_F(ModelDisplayTest, ARecordsLightingByteChoosesThePresetThatLightsTheFrame) {
  LightManager* lights = CreateLightManager();
  ASSERT_NE(lights, nullptr);
  lights->InitDefaults();
  // A reference into the record, so the level changed further down is what the next apply reads.
  ModelLightPreset& p = record_->lights[3];
  p = ModelLightPreset{{0.1f, 0.2f, 0.3f, 1.0f},
                       {{1.0f, 0.5f, 0.25f, 1.0f}, {0.5f, 0.5f, 0.5f, 1.0f}, {0.2f, 0.2f, 0.2f, 1.0f}},
                       {{90.0f, 0.0f}, {0.0f, 90.0f}, {180.0f, 45.0f}},
                       0.0f,
                       0.0f};
  // Officer 5's record lights with preset 3 through variant 2's byte; an
  // unset byte (0xFF) or a variant beyond the bytes lights nothing new.
  struct Case {
    const char* name;
    int32_t variant;
    uint8_t firstByte;
    int32_t preset;
  };
  const Case cases[] = {
      {"the variant's byte", 2, 0xFF, 3},
      {"no variant: the first byte", -1, 3, 3},
      {"a variant beyond the bytes: the first byte", 64, 3, 3},
      {"an unset byte", -1, 0xFF, -1},
      {"a byte beyond the presets", -1, 5, -1},
  };
  for (const Case& c : cases) {
    // Back to -1 for each case, so a preset that is not applied cannot hide behind the one before.
    // In the first case ids[0] is 0xFF and ids[2] is 3, so the 3 can only come from the variant's
    // own byte.
    record_->lightPreset = -1;
    record_->officerId = 5;
    record_->variant = c.variant;
    record_->officerRecords[5].ids[0] = c.firstByte;
    record_->officerRecords[5].ids[2] = 3;
    UpdateModelDisplay(record_.get());
    EXPECT_EQ(record_->lightPreset, c.preset) << c.name;
  }
  record_->lightPreset = -1;
  ApplyModelLighting(record_.get(), 3);
  EXPECT_EQ(record_->lightPreset, 3);
  const float* ambient = lights->GetAmbient(0);
  for (int32_t i = 0; i < 4; ++i) EXPECT_EQ(ambient[i], p.ambient[i]) << i;
  for (uint32_t s = 0; s < 3; ++s) {
    const DirectionalSlot* slot = lights->GetDirectionalSlot(0, s);
    ASSERT_NE(slot, nullptr);
    for (int32_t i = 0; i < 4; ++i) EXPECT_EQ(slot->light.colour[i], p.colours[s][i]) << s;
    // The expected direction comes from the maths library's own function: the test checks that the
    // right pair of angles reaches the right slot, not the trigonometry.
    hxgl::S_VECTOR4 want{};
    hxgl::DirFromAnglesDeg(&want, p.angles[s][0], p.angles[s][1]);
    EXPECT_FLOAT_EQ(slot->light.direction[0], want.x) << s;
    EXPECT_FLOAT_EQ(slot->light.direction[1], want.y) << s;
    EXPECT_FLOAT_EQ(slot->light.direction[2], want.z) << s;
    EXPECT_EQ(slot->base.colour[0], slot->light.colour[0]) << s;
  }
  EXPECT_EQ(record_->appliedLightLevel, 0.1f) << "a level not above 0 lights at 0.1";
  p.level = 0.75f;
  ApplyModelLighting(record_.get(), 3);
  EXPECT_EQ(record_->appliedLightLevel, 0.75f);
  // Indices outside the five presets change nothing.
  for (const int32_t bad : {-1, 5, 255}) {
    ApplyModelLighting(record_.get(), bad);
    EXPECT_EQ(record_->lightPreset, 3) << bad;
  }
}

TEST_F(ModelDisplayTest, AViewChangeBlendsTheCameraOverThirtyTicksFromWhereItIs) {
  record_->viewPresets[0].defaultDistance = 1000.0f;
  record_->viewPresets[0].yawDegrees = 0.0f;
  record_->viewPresets[0].liftSpan = 30.0f;
  record_->viewPresets[1].defaultDistance = 1300.0f;
  record_->viewPresets[1].yawDegrees = 30.0f;
  record_->viewPresets[1].liftSpan = 60.0f;
  record_->viewPresets[1].ids[0] = 4;
  record_->viewPresets[2].defaultDistance = 2000.0f;
  CModelDispMgr* r = record_.get();
  BlendModelCamera(r);
  EXPECT_EQ(r->output.defaultDistance, 1000.0f) << "the first tick takes the preset";
  EXPECT_EQ(r->lastView, 0);
  // From 1000 to 1300 over 30 ticks is 10 a tick, with yaw and lift span moving by 1. The change
  // tick only sets the start, and the next one still uses t = 0; 14 more reach t = 14/30, which
  // gives 1140, yaw 14 and lift span 44.
  r->cameraMode = 1;
  BlendModelCamera(r);
  EXPECT_EQ(r->blendTicks, 0);
  EXPECT_EQ(r->output.defaultDistance, 1000.0f) << "the change tick does not move";
  BlendModelCamera(r);
  EXPECT_EQ(r->output.defaultDistance, 1000.0f) << "t is taken before the advance";
  for (int32_t i = 0; i < 14; ++i) BlendModelCamera(r);
  EXPECT_FLOAT_EQ(r->output.defaultDistance, 1140.0f);
  EXPECT_FLOAT_EQ(r->output.yawDegrees, 14.0f);
  EXPECT_FLOAT_EQ(r->output.liftSpan, 44.0f);
  EXPECT_EQ(r->output.ids[0], 0xFF) << "the ids are not blended";
  // A second change during the blend starts from the blended camera.
  r->cameraMode = 2;
  BlendModelCamera(r);
  EXPECT_FLOAT_EQ(r->blendFrom.defaultDistance, 1140.0f);
  // It takes 31 calls because the first one uses t = 0 and the last t = 30/30.
  for (int32_t i = 0; i < 31; ++i) BlendModelCamera(r);
  EXPECT_FLOAT_EQ(r->output.defaultDistance, 2000.0f);
  EXPECT_EQ(r->blendTicks, kModelBlendTicks);
  BlendModelCamera(r);
  EXPECT_FLOAT_EQ(r->output.defaultDistance, 2000.0f) << "the blend rests at its end";
  // A refresh jumps to the preset and is taken.
  r->cameraMode = 0;
  // The start of the blend must jump along with the output, or a later change could set off from a
  // stale camera.
  r->refresh = 1;
  BlendModelCamera(r);
  EXPECT_EQ(r->output.defaultDistance, 1000.0f);
  EXPECT_EQ(r->blendFrom.defaultDistance, 1000.0f);
  EXPECT_EQ(r->refresh, 0);
}

TEST_F(ModelDisplayTest, CameraModesAndTheKindZeroPresetReachTheViewer) {
  CViewModuleGallery* viewer = Viewer(4);
  ASSERT_NE(viewer, nullptr);
  record_->entryA = 3;
  SetModelDisplayView(record_.get(), 3, 1);
  EXPECT_EQ(record_->cameraMode, 3);
  EXPECT_EQ(record_->refresh, 1);
  EXPECT_EQ(record_->instant, 0) << "the first update took it";
  EXPECT_EQ(record_->kind, 2);
  // EntryA has kind 2, so mode 3 picks preset 2 * 15 + 3 = 33, whose distance is 1033. Modes run
  // from 0 to 14; the two bad ones below are ignored.
  EXPECT_EQ(viewer->current.defaultDistance, 1000.0f + 2 * 15 + 3);
  EXPECT_EQ(viewer->distance, viewer->current.defaultDistance) << "the viewer's angles and distance put back";
  for (const int32_t bad : {-1, 15}) {
    SetModelDisplayView(record_.get(), bad, 0);
    EXPECT_EQ(record_->cameraMode, 3) << bad;
  }
  ResetModelDisplayView(record_.get(), 0);
  EXPECT_EQ(record_->cameraMode, 0);
  EXPECT_EQ(record_->refresh, 0);

  ViewTargetParams& preset = record_->viewPresets[5];
  preset.yawDegrees = 40.0f;
  preset.pitchDegrees = -15.0f;
  preset.defaultDistance = 777.0f;
  record_->cameraMode = 5;
  // Kind 3 with mode 5 would pick preset 50 at distance 1050. The function forces kind 0, so
  // preset 5 at 777 must arrive. Its angles are in degrees and the viewer's in radians: 40 becomes
  // about 0.698.
  record_->kind = 3;
  record_->instant = 1;
  viewer->fixedDistance = 1;
  ApplyModelViewPreset(record_.get());
  EXPECT_EQ(record_->kind, 0);
  EXPECT_EQ(record_->refresh, 1);
  EXPECT_EQ(record_->instant, 0);
  EXPECT_EQ(viewer->current.defaultDistance, 777.0f);
  EXPECT_FLOAT_EQ(viewer->yaw, 40.0f * kDegToRad);
  EXPECT_FLOAT_EQ(viewer->pitch, -15.0f * kDegToRad);
  EXPECT_EQ(viewer->distance, 777.0f);
  EXPECT_EQ(viewer->fixedDistance, 0);
}

TEST_F(ModelDisplayTest, TheAccessorsStayInsideTheirTables) {
  CModelDispMgr* r = record_.get();
  EXPECT_EQ(GetOfficerModelRecord(r, 99), &r->officerRecords[99]);
  EXPECT_EQ(GetOfficerModelRecord(r, 100), &r->officerRecords[0]);
  EXPECT_EQ(GetOfficerModelRecord(r, -1), nullptr);
  EXPECT_EQ(GetEntryCModelRecord(r, 279), &r->entryCRecords[279]);
  EXPECT_EQ(GetEntryCModelRecord(r, 280), nullptr);
  EXPECT_EQ(GetWeaponTypeModelRecord(r, 124), &r->weaponTypeRecords[124]);
  EXPECT_EQ(GetWeaponTypeModelRecord(r, 125), nullptr);
  // 4 * 15 + 14 is 74, the last of the 75 presets. Kind 5, which means nothing is shown, would
  // start at 75 and has to give null.
  r->kind = 4;
  r->cameraMode = 14;
  EXPECT_EQ(GetModelViewPreset(r), &r->viewPresets[74]);
  r->kind = 5;
  EXPECT_EQ(GetModelViewPreset(r), nullptr);
  SetModelDisplayFlags(r, 0x1234);
  EXPECT_EQ(r->displayFlags, 0x1234);
  r->entryD = 9;
  r->externalModel = 1;
  ResetModelDisplay(r);
  EXPECT_EQ(r->entryD, -1);
  // A new record shows nothing and takes no camera yet.
  const CModelDispMgr fresh;
  EXPECT_EQ(GetModelDisplayKind(&fresh), 5);
  // A last view of -1 matches no camera mode, so the first blend tick takes its preset outright.
  EXPECT_EQ(fresh.lastView, -1);
  EXPECT_EQ(fresh.officerRecords[0].defaultDistance, 1000.0f);
  EXPECT_EQ(fresh.viewPresets[74].ids[32], 0xFF);
}

// The weapon view: mode 9 and no officer; the weapon taken only when it is
// one (or -1), and the viewer refreshed every time, for the weapon the
// record then holds.
TEST(WeaponViewer, SetUpTakesValidWeaponsAndAlwaysRefreshes) {
  ScopedServices<&GetModeServices, &InstallModeServices> services;
  // Static, because a lambda without captures can still reach it; for that reason it is cleared
  // before use.
  static std::vector<int32_t> refreshed;
  refreshed.clear();
  services->refreshWeaponViewer = [](CModelDispMgr* record) { refreshed.push_back(record->weaponId); };
  auto record = std::make_unique<CModelDispMgr>();
  struct Case {
    int32_t weapon, kept;
  };
  // One record runs through all the cases, so their order matters: 4944 and -2 are refused and
  // leave 4943, -1 is accepted as no weapon, and 5000 then leaves that -1.
  const Case cases[] = {{12, 12}, {4943, 4943}, {4944, 4943}, {-2, 4943}, {0, 0}, {-1, -1}, {5000, -1}};
  for (const Case& c : cases) {
    record->cameraMode = 3;
    record->officerId = 40;
    SetViewerWeapon(record.get(), c.weapon);
    EXPECT_EQ(record->cameraMode, kModelWeaponView);
    EXPECT_EQ(record->officerId, -1);
    EXPECT_EQ(record->weaponId, c.kept) << c.weapon;
  }
  // Seven calls give seven refreshes, the refused weapons included, each with the id the record
  // holds after the call. The null record below must add no eighth.
  EXPECT_EQ(refreshed, (std::vector<int32_t>{12, 4943, 4943, 4943, 0, -1, -1}));
  SetViewerWeapon(nullptr, 3);
  EXPECT_EQ(refreshed.size(), 7u);
}

}  // namespace
