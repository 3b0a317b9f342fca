// The device context on the recording device: the application's display-mode
// reset and what it rebuilds, the settings that reset the device, the
// window-mode switch, and a lost device recovered with the 2D layer's
// pictures.

#include "game/app/device_lost_resolver.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <string>
#include <vector>

#include "engine/core/frame_timer.h"
#include "engine/core/memory/dx9_system.h"
#include "engine/core/memory/program_heap.h"
#include "engine/core/memory/render_lock.h"
#include "engine/gfx/dx9_surface.h"
#include "engine/gfx/dx9_texture.h"
#include "game/app/display_modes.h"
#include "game/app/frame.h"
#include "game/app/game_system.h"
#include "game/app/game_settings.h"
#include "game/app/main_window.h"
#include "game/app/mode_services.h"
#include "game/app/window_mode.h"
#include "engine/gfx/dx9_format_table.h"
#include "game/battle/mode/game_mode_state.h"
#include "game/render/deferred/deferred_lighting_mgr.h"
#include "game/render/frame/render_frame_services.h"
#include "game/render/posteffect/post_effect_manager.h"
#include "game/stage/stage_render_targets.h"
#include "game/ui/draw_list_2d.h"
#include "game/ui/screen_render_textures.h"
#include "tests/engine/gfx/gfx_device_fixture.h"
#include "tests/support/scoped_program_heap.h"
#include "tests/support/scoped_services.h"

namespace {

namespace g = pf::gfx;

// The value each sampler's MaxAnisotropy was last set to (0: never).
std::vector<uint32_t> AnisotropyOfSamplers(const std::vector<std::string>& calls) {
  std::vector<uint32_t> values(g::kSamplerCount, 0);
  for (const std::string& line : calls) {
    unsigned sampler = 0, state = 0, value = 0;
    if (std::sscanf(line.c_str(), "SetSamplerState %u %u %u", &sampler, &state, &value) == 3 &&
        state == g::kSampMaxAnisotropy && sampler < g::kSamplerCount) {
      values[sampler] = value;
    }
  }
  return values;
}

// Index of the first trace line starting with `prefix` at or after `from`;
// the size when there is none.
size_t Find(const std::vector<std::string>& calls, const std::string& prefix, size_t from = 0) {
  for (size_t i = from; i < calls.size(); ++i) {
    if (calls[i].rfind(prefix, 0) == 0) return i;
  }
  return calls.size();
}

class DeviceContextTest : public hxgl::test::GfxDeviceTest {
 protected:
  void SetUp() override {
    GfxDeviceTest::SetUp();
    InitSettingsDefaults(GetGameSettings());
    GetGameSettings().windowMode.store(1);
    context_ = GetDeviceContext();
    InitDeviceContext(context_);
    context_->window = window_;
    capture_.SetMaxAnisotropy(2);
    ASSERT_EQ(CreateD3DDevice(context_), pf::S_OK);
    param_.reset.resolver = context_;
    ASSERT_NE(MakeDevice(), nullptr);
    context_->creation = device_->GetCreateParam();
    context_->creation.d3d = device_->GetD3D();
    CreateRenderLock();
  }
  void TearDown() override {
    DestroyScreenRenderTextures();
    ReleaseSavedTargets(context_);
    InitDeviceContext(context_);
    DestroyRenderLock();
    SetFrameRate(1);
    GfxDeviceTest::TearDown();
  }

  std::vector<uint32_t> TableSize() {
    std::vector<uint32_t> sizes;
    for (const ScreenRenderTexture& entry : GetScreenRenderTextures()->entries) {
      const hxgl::CDX9Surface* s = entry.texture != nullptr ? entry.texture->LevelSurface(0) : nullptr;
      sizes.push_back(s != nullptr ? s->width * 10000 + s->height : 0);
    }
    return sizes;
  }

