#pragma once
// The end-to-end scene of the character resources as a test fixture: the
// program heap with its work allocator, the file system with reader 0 over
// the scene's archive, a graphics device over the recording backend, the
// character, weapon and animal tables, the resource set and the scene's
// neighbours (chara_rsc_milestone_scene.h).

#include <gtest/gtest.h>

#include <vector>

#include "engine/core/memory/heap_arenas.h"
#include "platform/testkit/gfx_capture.h"
#include "tests/game/actor/resource/chara_rsc_milestone_scene.h"
#include "tests/engine/gfx/recording_test_device.h"
#include "tests/game/data/archive/archive_fixture.h"
#include "tests/support/actor_fakes.h"

class CharaRscMilestoneWorld : public ArchiveFixture {
 protected:
  void SetUp() override {
    ArchiveFixture::SetUp();
    ASSERT_TRUE(GetProgramHeap().slot.Setup(workArena_.data(), &Heap()));
    ASSERT_TRUE(AllocateCharacterTable());
    ASSERT_TRUE(AllocateWeaponTable());
    ASSERT_TRUE(AllocateAnimalTable());
    ClearActorFlags(~0u);
    SetActorFlags(kActorModeBattle);
    BeginActorFrame();
    device_ = MakeRecordingTestDevice("CharaRscMilestone");
    ASSERT_NE(device_, nullptr);
    ASSERT_TRUE(CreateActorRscSet());
    set_ = GetActorRscSet();
    UseFakeActorKinds(&*services_);
    milestone::InstallNeighbours(&*services_);
    datawriters::LinkDataArchiveWriter writer;
    milestone::AddFiles(&writer);
    ASSERT_TRUE(WriteArchive(writer));
    ASSERT_TRUE(InitFileSystem());
    milestone::PutScene(set_);
  }
  void TearDown() override { milestone::TearDownScene(); }

  // The scene set-up up to the loader's start; `baseline` is taken before
  // SetUpActorManager.
  void SetUpScene(milestone::Use* baseline, const CharaRscLoaderOps& ops) {
    manager_ = CreateActorManager();
    ASSERT_NE(manager_, nullptr);
    loader_ = CreateCharaRscLoader(ops);
    ASSERT_NE(loader_, nullptr);
    *baseline = Use();
    ASSERT_TRUE(milestone::SetUpScene(manager_, loader_, set_));
    started_ = Use();
  }
  milestone::Use Use() const { return milestone::MeasureUse(device_); }

  std::vector<uint8_t> workArena_ = std::vector<uint8_t>(kWorkArenaSize);
  pf::testkit::GfxCapture capture_;
  hxgl::CDX9GraphicsDevice* device_ = nullptr;
  ActorRscSet* set_ = nullptr;
  // What was held once the loader had started, before any scene request.
  milestone::Use started_;
  ActorManager* manager_ = nullptr;
  CharaRscLoader* loader_ = nullptr;
  ScopedServices<&GetActorServices, &InstallActorServices> services_;
};
