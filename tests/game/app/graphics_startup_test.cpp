// Graphics start-up on the recording device: the capability probe, the
// creation record it shapes, the resolution check against the adapter's
// modes and the first display mode with its retries.

#include "game/app/graphics_startup.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <set>
#include <string>
#include <vector>

#include "engine/core/files/file_device.h"
#include "engine/core/memory/dx9_system.h"
#include "engine/core/memory/exclusive_safe_memory_allocator.h"
#include "engine/core/memory/heap_arenas.h"
#include "engine/core/memory/program_heap.h"
#include "engine/gfx/dx9_graphics_device.h"
#include "engine/gfx/shader_accessory.h"
#include "game/app/device_lost_resolver.h"
#include "game/app/display_modes.h"
#include "game/app/game_settings.h"
#include "game/app/game_shutdown.h"
#include "game/app/game_system.h"
#include "game/app/input_devices.h"
#include "game/app/startup_chain.h"
#include "pf/gfx.h"
#include "sound/front_end/sound_device.h"
#include "platform/testkit/audio_capture.h"
#include "platform/testkit/gfx_capture.h"
#include "platform/testkit/sandbox.h"
#include "platform/testkit/window_script.h"

namespace {

namespace g = pf::gfx;

std::vector<g::DisplayMode> Modes(std::initializer_list<std::pair<uint32_t, uint32_t>> sizes) {
  std::vector<g::DisplayMode> modes;
  for (const auto& [w, h] : sizes) modes.push_back(g::DisplayMode{w, h, 60, g::kFmtX8R8G8B8});
  return modes;
}

class GraphicsStartupTest : public ::testing::Test {
 protected:
  void SetUp() override {
    InitSettingsDefaults(GetGameSettings());
    InitGameSystem(&system_);
    context_ = GetDeviceContext();
    InitDeviceContext(context_);
    ClearStartupProblem();
    window_.SetDesktop(1920, 1080);
    context_->window = pf::testkit::MakeTestWindow("GraphicsStartupTest", 1280, 720);
    ASSERT_TRUE(context_->window);
    ASSERT_EQ(AllocHeapArenas(), HEAP_ARENA_NONE);
    HeapArenas& arenas = GetHeapArenas();
    ASSERT_TRUE(GetProgramHeap().heap.Init(arenas.blockArena, arenas.blockArenaSize, true));
  }

  void TearDown() override {
    EngineShutdown(&system_);
    ReleaseDirectInput(context_);
    // The block arena goes next: no later test may find the heap over it.
    GetProgramHeap().heap.Init(nullptr, 0);
    FreeHeapArenas();
    InitGameSystem(&system_);
    InitDeviceContext(context_);
    ClearStartupProblem();
  }