  CDeviceLostResolver* context_ = nullptr;
};

TEST_F(DeviceContextTest, TheResetRebuildsTheTwoDTargetsAtTheNewSize) {
  GetGameSettings().resolution.store(3);
  ASSERT_TRUE(CreateScreenRenderTextures(GetScreenWidth(), GetRenderHeight(), false));
  const hxgl::CDX9Texture* before = GetScreenRenderTextures()->entries[0].texture;
  GetGameSettings().resolution.store(2);
  capture_.ClearCalls();
  ASSERT_TRUE(ResetDeviceForDisplayMode(context_));
  EXPECT_EQ(TableSize(), std::vector<uint32_t>(5, 1024 * 10000 + 576));
  EXPECT_NE(GetScreenRenderTextures()->entries[0].texture, before);
  // The reset is windowed at the picture's size: 1024 x 576, three back
  // buffers, the interval of Vsync 1.
  const std::vector<std::string> resets = capture_.Calls("Reset");
  ASSERT_EQ(resets.size(), 1u);
  EXPECT_EQ(resets[0].rfind("Reset 1024 576 ", 0), 0u) << resets[0];
  EXPECT_EQ(device_->GetDisplayMode().backBufferCount, 3);
  EXPECT_EQ(device_->GetDisplayMode().intervalCode, 1);
  // The new targets were cleared to white after the reset.
  EXPECT_GE(capture_.Calls("Clear").size(), 5u);
}

// The render managers' and the stage's targets follow the reset: dropped
// before it, rebuilt after it at the new size with the same formats (the
// stage's in the layout its flag chooses), and the borrowed screen targets
// taken again from the rebuilt 2D table.
TEST_F(DeviceContextTest, TheResetDropsAndRebuildsTheRenderManagersTargets) {
  constexpr uint32_t kHeapBytes = 1u << 20;
  ScopedProgramHeap heap(kHeapBytes);
  ASSERT_TRUE(heap.ok());
  ScopedServices<&GetRenderFrameServices, &InstallRenderFrameServices> render;
  render->renderSize = [](int32_t* w, int32_t* h) {
    *w = GetScreenWidth();
    *h = GetRenderHeight();
  };
  GetGameSettings().resolution.store(3);
  ASSERT_TRUE(CreateScreenRenderTextures(GetScreenWidth(), GetRenderHeight(), false));
  // The first reset's own lasting allocations are not the managers'.
  ASSERT_TRUE(ResetDeviceForDisplayMode(context_));
  const uint32_t heapFree = GetProgramHeap().heap.GetFreeBytes();
  const int32_t systemBlocks = hxgl::GetSystemAllocator()->GetUsedBlockCount();
  CDeferredLightingMgr* deferred = CreateAndSetupDeferredLightingMgr();
  ASSERT_NE(deferred, nullptr);
  ASSERT_NE(deferred->geometryTarget, nullptr);
  CPostEffectManager* post = CreatePostEffectManager();
  ASSERT_NE(post, nullptr);
  // A manager whose set-up succeeded once; its technique files are gone
  // by the time of the reset, so its rebuild fails and it stays disabled.
  PostEffectMgr::Setup(post);
  post->built = 1;
  post->pfx.enabled = 1;

  // A stage render system whose second layout is in force.
  const StageRenderTargetDesc unused[kStageRenderTargetSlots] = {{96, 96, hxgl::kTexFormatA8R8G8B8}};
  const StageRenderTargetDesc stageLayout[kStageRenderTargetSlots] = {{512, 256, hxgl::kTexFormatA8R8G8B8}};
  ASSERT_TRUE(CreateStageRenderTargets(unused, stageLayout, true));

  auto shape = [](const hxgl::CDX9Texture* t) {
    return std::vector<uint32_t>{t->slot.width, t->slot.height, t->slot.FormatCode()};
  };
  GetGameSettings().resolution.store(2);
  capture_.ClearCalls();
  ASSERT_TRUE(ResetDeviceForDisplayMode(context_));
  EXPECT_EQ(shape(deferred->geometryTarget), (std::vector<uint32_t>{1024, 576, kDeferredFormat8Bit}));
  EXPECT_EQ(shape(deferred->lightTarget), (std::vector<uint32_t>{1024, 576, kDeferredFormatFloat16}));
  EXPECT_EQ(deferred->overlayTarget, GetScreenRenderTextures()->entries[kDeferredOverlayTableEntry].texture);
  EXPECT_EQ(deferred->depthTarget, GetScreenRenderTextures()->entries[kDeferredDepthTableEntry].texture);
  EXPECT_EQ(post->pfx.enabled, 0);
  ASSERT_NE(GetStageRenderTargets()->targets[0], nullptr);
  EXPECT_EQ(shape(GetStageRenderTargets()->targets[0]), (std::vector<uint32_t>{512, 256, hxgl::kTexFormatA8R8G8B8}));
  // Made again after the reset in the order their users borrow from each
  // other: the 2D table first, then the deferred lighting (its float light
  // target), then the stage.
  const std::vector<std::string> calls = capture_.Calls();
  const size_t reset = Find(calls, "Reset ");
  const size_t light = Find(calls, "CreateTexture 1024 576 1 1 113 ", reset);
  const size_t stage = Find(calls, "CreateTexture 512 256 ", reset);
  ASSERT_LT(stage, calls.size());
  size_t screenSizedBeforeLight = 0;
  for (size_t i = reset; i < light; ++i) screenSizedBeforeLight += calls[i].rfind("CreateTexture 1024 576 ", 0) == 0;
  EXPECT_GE(screenSizedBeforeLight, static_cast<size_t>(kScreenRenderTextureCount));
  EXPECT_LT(light, stage);
  EXPECT_EQ(Find(calls, "CreateTexture 96 96 "), calls.size());

  // A failed reset leaves them released; the next one brings them back.
  capture_.FailResets(1);
  EXPECT_FALSE(ResetDeviceForDisplayMode(context_));
  EXPECT_EQ(deferred->geometryTarget, nullptr);
  EXPECT_EQ(deferred->overlayTarget, nullptr);
  EXPECT_EQ(GetStageRenderTargets()->targets[0], nullptr);
  ASSERT_TRUE(ResetDeviceForDisplayMode(context_));
  EXPECT_EQ(shape(deferred->geometryTarget), (std::vector<uint32_t>{1024, 576, kDeferredFormat8Bit}));
  EXPECT_NE(GetStageRenderTargets()->targets[0], nullptr);

  DestroyStageRenderTargets();
  DestroyDeferredLightingMgr();
  DestroyPostEffectManager();
  EXPECT_EQ(GetProgramHeap().heap.GetFreeBytes(), heapFree);
  EXPECT_EQ(hxgl::GetSystemAllocator()->GetUsedBlockCount(), systemBlocks);
}

TEST_F(DeviceContextTest, TheFilterSettingGivesTheSamplersTheirAnisotropy) {
  struct Case {
    int32_t filter;
    uint32_t expected;
  };
  // The device reports 2; the best filter asks for at least 4.
  for (const Case c : {Case{0, 4}, Case{1, 1}, Case{2, 1}}) {
    GetGameSettings().filter.store(c.filter);
    capture_.ClearCalls();
    ASSERT_TRUE(ResetDeviceForDisplayMode(context_));
    EXPECT_EQ(AnisotropyOfSamplers(capture_.Calls("SetSamplerState")),
              std::vector<uint32_t>(g::kSamplerCount, c.expected))
        << "filter " << c.filter;
  }
}

TEST_F(DeviceContextTest, FloatTargetsOnlyAtPostEffectZero) {
  for (const int32_t level : {0, 1, 2}) {
    GetGameSettings().postEffect.store(level);
    EXPECT_EQ(IsFloat16TargetSupported(context_), level == 0) << level;
  }
  GetGameSettings().postEffect.store(0);
  context_->creation.d3d = nullptr;
  EXPECT_FALSE(IsFloat16TargetSupported(context_));
}

TEST_F(DeviceContextTest, AFailedResetReturnsFalseAndKeepsTheDevice) {
  capture_.FailResets(1);
  EXPECT_FALSE(ResetDeviceForDisplayMode(context_));
  EXPECT_EQ(hxgl::GetGraphicsDevice(), device_);
  ASSERT_TRUE(ResetDeviceForDisplayMode(context_));
  EXPECT_TRUE(device_->BeginScene(hxgl::kClearColorTargets, hxgl::S_DX9_GD_COLOR{}, 1.0f, 0));
  device_->EndScene();
}

TEST_F(DeviceContextTest, AnUnavailableModeIsNotReset) {
  capture_.SetAdapterModes({g::DisplayMode{640, 480, 60, g::kFmtX8R8G8B8}});
  GetGameSettings().resolution.store(3);
  capture_.ClearCalls();
  EXPECT_FALSE(ResetDeviceForDisplayMode(context_));
  EXPECT_TRUE(capture_.Calls("Reset").empty());
}

TEST_F(DeviceContextTest, VsyncSetsTheFrameRateAndResets) {
  struct Case {
    int32_t vsync, ticks, fps, interval;
  };
  for (const Case c : {Case{2, 2, 30, 1}, Case{0, 1, 60, 0}, Case{1, 1, 60, 1}}) {
    capture_.ClearCalls();
    EXPECT_TRUE(SetVsyncSetting(c.vsync));
    EXPECT_EQ(GetGameSettings().vsync.load(), c.vsync);
    EXPECT_EQ(GetCurrentTicksPerFrame(), c.ticks);
    EXPECT_EQ(GetBaseFramesPerSecond(), c.fps);
    EXPECT_EQ(capture_.Calls("Reset").size(), 1u);
    EXPECT_EQ(device_->GetDisplayMode().intervalCode, c.interval);
  }
}

TEST_F(DeviceContextTest, OnlyASwitchToOrFromPostEffectZeroResets) {
  struct Case {
    int32_t from, to;
    size_t resets;
  };
  for (const Case c : {Case{1, 2, 0}, Case{1, 0, 1}, Case{0, 2, 1}, Case{2, 2, 0}}) {
    DetailChoice choice;
    choice.postEffect = c.from;
    GetGameSettings().postEffect.store(c.from);
    capture_.ClearCalls();
    SetPostEffectLevel(&choice, c.to);
    EXPECT_EQ(capture_.Calls("Reset").size(), c.resets) << c.from << " -> " << c.to;
    EXPECT_EQ(GetGameSettings().postEffect.load(), c.to);
    EXPECT_EQ(choice.postEffect, c.to);
  }
}

TEST_F(DeviceContextTest, PresetsStoreTheirDetailValues) {
  DetailChoice choice;
  choice.postEffect = 1;
  ApplyQualityPresetFromWindow(&choice, 2);
  const GameSettings& s = GetGameSettings();
  EXPECT_EQ(s.setting.load(), 2);
  EXPECT_EQ((std::vector<int32_t>{s.character, s.fog, s.lod, s.texture, s.shadow, s.shader, s.postEffect}),
            (std::vector<int32_t>{2, 2, 2, 2, 1, 2, 2}));
  EXPECT_EQ(choice.shadow, 1);
  ApplyQualityPresetFromWindow(&choice, 3);
  EXPECT_EQ(s.setting.load(), 3);
  EXPECT_EQ(s.character.load(), 2);
  ApplyQualityPresetFromWindow(&choice, 7);
  EXPECT_EQ(s.setting.load(), 3);
}

TEST_F(DeviceContextTest, ChangeResolutionRemembersThePreviousType) {
  ResolutionChoice choice{3, 11};
  ChangeResolution(2, &choice);
  EXPECT_EQ(GetGameSettings().resolution.load(), 2);
  EXPECT_EQ(choice.current, 2);
  EXPECT_EQ(choice.previous, 3);
  EXPECT_EQ(device_->GetDisplayMode().width, 1024);
  // The same type, or one outside the table, changes nothing.
  ChangeResolution(2, &choice);
  ChangeResolution(11, &choice);
  EXPECT_EQ(choice.previous, 3);
  EXPECT_EQ(GetGameSettings().resolution.load(), 2);
}

TEST_F(DeviceContextTest, ToggleWindowModeResetsThenShowsABlackPicture) {
  GetGameSettings().resolution.store(3);
  context_->windowed = 1;
  context_->desktopAspect = kAspect16x9;
  capture_.ClearCalls();
  ASSERT_TRUE(ToggleWindowMode(context_));
  EXPECT_EQ(context_->windowed, 0);
  EXPECT_EQ(context_->creation.reset.windowed, 0u);
  EXPECT_EQ(context_->resetPending, 0);
  const std::vector<std::string> calls = capture_.Calls();
  // Full screen at the whole type size, then the black clear and the
  // viewport of the picture.
  const size_t reset = Find(calls, "Reset 1280 720 ");
  ASSERT_LT(reset, calls.size());
  EXPECT_NE(calls[reset].find(" 0 0 0 0 0 "), std::string::npos) << calls[reset];  // not windowed
  const size_t clear = Find(calls, "Clear 0 - 7 4278190080 1 0", reset);
  ASSERT_LT(clear, calls.size());
  EXPECT_LT(Find(calls, "SetViewport", clear), calls.size());
  EXPECT_EQ(capture_.Calls("Reset").size(), 1u);

  // Back to a window: one reset, as the width stays.
  capture_.ClearCalls();
  ASSERT_TRUE(ToggleWindowMode(context_));
  EXPECT_EQ(context_->windowed, 1);
  EXPECT_EQ(context_->creation.reset.windowed, 1u);
  EXPECT_EQ(capture_.Calls("Reset").size(), 1u);
  EXPECT_EQ(context_->clientWidth, 1280);
  EXPECT_EQ(context_->clientHeight, 720);
  pf::testkit::WindowScript::WindowState state;
  ASSERT_TRUE(pf::testkit::WindowScript().State(window_, &state));
  // Centred on the 1920 x 1080 desktop with the client size as outer size.
  EXPECT_EQ(state.rect.left, 320);
  EXPECT_EQ(state.rect.top, 180);
}

TEST_F(DeviceContextTest, ALostDeviceGetsTheTwoDPicturesBack) {
  ASSERT_TRUE(CreateScreenRenderTextures(GetScreenWidth(), GetRenderHeight(), false));
  SaveRenderTargetContents(context_);
  // Entry 2 is the float target, kept only at PostEffect 0.
  for (int32_t i = 0; i < kSavedTargetCount; ++i) EXPECT_EQ(context_->savedTargets[i] != nullptr, i != 2) << i;

  // A texture left bound: the resolver unbinds it before the device
  // layer's reset, which then marks the reset for the pump.
  hxgl::CDX9Texture* bound = device_->CreateTexture(16, 16, hxgl::kTexFormatA8R8G8B8);
  ASSERT_NE(bound, nullptr);
  device_->SetTexture(2, &bound->slot);
  capture_.ClearCalls();
  capture_.LoseDeviceAfterPresents(1);
  for (int i = 0; i < 3; ++i) device_->Present();
  EXPECT_EQ(context_->resetPending, 1);
  const std::vector<std::string> recovery = capture_.Calls();
  const size_t reset = Find(recovery, "Reset ");
  ASSERT_LT(reset, recovery.size());
  EXPECT_LT(Find(recovery, "SetTexture 2 -"), reset);
  // The pump's follow-up puts the four saved pictures back and lets the
  // copies go.
  capture_.ClearCalls();
  FinishDeviceReset(context_);
  EXPECT_EQ(context_->resetPending, 0);
  EXPECT_EQ(capture_.Calls("UpdateSurface").size(), 4u);
  for (g::CSurface9* saved : context_->savedTargets) EXPECT_EQ(saved, nullptr);
  bound->Release();
}

// Each switch unbinds the texture stages before its reset; going back to a
// window of the same width resets once and shows no cursor again.
TEST_F(DeviceContextTest, ToggleWindowModeUnbindsBeforeItsResetAndResetsOnceForTheSameWidth) {
  GetGameSettings().resolution.store(3);
  context_->windowed = 1;
  context_->desktopAspect = kAspect16x9;
  hxgl::CDX9Texture* texture = device_->CreateTexture(16, 16, hxgl::kTexFormatA8R8G8B8);
  ASSERT_NE(texture, nullptr);
  for (const uint8_t windowedAfter : {0, 1}) {
    SCOPED_TRACE(windowedAfter);
    device_->SetTexture(5, &texture->slot);
    capture_.ClearCalls();
    ASSERT_TRUE(ToggleWindowMode(context_));
    EXPECT_EQ(context_->windowed, windowedAfter);
    const std::vector<std::string> calls = capture_.Calls();
    const size_t reset = Find(calls, "Reset ");
    ASSERT_LT(reset, calls.size());
    EXPECT_LT(Find(calls, "SetTexture 5 -"), reset);
    EXPECT_EQ(capture_.Calls("Reset").size(), 1u);
    EXPECT_TRUE(capture_.Calls("ShowCursor").empty());
  }
  texture->Release();
}

// After the device layer's own recovery a built post-effect path is built
// again; here its technique files are gone, so it ends disabled.
TEST_F(DeviceContextTest, ALostDeviceRebuildsABuiltPostEffectPath) {
  constexpr uint32_t kHeapBytes = 1u << 20;
  ScopedProgramHeap heap(kHeapBytes);
  ASSERT_TRUE(heap.ok());
  ASSERT_TRUE(CreateScreenRenderTextures(GetScreenWidth(), GetRenderHeight(), false));
  CPostEffectManager* post = CreatePostEffectManager();
  ASSERT_NE(post, nullptr);
  PostEffectMgr::Setup(post);
  post->built = 1;
  post->pfx.enabled = 1;
  capture_.LoseDeviceAfterPresents(1);
  for (int i = 0; i < 3; ++i) device_->Present();
  ASSERT_EQ(context_->resetPending, 1);
  EXPECT_EQ(post->pfx.enabled, 1);
  FinishDeviceReset(context_);
  EXPECT_EQ(context_->resetPending, 0);
  EXPECT_EQ(post->pfx.enabled, 0);
  // Without a built path the reset still releases what the manager holds
  // and does not turn the path back on.
  post->built = 0;
  post->pfx.enabled = 1;
  context_->resetPending = 1;
  FinishDeviceReset(context_);
  EXPECT_EQ(post->pfx.enabled, 0);
  EXPECT_EQ(post->pfx.system, nullptr);
  DestroyPostEffectManager();
}

// A full-screen 3D scene losing the window: the pause takes the letterboxed
// picture into the scene-copy target, then the 2D targets are saved; an
// already paused scene only saves them.
TEST_F(DeviceContextTest, DeactivationSnapshotsTheLetterboxedPictureBeforeSavingTheTargets) {
  struct SceneScreen : CFrame {
    void Update() override {}
    void PrepareDraw() override {}
    bool IsDone() override { return false; }
    void Draw() override {}
  };
  GetGameSettings().windowMode.store(0);
  GetGameSettings().resolution.store(2);  // 1024 x 768, picture 576 tall
  context_->windowed = 0;
  context_->desktopAspect = kAspect4x3;
  ASSERT_TRUE(ApplyDisplayMode(context_));
  ASSERT_EQ(context_->viewportY, 96);
  ASSERT_TRUE(CreateScreenRenderTextures(GetScreenWidth(), GetRenderHeight(), false));
  const g::CSurface9* sceneCopy =
      GetScreenRenderTextures()->entries[kSceneCopyRenderTargetEntry].texture->LevelSurface(0)->d3d;
  SceneScreen screen;
  screen.flags = 2;
  GetGameSystem()->currentFrame.store(&screen);
  const struct {
    uint32_t modeFlags;
    size_t snapshots;
  } cases[] = {{0, 1}, {0x100, 0}, {0x80, 0}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.modeFlags);
    InitGameModeState()->flagsA.store(c.modeFlags);
    ReleaseSavedTargets(context_);
    capture_.ClearCalls();
    WndProc(pf::wnd::HWnd{}, pf::wnd::kWmActivate, pf::wnd::kWaInactive, 0);
    const std::vector<std::string> calls = Calls();
    const std::vector<std::string> stretches = Calls("StretchRect");
    ASSERT_EQ(stretches.size(), c.snapshots);
    if (c.snapshots != 0) {
      EXPECT_NE(stretches[0].find("0,96,1024,672"), std::string::npos) << stretches[0];
      EXPECT_NE(stretches[0].find(" #" + std::to_string(sceneCopy->Id()) + " "), std::string::npos) << stretches[0];
      EXPECT_EQ(stretches[0].substr(stretches[0].size() - 2), " 1") << stretches[0];
      EXPECT_LT(Find(calls, "StretchRect"), Find(calls, "GetRenderTargetData"));
    }
    // The flag 0x80 scene may not pause and keeps its targets unsaved.
    EXPECT_EQ(context_->savedTargets[0] != nullptr, c.modeFlags != 0x80);
  }
  GetGameSystem()->currentFrame.store(nullptr);
  InitGameModeState();
}

