// The per-draw upload of shader registers: only the dirty entries of bound
// blocks (what a commit sends) against every bound entry of every block,
// over a scene of 200 draws on the recording device.
//
// Each draw changes its object's three bone rows and one of its own
// parameters; every fourth draw changes the material colour; every tenth
// switches the shader's second block (all of its entries dirty again).

#include <benchmark/benchmark.h>

#include <cstdlib>
#include <vector>

#include "engine/core/memory/dx9_system.h"
#include "engine/core/memory/heap_arenas.h"
#include "engine/gfx/dx9_graphics_device.h"
#include "engine/gfx/shader_register_block.h"
#include "pf/gfx.h"
#include "pf/wnd.h"
#include "platform/testkit/sandbox.h"
#include "platform/testkit/window_script.h"

namespace {

using namespace hxgl;

// Times a run of 200 simulated draws, each of which edits two register blocks and then uploads
// both. Scene creates the system, the device, one object block and two class blocks, and owns the
// storage that the blocks and passes point into; it is built before the timed loop starts. Change
// makes one draw's edits, goes through Bind when the class block switches, and returns the class
// block in use. The upload mask is computed after Change, so the entries that Change marks are
// what the dirty mode sends.
const S_SHADER_REG_NAME kObjectNames[] = {
    {"mL2W", 1, SHADER_REG_FLOAT4, 12}, {"cDiff", 3, SHADER_REG_FLOAT4, 0},
    {"cAmb", 3, SHADER_REG_FLOAT4, 0},  {"vEye", 3, SHADER_REG_FLOAT4, 0},
    {"nLit", 3, SHADER_REG_INT, 0},     {"fog", 3, SHADER_REG_FLOAT4, 0}};
const S_SHADER_REG_NAME kClassNames[] = {
    {"vWind", 1, SHADER_REG_FLOAT4, 0}, {"vBend", 1, SHADER_REG_FLOAT4, 0}, {"vTint", 2, SHADER_REG_FLOAT4, 0},
    {"vRim", 2, SHADER_REG_FLOAT4, 0},  {"fGloss", 2, SHADER_REG_FLOAT, 0}, {"vDetail", 3, SHADER_REG_FLOAT4, 0},
    {"vFade", 3, SHADER_REG_FLOAT4, 0}, {"vScroll", 1, SHADER_REG_FLOAT4, 0}};
// The 6 here and the 8 below are the table lengths written by hand, so they must follow any change
// to the tables. Change addresses entries by number and wraps with draw % 8, so it depends on the
// tables as well.
const S_SHADER_REG_NAME_NODE kObjectChain{nullptr, 0, 6, kObjectNames};
const S_SHADER_REG_NAME_NODE kClassChain{nullptr, 0, 8, kClassNames};

struct Scene {
  Scene() : arena(std::calloc(1, kSystemArenaSize)) {
    SystemParams params;
    FileDeviceConfig noDevice{};
    CopySystemParams(&params, &noDevice);
    system = CreateSystem(&params, arena);
    window = pf::testkit::MakeTestWindow("ShaderUploadBench", 640, 480);
    S_DX9_GD_CREATE_PARAM param;
    param.focusWindow = window;
    param.reset.deviceWindow = window;
    param.behaviorFlags = pf::gfx::kCreateHardwareVertexProcessing;
    device = CDX9GraphicsDevice::Create(&param, nullptr);
    const S_DX9_GD_DISPLAY_MODE mode{};
    // Leaving early keeps ok false, which BM_ShaderUpload turns into a skipped benchmark.
    if (device == nullptr || !device->Reset(&mode, true)) return;
    object = CreateRegisterBlock(&kObjectChain, nullptr, 0);
    blocks[0] = CreateRegisterBlock(&kClassChain, nullptr, 0);
    blocks[1] = CreateRegisterBlock(&kClassChain, nullptr, 0);
    BindRegisterBuffer(0, object, bones, sizeof bones);
    // Vertex slots 0..4 of the object block, then the class block's.
    for (int16_t k = 0; k < 16; ++k) {
      // Slots are spaced so that their registers do not overlap: vertex slot 1 starts at 12, and
      // slot 15 covers 180 to 191.
      vertexBindings.push_back({nullptr, MakeRegisterCode(kShaderRegSetFloat, static_cast<int16_t>(k * 12)), 12});
      pixelBindings.push_back({nullptr, MakeRegisterCode(kShaderRegSetFloat, static_cast<int16_t>(k * 2)), 1});
    }
    // The passes hold raw pointers into the vectors, so they are filled after the last push_back,
    // which could still move the storage.
    vertexPass = {nullptr, nullptr, 16, vertexBindings.data()};
    pixelPass = {nullptr, nullptr, 16, pixelBindings.data()};
    ok = object != nullptr && blocks[0] != nullptr && blocks[1] != nullptr;
  }
  ~Scene() {
    // Teardown runs in reverse order of creation: blocks, device, system, and last the arena in
    // which the system was created. The sandbox is the first member, so it is destroyed after this
    // body.
    ReleaseRegisterBlock(object);
    ReleaseRegisterBlock(blocks[0]);
    ReleaseRegisterBlock(blocks[1]);
    while (GetGraphicsDevice() != nullptr) GetGraphicsDevice()->Release();
    while (GetGlobalSystem() != nullptr) GetGlobalSystem()->Release();
    std::free(arena);
  }
  void Bind(ShaderRegisterBlock* own) {
    BindBlockToVertexPass(object, &vertexPass, 0, false);
    BindBlockToPixelPass(object, &pixelPass, 0, false);
    // The class block starts at the slot after the object's last one, so both share a pass without
    // overwriting each other.
    BindBlockToVertexPass(own, &vertexPass, object->vertexSlots, false);
    BindBlockToPixelPass(own, &pixelPass, object->pixelSlots, false);
  }
  // One draw's changes.
  ShaderRegisterBlock* Change(uint32_t draw) {
    // Draws 0 to 9 use blocks[0], 10 to 19 blocks[1], 20 to 29 blocks[0] again. Draw 199 ends on
    // blocks[1], so draw 0 of the next iteration is a real switch too.
    ShaderRegisterBlock* own = blocks[(draw / 10) & 1];
    if (draw % 10 == 0) {
      Bind(own);
      MarkAllRegistersDirty(own);
    }
    for (int k = 0; k < 12; ++k) bones[k] = static_cast<float>(draw + k);
    // The rows were written straight into bones without a setter, so the three changed registers
    // are marked by hand.
    MarkRegisterRangeDirty(object, 0, 0, 3);
    if (draw % 4 == 0) {
      const float colour[4] = {static_cast<float>(draw), 1, 1, 1};
      SetCachedVec4(object, 1, colour);
    }
    const float wind[4] = {static_cast<float>(draw), 0, 0, 1};
    SetCachedVec4(own, static_cast<int32_t>(draw % 8), wind);
    return own;
  }

