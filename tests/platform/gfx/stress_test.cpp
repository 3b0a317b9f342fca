// Loader threads create, lock and release resources while one thread draws
// and presents: nothing leaks, every call succeeds and the trace agrees with
// the frame records. The work is a fixed number of rounds, never a time.

#include <gtest/gtest.h>

#include <atomic>
#include <cstring>
#include <set>
#include <string>
#include <thread>
#include <vector>

#include "pf/gfx.h"
#include "platform/gfx/device_impl.h"
#include "tests/platform/gfx/device_fixture.h"

namespace pf::gfx::test {
namespace {

constexpr int kLoaders = 3;
constexpr int kLoaderRounds = 150;
constexpr uint32_t kFrames = 200;

// One loader round: textures of both pools, a dynamic and a static buffer,
// each filled through a lock and released again. Returns the failures.
int LoadRound(CDevice9* device, int round) {
  int failures = 0;
  const auto check = [&](HResult hr) { failures += hr == S_OK ? 0 : 1; };
  CTexture9* managed = nullptr;
  CTexture9* target = nullptr;
  CVertexBuffer9* dynamic = nullptr;
  CIndexBuffer9* indices = nullptr;
  check(device->CreateTexture(32, 32, 0, 0, kFmtA8R8G8B8, kPoolManaged, &managed));
  check(device->CreateTexture(16, 16, 1, kUsageRenderTarget, kFmtA8R8G8B8, kPoolDefault, &target));
  check(device->CreateVertexBuffer(256, kUsageDynamic | kUsageWriteOnly, 0, kPoolDefault, &dynamic));
  check(device->CreateIndexBuffer(64, 0, kFmtIndex16, kPoolManaged, &indices));
  if (managed) {
    for (uint32_t level = 0; level < managed->GetLevelCount(); ++level) {
      LockedRect lr;
      check(managed->LockRect(level, &lr, nullptr, 0));
      if (lr.bits) std::memset(lr.bits, round & 0xFF, static_cast<size_t>(lr.pitch));
      check(managed->UnlockRect(level));
    }
  }
  void* bytes = nullptr;
  if (dynamic) {
    check(dynamic->Lock(0, 0, &bytes, kLockDiscard));
    if (bytes) std::memset(bytes, 1, 128);
    check(dynamic->Unlock());
    check(dynamic->Lock(128, 128, &bytes, kLockNoOverwrite));
    check(dynamic->Unlock());
  }
  if (indices) {
    check(indices->Lock(0, 0, &bytes, 0));
    check(indices->Unlock());
  }
  for (com::CUnknown* o : std::initializer_list<com::CUnknown*>{managed, target, dynamic, indices}) {
    if (o) o->Release();
  }
  return failures;
}

TEST_F(DeviceTest, LoaderThreadsAndOneDrawingThreadShareTheDevice) {
  ASSERT_EQ(MakeDevice(), S_OK);
  const VertexElement elements[] = {{0, 0, kDeclTypeFloat3, 0, kDeclUsagePosition, 0}, kDeclEnd};
  CVertexDecl9* decl = nullptr;
  CVertexBuffer9* quad = nullptr;
  CTexture9* picture = nullptr;
  ASSERT_EQ(device_->CreateVertexDeclaration(elements, &decl), S_OK);
  ASSERT_EQ(device_->CreateVertexBuffer(12 * 4, 0, 0, kPoolManaged, &quad), S_OK);
  ASSERT_EQ(device_->CreateTexture(64, 64, 1, 0, kFmtA8R8G8B8, kPoolManaged, &picture), S_OK);

  std::atomic<int> loaderFailures{0};
  std::vector<std::thread> loaders;
  for (int l = 0; l < kLoaders; ++l) {
    loaders.emplace_back([&, l] {
      for (int round = 0; round < kLoaderRounds; ++round) {
        loaderFailures += LoadRound(device_, l * kLoaderRounds + round);
      }
    });
  }
  int drawFailures = 0;
  const auto check = [&](HResult hr) { drawFailures += hr == S_OK ? 0 : 1; };
  for (uint32_t frame = 0; frame < kFrames; ++frame) {
    check(device_->BeginScene());
    check(device_->Clear(0, nullptr, kClearTarget | kClearZBuffer, 0xFF000000u, 1.0f, 0));
    check(device_->SetVertexDeclaration(decl));
    check(device_->SetStreamSource(0, quad, 0, 12));
    check(device_->SetTexture(0, picture));
    check(device_->SetRenderState(kRsAlphaBlendEnable, frame & 1));
    check(device_->DrawPrimitive(kPtTriangleStrip, 0, 2));
    check(device_->SetTexture(0, nullptr));
    check(device_->EndScene());
    check(device_->Present(nullptr, nullptr, wnd::HWnd{}, nullptr));
  }
  for (std::thread& t : loaders) t.join();
  EXPECT_EQ(loaderFailures.load(), 0);
  EXPECT_EQ(drawFailures, 0);

  device_->SetVertexDeclaration(nullptr);
  device_->SetStreamSource(0, nullptr, 0, 0);
  decl->Release();
  quad->Release();
  // Every default-pool object a loader made is gone: strict mode lets the
  // device reset.
  EXPECT_EQ(device_->Impl().core->defaultPoolObjects.load(), 0);
  PresentParams p = Windowed();
  EXPECT_EQ(device_->Reset(&p), S_OK);

  // The trace agrees with itself and with the frame records.
  ASSERT_EQ(capture_.Presents(), kFrames);
  EXPECT_EQ(capture_.Calls("Present").size(), kFrames);
  EXPECT_EQ(capture_.Calls("CreateTexture").size(), size_t{kLoaders} * kLoaderRounds * 2 + 1);
  uint32_t draws = 0;
  for (uint32_t i = 0; i < kFrames; ++i) draws += capture_.Frame(i).draws;
  EXPECT_EQ(draws, kFrames);
  EXPECT_EQ(capture_.Calls("DrawPrimitive").size(), kFrames);
  std::set<std::string> created;
  for (const std::string& line : capture_.Calls("CreateTexture")) {
    created.insert(line.substr(line.rfind('#')));
  }
  EXPECT_EQ(created.size(), size_t{kLoaders} * kLoaderRounds * 2 + 1);  // ids never repeat
  const std::string bound = "SetTexture 0 #" + std::to_string(picture->Id());
  EXPECT_EQ(capture_.Calls(bound).size(), kFrames);
  picture->Release();
}

}  // namespace
}  // namespace pf::gfx::test