// The demo event the window procedure sees: its types and its pauses.
bool g_demoPlaying = false;
bool g_demoAsking = false;
int g_demoPauses = 0;

// A running demo event losing the window: a playing one pauses (and, in
// full screen, keeps its picture for the skip question); one that asks
// already only keeps its targets; without one the scene rules apply.
TEST_F(DeviceContextTest, ARunningDemoEventPausesWhenTheWindowIsLost) {
  struct EventScreen : CFrame {
    void Update() override {}
    void PrepareDraw() override {}
    bool IsDone() override { return false; }
    void Draw() override {}
  };
  ScopedServices<&GetModeServices, &InstallModeServices> services;
  services->demoEventIsType = [](int32_t type) {
    return (type == 6 && (g_demoPlaying || g_demoAsking)) || (type == 7 && g_demoAsking);
  };
  services->pauseDemoEvent = [] { ++g_demoPauses; };
  ASSERT_TRUE(CreateScreenRenderTextures(GetScreenWidth(), GetRenderHeight(), false));
  EventScreen screen;
  screen.flags = 2;
  GetGameSystem()->currentFrame.store(&screen);
  const struct {
    const char* name;
    uint32_t message;
    pf::wnd::WParam wParam;
    bool playing;
    bool asking;
    uint32_t modeFlags;
    int pauses;
    size_t snapshots;
    bool saved;
    uint8_t drawSuspended;
    uint32_t pauseRequest;
    int32_t result;
  } cases[] = {
      {"DeactivatedWhilePlaying", pf::wnd::kWmActivate, pf::wnd::kWaInactive, true, false, 0, 1, 1, true, 0, 0, 0},
      {"DeactivatedWhileAsking", pf::wnd::kWmActivate, pf::wnd::kWaInactive, false, true, 0, 0, 0, true, 0, 0, 0},
      {"DeactivatedWithoutEvent", pf::wnd::kWmActivate, pf::wnd::kWaInactive, false, false, 0, 0, 1, true, 0, 0x60, 0},
      {"DeactivatedUnderFlag2", pf::wnd::kWmActivate, pf::wnd::kWaInactive, true, false, 0x2, 0, 0, false, 0, 0, 2},
      {"MinimisedWhilePlaying", pf::wnd::kWmSize, pf::wnd::kSizeMinimized, true, false, 0, 1, 0, false, 1, 0, 0},
      {"MinimisedWhileAsking", pf::wnd::kWmSize, pf::wnd::kSizeMinimized, false, true, 0, 0, 0, false, 0, 0, 0},
      {"MinimisedUnderFlag2", pf::wnd::kWmSize, pf::wnd::kSizeMinimized, true, false, 0x2, 0, 0, false, 0, 0, 2},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    GameModeState* state = InitGameModeState();
    state->flagsA.store(c.modeFlags);
    g_demoPlaying = c.playing;
    g_demoAsking = c.asking;
    g_demoPauses = 0;
    screen.drawSuspended = 0;
    screen.resultCode.store(0);
    context_->windowed = 0;
    ReleaseSavedTargets(context_);
    capture_.ClearCalls();
    WndProc(pf::wnd::HWnd{}, c.message, c.wParam, 0);
    EXPECT_EQ(g_demoPauses, c.pauses);
    EXPECT_EQ(Calls("StretchRect").size(), c.snapshots);
    EXPECT_EQ(context_->savedTargets[0] != nullptr, c.saved);
    EXPECT_EQ(screen.drawSuspended, c.drawSuspended);
    EXPECT_EQ(state->setRequestA.load(), c.pauseRequest);
    EXPECT_EQ(screen.resultCode.load(), c.result);
  }
  GetGameSystem()->currentFrame.store(nullptr);
  InitGameModeState();
}