  pf::testkit::Sandbox sandbox{pf::testkit::Sandbox::Options{.clock = pf::ClockMode::kReal}};
  void* arena;
  CDX9System* system = nullptr;
  pf::wnd::HWnd window;
  CDX9GraphicsDevice* device = nullptr;
  ShaderRegisterBlock* object = nullptr;
  ShaderRegisterBlock* blocks[2] = {};
  alignas(16) float bones[12 * 4] = {};
  std::vector<S_SHADER_PASS_BINDING> vertexBindings, pixelBindings;
  S_SHADER_PASS_OBJECT vertexPass{}, pixelPass{};
  bool ok = false;
};

// Argument 0: the dirty entries of bound blocks; 1: every bound entry.
void BM_ShaderUpload(benchmark::State& state) {
  Scene scene;
  if (!scene.ok) {
    state.SkipWithError("no device");
    return;
  }
  const bool everything = state.range(0) != 0;
  for (auto _ : state) {
    for (uint32_t draw = 0; draw < 200; ++draw) {
      ShaderRegisterBlock* own = scene.Change(draw);
      for (ShaderRegisterBlock* block : {scene.object, own}) {
        // Marking comes before the mask is computed, so dirty & bound becomes every bound entry.
        // Both modes still pay for Change inside the timed loop.
        if (everything) MarkAllRegistersDirty(block);
        UploadBlock(block, scene.device, block->dirty & block->bound);
      }
    }
  }
  state.SetItemsProcessed(state.iterations() * 200);
}
BENCHMARK(BM_ShaderUpload)->Arg(0)->Arg(1);

}  // namespace

BENCHMARK_MAIN();
