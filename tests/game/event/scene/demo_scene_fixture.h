#pragma once
// The demo objects a load works on (the demo heap holder, the event scene
// and its three tables, the realm-event request) installed as the process's
// for one test, over an archive written by the project's writers; the game
// mode flags and the demo globals are put back at the end.

#include <cstdint>
#include <memory>
#include <utility>
#include <vector>

#include "game/battle/mode/game_mode_state.h"
#include "game/event/demo/demo_event_scene.h"
#include "game/event/demo/demo_object_tables.h"
#include "game/event/demo/demo_resource_registry.h"
#include "game/event/demo/demo_scene_file.h"
#include "game/event/realm/realm_event_faces.h"
#include "game/event/realm/realm_event_player.h"
#include "game/event/scene/demo_heap.h"
#include "game/event/scene/demo_release.h"
#include "game/ui/subtitle.h"
#include "tests/game/data/archive/archive_fixture.h"
#include "tools/data_writers/demo_scene_file_writer.h"
#include "tools/data_writers/demo_tables_writer.h"

class DemoSceneFixture : public ArchiveFixture {
 protected:
  void SetUp() override {
    ArchiveFixture::SetUp();
    scene_->actorTable = actors_.get();
    scene_->propTable = props_.get();
    scene_->eventObjects = work_.get();
    scene_->subtitles[0] = subtitle_.get();
    gDemoHeap = &holder_;
    gDemoEventScene = scene_.get();
    SetFlags(0x800);
  }
  void TearDown() override {
    DemoSystem::Release();
    // The face holder lives on the fixture's program heap.
    DropRealmEventFaceHolder();
    gDemoHeap = nullptr;
    gDemoEventScene = nullptr;
    gDemoRequest = nullptr;
    SetFlags(0);
    DemoResourcesRequested.store(0);
    DemoResourcesWanted.store(0);
    DemoReloadPhase = -1;
    DemoRequestedDemoId = -1;
  }

  static void SetFlags(uint32_t flags) { GetGameModeState()->flagsA.store(flags); }

  // The event table and cue file, and the scene files of `scenes` by id.
  void Start(const std::vector<std::pair<int32_t, std::vector<uint8_t>>>& scenes, bool withCues = true) {
    datawriters::LinkDataArchiveWriter archive;
    archive.AddStored(kDemoEventTableFile, datawriters::DemoEventTableWriter().Build());
    if (withCues) archive.AddStored(kDemoCueFile, cues_.Build());
    for (const auto& [id, bytes] : scenes) archive.AddStored(kDemoSceneFileBaseId + id, bytes);
    ASSERT_TRUE(WriteArchive(archive));
    ASSERT_TRUE(InitFileSystem());
  }

  // A scene of `length` frames with a camera motion track of two keys
  // (motions 3 and 7), one actor-resource track of slot 0 and two point
  // lights and one spot light.
  static datawriters::DemoSceneSpec LitScene(float length) {
    datawriters::DemoSceneSpec spec;
    spec.header.length = length;
    spec.cameraMotion = {{0.0f, 10.0f, 3}, {20.0f, 10.0f, 7}};
    spec.actorResources = {{0, {{5.0f, 10.0f}, {1.0f, 2.0f}}}};
    spec.lighting.points.resize(2);
    spec.lighting.spots.resize(1);
    spec.curves = {1.0f};
    return spec;
  }

  datawriters::DemoCueFileWriter cues_;
  DemoHeap holder_;
  std::unique_ptr<DemoEventScene> scene_ = std::make_unique<DemoEventScene>();
  std::unique_ptr<DemoActorTable> actors_ = std::make_unique<DemoActorTable>();
  std::unique_ptr<DemoPropTable> props_ = std::make_unique<DemoPropTable>();
  std::unique_ptr<DemoEventObjectList> work_ = std::make_unique<DemoEventObjectList>();
  std::unique_ptr<CSubtitle> subtitle_ = std::make_unique<CSubtitle>();
};