  pf::testkit::Sandbox sandbox_;
  pf::testkit::GfxCapture capture_;
  pf::testkit::WindowScript window_;
  GameSystem system_;
  CDeviceLostResolver* context_ = nullptr;
};

TEST_F(GraphicsStartupTest, TheProbeChoosesTheVertexProcessingOfTheDevice) {
  struct Case {
    bool hardware;
    uint32_t behaviour;
  };
  for (const Case c : {Case{true, 0x44u}, Case{false, 0x24u}}) {
    SCOPED_TRACE(c.hardware);
    capture_.SetNoHardwareVertexProcessing(!c.hardware);
    capture_.ClearCalls();
    ASSERT_EQ(CreateD3DDevice(context_), pf::S_OK);
    EXPECT_EQ(context_->hardwareVertexProcessing, c.hardware ? 1 : 0);
    // Hardware vertex processing is asked first, software only after a
    // refusal.
    std::vector<uint32_t> asked;
    for (const std::string& line : capture_.Calls("CreateDevice")) {
      unsigned adapter = 0, type = 0, flags = 0;
      if (std::sscanf(line.c_str(), "CreateDevice %u %u %*u %u", &adapter, &type, &flags) == 3) {
        asked.push_back(flags);
      }
    }
    EXPECT_EQ(asked, c.hardware ? std::vector<uint32_t>{0x40u} : (std::vector<uint32_t>{0x40u, 0x20u}));
    // The probe device is gone again; only the caps stay.
    EXPECT_EQ(hxgl::GetGraphicsDevice(), nullptr);
    EXPECT_EQ(context_->desktopAspect, kAspect16x9);
    ASSERT_TRUE(StartGraphics(&system_)) << GetStartupProblem();
    hxgl::CDX9GraphicsDevice* device = hxgl::GetGraphicsDevice();
    ASSERT_NE(device, nullptr);
    EXPECT_EQ(device->GetCreateParam().behaviorFlags, c.behaviour);
    // The context now carries the device's record with its Direct3D object.
    EXPECT_EQ(context_->creation.behaviorFlags, c.behaviour);
    EXPECT_EQ(context_->creation.d3d, device->GetD3D());
    EXPECT_EQ(context_->creation.reset.resolver, context_);
    // The engine's accessory creators are registered, each once.
    std::multiset<std::string> registered;
    for (auto* c = hxgl::CShaderAccessoryCreator::Head(); c != nullptr; c = c->next) registered.insert(c->name);
    for (const char* name : {"EnvMap", "PatternMap", "Billboard", "TexAnimationColor0", "TexAnimationColor3",
                             "TexAnimationNormalMap", "TexAnimationShader0", "TexAnimationShader3",
                             "TexAnimationEmissiveMap", "EmiMap", "GBuffer", "Rim", "SnowCover"}) {
      EXPECT_EQ(registered.count(name), 1u) << name;
    }
    // The first display mode is a window of the picture's size.
    EXPECT_EQ(device->GetDisplayMode().width, 1280);
    EXPECT_EQ(device->GetDisplayMode().height, 720);
    EngineShutdown(&system_);
    EXPECT_EQ(hxgl::GetGraphicsDevice(), nullptr);
    EXPECT_EQ(context_->creation.d3d, nullptr);
  }
}

TEST_F(GraphicsStartupTest, TheSoundDeviceStartsOverTheSecondSetAndGoesAtShutdown) {
  pf::testkit::AudioCapture audio;
  ASSERT_TRUE(StartGraphics(&system_)) << GetStartupProblem();
  hxgl::CSoundDevice* sound = hxgl::GetCurrentSoundDevice();
  ASSERT_NE(sound, nullptr);
  EXPECT_EQ(sound->GetRefCount(), 1);
  const hxgl::IMemoryAllocator* setB = system_.engineSetB.allocator;
  EXPECT_EQ(sound->GetAllocator(), setB);
  ASSERT_TRUE(sound->OwnsCore());
  const hxsl::DeviceSettings& settings = sound->GetCore()->settings;
  EXPECT_EQ(settings.flags, 0x180000u);
  EXPECT_EQ(settings.deviceIndex, 0u);
  EXPECT_EQ(settings.channelCount, 2u);
  EXPECT_EQ(settings.groupCount, 1);
  EXPECT_EQ(audio.Engine()->Voices().size(), 6u) << "master, main bus, group bus, detector, two reverb voices";
  // The frame step passes frames to the library.
  hxsl::Listener listener;
  listener.position = {1.0f, 0.0f, 0.0f, 0.0f};
  ASSERT_EQ(hxsl::SetListener(sound->GetCore(), &listener, hxsl::kListenerPosition), 0);
  StepSoundDevice();
  EXPECT_EQ(sound->GetCore()->listener.dirtyMask, 0u);
  EngineShutdown(&system_);
  EXPECT_EQ(hxgl::GetCurrentSoundDevice(), nullptr);
  EXPECT_TRUE(pf::audio::LiveEngines().empty());
  StepSoundDevice();  // without a device, nothing
}

TEST_F(GraphicsStartupTest, WithoutSoundOutputTheStartUpFails) {
  pf::testkit::AudioCapture audio;
  audio.RemoveDevice();
  EXPECT_FALSE(StartGraphics(&system_));
  EXPECT_NE(GetStartupProblem().find("sound device"), std::string::npos);
  EXPECT_EQ(hxgl::GetCurrentSoundDevice(), nullptr);
}

TEST_F(GraphicsStartupTest, AProbeWithoutAWindowFailsAndStartUpGoesOn) {
  context_->window = pf::wnd::HWnd{};
  EXPECT_EQ(CreateD3DDevice(context_), pf::E_FAIL);
}

TEST_F(GraphicsStartupTest, AFourThreeDesktopStartsAtTwelveEightyByNineSixty) {
  window_.SetDesktop(1024, 768);
  ASSERT_EQ(CreateD3DDevice(context_), pf::S_OK);
  EXPECT_EQ(context_->desktopAspect, kAspect4x3);
  AdjustResolutionForDesktop(context_);
  EXPECT_EQ(GetGameSettings().resolution.load(), 5);
}

struct ResolutionCase {
  const char* name;
  int32_t configured;
  int32_t windowMode;
  std::vector<g::DisplayMode> modes;
  int32_t expected;
};

class ResolutionCheckTest : public GraphicsStartupTest, public ::testing::WithParamInterface<ResolutionCase> {};

TEST_P(ResolutionCheckTest, AnUnlistedTypeBecomesTheLowestListedOne) {
  const ResolutionCase& c = GetParam();
  window_.SetDesktop(1280, 1024);
  capture_.SetAdapterModes(c.modes);
  GetGameSettings().resolution.store(c.configured);
  GetGameSettings().windowMode.store(c.windowMode);
  CreateD3DDevice(context_);
  StartGraphics(&system_);
  EXPECT_EQ(GetGameSettings().resolution.load(), c.expected);
}

INSTANTIATE_TEST_SUITE_P(
    Cases, ResolutionCheckTest,
    ::testing::Values(
        // Listed: kept.
        ResolutionCase{"Listed", 4, 0, Modes({{640, 480}, {1280, 768}}), 4},
        // Not the nearest (1280 x 960) but the lowest listed type.
        ResolutionCase{"Lowest", 10, 0, Modes({{640, 480}, {1280, 960}}), 0},
        ResolutionCase{"LowestWithout640", 10, 0, Modes({{800, 600}, {1280, 960}}), 1},
        // In a window a type above the desktop is not available, even when
        // the adapter lists it, and the lowest listed one follows.
        ResolutionCase{"WindowedAboveTheDesktop", 9, 1, Modes({{640, 480}, {1280, 1024}, {1920, 1080}}), 0},
        ResolutionCase{"NoneListed", 7, 0, Modes({{1366, 768}}), 0}),
    [](const auto& info) { return std::string(info.param.name); });

// A device that exists already is taken over with one more reference, so
// the first display mode goes through Reset, whose failures the device can
// be told to report.
class FirstResetTest : public GraphicsStartupTest {
 protected:
  void SetUp() override {
    GraphicsStartupTest::SetUp();
    // The system object start-up would make, so that it finds this one.
    SystemParams params;
    const FileDeviceConfig config{0x20007, 10, 0, 1, 0, 0};
    CopySystemParams(&params, &config);
    params.fileDevice = hxgl::GetFileDeviceEntryPoints();
    ASSERT_NE(CreateSystem(&params, GetHeapArenas().systemArena), nullptr);
    hxgl::S_DX9_GD_CREATE_PARAM param;
    param.focusWindow = context_->window;
    param.reset.deviceWindow = context_->window;
    existing_ = hxgl::CDX9GraphicsDevice::Create(&param, nullptr);
    ASSERT_NE(existing_, nullptr);
    const hxgl::S_DX9_GD_DISPLAY_MODE mode;
    ASSERT_TRUE(existing_->Reset(&mode, true));
    capture_.ClearCalls();
  }
  void TearDown() override {
    EngineShutdown(&system_);
    while (hxgl::GetGraphicsDevice() != nullptr) hxgl::GetGraphicsDevice()->Release();
    while (hxgl::GetGlobalSystem() != nullptr) hxgl::GetGlobalSystem()->Release();
    GraphicsStartupTest::TearDown();
  }
  hxgl::CDX9GraphicsDevice* existing_ = nullptr;
};

TEST_F(FirstResetTest, SixFailedResetsEndStartUp) {
  capture_.FailResets(6);
  EXPECT_FALSE(StartGraphics(&system_));
  const std::vector<std::string> resets = capture_.Calls("Reset");
  ASSERT_EQ(resets.size(), 6u);
  // The attempts differ only in a word the device does not read: the six
  // resets ask for one and the same mode.
  EXPECT_EQ(std::set<std::string>(resets.begin(), resets.end()).size(), 1u) << resets[0];
  EXPECT_EQ(resets[0].rfind("Reset 1280 720 ", 0), 0u) << resets[0];
  EXPECT_FALSE(GetStartupProblem().empty());
}

TEST_F(FirstResetTest, ASuccessOnTheFifthAttemptEndsTheAttempts) {
  capture_.FailResets(4);
  EXPECT_TRUE(StartGraphics(&system_)) << GetStartupProblem();
  EXPECT_EQ(capture_.Calls("Reset").size(), 5u);
  EXPECT_EQ(existing_->GetDisplayMode().width, 1280);
}

TEST(EngineEventTest, TheQuitEventSetsTheQuitFlag) {
  GameSystem* system = GetGameSystem();
  InitGameSystem(system);
  OnEngineEvent(305);
  EXPECT_FALSE(system->IsQuitting());
  OnEngineEvent(kEngineEventQuit);
  EXPECT_TRUE(system->IsQuitting());
  InitGameSystem(system);
}

TEST(EngineEventTest, Events305And306RaiseAndLowerTheEventFlagOnly) {
  GameSystem* system = GetGameSystem();
  InitGameSystem(system);
  OnEngineEvent(kEngineEventRaiseFlag);
  EXPECT_EQ(system->engineEventFlag.load(), 1);
  OnEngineEvent(304);
  OnEngineEvent(307);
  EXPECT_EQ(system->engineEventFlag.load(), 1);
  OnEngineEvent(kEngineEventLowerFlag);
  EXPECT_EQ(system->engineEventFlag.load(), 0);
  EXPECT_FALSE(system->IsQuitting());
  OnEngineEvent(kEngineEventRaiseFlag);
  InitGameSystem(system);
  EXPECT_EQ(system->engineEventFlag.load(), 0);
}

}  // namespace
