// The graphics device: adapter and creation, the reset rules, the fault
// hooks, locks and copies, refused arguments, draws and the trace.

#include <gtest/gtest.h>

#include <cstring>
#include <functional>
#include <set>
#include <string>
#include <vector>

#include "pf/gfx.h"
#include "platform/gfx/device_impl.h"
#include "platform/testkit/shader_blob_writer.h"
#include "platform/testkit/window_script.h"
#include "tests/platform/gfx/device_fixture.h"

namespace pf::gfx::test {
namespace {

// --- Adapter, caps and creation ---

TEST_F(DeviceTest, AdapterModeIsTheDesktopAndTheModeListFitsIt) {
  // The fixture has already made the Direct3D object by now, so a match shows that the mode
  // follows the desktop at the time of the call and was not fixed at creation.
  testkit::WindowScript().SetDesktop(1280, 1024);
  DisplayMode mode;
  ASSERT_EQ(d3d_->GetAdapterDisplayMode(0, &mode), S_OK);
  EXPECT_EQ(mode.width, 1280u);
  EXPECT_EQ(mode.height, 1024u);
  EXPECT_EQ(mode.format, kFmtX8R8G8B8);

  // The list must rise strictly by width and then by height, which also rules out the same size
  // appearing twice. For example, 1280 x 1024 may follow 1280 x 720 because only the height grows.
  const uint32_t count = d3d_->GetAdapterModeCount(0, kFmtX8R8G8B8);
  ASSERT_GT(count, 0u);
  bool sawDesktop = false;
  DisplayMode previous{};
  for (uint32_t i = 0; i < count; ++i) {
    DisplayMode m;
    ASSERT_EQ(d3d_->EnumAdapterModes(0, kFmtX8R8G8B8, i, &m), S_OK);
    EXPECT_LE(m.width, 1280u);
    EXPECT_LE(m.height, 1024u);
    EXPECT_TRUE(m.width > previous.width ||
                (m.width == previous.width && m.height > previous.height));
    // Fitting inside the desktop is not enough: its own size has to be one of the entries.
    sawDesktop |= m.width == 1280 && m.height == 1024;
    previous = m;
  }
  EXPECT_TRUE(sawDesktop);
  DisplayMode past;
  // Valid indices run from 0 to count - 1, so count itself is refused. Asking for the modes of a
  // format with an alpha channel is no error; it simply has none.
  EXPECT_EQ(d3d_->EnumAdapterModes(0, kFmtX8R8G8B8, count, &past), D3DERR_INVALIDCALL);
  EXPECT_EQ(d3d_->GetAdapterModeCount(0, kFmtA8R8G8B8), 0u);

  // A list set through the capture replaces the generated one and keeps its given order: 640 x 480
  // stays at index 1 although it is smaller than the entry before it.
  capture_.SetAdapterModes({{800, 600, 60, kFmtX8R8G8B8}, {640, 480, 75, kFmtX8R8G8B8}});
  ASSERT_EQ(d3d_->GetAdapterModeCount(0, kFmtX8R8G8B8), 2u);
  DisplayMode second;
  ASSERT_EQ(d3d_->EnumAdapterModes(0, kFmtX8R8G8B8, 1, &second), S_OK);
  EXPECT_EQ(second.width, 640u);
  EXPECT_EQ(second.refreshRate, 75u);
}

TEST_F(DeviceTest, OnlyTheSdkVersionMakesAnObjectAndThereIsNoExObject) {
  // A wrong version is reported by a null object, since this function has no result code to
  // return.
  EXPECT_EQ(Direct3DCreate9(31), nullptr);
  // The pointer starts as a non-null marker, so finding null afterwards proves that the refusal
  // clears it.
  void* ex = reinterpret_cast<void*>(1);
  EXPECT_EQ(d3d_->QueryEx(&ex), E_NOINTERFACE);
  EXPECT_EQ(ex, nullptr);
}

TEST_F(DeviceTest, CheckDeviceFormatAnswersForTheListAndRefusesWhatIsOutsideIt) {
  struct Case {
    const char* what;
    uint32_t adapter, type, adapterFormat, usage, rtype, format;
    HResult expected;
  };
  // Two kinds of refusal are kept apart. D3DERR_NOTAVAILABLE answers a well-formed question with
  // no, such as a DXT render target; D3DERR_INVALIDCALL means that an argument lies outside what
  // the function accepts at all, such as format 50 or a second adapter.
  const Case cases[] = {
      {"16-bit float target", 0, kDevTypeHal, kFmtX8R8G8B8, kUsageRenderTarget, kRtypeSurface,
       kFmtA16B16G16R16F, S_OK},
      {"depth surface", 0, kDevTypeHal, kFmtX8R8G8B8, kUsageDepthStencil, kRtypeSurface,
       kFmtD24S8, S_OK},
      {"depth texture", 0, kDevTypeHal, kFmtX8R8G8B8, kUsageDepthStencil, kRtypeTexture,
       kFmtD16, S_OK},
      {"sRGB target", 0, kDevTypeHal, kFmtX8R8G8B8, kUsageRenderTarget | kUsageQuerySrgbWrite,
       kRtypeTexture, kFmtA8R8G8B8, S_OK},
      {"DXT texture", 0, kDevTypeHal, kFmtX8R8G8B8, 0, kRtypeTexture, kFmtDxt5, S_OK},
      {"DXT target", 0, kDevTypeHal, kFmtX8R8G8B8, kUsageRenderTarget, kRtypeTexture, kFmtDxt1,
       D3DERR_NOTAVAILABLE},
      {"colour as depth", 0, kDevTypeHal, kFmtX8R8G8B8, kUsageDepthStencil, kRtypeSurface,
       kFmtA8R8G8B8, D3DERR_NOTAVAILABLE},
      {"sRGB write without target", 0, kDevTypeHal, kFmtX8R8G8B8, kUsageQuerySrgbWrite,
       kRtypeTexture, kFmtA8R8G8B8, D3DERR_NOTAVAILABLE},
      {"float32 filtering", 0, kDevTypeHal, kFmtX8R8G8B8, kUsageQueryFilter, kRtypeTexture,
       kFmtR32F, D3DERR_NOTAVAILABLE},
      {"reference device", 0, kDevTypeRef, kFmtX8R8G8B8, 0, kRtypeTexture, kFmtA8R8G8B8,
       D3DERR_NOTAVAILABLE},
      {"format off the list (L8)", 0, kDevTypeHal, kFmtX8R8G8B8, 0, kRtypeTexture, 50,
       D3DERR_INVALIDCALL},
      {"usage off the list (N-patches)", 0, kDevTypeHal, kFmtX8R8G8B8, 0x100, kRtypeTexture,
       kFmtA8R8G8B8, D3DERR_INVALIDCALL},
      {"second adapter", 1, kDevTypeHal, kFmtX8R8G8B8, 0, kRtypeTexture, kFmtA8R8G8B8,
       D3DERR_INVALIDCALL},
      {"display format with alpha", 0, kDevTypeHal, kFmtA8R8G8B8, 0, kRtypeTexture,
       kFmtA8R8G8B8, D3DERR_INVALIDCALL},
      {"vertex buffer type", 0, kDevTypeHal, kFmtX8R8G8B8, 0, kRtypeVertexBuffer,
       kFmtVertexData, D3DERR_INVALIDCALL},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(d3d_->CheckDeviceFormat(c.adapter, c.type, c.adapterFormat, c.usage, c.rtype,
                                      c.format),
              c.expected)
        << c.what;
  }
  // The same split holds for multisampling: R32F is a known format that lacks the sample count,
  // while format 50 is refused even with a sample type of 0.
  uint32_t quality = 0;
  EXPECT_EQ(d3d_->CheckDeviceMultiSampleType(0, kDevTypeHal, kFmtA8R8G8B8, true, kMultisample4,
                                             &quality),
            S_OK);
  EXPECT_EQ(quality, 1u);
  EXPECT_EQ(d3d_->CheckDeviceMultiSampleType(0, kDevTypeHal, kFmtR32F, true, kMultisample2,
                                             &quality),
            D3DERR_NOTAVAILABLE);
  EXPECT_EQ(d3d_->CheckDeviceMultiSampleType(0, kDevTypeHal, 50, true, 0, &quality),
            D3DERR_INVALIDCALL);
}

TEST_F(DeviceTest, CapsCarryTheReadValuesAndTheOverrides) {
  Caps caps;
  ASSERT_EQ(d3d_->GetDeviceCaps(0, kDevTypeHal, &caps), S_OK);
  EXPECT_EQ(caps.maxAnisotropy, 16u);
  EXPECT_EQ(caps.numSimultaneousRTs, 4u);
  EXPECT_EQ(caps.maxVertexBlendMatrices, 4u);
  EXPECT_TRUE(caps.primitiveMiscCaps & kPmiscCapsIndependentWriteMasks);
  EXPECT_TRUE(caps.primitiveMiscCaps & kPmiscCapsSeparateAlphaBlend);
  EXPECT_TRUE(caps.textureFilterCaps & kPtfilterCapsMinfAnisotropic);
  EXPECT_TRUE(caps.textureFilterCaps & kPtfilterCapsMagfAnisotropic);
  EXPECT_FALSE(caps.textureCaps & kPtextureCapsPow2);
  EXPECT_TRUE(caps.devCaps & kDevCapsHwTransformAndLight);

  EXPECT_TRUE(caps.primitiveMiscCaps & kPmiscCapsIndependentWriteMasks);

  // These overrides are set after the object exists and after its caps were read once, so the next
  // query has to pick them up afresh.
  capture_.SetMaxAnisotropy(2).SetPow2TexturesOnly(true).SetNoHardwareVertexProcessing(true);
  capture_.SetMaxVertexBlendMatrices(2);
  capture_.RemovePrimitiveMiscCaps(kPmiscCapsIndependentWriteMasks);
  ASSERT_EQ(d3d_->GetDeviceCaps(0, kDevTypeHal, &caps), S_OK);
  EXPECT_FALSE(caps.primitiveMiscCaps & kPmiscCapsIndependentWriteMasks);
  // Taking away one capability bit must leave its neighbours in the same word alone.
  EXPECT_TRUE(caps.primitiveMiscCaps & kPmiscCapsSeparateAlphaBlend);
  EXPECT_EQ(caps.maxAnisotropy, 2u);
  EXPECT_EQ(caps.maxVertexBlendMatrices, 2u);
  EXPECT_TRUE(caps.textureCaps & kPtextureCapsPow2);
  EXPECT_FALSE(caps.devCaps & kDevCapsHwTransformAndLight);

  // Hardware vertex processing has just been switched off, so the default flags of MakeDevice
  // would be refused; the device must ask for software processing.
  ASSERT_EQ(MakeDevice(kCreateSoftwareVertexProcessing | kCreateMultithreaded), S_OK);
  CTexture9* texture = nullptr;
  // The power-of-two override must reach creation as well as the caps: 196 is not a power of two
  // and is refused, while 256 x 256 passes.
  EXPECT_EQ(device_->CreateTexture(256, 196, 1, 0, kFmtA8R8G8B8, kPoolManaged, &texture),
            D3DERR_INVALIDCALL);
  EXPECT_EQ(texture, nullptr);
  ASSERT_EQ(device_->CreateTexture(256, 256, 1, 0, kFmtA8R8G8B8, kPoolManaged, &texture), S_OK);
  texture->Release();
}

TEST_F(DeviceTest, CreateDeviceTakesOnlyTheListedBehaviourFlags) {
  struct Case {
    uint32_t flags;
    HResult expected;
  };
  // Exactly one of software (0x20), hardware (0x40) and mixed (0x80) processing must be chosen;
  // 0x04 is the multithreaded bit and may be added to it. So 0x44 passes, 0x64 names two kinds and
  // 0x04 alone names none.
  const Case cases[] = {
      {0x44, S_OK},  {0x24, S_OK},  {0x40, S_OK},  {0x20, S_OK},
      {0x64, D3DERR_INVALIDCALL},   // both kinds of vertex processing
      {0x84, S_OK},                 // mixed
      {0xC4, D3DERR_INVALIDCALL},   // mixed and hardware
      {0x54, D3DERR_INVALIDCALL},   // pure device
      {0x04, D3DERR_INVALIDCALL},   // none
  };
  for (const Case& c : cases) {
    EXPECT_EQ(MakeDevice(c.flags), c.expected) << std::hex << c.flags;
    // MakeDevice drops the previous device and nulls the pointer before it creates, so after a
    // refusal the pointer must be null and not still hold the device of the case before.
    EXPECT_EQ(device_ != nullptr, c.expected == S_OK);
  }
}

TEST_F(DeviceTest, MixedDevicesSwitchSoftwareProcessingBothWays) {
  // Only a mixed device may switch in both directions. The state is read through Impl() to see
  // that the flag really changed and not just that the call reported success.
  ASSERT_EQ(MakeDevice(kCreateMixedVertexProcessing), S_OK);
  EXPECT_FALSE(device_->Impl().state.softwareVertexProcessing);  // starts on hardware
  EXPECT_EQ(device_->SetSoftwareVertexProcessing(true), S_OK);
  EXPECT_TRUE(device_->Impl().state.softwareVertexProcessing);
  EXPECT_EQ(device_->SetSoftwareVertexProcessing(false), S_OK);
  EXPECT_FALSE(device_->Impl().state.softwareVertexProcessing);
  ASSERT_EQ(MakeDevice(kCreateSoftwareVertexProcessing), S_OK);
  // A device made for software processing cannot be turned to hardware, so switching it off is
  // refused.
  EXPECT_EQ(device_->SetSoftwareVertexProcessing(false), D3DERR_INVALIDCALL);
}

TEST_F(DeviceTest, PresentParametersAreCompletedOrRefused) {
  PresentParams p;  // windowed, zero size, unknown format, no back-buffer count
  // CreateDevice is called directly because MakeDevice takes its parameters by value, and the
  // completed fields would be lost with that copy. The device still goes into the fixture's
  // member, so TearDown releases it.
  ASSERT_EQ(d3d_->CreateDevice(0, kDevTypeHal, window_, 0x44, &p, &device_), S_OK);
  EXPECT_EQ(p.backBufferWidth, 800u);  // the popup window's client area
  EXPECT_EQ(p.backBufferHeight, 600u);
  EXPECT_EQ(p.backBufferFormat, kFmtX8R8G8B8);
  EXPECT_EQ(p.backBufferCount, 1u);

  struct Case {
    const char* what;
    std::function<void(PresentParams&)> change;
  };
  // Each entry breaks one rule in parameters that are otherwise good. Intervals are single bits,
  // with three being 4, so the number 3 is no valid choice. The lambdas with two assignments use
  // the comma operator to change both fields in one statement.
  const Case cases[] = {
      {"four back buffers", [](PresentParams& q) { q.backBufferCount = 4; }},
      {"copy with two buffers",
       [](PresentParams& q) { q.swapEffect = kSwapEffectCopy, q.backBufferCount = 2; }},
      {"interval three as 3", [](PresentParams& q) { q.presentationInterval = 3; }},
      {"refresh rate in a window", [](PresentParams& q) { q.fullScreenRefreshRateInHz = 60; }},
      {"full screen at an unlisted size",
       [](PresentParams& q) { q.windowed = false, q.backBufferWidth = 1000; }},
      {"16-bit float back buffer", [](PresentParams& q) { q.backBufferFormat = kFmtA16B16G16R16F; }},
      {"colour as automatic depth", [](PresentParams& q) { q.autoDepthStencilFormat = kFmtA8R8G8B8; }},
      {"unknown flag", [](PresentParams& q) { q.flags = 0x100; }},
  };
  for (const Case& c : cases) {
    // Each change is tried on creation and on Reset. The parameters are rebuilt in between because
    // creation can write completed values into the structure it is given, which would blur the
    // second check.
    PresentParams q = Windowed();
    c.change(q);
    CDevice9* refused = nullptr;
    EXPECT_EQ(d3d_->CreateDevice(0, kDevTypeHal, window_, 0x44, &q, &refused), D3DERR_INVALIDCALL)
        << c.what;
    EXPECT_EQ(refused, nullptr);
    q = Windowed();
    c.change(q);
    EXPECT_EQ(device_->Reset(&q), D3DERR_INVALIDCALL) << c.what;
  }
  // After all those refused resets a good one must still work. Full screen needs a listed size,
  // which 1280 x 720 is and 1000 x 480 above is not, and the display mode then reports that size.
  PresentParams good = Windowed(1280, 720);
  good.windowed = false;
  EXPECT_EQ(device_->Reset(&good), S_OK);
  DisplayMode mode;
  ASSERT_EQ(device_->GetDisplayMode(0, &mode), S_OK);
  EXPECT_EQ(mode.width, 1280u);
  EXPECT_EQ(mode.height, 720u);
}

// --- The reset rules ---

TEST_F(DeviceTest, ALiveDefaultPoolTextureMakesResetFailUntilItIsReleased) {
  ASSERT_EQ(MakeDevice(), S_OK);
  CTexture9* target = nullptr;
  ASSERT_EQ(device_->CreateTexture(256, 256, 1, kUsageRenderTarget, kFmtA8R8G8B8, kPoolDefault,
                                   &target),
            S_OK);
  // The raw number pins the value of the error code, where a named constant would only agree with
  // itself.
  PresentParams p = Windowed();
  EXPECT_EQ(device_->Reset(&p), static_cast<HResult>(0x8876086Cu));
  // The refused Reset is not without effect: the device is left waiting for a reset and Present
  // reports it as lost, until the texture is released and a later Reset succeeds.
  EXPECT_EQ(device_->TestCooperativeLevel(), D3DERR_DEVICENOTRESET);
  EXPECT_EQ(device_->Present(nullptr, nullptr, wnd::HWnd{}, nullptr), D3DERR_DEVICELOST);
  // A count of 0 shows that the caller held the last reference, which is what stood in the way of
  // the reset.
  EXPECT_EQ(target->Release(), 0u);
  EXPECT_EQ(device_->Reset(&p), S_OK);
  EXPECT_EQ(device_->TestCooperativeLevel(), S_OK);
}

TEST_F(DeviceTest, AReleasedTextureLeftBoundDiesWithTheResetItDoesNotBlock) {
  ASSERT_EQ(MakeDevice(), S_OK);
  CTexture9* texture = nullptr;
  ASSERT_EQ(device_->CreateTexture(64, 64, 1, kUsageDynamic, kFmtA8R8G8B8, kPoolDefault,
                                   &texture),
            S_OK);
  ASSERT_EQ(device_->SetTexture(3, texture), S_OK);
  // Binding took its own reference, so the caller's release leaves 1. What blocks a reset is a
  // reference held by the caller; one held only by a binding is dropped by the reset itself.
  EXPECT_EQ(texture->Release(), 1u);  // the binding's reference
  PresentParams p = Windowed();
  EXPECT_EQ(device_->Reset(&p), S_OK);
  // The reset has cleared the slot and with it the last reference, so the local pointer must not
  // be used from here on.
  EXPECT_EQ(device_->Impl().state.textures[3], nullptr);
}

TEST_F(DeviceTest, AManagedTextureKeepsItsBytesAcrossReset) {
  ASSERT_EQ(MakeDevice(), S_OK);
  CTexture9* texture = nullptr;
  // Asking for 0 levels builds the full chain: 16, 8, 4, 2 and 1 make five.
  ASSERT_EQ(device_->CreateTexture(16, 16, 0, 0, kFmtA8R8G8B8, kPoolManaged, &texture), S_OK);
  EXPECT_EQ(texture->GetLevelCount(), 5u);
  LockedRect lr;
  ASSERT_EQ(texture->LockRect(0, &lr, nullptr, 0), S_OK);
  // A row holds 16 pixels of 4 bytes, 64 in all. Filling with row + 1 keeps zero out of the
  // pattern, so cleared memory cannot pass for kept data, and stepping by the pitch keeps the rows
  // right if they are padded.
  for (uint32_t row = 0; row < 16; ++row) {
    std::memset(static_cast<uint8_t*>(lr.bits) + row * lr.pitch, static_cast<int>(row + 1), 64);
  }
  ASSERT_EQ(texture->UnlockRect(0), S_OK);
  // The back buffer also changes size here, which must have no effect on a managed texture.
  PresentParams p = Windowed(1024, 768);
  ASSERT_EQ(device_->Reset(&p), S_OK);
  ASSERT_EQ(texture->LockRect(0, &lr, nullptr, kLockReadOnly), S_OK);
  for (uint32_t row = 0; row < 16; ++row) {
    const uint8_t* bytes = static_cast<const uint8_t*>(lr.bits) + row * lr.pitch;
    // The first and last bytes of a row catch both a shifted row and one that was only partly
    // restored.
    EXPECT_EQ(bytes[0], row + 1);
    EXPECT_EQ(bytes[63], row + 1);
  }
  texture->UnlockRect(0);
  texture->Release();
}

// The reference count an object has, read without changing it.
uint32_t References(com::CUnknown* object) {
  // Release returns the count left after its own decrement, which is the count from before the
  // AddRef. The object must be alive on entry, since the pointer is used at once.
  object->AddRef();
  return object->Release();
}

TEST_F(DeviceTest, BackBuffersFetchedAroundPresentKeepTheCountsBalanced) {
  ASSERT_EQ(MakeDevice(), S_OK);
  CSurface9* before = nullptr;
  CSurface9* after = nullptr;
  ASSERT_EQ(device_->GetBackBuffer(0, 0, kBackBufferTypeMono, &before), S_OK);
  // The baseline includes the caller's reference and whatever the device holds for itself. The
  // later checks are relative to it, so they do not depend on how many references the device
  // keeps.
  const uint32_t held = References(before);
  ASSERT_EQ(device_->Present(nullptr, nullptr, wnd::HWnd{}, nullptr), S_OK);
  ASSERT_EQ(device_->GetBackBuffer(0, 0, kBackBufferTypeMono, &after), S_OK);
  // With a single back buffer, Present gives back the same surface object, so the second fetch
  // only adds one reference.
  EXPECT_EQ(before, after);
  EXPECT_EQ(References(after), held + 1);
  EXPECT_EQ(before->Release(), held);
  // Still held: a reset must refuse.
  PresentParams p = Windowed();
  EXPECT_EQ(device_->Reset(&p), D3DERR_INVALIDCALL);
  // Dropping the second pointer leaves held - 1, the device's own share, and only then does the
  // reset go through.
  EXPECT_EQ(after->Release(), held - 1);
  EXPECT_EQ(device_->Reset(&p), S_OK);
  CSurface9* fresh = nullptr;
  ASSERT_EQ(device_->GetBackBuffer(0, 0, kBackBufferTypeMono, &fresh), S_OK);
  SurfaceDesc desc;
  ASSERT_EQ(fresh->GetDesc(&desc), S_OK);
  EXPECT_EQ(desc.usage, kUsageRenderTarget);
  EXPECT_EQ(desc.pool, kPoolDefault);
  // The surface fetched after the reset has the same count as the first one had, so the reset
  // neither leaked nor lost a reference.
  EXPECT_EQ(References(fresh), held);
  fresh->Release();
  // There is one back buffer, so index 0 is the only valid one.
  EXPECT_EQ(device_->GetBackBuffer(0, 1, kBackBufferTypeMono, &fresh), D3DERR_INVALIDCALL);
}

TEST_F(DeviceTest, ResetPutsEveryStateBackToItsDefault) {
  ASSERT_EQ(MakeDevice(), S_OK);
  // One change of each kind is made before the reset: a render state, a sampler state and a shader
  // constant.
  ASSERT_EQ(device_->SetRenderState(kRsDestBlend, 6), S_OK);
  ASSERT_EQ(device_->SetSamplerState(2, kSampMagFilter, kTexfLinear), S_OK);
  const float four[4] = {1, 2, 3, 4};
  ASSERT_EQ(device_->SetVertexShaderConstantF(7, four, 1), S_OK);
  PresentParams p = Windowed(320, 200);
  ASSERT_EQ(device_->Reset(&p), S_OK);
  const internal::DeviceState& s = device_->Impl().state;
  EXPECT_EQ(s.renderStates[kRsDestBlend], 1u);
  EXPECT_EQ(s.samplerStates[2][kSampMagFilter], kTexfPoint);
  EXPECT_EQ(s.vsFloat[7][0], 0.0f);
  // The viewport takes the size of the new back buffer, 320 x 200, and not the 640 x 480 the
  // device was made with.
  EXPECT_EQ(s.viewport.width, 320u);
  EXPECT_EQ(s.viewport.height, 200u);
  EXPECT_EQ(s.renderStates[kRsZEnable], 1u);  // an automatic depth surface exists
}

// --- Fault hooks ---

TEST_F(DeviceTest, FaultHooks) {
  // Each case is a small script: a hook is armed, then the steps run in order against one device
  // and each result is compared. The flags of a step are read only by kCreate.
  enum Call { kPresent, kTest, kReset, kCreate };
  struct Step {
    Call call;
    HResult expected;
    uint32_t flags = 0x44;  // kCreate
  };
  struct Case {
    const char* name;
    std::function<void(testkit::GfxCapture&)> arm;
    std::vector<Step> steps;
  };
  const HResult lost = D3DERR_DEVICELOST;
  const HResult notReset = D3DERR_DEVICENOTRESET;
  // A device lost after presents reports itself ready for reset at the first test. Forcing the
  // cooperative level instead counts calls to TestCooperativeLevel alone: with a count of 2, the
  // Present and Reset between the two tests fail without using it up. A count of 0 presents makes
  // the very first one fail, and the failed reset leaves the device still waiting for another.
  const Case cases[] = {
      {"lost after three presents",
       [](testkit::GfxCapture& c) { c.LoseDeviceAfterPresents(3); },
       {{kPresent, S_OK}, {kPresent, S_OK}, {kPresent, S_OK},
        {kPresent, static_cast<HResult>(0x88760868u)},
        {kTest, static_cast<HResult>(0x88760869u)}, {kTest, notReset}, {kPresent, lost},
        {kReset, S_OK}, {kTest, S_OK}, {kPresent, S_OK}}},
      {"DEVICELOST for two calls, then DEVICENOTRESET",
       [](testkit::GfxCapture& c) { c.ForceCooperativeLevel(D3DERR_DEVICELOST, 2); },
       {{kTest, lost}, {kPresent, lost}, {kReset, lost}, {kTest, lost}, {kTest, notReset},
        {kPresent, lost}, {kReset, S_OK}, {kTest, S_OK}, {kPresent, S_OK}}},
      {"a failing reset followed by a good one",
       [](testkit::GfxCapture& c) { c.LoseDeviceAfterPresents(0).FailResets(1); },
       {{kPresent, lost}, {kTest, notReset}, {kReset, D3DERR_OUTOFVIDEOMEMORY},
        {kTest, notReset}, {kPresent, lost}, {kReset, S_OK}, {kTest, S_OK}, {kPresent, S_OK}}},
      {"no hardware vertex processing",
       [](testkit::GfxCapture& c) { c.SetNoHardwareVertexProcessing(true); },
       {{kCreate, D3DERR_NOTAVAILABLE, 0x44}, {kCreate, S_OK, 0x24}, {kPresent, S_OK}}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // The capture is shared by all the cases, so the recording is reset first and hooks armed by
    // one case do not run on into the next.
    internal::Recording().ResetForTests();
    internal::Recording().SetTracing(true);
    // The device is made before the hook is armed; the case without hardware vertex processing
    // would otherwise fail here and not at its own first step.
    ASSERT_EQ(MakeDevice(), S_OK);
    c.arm(capture_);
    for (size_t i = 0; i < c.steps.size(); ++i) {
      const Step& s = c.steps[i];
      // Reset takes a pointer and may fill in fields, so each step starts from fresh parameters.
      PresentParams p = Windowed();
      HResult got = S_OK;
      switch (s.call) {
        case kPresent: got = device_->Present(nullptr, nullptr, wnd::HWnd{}, nullptr); break;
        case kTest: got = device_->TestCooperativeLevel(); break;
        case kReset: got = device_->Reset(&p); break;
        case kCreate: got = MakeDevice(s.flags); break;
      }
      // Non-fatal, so the remaining steps still run; the step number tells apart repeated calls
      // within a case.
      EXPECT_EQ(got, s.expected) << "step " << i;
    }
  }
}

TEST_F(DeviceTest, EveryPresentClosesAFrameAndAnEmptySourceShowsNothing) {
  ASSERT_EQ(MakeDevice(), S_OK);
  // Left and right are both 5, so the rectangle has no width. The call still succeeds and counts
  // as a present, but the frame is marked as not shown.
  const Rect empty{5, 0, 5, 10};
  ASSERT_EQ(device_->Present(&empty, nullptr, wnd::HWnd{}, nullptr), S_OK);
  ASSERT_EQ(device_->Present(nullptr, nullptr, wnd::HWnd{}, nullptr), S_OK);
  ASSERT_EQ(capture_.Presents(), 2u);
  EXPECT_TRUE(capture_.Frame(0).presented);
  EXPECT_FALSE(capture_.Frame(0).shown);
  EXPECT_TRUE(capture_.Frame(1).shown);
  // Two presents close frames 0 and 1, so index 2 is the frame now being recorded.
  EXPECT_FALSE(capture_.Frame(2).presented);  // the open frame
  ASSERT_EQ(device_->BeginScene(), S_OK);
  // Present is refused between BeginScene and EndScene, and a refused one must not close a frame,
  // so the count stays at 2.
  EXPECT_EQ(device_->Present(nullptr, nullptr, wnd::HWnd{}, nullptr), D3DERR_INVALIDCALL);
  EXPECT_EQ(capture_.Presents(), 2u);
}

TEST_F(DeviceTest, TheGammaRampIsKept) {
  ASSERT_EQ(MakeDevice(), S_OK);
  EXPECT_FALSE(capture_.GammaRamp().has_value());
  GammaRamp ramp;
  for (int i = 0; i < 256; ++i) {
    // Multiplying by 257 spreads 0 to 255 evenly over the 16-bit range, as 255 * 257 = 65535.
    ramp.red[i] = ramp.green[i] = ramp.blue[i] = static_cast<uint16_t>(i * 257);
  }
  // One blue entry is changed from 771 to 7, so a ramp stored with one channel copied over the
  // others would not compare equal.
  ramp.blue[3] = 7;
  ASSERT_EQ(device_->SetGammaRamp(0, kSgrCalibrate, &ramp), S_OK);
  const auto kept = capture_.GammaRamp();
  ASSERT_TRUE(kept.has_value());
  EXPECT_EQ(std::memcmp(&*kept, &ramp, sizeof ramp), 0);
  EXPECT_EQ(device_->SetGammaRamp(1, 0, &ramp), D3DERR_INVALIDCALL);
  EXPECT_EQ(device_->SetGammaRamp(0, 2, &ramp), D3DERR_INVALIDCALL);
  // ShowCursor returns the previous visibility and not a result code: hidden at first, then shown
  // by the call before.
  EXPECT_FALSE(device_->ShowCursor(true));
  EXPECT_TRUE(device_->ShowCursor(false));
}

// --- Locks and copies ---

// Fills each row of a locked level with its row number + `base`.
void FillRows(const LockedRect& lr, uint32_t rowBytes, uint32_t rows, uint8_t base) {
  // Only rowBytes of each row are written, so padding up to the pitch keeps its old content. The
  // value is cut to one byte by memset, so base + r wraps past 255.
  for (uint32_t r = 0; r < rows; ++r) {
    std::memset(static_cast<uint8_t*>(lr.bits) + size_t{r} * lr.pitch, base + r, rowBytes);
  }
}

TEST_F(DeviceTest, ATargetReadBackThroughASystemMemorySurfaceGivesAllItsBytes) {
  // The picture travels from system memory to a render target and back into a second system-memory
  // surface, because the target itself cannot be locked.
  ASSERT_EQ(MakeDevice(), S_OK);
  CSurface9* source = nullptr;
  CSurface9* target = nullptr;
  CSurface9* readBack = nullptr;
  ASSERT_EQ(device_->CreateOffscreenPlainSurface(256, 256, kFmtA8R8G8B8, kPoolSystemMem, &source),
            S_OK);
  ASSERT_EQ(device_->CreateRenderTarget(256, 256, kFmtA8R8G8B8, 0, 0, false, &target), S_OK);
  ASSERT_EQ(device_->CreateOffscreenPlainSurface(256, 256, kFmtA8R8G8B8, kPoolSystemMem,
                                                 &readBack),
            S_OK);
  LockedRect lr;
  ASSERT_EQ(source->LockRect(&lr, nullptr, 0), S_OK);
  for (uint32_t i = 0; i < 256 * 256; ++i) {
    // The multiplier is odd, so in 32-bit arithmetic all pixels get different values, and a pixel
    // that ends up in the wrong place cannot go unnoticed.
    uint32_t pixel = i * 2654435761u;
    // Row i / 256 is found by the pitch and column i % 256 by 4 bytes a pixel: pixel 257 lies at
    // pitch + 4.
    std::memcpy(static_cast<uint8_t*>(lr.bits) + (i / 256) * lr.pitch + (i % 256) * 4, &pixel, 4);
  }
  source->UnlockRect();
  EXPECT_EQ(target->LockRect(&lr, nullptr, 0), D3DERR_INVALIDCALL);  // not lockable

  ASSERT_EQ(device_->UpdateSurface(source, nullptr, target, nullptr), S_OK);
  ASSERT_EQ(device_->GetRenderTargetData(target, readBack), S_OK);
  LockedRect a, b;
  ASSERT_EQ(source->LockRect(&a, nullptr, kLockReadOnly), S_OK);
  ASSERT_EQ(readBack->LockRect(&b, nullptr, kLockReadOnly), S_OK);
  // 256 rows of exactly 1024 bytes make 262144. The single memcmp below relies on this, as padding
  // between rows would be compared along with the picture.
  EXPECT_EQ(size_t{static_cast<uint32_t>(b.pitch)} * 256, 262144u);
  EXPECT_EQ(std::memcmp(a.bits, b.bits, 262144), 0);
  source->UnlockRect();
  readBack->UnlockRect();
  // The upload and the read-back each count as one copy, both in frame 0 since nothing has been
  // presented.
  EXPECT_EQ(capture_.Frame(0).copies, 2u);

  // Refused: a managed-pool destination, sizes that differ, a target as
  // the destination of a read-back.
  CSurface9* small = nullptr;
  ASSERT_EQ(device_->CreateOffscreenPlainSurface(128, 128, kFmtA8R8G8B8, kPoolSystemMem, &small),
            S_OK);
  EXPECT_EQ(device_->GetRenderTargetData(target, small), D3DERR_INVALIDCALL);
  EXPECT_EQ(device_->GetRenderTargetData(target, target), D3DERR_INVALIDCALL);
  EXPECT_EQ(device_->UpdateSurface(readBack, nullptr, source, nullptr), D3DERR_INVALIDCALL);
  small->Release();
  source->Release();
  target->Release();
  readBack->Release();
}

TEST_F(DeviceTest, APaddedPitchKeepsEveryRowAtItsPitchThroughCopies) {
  ASSERT_EQ(MakeDevice(), S_OK);
  CTexture9* target = nullptr;  // made before the padding: rows of 120 bytes
  // This texture has tight rows while the surfaces made after the padding is set have wider ones,
  // so both copies must step source and destination by different pitches.
  ASSERT_EQ(device_->CreateTexture(30, 5, 1, kUsageRenderTarget, kFmtA8R8G8B8, kPoolDefault,
                                   &target),
            S_OK);
  capture_.SetPitchPadding(64);
  CSurface9* source = nullptr;
  CSurface9* readBack = nullptr;
  ASSERT_EQ(device_->CreateOffscreenPlainSurface(30, 5, kFmtA8R8G8B8, kPoolSystemMem, &source), S_OK);
  ASSERT_EQ(device_->CreateOffscreenPlainSurface(30, 5, kFmtA8R8G8B8, kPoolSystemMem, &readBack),
            S_OK);
  LockedRect lr;
  ASSERT_EQ(source->LockRect(&lr, nullptr, 0), S_OK);
  // 30 pixels of 4 bytes and 64 bytes of padding give a pitch of 184, of which only the first 120
  // bytes hold pixels.
  EXPECT_EQ(lr.pitch, 30 * 4 + 64);
  FillRows(lr, 120, 5, 1);
  source->UnlockRect();
  CSurface9* level = nullptr;
  ASSERT_EQ(target->GetSurfaceLevel(0, &level), S_OK);
  ASSERT_EQ(device_->UpdateSurface(source, nullptr, level, nullptr), S_OK);
  ASSERT_EQ(device_->GetRenderTargetData(level, readBack), S_OK);
  ASSERT_EQ(readBack->LockRect(&lr, nullptr, kLockReadOnly), S_OK);
  // Byte 119 is the last of the picture and byte 120 the first of the padding. A copy that moved
  // whole runs of 120 bytes without regard to the pitch would shift every row after the first.
  for (uint32_t r = 0; r < 5; ++r) {
    const uint8_t* row = static_cast<const uint8_t*>(lr.bits) + r * lr.pitch;
    EXPECT_EQ(row[0], r + 1);
    EXPECT_EQ(row[119], r + 1);
    EXPECT_EQ(row[120], 0);  // the padding is not part of the picture
  }
  readBack->UnlockRect();
  // A rectangle lock starts at its pixel, rows still a pitch apart.
  const Rect part{2, 1, 4, 3};
  ASSERT_EQ(readBack->LockRect(&lr, &part, 0), S_OK);
  // The rectangle's top is 1 and rows were filled from 1 upwards, so its first byte comes from row
  // 1 and holds 2; one pitch further on is row 2 with 3.
  EXPECT_EQ(static_cast<uint8_t*>(lr.bits)[0], 2);
  EXPECT_EQ(static_cast<uint8_t*>(lr.bits)[lr.pitch], 3);
  readBack->UnlockRect();
  level->Release();
  target->Release();
  source->Release();
  readBack->Release();
}

TEST_F(DeviceTest, UnscaledStretchesMoveBytesAndScaledOnesFilter) {
  ASSERT_EQ(MakeDevice(), S_OK);
  CSurface9* plain = nullptr;
  CSurface9* a = nullptr;
  CSurface9* b = nullptr;
  CSurface9* readBack = nullptr;
  ASSERT_EQ(device_->CreateOffscreenPlainSurface(8, 8, kFmtA8R8G8B8, kPoolSystemMem, &plain), S_OK);
  ASSERT_EQ(device_->CreateRenderTarget(8, 8, kFmtA8R8G8B8, 0, 0, false, &a), S_OK);
  ASSERT_EQ(device_->CreateRenderTarget(8, 8, kFmtA8R8G8B8, 0, 0, false, &b), S_OK);
  ASSERT_EQ(device_->CreateOffscreenPlainSurface(8, 8, kFmtA8R8G8B8, kPoolSystemMem, &readBack),
            S_OK);
  LockedRect lr;
  ASSERT_EQ(plain->LockRect(&lr, nullptr, 0), S_OK);
  // Rows hold 10 to 17, and each row is uniform, so only the vertical position shows in the
  // results.
  FillRows(lr, 32, 8, 10);
  plain->UnlockRect();
  ASSERT_EQ(device_->UpdateSurface(plain, nullptr, a, nullptr), S_OK);

  // Rows 10..13 stretched twice as high, filtered between rows.
  const Rect from{0, 0, 4, 4};
  const Rect bigger{0, 0, 8, 8};
  // The scaled copy fills the whole target first, then the unscaled one overwrites the lower right
  // quarter. The checks below depend on this order: in the other order the stretch would wipe out
  // the quarter.
  ASSERT_EQ(device_->StretchRect(a, &from, b, &bigger, kTexfLinear), S_OK);
  const Rect to{4, 4, 8, 8};
  ASSERT_EQ(device_->StretchRect(a, &from, b, &to, kTexfPoint), S_OK);
  ASSERT_EQ(device_->GetRenderTargetData(b, readBack), S_OK);
  ASSERT_EQ(readBack->LockRect(&lr, nullptr, kLockReadOnly), S_OK);
  const auto* bytes = static_cast<const uint8_t*>(lr.bits);
  // Four pixels of 4 bytes put column 4 at byte 16. The stretch alone would give about 12 in this
  // row, so a 10 shows that the unscaled copy landed here.
  EXPECT_EQ(bytes[4 * lr.pitch + 16], 10);  // row 0 of the source at (4, 4)
  EXPECT_EQ(bytes[7 * lr.pitch + 28], 13);
  EXPECT_EQ(bytes[0], 10);                  // the scaled copy: edge rows clamp
  // Target row 2 has its centre at 2.5, which is 1.25 in the source, or 0.75 past the centre of
  // row 0. The blend is 10.75 and rounds to 11.
  EXPECT_EQ(bytes[2 * lr.pitch], 11);       // 10.75 between rows 0 and 1
  EXPECT_EQ(bytes[7 * lr.pitch], 13);
  readBack->UnlockRect();
  // One upload, two stretches and one read-back.
  EXPECT_EQ(capture_.Frame(0).copies, 4u);
  EXPECT_EQ(device_->StretchRect(plain, nullptr, b, nullptr, kTexfPoint), D3DERR_INVALIDCALL);
  EXPECT_EQ(device_->StretchRect(a, nullptr, b, nullptr, 3), D3DERR_INVALIDCALL);
  // The right edge of 9 passes the 8-pixel width by one, and such a rectangle is refused instead
  // of being clipped.
  const Rect outside{4, 4, 9, 8};
  EXPECT_EQ(device_->StretchRect(a, &outside, b, nullptr, kTexfPoint), D3DERR_INVALIDCALL);
  for (CSurface9* s : {plain, a, b, readBack}) s->Release();
}

TEST_F(DeviceTest, BufferLocksKeepOrDiscardAsTheirFlagsSay) {
  ASSERT_EQ(MakeDevice(), S_OK);
  CVertexBuffer9* dynamic = nullptr;
  CVertexBuffer9* fixed = nullptr;
  CIndexBuffer9* writeOnly = nullptr;
  ASSERT_EQ(device_->CreateVertexBuffer(64, kUsageDynamic, 0, kPoolDefault, &dynamic), S_OK);
  ASSERT_EQ(device_->CreateVertexBuffer(64, 0, 0, kPoolManaged, &fixed), S_OK);
  ASSERT_EQ(device_->CreateIndexBuffer(64, kUsageWriteOnly | kUsageDynamic, kFmtIndex16,
                                       kPoolDefault, &writeOnly),
            S_OK);
  void* p = nullptr;
  // An offset and size of 0 lock the whole buffer.
  ASSERT_EQ(dynamic->Lock(0, 0, &p, kLockDiscard), S_OK);
  std::memset(p, 0x11, 16);
  ASSERT_EQ(dynamic->Unlock(), S_OK);
  // A no-overwrite lock promises to leave earlier data alone, so the first 16 bytes must survive
  // next to the second 16, as the read-only lock then confirms.
  ASSERT_EQ(dynamic->Lock(16, 16, &p, kLockNoOverwrite), S_OK);
  std::memset(p, 0x22, 16);
  ASSERT_EQ(dynamic->Unlock(), S_OK);
  ASSERT_EQ(dynamic->Lock(0, 32, &p, kLockReadOnly), S_OK);
  const auto* bytes = static_cast<const uint8_t*>(p);
  EXPECT_EQ(bytes[0], 0x11);
  EXPECT_EQ(bytes[15], 0x11);
  EXPECT_EQ(bytes[16], 0x22);
  EXPECT_EQ(bytes[31], 0x22);
  ASSERT_EQ(dynamic->Unlock(), S_OK);
  // Discard applies to the whole buffer and not just to the locked part: this lock starts at byte
  // 32, yet byte 0 has lost its 0x11 afterwards.
  ASSERT_EQ(dynamic->Lock(32, 0, &p, kLockDiscard), S_OK);
  ASSERT_EQ(dynamic->Unlock(), S_OK);
  ASSERT_EQ(dynamic->Lock(0, 0, &p, kLockReadOnly), S_OK);
  EXPECT_EQ(static_cast<const uint8_t*>(p)[0], 0xDD);  // what a renamed buffer held
  ASSERT_EQ(dynamic->Unlock(), S_OK);

  struct Case {
    const char* what;
    CBuffer9* buffer;
    uint32_t offset, bytes, flags;
  };
  // The fixed buffer holds 64 bytes, so offset 60 with 8 bytes would end at 68, and offset 65
  // starts beyond the end even though its size of 0 means the rest of the buffer. The dynamic
  // buffer appears once, for two flags that contradict each other.
  const Case refused[] = {
      {"no-overwrite on a static buffer", fixed, 0, 0, kLockNoOverwrite},
      {"discard on a static buffer", fixed, 0, 0, kLockDiscard},
      {"read-only on a write-only buffer", writeOnly, 0, 0, kLockReadOnly},
      {"discard and no-overwrite", dynamic, 0, 0, kLockDiscard | kLockNoOverwrite},
      {"past the end", fixed, 60, 8, 0},
      {"offset past the end", fixed, 65, 0, 0},
      {"unknown flag", fixed, 0, 0, 0x1},
  };
  for (const Case& c : refused) {
    // The marker is set again for each case, so every refusal must clear the pointer itself.
    p = reinterpret_cast<void*>(1);
    EXPECT_EQ(c.buffer->Lock(c.offset, c.bytes, &p, c.flags), D3DERR_INVALIDCALL) << c.what;
    EXPECT_EQ(p, nullptr) << c.what;
  }
  EXPECT_EQ(fixed->Unlock(), D3DERR_INVALIDCALL);  // nothing locked
  CVertexBuffer9* huge = nullptr;
  // A size near the 32-bit limit is reported as lack of memory and not as a bad argument, and the
  // output stays null.
  EXPECT_EQ(device_->CreateVertexBuffer(0xFFFFFFFFu, 0, 0, kPoolDefault, &huge),
            D3DERR_OUTOFVIDEOMEMORY);
  EXPECT_EQ(huge, nullptr);
  VertexBufferDesc desc;
  ASSERT_EQ(dynamic->GetDesc(&desc), S_OK);
  EXPECT_EQ(desc.size, 64u);
  EXPECT_EQ(desc.pool, kPoolDefault);
  dynamic->Release();
  fixed->Release();
  writeOnly->Release();
}

TEST_F(DeviceTest, TextureLevelsLockByTheirPoolUsageAndFormat) {
  ASSERT_EQ(MakeDevice(), S_OK);
  CTexture9* dxt = nullptr;
  CTexture9* fixed = nullptr;
  CCubeTexture9* cube = nullptr;
  CVolumeTexture9* volume = nullptr;
  ASSERT_EQ(device_->CreateTexture(256, 256, 0, 0, kFmtDxt1, kPoolManaged, &dxt), S_OK);
  // Halving 256 down to 1 gives nine levels, so level 8 is one pixel wide and level 9 is refused
  // further down.
  EXPECT_EQ(dxt->GetLevelCount(), 9u);
  SurfaceDesc desc;
  ASSERT_EQ(dxt->GetLevelDesc(8, &desc), S_OK);
  EXPECT_EQ(desc.width, 1u);
  LockedRect lr;
  ASSERT_EQ(dxt->LockRect(0, &lr, nullptr, 0), S_OK);
  EXPECT_EQ(lr.pitch, 64 * 8);  // one row of 4x4 blocks, 8 bytes each
  EXPECT_EQ(dxt->LockRect(0, &lr, nullptr, 0), D3DERR_INVALIDCALL);  // already locked
  // The refused second lock must leave the first in force, so this unlock still succeeds and only
  // the next one finds nothing locked.
  ASSERT_EQ(dxt->UnlockRect(0), S_OK);
  EXPECT_EQ(dxt->UnlockRect(0), D3DERR_INVALIDCALL);
  // A compressed level can only be locked in whole 4 x 4 blocks. The left edge of 2 cuts a block,
  // while the rectangle below has all its edges on multiples of 4.
  const Rect unaligned{2, 0, 8, 4};
  EXPECT_EQ(dxt->LockRect(0, &lr, &unaligned, 0), D3DERR_INVALIDCALL);
  const Rect blocks{4, 4, 12, 8};
  ASSERT_EQ(dxt->LockRect(0, &lr, &blocks, 0), S_OK);
  dxt->UnlockRect(0);
  EXPECT_EQ(dxt->LockRect(9, &lr, nullptr, 0), D3DERR_INVALIDCALL);

  ASSERT_EQ(device_->CreateTexture(64, 64, 1, 0, kFmtA8R8G8B8, kPoolDefault, &fixed), S_OK);
  EXPECT_EQ(fixed->LockRect(0, &lr, nullptr, 0), D3DERR_INVALIDCALL);  // default, not dynamic
  EXPECT_EQ(lr.bits, nullptr);

  ASSERT_EQ(device_->CreateCubeTexture(32, 2, 0, kFmtA8R8G8B8, kPoolManaged, &cube), S_OK);
  CSurface9* face = nullptr;
  // Faces are numbered 0 to 5, and level 1 of a 32-pixel cube is 16 wide. The returned surface
  // carries its own reference, which the test has to release.
  ASSERT_EQ(cube->GetCubeMapSurface(5, 1, &face), S_OK);
  ASSERT_EQ(face->GetDesc(&desc), S_OK);
  EXPECT_EQ(desc.width, 16u);
  face->Release();
  EXPECT_EQ(cube->GetCubeMapSurface(6, 0, &face), D3DERR_INVALIDCALL);

  capture_.SetPitchPadding(4);
  ASSERT_EQ(device_->CreateVolumeTexture(8, 4, 2, 1, 0, kFmtA8R8G8B8, kPoolManaged, &volume),
            S_OK);
  CVolumeTexture9* alpha = nullptr;
  EXPECT_EQ(device_->CreateVolumeTexture(8, 4, 2, 1, 0, kFmtA8, kPoolManaged, &alpha),
            D3DERR_INVALIDCALL);  // no A8 volumes
  EXPECT_EQ(device_->CreateVolumeTexture(2048, 2048, 2048, 1, 0, kFmtA16B16G16R16F, kPoolManaged,
                                         &alpha),
            E_OUTOFMEMORY);  // 64 GiB: more than any one resource may have
  LockedBox box;
  // The last two numbers are front and back, so this box is the second of the two slices. The
  // pitches describe the whole level: 32 + 4 = 36 bytes a row and 4 rows, or 144 bytes, a slice.
  const Box back{0, 0, 8, 4, 1, 2};
  ASSERT_EQ(volume->LockBox(0, &box, &back, 0), S_OK);
  EXPECT_EQ(box.rowPitch, 8 * 4 + 4);
  EXPECT_EQ(box.slicePitch, 36 * 4);
  volume->UnlockBox(0);
  // The back of 3 lies beyond a depth of 2.
  const Box deep{0, 0, 8, 4, 0, 3};
  EXPECT_EQ(volume->LockBox(0, &box, &deep, 0), D3DERR_INVALIDCALL);

  struct Case {
    const char* what;
    uint32_t width, height, levels, usage, format, pool;
  };
  // Each entry breaks one rule. A 64-pixel texture has seven levels, 64 down to 1, so asking for 8
  // is one too many.
  const Case refused[] = {
      {"managed render target", 64, 64, 1, kUsageRenderTarget, kFmtA8R8G8B8, kPoolManaged},
      {"DXT render target", 64, 64, 1, kUsageRenderTarget, kFmtDxt5, kPoolDefault},
      {"depth format without depth usage", 64, 64, 1, 0, kFmtD24S8, kPoolDefault},
      {"managed dynamic", 64, 64, 1, kUsageDynamic, kFmtA8R8G8B8, kPoolManaged},
      {"too many levels", 64, 64, 8, 0, kFmtA8R8G8B8, kPoolManaged},
      {"format off the list", 64, 64, 1, 0, 50, kPoolManaged},
      {"usage off the list", 64, 64, 1, 0x400, kFmtA8R8G8B8, kPoolManaged},
      {"zero width", 0, 64, 1, 0, kFmtA8R8G8B8, kPoolManaged},
  };
  for (const Case& c : refused) {
    CTexture9* t = nullptr;
    EXPECT_EQ(device_->CreateTexture(c.width, c.height, c.levels, c.usage, c.format, c.pool, &t),
              D3DERR_INVALIDCALL)
        << c.what;
    EXPECT_EQ(t, nullptr);
  }
  dxt->Release();
  fixed->Release();
  cube->Release();
  volume->Release();
}

// --- States ---

TEST_F(DeviceTest, EveryListedRenderStateIsTakenAndOthersAreRefused) {
  ASSERT_EQ(MakeDevice(), S_OK);
  // The full list of states the device accepts. Adding or removing one in the device means
  // changing this set too, because the loop tests each number from 0 to 259 against it.
  const std::set<uint32_t> listed = {7,   8,   9,   14,  15,  19,  20,  22,  23,  24,  25,  26,
                                     27,  28,  35,  52,  53,  54,  55,  56,  57,  58,  59,  60,
                                     137, 141, 151, 152, 154, 156, 161, 167, 168, 171, 174, 175,
                                     190, 191, 192, 193, 194, 195, 206, 207, 208, 209};
  for (uint32_t state = 0; state < 260; ++state) {
    const HResult expected = listed.count(state) ? S_OK : D3DERR_INVALIDCALL;
    // The value 5 is taken by all listed states, including those that act as switches, so this
    // call does not check values against the state.
    EXPECT_EQ(device_->SetRenderState(state, 5), expected) << state;
  }
  EXPECT_EQ(device_->Impl().state.renderStates[kRsAlphaRef], 5u);
}

TEST_F(DeviceTest, StateCallsOutsideTheListAreRefusedAndChangeNothing) {
  ASSERT_EQ(MakeDevice(), S_OK);
  CSurface9* plain = nullptr;
  CSurface9* depth = nullptr;
  CSurface9* target = nullptr;
  ASSERT_EQ(device_->CreateOffscreenPlainSurface(16, 16, kFmtA8R8G8B8, kPoolDefault, &plain), S_OK);
  ASSERT_EQ(device_->CreateDepthStencilSurface(16, 16, kFmtD16, 0, 0, false, &depth), S_OK);
  ASSERT_EQ(device_->CreateRenderTarget(16, 16, kFmtA8R8G8B8, 0, 0, false, &target), S_OK);
  // These locals are captured by reference in the table below and must outlive it.
  const float values[8] = {};
  const int32_t ints[4] = {};
  const Matrix m{};
  // The current target is 640 wide, so this viewport is one pixel too wide.
  const Viewport tooWide{0, 0, 641, 480, 0.0f, 1.0f};
  const Viewport badDepth{0, 0, 64, 64, 0.5f, 0.25f};
  const Rect inverted{10, 0, 5, 5};
  struct Case {
    const char* what;
    std::function<HResult()> call;
  };
  // Where a call takes a start and a count, the sum is what must fit: start 255 with 2 registers
  // reaches 257 of 256, start 223 with 2 reaches 225 of 224, and start 15 with 2 reaches 17 of 16.
  const Case cases[] = {
      {"sampler state 12", [&] { return device_->SetSamplerState(0, 12, 0); }},
      {"sampler state 0", [&] { return device_->SetSamplerState(0, 0, 0); }},
      {"sampler 16", [&] { return device_->SetSamplerState(16, kSampMagFilter, 1); }},
      {"texture stage 3", [&] { return device_->SetTextureStageState(3, kTssColorOp, 1); }},
      {"texture stage state 12", [&] { return device_->SetTextureStageState(0, 12, 1); }},
      {"texture on sampler 16", [&] { return device_->SetTexture(16, nullptr); }},
      {"world transform 4", [&] { return device_->SetTransform(kTsWorld + 4, &m); }},
      {"transform 1", [&] { return device_->SetTransform(1, &m); }},
      {"stream 16", [&] { return device_->SetStreamSource(16, nullptr, 0, 0); }},
      {"stride past the maximum", [&] { return device_->SetStreamSource(0, nullptr, 0, 512); }},
      {"instance data on stream 0",
       [&] { return device_->SetStreamSourceFreq(0, kStreamSourceInstanceData | 1); }},
      {"frequency 0", [&] { return device_->SetStreamSourceFreq(1, 0); }},
      {"vertex floats past 256", [&] { return device_->SetVertexShaderConstantF(255, values, 2); }},
      {"pixel floats past 224", [&] { return device_->SetPixelShaderConstantF(223, values, 2); }},
      {"ints past 16", [&] { return device_->SetVertexShaderConstantI(16, ints, 1); }},
      {"bools past 16", [&] { return device_->SetPixelShaderConstantB(15, ints, 2); }},
      {"null constants", [&] { return device_->SetVertexShaderConstantF(0, nullptr, 1); }},
      {"viewport wider than the target", [&] { return device_->SetViewport(&tooWide); }},
      {"viewport depth range inverted", [&] { return device_->SetViewport(&badDepth); }},
      {"inverted scissor", [&] { return device_->SetScissorRect(&inverted); }},
      {"clip plane 6", [&] { return device_->SetClipPlane(6, values); }},
      {"render target 4", [&] { return device_->SetRenderTarget(4, target); }},
      {"no render target 0", [&] { return device_->SetRenderTarget(0, nullptr); }},
      {"plain surface as target", [&] { return device_->SetRenderTarget(1, plain); }},
      {"depth surface as target", [&] { return device_->SetRenderTarget(0, depth); }},
      {"target as depth", [&] { return device_->SetDepthStencilSurface(target); }},
      {"software processing on a hardware device",
       [&] { return device_->SetSoftwareVertexProcessing(true); }},
  };
  // This is a copy while the one taken after the calls is a reference to the live state, so the
  // two can be compared.
  const internal::DeviceState before = device_->Impl().state;
  for (const Case& c : cases) {
    EXPECT_EQ(c.call(), D3DERR_INVALIDCALL) << c.what;
  }
  const internal::DeviceState& after = device_->Impl().state;
  EXPECT_EQ(after.samplerStates, before.samplerStates);
  EXPECT_EQ(after.stageStates, before.stageStates);
  EXPECT_EQ(after.renderTargets, before.renderTargets);
  EXPECT_EQ(after.depthStencil, before.depthStencil);
  EXPECT_EQ(after.viewport.width, before.viewport.width);
  // Frequency 0 was refused for this stream above, so it still has its default of 1.
  EXPECT_EQ(after.streams[1].frequency, 1u);
  // A new target 0 brings the viewport to its size; clip planes 0-5 exist.
  ASSERT_EQ(device_->SetRenderTarget(0, target), S_OK);
  EXPECT_EQ(device_->Impl().state.viewport.width, 16u);
  EXPECT_EQ(device_->SetClipPlane(5, values), S_OK);
  EXPECT_EQ(device_->SetDepthStencilSurface(depth), S_OK);
  // Turning software processing off on a hardware device asks for what it already does, and is
  // accepted; only turning it on was refused above.
  EXPECT_EQ(device_->SetSoftwareVertexProcessing(false), S_OK);
  // The target and depth surface are still bound here. The device keeps its own references to
  // them, so releasing the caller's does not pull them from under it.
  for (CSurface9* s : {plain, depth, target}) s->Release();
}

#ifndef NDEBUG
// Runs without a sandbox: the dying child must leave no folders behind, and
// the device needs no real window when the back-buffer size is given.
TEST(DeviceUse, ASecondThreadInsideTheStateCallsIsCaughtInDebugBuilds) {
  // The threadsafe style runs the test binary again for the child process instead of only forking,
  // so the child does not inherit a half-copied set of threads.
  GTEST_FLAG_SET(death_test_style, "threadsafe");
  // The statement runs in the child, so the objects it makes end with that process. The test
  // passes only if the child dies and its error output matches the text given last.
  EXPECT_DEATH(
      {
        CD3D9* d3d = Direct3DCreate9(kSdkVersion);
        PresentParams p;
        p.backBufferWidth = 64;
        p.backBufferHeight = 64;
        CDevice9* device = nullptr;
        d3d->CreateDevice(0, kDevTypeHal, wnd::HWnd{1}, kCreateHardwareVertexProcessing, &p,
                          &device);
        // Another thread is inside a state call: this one must not enter.
        device->Impl().user.store(0x7FFFFFFF);
        device->SetRenderState(kRsZEnable, 1);
      },
      "render lock");
}
#endif

// --- Declarations, shaders, draws and the trace ---

TEST_F(DeviceTest, DeclarationsAreCheckedUpToTheirEndMarker) {
  ASSERT_EQ(MakeDevice(), S_OK);
  const VertexElement good[] = {{0, 0, kDeclTypeFloat3, 0, kDeclUsagePosition, 0},
                                {0, 12, kDeclTypeColor, 0, kDeclUsageColor, 0},
                                {1, 0, kDeclTypeFloat2, 0, kDeclUsageTexCoord, 0},
                                kDeclEnd};
  CVertexDecl9* decl = nullptr;
  ASSERT_EQ(device_->CreateVertexDeclaration(good, &decl), S_OK);
  uint32_t count = 0;
  // A null array asks for the number of elements alone. The count of 4 includes the end marker.
  ASSERT_EQ(decl->GetDeclaration(nullptr, &count), S_OK);
  EXPECT_EQ(count, 4u);
  VertexElement back[4];
  ASSERT_EQ(decl->GetDeclaration(back, &count), S_OK);
  EXPECT_EQ(std::memcmp(back, good, sizeof good), 0);
  decl->Release();

  struct Case {
    const char* what;
    VertexElement element;
  };
  // Each element is placed after a valid colour at offset 12. The last one sits at a different
  // offset, 16, so it is refused for repeating the colour usage and index and not for overlapping.
  const Case refused[] = {
      {"stream 16", {16, 0, kDeclTypeFloat3, 0, kDeclUsagePosition, 0}},
      {"type 17 before the end", {0, 0, kDeclTypeUnused, 0, kDeclUsagePosition, 0}},
      {"method 1", {0, 0, kDeclTypeFloat3, 1, kDeclUsagePosition, 0}},
      {"usage 14", {0, 0, kDeclTypeFloat3, 0, 14, 0}},
      {"offset 2", {0, 2, kDeclTypeFloat3, 0, kDeclUsagePosition, 0}},
      {"the same usage twice", {0, 16, kDeclTypeColor, 0, kDeclUsageColor, 0}},
  };
  for (const Case& c : refused) {
    const VertexElement list[] = {good[1], c.element, kDeclEnd};
    EXPECT_EQ(device_->CreateVertexDeclaration(list, &decl), D3DERR_INVALIDCALL) << c.what;
    EXPECT_EQ(decl, nullptr);
  }
  // No end marker among the 65 elements a list may hold: refused without
  // reading further.
  std::vector<VertexElement> endless(kMaxDeclElements + 1);
  // Offsets and usage indices all differ, so the list does not fall foul of the rule against
  // repeating a usage.
  for (uint32_t i = 0; i < endless.size(); ++i) {
    endless[i] = {0, static_cast<uint16_t>(4 * i), kDeclTypeFloat1, 0, kDeclUsageTexCoord,
                  static_cast<uint8_t>(i)};
  }
  EXPECT_EQ(device_->CreateVertexDeclaration(endless.data(), &decl), D3DERR_INVALIDCALL);
  // A list with nothing before its end marker is refused as well.
  const VertexElement empty[] = {kDeclEnd};
  EXPECT_EQ(device_->CreateVertexDeclaration(empty, &decl), D3DERR_INVALIDCALL);
}

TEST_F(DeviceTest, ShadersKeepTheirBlobAndItsProjectCommentsAndRefuseTheWrongKind) {
  ASSERT_EQ(MakeDevice(), S_OK);
  testkit::ShaderBlobSpec spec;
  spec.version = PixelShaderVersion(2, 0);
  spec.glsl = "void main() {}";
  spec.referenceProgram = "ui.fade";
  // The source text and program name travel inside the blob, and the shader object must read them
  // back out of it.
  const testkit::ShaderBlob blob = testkit::WriteShaderBlob(spec);
  CPixelShader9* pixel = nullptr;
  ASSERT_EQ(device_->CreatePixelShader(blob.bytes.data(), blob.bytes.size(), &pixel), S_OK);
  EXPECT_EQ(pixel->Version(), PixelShaderVersion(2, 0));
  EXPECT_EQ(pixel->Glsl(), "void main() {}");
  EXPECT_EQ(pixel->ReferenceProgram(), "ui.fade");
  std::vector<uint8_t> copy(blob.bytes.size());
  // The size goes in as the room available in the buffer; the whole blob must come back unchanged,
  // embedded text included.
  uint32_t bytes = static_cast<uint32_t>(copy.size());
  ASSERT_EQ(pixel->GetFunction(copy.data(), &bytes), S_OK);
  EXPECT_EQ(copy, blob.bytes);
  pixel->Release();

  CVertexShader9* vertex = nullptr;
  // The version written into the blob marks it as a pixel shader, and the vertex shader call
  // refuses it on that ground.
  EXPECT_EQ(device_->CreateVertexShader(blob.bytes.data(), blob.bytes.size(), &vertex),
            D3DERR_INVALIDCALL);
  EXPECT_EQ(device_->CreateVertexShader(blob.bytes.data(), blob.bytes.size() - 4, &vertex),
            D3DERR_INVALIDCALL);  // no end token within the size
  EXPECT_EQ(vertex, nullptr);
}

// Adds to the device a declaration with one position of 12 bytes, a buffer for six such vertices
// and one for six 16-bit indices. The tests bind them themselves, so that draws with something
// left unbound can be tried. The limit of six is what the range checks count against.
class DrawTest : public DeviceTest {
 protected:
  void SetUp() override {
    // The base must run first, since it makes the window and the Direct3D object that MakeDevice
    // uses.
    DeviceTest::SetUp();
    ASSERT_EQ(MakeDevice(), S_OK);
    const VertexElement elements[] = {{0, 0, kDeclTypeFloat3, 0, kDeclUsagePosition, 0},
                                      kDeclEnd};
    ASSERT_EQ(device_->CreateVertexDeclaration(elements, &decl_), S_OK);
    ASSERT_EQ(device_->CreateVertexBuffer(12 * 6, kUsageDynamic | kUsageWriteOnly, 0,
                                          kPoolDefault, &vertices_),
              S_OK);
    ASSERT_EQ(device_->CreateIndexBuffer(2 * 6, kUsageDynamic | kUsageWriteOnly, kFmtIndex16,
                                         kPoolDefault, &indices_),
              S_OK);
  }
  void TearDown() override {
    // The bindings hold references of their own, so they are cleared before the test drops its
    // pointers. The base comes last because it destroys the device these calls still use.
    device_->SetVertexDeclaration(nullptr);
    device_->SetStreamSource(0, nullptr, 0, 0);
    device_->SetIndices(nullptr);
    decl_->Release();
    vertices_->Release();
    indices_->Release();
    DeviceTest::TearDown();
  }
  CVertexDecl9* decl_ = nullptr;
  CVertexBuffer9* vertices_ = nullptr;
  CIndexBuffer9* indices_ = nullptr;
};

TEST_F(DrawTest, DrawsNeedASceneADeclarationAndBuffersThatHoldTheirRange) {
  // The missing pieces are supplied one at a time, scene, declaration and stream, so each refusal
  // has a single new cause to blame.
  EXPECT_EQ(device_->DrawPrimitive(kPtTriangleList, 0, 1), D3DERR_INVALIDCALL);  // no scene
  ASSERT_EQ(device_->BeginScene(), S_OK);
  EXPECT_EQ(device_->BeginScene(), D3DERR_INVALIDCALL);
  EXPECT_EQ(device_->DrawPrimitive(kPtTriangleList, 0, 1), D3DERR_INVALIDCALL);  // no declaration
  ASSERT_EQ(device_->SetVertexDeclaration(decl_), S_OK);
  EXPECT_EQ(device_->DrawPrimitive(kPtTriangleList, 0, 1), D3DERR_INVALIDCALL);  // no stream
  ASSERT_EQ(device_->SetStreamSource(0, vertices_, 0, 12), S_OK);
  // Two separate triangles read vertices 0 to 5, which just fits the buffer; starting at 1 would
  // read vertex 6.
  EXPECT_EQ(device_->DrawPrimitive(kPtTriangleList, 0, 2), S_OK);
  EXPECT_EQ(device_->DrawPrimitive(kPtTriangleList, 1, 2), D3DERR_INVALIDCALL);  // vertex 6
  // A strip needs two more vertices than it has triangles, so four triangles also use exactly six.
  EXPECT_EQ(device_->DrawPrimitive(kPtTriangleStrip, 0, 4), S_OK);
  EXPECT_EQ(device_->DrawPrimitive(kPtTriangleList, 0, 0), D3DERR_INVALIDCALL);
  EXPECT_EQ(device_->DrawPrimitive(7, 0, 1), D3DERR_INVALIDCALL);
  EXPECT_EQ(device_->DrawIndexedPrimitive(kPtTriangleList, 0, 0, 6, 0, 2), D3DERR_INVALIDCALL);
  ASSERT_EQ(device_->SetIndices(indices_), S_OK);
  EXPECT_EQ(device_->DrawIndexedPrimitive(kPtTriangleList, 0, 0, 6, 0, 2), S_OK);
  // Starting at index 3, two triangles need indices 3 to 8, but the buffer ends at 5.
  EXPECT_EQ(device_->DrawIndexedPrimitive(kPtTriangleList, 0, 0, 6, 3, 2), D3DERR_INVALIDCALL);
  // The base is added to each index: -1 would reach below the first vertex, and 1 would move the
  // range 0 to 5 up to 1 to 6.
  EXPECT_EQ(device_->DrawIndexedPrimitive(kPtTriangleList, -1, 0, 6, 0, 2), D3DERR_INVALIDCALL);
  EXPECT_EQ(device_->DrawIndexedPrimitive(kPtTriangleList, 1, 0, 6, 0, 2), D3DERR_INVALIDCALL);
  ASSERT_EQ(device_->EndScene(), S_OK);
  EXPECT_EQ(device_->EndScene(), D3DERR_INVALIDCALL);
}

TEST_F(DrawTest, FramesCountDrawsFlushesClearsAndStateCalls) {
  ASSERT_EQ(device_->BeginScene(), S_OK);
  ASSERT_EQ(device_->Clear(0, nullptr, kClearTarget | kClearZBuffer, 0xFF000000u, 1.0f, 0), S_OK);
  ASSERT_EQ(device_->SetVertexDeclaration(decl_), S_OK);
  ASSERT_EQ(device_->SetStreamSource(0, vertices_, 0, 12), S_OK);
  ASSERT_EQ(device_->SetIndices(indices_), S_OK);
  ASSERT_EQ(device_->DrawPrimitive(kPtTriangleList, 0, 1), S_OK);
  ASSERT_EQ(device_->DrawIndexedPrimitive(kPtTriangleList, 0, 0, 6, 0, 2), S_OK);
  ASSERT_EQ(device_->EndScene(), S_OK);
  ASSERT_EQ(device_->Present(nullptr, nullptr, wnd::HWnd{}, nullptr), S_OK);
  ASSERT_EQ(device_->BeginScene(), S_OK);
  // This call comes after Present, so it must count towards the next frame and leave the first
  // frame's numbers alone.
  ASSERT_EQ(device_->SetRenderState(kRsDestBlend, 6), S_OK);
  ASSERT_EQ(device_->EndScene(), S_OK);

  const testkit::GfxCapture::FrameRecord first = capture_.Frame(0);
  EXPECT_EQ(first.draws, 2u);
  EXPECT_EQ(first.flushes, 1u);  // indexed, from dynamic vertices and indices
  EXPECT_EQ(first.clears, 1u);
  // The declaration, the stream and the index buffer make three; the clear, the draws and the
  // scene calls are not state calls.
  EXPECT_EQ(first.stateCalls, 3u);
  ASSERT_EQ(first.drawList.size(), 2u);
  EXPECT_FALSE(first.drawList[0].flush);
  EXPECT_TRUE(first.drawList[1].indexed);
  const testkit::GfxCapture::FrameRecord open = capture_.Frame(1);
  EXPECT_FALSE(open.presented);
  EXPECT_EQ(open.stateCalls, 1u);
  EXPECT_EQ(open.draws, 0u);

  // Clears need what they clear.
  const Rect r{0, 0, 4, 4};
  // The rectangle count and pointer must agree: a count without an array and an array without a
  // count are both refused. Depth must also lie within 0 to 1.
  EXPECT_EQ(device_->Clear(1, nullptr, kClearTarget, 0, 1.0f, 0), D3DERR_INVALIDCALL);
  EXPECT_EQ(device_->Clear(0, &r, kClearTarget, 0, 1.0f, 0), D3DERR_INVALIDCALL);
  EXPECT_EQ(device_->Clear(0, nullptr, kClearTarget, 0, 1.5f, 0), D3DERR_INVALIDCALL);
  EXPECT_EQ(device_->Clear(0, nullptr, 0x8, 0, 1.0f, 0), D3DERR_INVALIDCALL);
  ASSERT_EQ(device_->SetDepthStencilSurface(nullptr), S_OK);
  EXPECT_EQ(device_->Clear(0, nullptr, kClearZBuffer, 0, 1.0f, 0), D3DERR_INVALIDCALL);
  // Only the depth clear needed the depth surface, so clearing a rectangle of the target still
  // works without one.
  EXPECT_EQ(device_->Clear(1, &r, kClearTarget, 0, 1.0f, 0), S_OK);
}

TEST_F(DrawTest, TheTraceHasOneStableLinePerCall) {
  CTexture9* texture = nullptr;
  ASSERT_EQ(device_->CreateTexture(4, 4, 1, 0, kFmtA8R8G8B8, kPoolManaged, &texture), S_OK);
  const uint32_t id = texture->Id();
  // Drops the lines recorded while the fixture and the texture were being made, so the expected
  // list can begin with the next call.
  capture_.ClearCalls();
  ASSERT_EQ(device_->SetRenderState(kRsDestBlend, 6), S_OK);
  ASSERT_EQ(device_->SetTexture(0, texture), S_OK);
  ASSERT_EQ(device_->SetTexture(0, nullptr), S_OK);
  // State 16 is not accepted, and the call is made on purpose: refused calls are traced too, with
  // their error code after an arrow.
  EXPECT_EQ(device_->SetRenderState(16, 1), D3DERR_INVALIDCALL);
  ASSERT_EQ(device_->Clear(0, nullptr, kClearTarget, 0xFF000000u, 0.5f, 0), S_OK);
  const float plane[4] = {1.0f, -0.25f, 1e-05f, 3.0f};
  ASSERT_EQ(device_->SetClipPlane(0, plane), S_OK);
  const Rect source{0, 0, 320, 240};
  ASSERT_EQ(device_->Present(&source, nullptr, window_, nullptr), S_OK);
  CTexture9* made = nullptr;
  ASSERT_EQ(device_->CreateTexture(8, 8, 1, 0, kFmtA8R8G8B8, kPoolManaged, &made), S_OK);
  // Format of a line: a null pointer prints as a dash, an object as # and its id, a rectangle as
  // four numbers joined by commas, and a colour in decimal, so 0xFF000000 reads 4278190080. A
  // successful call shows an arrow only when it made an object.
  const std::vector<std::string> expected = {
      "SetRenderState 20 6",
      "SetTexture 0 #" + std::to_string(id),
      "SetTexture 0 -",
      "SetRenderState 16 1 -> 0x8876086C",
      "Clear 0 - 1 4278190080 0.5 0",
      "SetClipPlane 0 1 -0.25 1e-05 3",
      "Present 0,0,320,240 - " + std::to_string(window_.value) + " -",
      "CreateTexture 8 8 1 0 21 1 -> #" + std::to_string(made->Id()),
  };
  // The whole list is compared, so an extra line, for instance from a call the device makes
  // internally, would fail the test as well.
  EXPECT_EQ(capture_.Calls(), expected);
  EXPECT_EQ(capture_.Calls("SetRenderState 20"),
            std::vector<std::string>{"SetRenderState 20 6"});
  // The filter matches leading words of a line: the name alone finds both SetTexture calls,
  // whatever their arguments.
  EXPECT_EQ(capture_.Calls("SetTexture").size(), 2u);
  EXPECT_TRUE(capture_.Calls("SetRenderState 2").empty());  // whole words only
  texture->Release();
  made->Release();
}

}  // namespace
}  // namespace pf::gfx::test
