// A shader library whose bytecode is read lazily through a kept file
// handle: the shaders come from the file, not from the block that serves
// as the read buffer, and the handle closes with the bytecode. The file
// device runs its I/O threads, so these cases live apart from the other
// graphics tests and also run under ThreadSanitizer.

#include <gtest/gtest.h>

#include <cstdlib>
#include <string>
#include <vector>

#include "engine/core/files/byte_array_input_stream.h"
#include "engine/core/files/file_device.h"
#include "engine/core/memory/dx9_system.h"
#include "engine/gfx/dx9_graphics_device.h"
#include "engine/gfx/dx9_hl_shader.h"
#include "engine/gfx/shader_file.h"
#include "pf/gfx.h"
#include "pf/wnd.h"
#include "platform/testkit/gfx_capture.h"
#include "platform/testkit/sandbox.h"
#include "platform/testkit/shader_blob_writer.h"
#include "platform/testkit/window_script.h"
#include "tools/data_writers/lhsq_writer.h"

namespace hxgl {
namespace {

// One pass over one vertex and one pixel shader, with the given blobs.
std::vector<uint8_t> HandleLibrary(const std::vector<uint8_t>& vertex, const std::vector<uint8_t>& pixel) {
  datawriters::LhsqLibrary lib;
  lib.name = "lazy";
  lib.passes.push_back({0, 0, 0, {}});
  lib.vertexShaders.push_back(vertex);
  lib.pixelShaders.push_back(pixel);
  return datawriters::BuildLhsq(lib);
}

class ShaderFileHandleTest : public ::testing::Test {
 protected:
  ShaderFileHandleTest() : arena_(std::calloc(1, kSystemArenaSize)) {
    SystemParams params;
    const FileDeviceConfig config{0x20002, 10, 0, 0, 0, 0};
    CopySystemParams(&params, &config);
    params.fileDevice = GetFileDeviceEntryPoints();
    system_ = CreateSystem(&params, arena_);
  }
  ~ShaderFileHandleTest() override {
    while (GetGraphicsDevice() != nullptr) GetGraphicsDevice()->Release();
    while (GetGlobalSystem() != nullptr) GetGlobalSystem()->Release();
    std::free(arena_);
  }

  void SetUp() override {
    ASSERT_NE(system_, nullptr);
    ASSERT_NE(system_->GetFileDevice(), nullptr);
    window_ = pf::testkit::MakeTestWindow("ShaderFileHandleTest", 800, 600);
    ASSERT_TRUE(window_);
    S_DX9_GD_CREATE_PARAM param;
    param.focusWindow = window_;
    param.reset.deviceWindow = window_;
    param.behaviorFlags = pf::gfx::kCreateHardwareVertexProcessing | pf::gfx::kCreateMultithreaded;
    device_ = CDX9GraphicsDevice::Create(&param, nullptr);
    ASSERT_NE(device_, nullptr);
    ASSERT_TRUE(device_->Reset(&mode_, true));
    pf::testkit::ShaderBlobSpec vs;
    vertexBlob_ = pf::testkit::WriteShaderBlob(vs).bytes;
    pf::testkit::ShaderBlobSpec ps;
    ps.version = pf::gfx::PixelShaderVersion(3, 0);
    pixelBlob_ = pf::testkit::WriteShaderBlob(ps).bytes;
  }

  CFileDevice* files() const { return system_->GetFileDevice(); }

  // `image` as the game file `name`, opened for reading; 0 on failure.
  uint64_t OpenWritten(const std::string& name, const std::vector<uint8_t>& image) {
    if (!sandbox_.WriteFile("data/" + name, std::string(image.begin(), image.end()))) return 0;
    uint64_t handle = 0;
    return files()->Open(("G:/" + name).c_str(), kOpenRead, 2, &handle) == 0 ? handle : 0;
  }

  // A library read from memory whose shader blobs are zeros: only the file
  // behind a kept handle can yield working shaders.
  CShaderFile* LoadBlanked() {
    blanked_ = HandleLibrary(std::vector<uint8_t>(vertexBlob_.size()), std::vector<uint8_t>(pixelBlob_.size()));
    CByteArrayInputStream stream;
    stream.Open(blanked_.data(), static_cast<uint32_t>(blanked_.size()));
    return CShaderFile::CreateFromStream(&stream, nullptr, nullptr);
  }

  pf::testkit::Sandbox sandbox_{pf::testkit::Sandbox::Options{.clock = pf::ClockMode::kReal}};
  void* arena_;
  CDX9System* system_ = nullptr;
  pf::testkit::GfxCapture capture_;
  pf::wnd::HWnd window_;
  S_DX9_GD_DISPLAY_MODE mode_{};
  CDX9GraphicsDevice* device_ = nullptr;
  std::vector<uint8_t> vertexBlob_, pixelBlob_, blanked_;
};

TEST_F(ShaderFileHandleTest, ShadersComeFromTheKeptFileAndTheHandleClosesWithTheBytecode) {
  CShaderFile* file = LoadBlanked();
  ASSERT_NE(file, nullptr);
  // From the block: the blanked bytes are no shader.
  EXPECT_EQ(file->CreateVertexShader(0, device_), nullptr);

  const uint64_t handle = OpenWritten("lazy.lhsq", HandleLibrary(vertexBlob_, pixelBlob_));
  ASSERT_NE(handle, 0u);
  file->KeepFileHandle(handle);
  CDX9HLVertexShader* vs = file->CreateVertexShader(0, device_);
  CDX9HLPixelShader* ps = file->CreatePixelShader(0, device_);
  ASSERT_NE(vs, nullptr);
  ASSERT_NE(ps, nullptr);
  EXPECT_NE(vs->constants, nullptr);  // the file's blob carries a constant table
  EXPECT_EQ(file->CreateVertexShader(1, device_), nullptr);  // no such shader
  // Again: the read buffer is reused, each read fetches its own bytes.
  CDX9HLVertexShader* again = file->CreateVertexShader(0, device_);
  EXPECT_NE(again, nullptr);

  file->ReleaseBytecode();
  EXPECT_FALSE(file->HasBytecode());
  EXPECT_EQ(file->CreatePixelShader(0, device_), nullptr);
  uint64_t stale = handle;
  EXPECT_NE(files()->Close(&stale), 0);  // closed with the bytecode
  vs->Release();
  ps->Release();
  if (again != nullptr) again->Release();
  file->Release();
}

// A file that ends inside the bytecode yields no shader rather than one of
// stale bytes; destroying the library closes the handle it kept.
TEST_F(ShaderFileHandleTest, AShortFileYieldsNoShaderAndDestroyClosesTheHandle) {
  CShaderFile* file = LoadBlanked();
  ASSERT_NE(file, nullptr);
  std::vector<uint8_t> cut = HandleLibrary(vertexBlob_, pixelBlob_);
  cut.resize(cut.size() - pixelBlob_.size() / 2);
  const uint64_t handle = OpenWritten("cut.lhsq", cut);
  ASSERT_NE(handle, 0u);
  file->KeepFileHandle(handle);
  CDX9HLVertexShader* vs = file->CreateVertexShader(0, device_);
  EXPECT_NE(vs, nullptr);  // before the cut
  EXPECT_EQ(file->CreatePixelShader(0, device_), nullptr);
  if (vs != nullptr) vs->Release();
  file->Release();
  uint64_t stale = handle;
  EXPECT_NE(files()->Close(&stale), 0);
}

}  // namespace
}  // namespace hxgl
