// A battle scene's characters (an officer with his horse and a common
// soldier, the end-to-end test's scene) loaded two ways: through the
// loader's background job on reader 0, the scene's frames stepped with no
// delay until every character is ready; and on the calling thread by the
// synchronous group loads (LoadAllCharaRscNow), as the menu screens do.
// Each round sets the scene up, loads, and tears it down again; only the
// loading is timed. The ratio of the two times (a counter of the run) is
// what the job, its hand-over and the frame-by-frame choosing cost over
// loading in place.

#include <benchmark/benchmark.h>

#include <chrono>
#include <cstdlib>
#include <string>

#include "engine/core/files/file_device.h"
#include "engine/core/memory/dx9_system.h"
#include "engine/core/memory/heap_arenas.h"
#include "game/actor/resource/chara_rsc_choosers.h"
#include "game/actor/resource/chara_rsc_sync_loads.h"
#include "game/data/archive/linkdata_archive.h"
#include "game/data/state/weapon_record.h"
#include "platform/testkit/sandbox.h"
#include "tests/engine/gfx/recording_test_device.h"
#include "tests/game/actor/resource/chara_rsc_milestone_scene.h"

namespace {

constexpr uint32_t kHeapBytes = 48u << 20;
// Frames are stepped without delay; a pass waits for reader 0 meanwhile.
constexpr int32_t kFrameLimit = 5000000;

// Everything the scene needs that outlives one round: the sandbox with the
// archive, the system object with its file device, the program heap with
// its work allocator, the tables, the device and the resource set.
struct SceneWorld {
  pf::testkit::Sandbox sandbox{pf::testkit::Sandbox::Options{.clock = pf::ClockMode::kReal}};
  void* systemArena = std::calloc(1, kSystemArenaSize);
  void* heapArena = std::calloc(1, kHeapBytes);
  void* workArena = std::calloc(1, kWorkArenaSize);
  hxgl::CDX9GraphicsDevice* device = nullptr;
  ActorServices services;
  bool ready = false;

  SceneWorld() {
    SystemParams params;
    const FileDeviceConfig config{0x20002, 10, 0, 0, 0, 0};
    CopySystemParams(&params, &config);
    params.fileDevice = hxgl::GetFileDeviceEntryPoints();
    if (CreateSystem(&params, systemArena) == nullptr) return;
    if (!GetProgramHeap().heap.Init(heapArena, kHeapBytes, true)) return;
    if (!GetProgramHeap().slot.Setup(workArena, &GetProgramHeap().heap)) return;
    datawriters::LinkDataArchiveWriter writer;
    milestone::AddFiles(&writer);
    const std::vector<uint8_t> index = writer.BuildIndex();
    const std::vector<uint8_t> data = writer.BuildData();
    sandbox.WriteFile("data/LINKDATA.IDX", std::string(index.begin(), index.end()));
    sandbox.WriteFile("data/LINKDATA0.BIN", std::string(data.begin(), data.end()));
    if (!InitFileSystem()) return;
    if (!AllocateCharacterTable() || !AllocateWeaponTable() || !AllocateAnimalTable()) return;
    ClearActorFlags(~0u);
    SetActorFlags(kActorModeBattle);
    BeginActorFrame();
    device = MakeRecordingTestDevice("CharaRscLoadBench");
    if (device == nullptr || !CreateActorRscSet()) return;
    milestone::InstallNeighbours(&services);
    InstallActorServices(&services);
    milestone::PutScene(GetActorRscSet());
    ready = true;
  }
  ~SceneWorld() {
    milestone::TearDownScene();
    InstallActorServices(nullptr);
    while (hxgl::GetGlobalSystem() != nullptr) hxgl::GetGlobalSystem()->Release();
    std::free(workArena);
    std::free(heapArena);
    std::free(systemArena);
  }
  SceneWorld(const SceneWorld&) = delete;
  SceneWorld& operator=(const SceneWorld&) = delete;
};

// One round's scene: set up and requested; torn down at the end.
class SceneRound {
 public:
  SceneRound() {
    CreateActorManager();
    loader_ = CreateCharaRscLoader();
    ok_ = loader_ != nullptr && GetActorManager() != nullptr &&
          milestone::SetUpScene(GetActorManager(), loader_, GetActorRscSet());
    if (ok_) milestone::RequestScene(loader_);
  }
  ~SceneRound() {
    FlushActorSystem();
    ReleaseAllActorRsc();
    ResetActorSystem();
    DestroyActorSystem();
  }
  SceneRound(const SceneRound&) = delete;
  SceneRound& operator=(const SceneRound&) = delete;

  bool ok() const { return ok_; }
  CharaRscLoader* loader() const { return loader_; }

 private:
  CharaRscLoader* loader_ = nullptr;
  bool ok_ = false;
};

// The scene's frames with no delay between them: side 0 first, as the
// loader starts, then side 1, where the scene's set-up leaves the loader.
bool LoadThroughReaderZero(CharaRscLoader* loader) {
  if (!milestone::StepFramesUntil(loader, &milestone::SideReady<0>, kFrameLimit, 0)) return false;
  // The pass completes (the walk has ended) before the side changes.
  if (!milestone::StepFramesUntil(loader, &milestone::LoaderWaiting, kFrameLimit, 0)) return false;
  loader->pass = 1;
  return milestone::StepFramesUntil(loader, &milestone::SceneReady, kFrameLimit, 0);
}

// Both sides of every group, on the calling thread.
bool LoadOnTheCallingThread(CharaRscLoader* loader) {
  for (int32_t pass : {0, 1}) {
    loader->pass = pass;
    LoadAllCharaRscNow(loader);
  }
  return milestone::SceneReady(loader);
}

// Seconds one way takes in a fresh round; negative when it fails.
double TimeOneRound(bool (*load)(CharaRscLoader*)) {
  SceneRound round;
  if (!round.ok()) return -1.0;
  const auto start = std::chrono::steady_clock::now();
  const bool loaded = load(round.loader());
  const std::chrono::duration<double> took = std::chrono::steady_clock::now() - start;
  return loaded ? took.count() : -1.0;
}

// Both ways each iteration, in fresh rounds; the iteration's time is their
// sum, the counters their averages and the ratio reader 0 / calling thread.
void BM_SceneLoadReaderZeroAgainstCallingThread(benchmark::State& state) {
  SceneWorld world;
  if (!world.ready) {
    state.SkipWithError("the scene's world could not be set up");
    return;
  }
  double reader = 0.0;
  double calling = 0.0;
  for (auto _ : state) {
    const double a = TimeOneRound(&LoadThroughReaderZero);
    const double b = TimeOneRound(&LoadOnTheCallingThread);
    if (a < 0.0 || b < 0.0) {
      state.SkipWithError(a < 0.0 ? "the scene did not load through reader 0" : "the scene did not load at once");
      break;
    }
    reader += a;
    calling += b;
    state.SetIterationTime(a + b);
  }
  const double n = static_cast<double>(state.iterations());
  if (n > 0 && calling > 0.0) {
    state.counters["reader0_us"] = reader / n * 1e6;
    state.counters["calling_us"] = calling / n * 1e6;
    state.counters["ratio"] = reader / calling;
  }
}
BENCHMARK(BM_SceneLoadReaderZeroAgainstCallingThread)->Unit(benchmark::kMicrosecond)->UseManualTime();

}  // namespace

