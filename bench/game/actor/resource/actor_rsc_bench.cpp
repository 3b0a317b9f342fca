// 2,000 rounds of add, create and release of one model on the Human model
// manager, of one texture set on the Human texture manager and of one
// motion cartridge on the motion manager (with a compaction step each
// round), against the same engine creates with no list or slot around them
// (the model and the cartridge's motions into the system allocator, the
// texture set as a plain engine context). The ratio of the two times is
// the cost of the lists, slots, pools and pre-made streams and contexts.

#include <benchmark/benchmark.h>

#include <cstdint>
#include <cstdlib>
#include <vector>

#include "bench/support/bench_gfx_device.h"
#include "engine/core/files/byte_array_input_stream.h"
#include "engine/core/memory/program_heap.h"
#include "engine/gfx/dx9_tex_context.h"
#include "engine/scene/model_data.h"
#include "engine/scene/motion_data.h"
#include "game/actor/resource/act_model_rsc_mgr.h"
#include "game/actor/resource/act_motion_rsc_mgr.h"
#include "game/actor/resource/act_texture_rsc_mgr.h"
#include "tools/data_writers/gt1g_writer.h"
#include "tools/data_writers/m1g_writer.h"
#include "tools/data_writers/motion_cartridge_writer.h"

namespace {

constexpr int32_t kRounds = 2000;
constexpr uint32_t kHeapBytes = 16u << 20;

// The program heap over an arena of its own for one benchmark.
struct BenchProgramHeap {
  BenchProgramHeap() : arena(std::calloc(1, kHeapBytes)) { ok = GetProgramHeap().heap.Init(arena, kHeapBytes, true); }
  ~BenchProgramHeap() { std::free(arena); }
  void* arena;
  bool ok = false;
};

std::vector<uint8_t> BenchTextureFile() {
  datawriters::Gt1gWriter writer("0600");
  datawriters::Gt1gTexture t;
  t.formatCode = 8;
  t.log2Width = 8;
  t.log2Height = 7;
  t.levels = 6;
  writer.Add(t);
  return writer.Build();
}

// Argument 0: through the manager; 1: the engine create alone.
void BM_ModelRscRounds(benchmark::State& state) {
  BenchGfxDevice base("ActorRscBench");
  BenchProgramHeap heap;
  if (base.device() == nullptr || !heap.ok) {
    state.SkipWithError("no device");
    return;
  }
  std::vector<uint8_t> file = datawriters::BuildM1g(datawriters::SampleM1g());
  const auto size = static_cast<uint32_t>(file.size());
  const bool bare = state.range(0) != 0;
  {
    CActHumanModelRscMgr human;
    human.Setup(1, 1, nullptr);
    for (auto _ : state) {
      for (int32_t r = 0; r < kRounds; ++r) {
        if (bare) {
          hxgl::CByteArrayInputStream stream;
          stream.Open(file.data(), size);
          hxgl::CModelData* model = hxgl::CModelData::CreateFromStream(&stream, base.device(), nullptr, nullptr);
          if (model != nullptr) model->Release();
        } else {
          AddRscEntry(&human, size, file.data(), 100);
          RequestRscEntryLoads(&human);
          ReleaseRscEntry(&human, 100, -1);
        }
      }
    }
  }
  state.SetItemsProcessed(state.iterations() * kRounds);
}
BENCHMARK(BM_ModelRscRounds)->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond);

void BM_TextureRscRounds(benchmark::State& state) {
  BenchGfxDevice base("ActorRscBench");
  BenchProgramHeap heap;
  if (base.device() == nullptr || !heap.ok) {
    state.SkipWithError("no device");
    return;
  }
  std::vector<uint8_t> file = BenchTextureFile();
  const auto size = static_cast<uint32_t>(file.size());
  const bool bare = state.range(0) != 0;
  {
    CActHumanTextureRscMgr human;
    SetupTextureRscMgr(&human, 1, 1, 1);
    for (auto _ : state) {
      for (int32_t r = 0; r < kRounds; ++r) {
        if (bare) {
          hxgl::CDX9TexContext* context = hxgl::LoadTexContextFromMemory(file.data(), size);
          base.device()->DestroyTexContext(context);
        } else {
          AddRscEntry(&human, size, file.data(), 100);
          human.RequestLoads();
          human.Release(100, -1);
        }
      }
    }
  }
  state.SetItemsProcessed(state.iterations() * kRounds);
}
BENCHMARK(BM_TextureRscRounds)->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond);

void BM_MotionRscRounds(benchmark::State& state) {
  BenchGfxDevice base("ActorRscBench");
  BenchProgramHeap heap;
  if (base.device() == nullptr || !heap.ok) {
    state.SkipWithError("no device");
    return;
  }
  const datawriters::MotionCartridgeFile sample = datawriters::SampleMotionCartridge();
  std::vector<uint8_t> file = datawriters::BuildMotionCartridge(sample);
  const auto size = static_cast<uint32_t>(file.size());
  const bool bare = state.range(0) != 0;
  {
    CActMotionRscMgr motions;
    SetupMotionRscMgr(&motions, 2, 256 * 1024, 16 * 1024);
    for (auto _ : state) {
      for (int32_t r = 0; r < kRounds; ++r) {
        if (bare) {
          for (const std::vector<uint8_t>& motion : sample.motionFiles) {
            hxgl::CByteArrayInputStream stream;
            stream.Open(motion.data(), static_cast<uint32_t>(motion.size()));
            hxgl::CMotionData2* data = hxgl::CMotionData2::CreateFromStream(nullptr, &stream);
            if (data != nullptr) data->Release();
          }
        } else {
          AddMotionRscEntry(&motions, size, file.data(), 510);
          RequestMotionLoads(&motions);
          ReleaseRscEntryById(&motions, 510);
          CompactActorRscPools(&motions);
        }
      }
    }
    ShutdownMotionRscMgr(&motions);
  }
  state.SetItemsProcessed(state.iterations() * kRounds);
}
BENCHMARK(BM_MotionRscRounds)->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