TEST(DeviceContextWithoutDeviceTest, ThePauseSnapshotNeedsADeviceAndTheTable) {
  CDeviceLostResolver* context = GetDeviceContext();
  InitDeviceContext(context);
  EXPECT_FALSE(TakePauseSnapshot(context));
  ASSERT_TRUE(CreateScreenRenderTextures(1280, 720, false));
  EXPECT_FALSE(TakePauseSnapshot(context));
  DestroyScreenRenderTextures();
}

TEST(DeviceContextWithoutDeviceTest, TheRestoreWaitsForADevice) {
  CDeviceLostResolver* context = GetDeviceContext();
  InitDeviceContext(context);
  ASSERT_TRUE(CreateScreenRenderTextures(1280, 720, false));
  context->resetPending = 1;
  FinishDeviceReset(context);
  EXPECT_EQ(context->resetPending, 1);
  DestroyScreenRenderTextures();
  // Without the table there is nothing to restore.
  FinishDeviceReset(context);
  EXPECT_EQ(context->resetPending, 0);
  // Without a device the context's reset reports failure.
  EXPECT_FALSE(ResetDeviceForDisplayMode(context));
}

}  // namespace

namespace {

class DesignSpaceTest : public DeviceContextTest {
 protected:
  void SetUp() override {
    DeviceContextTest::SetUp();
    GetGameSettings().resolution.store(2);  // 1024 x 768, picture 576 tall
    ASSERT_TRUE(ResetDeviceForDisplayMode(context_));
    ASSERT_TRUE(device_->BeginScene(hxgl::kClearColorTargets, hxgl::S_DX9_GD_COLOR{}, 1.0f, 0));
    ASSERT_TRUE(device_->Begin2D());
  }
  void TearDown() override {
    device_->End2D();
    device_->EndScene();
    Set2DNativeCoordinates(false);
    DeviceContextTest::TearDown();
  }
  // The queued vertices' positions and depths.
  std::vector<std::vector<float>> Queued() {
    uint32_t count = 0;
    const hxgl::S_DX9_GD_BATCH_VERTEX* v = device_->PendingBatchVertices(&count);
    std::vector<std::vector<float>> out;
    for (uint32_t i = 0; v != nullptr && i < count; ++i) out.push_back({v[i].x, v[i].y, v[i].z});
    return out;
  }
};

TEST_F(DesignSpaceTest, DesignCoordinatesScaleToThePictureAndDepthIsClamped) {
  const uint32_t before = static_cast<uint32_t>(Queued().size());
  DrawLine2DScaled(0.0f, 0.0f, 1280.0f, 720.0f, hxgl::S_DX9_GD_COLOR{}, 2.0f);
  const std::vector<std::vector<float>> queued = Queued();
  ASSERT_EQ(queued.size(), before + 2);
  const std::vector<float>& end = queued.back();
  EXPECT_FLOAT_EQ(end[0], 1024.0f);
  EXPECT_FLOAT_EQ(end[1], 576.0f);
  EXPECT_FLOAT_EQ(end[2], 0.9999f);

  Set2DNativeCoordinates(true);
  DrawLine2DScaled(0.0f, 0.0f, 1280.0f, 720.0f, hxgl::S_DX9_GD_COLOR{}, -1.0f);
  const std::vector<float> native = Queued().back();
  EXPECT_FLOAT_EQ(native[0], 1280.0f);
  EXPECT_FLOAT_EQ(native[1], 720.0f);
  EXPECT_FLOAT_EQ(native[2], 0.0f);
}

TEST_F(DesignSpaceTest, OnlyACapturedPictureIsScaledAsAQuad) {
  hxgl::CDX9Texture* picture = device_->CreateSurfaceTexture(1024, 576, 1, hxgl::kTexFormatA8R8G8B8, 0, 0);
  hxgl::CDX9Texture* sprite = device_->CreateSurfaceTexture(64, 64, 1, hxgl::kTexFormatA8R8G8B8, 0, 0);
  ASSERT_NE(picture, nullptr);
  ASSERT_NE(sprite, nullptr);
  EXPECT_TRUE(RenderTargetMatchesScreen(picture));
  EXPECT_FALSE(RenderTargetMatchesScreen(sprite));
  EXPECT_FALSE(RenderTargetMatchesScreen(nullptr));
  const float rect[4] = {0.0f, 0.0f, 640.0f, 360.0f};
  const float texRect[4] = {0.0f, 0.0f, 1.0f, 1.0f};
  for (hxgl::CDX9Texture* texture : {picture, sprite}) {
    DrawTexturedRectScaled(rect, texture, texRect, hxgl::S_DX9_GD_COLOR{}, 0.5f);
    float right = 0.0f;
    float bottom = 0.0f;
    // Quads are moved by -0.5 onto pixel centres.
    for (const std::vector<float>& v : Queued()) {
      right = std::max(right, v[0] + 0.5f);
      bottom = std::max(bottom, v[1] + 0.5f);
    }
    EXPECT_FLOAT_EQ(right, texture == picture ? 512.0f : 640.0f);
    EXPECT_FLOAT_EQ(bottom, texture == picture ? 288.0f : 360.0f);
    device_->FlushBatch();
  }
  picture->Release();
  sprite->Release();
}

}  // namespace
