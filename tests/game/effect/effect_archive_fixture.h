#pragma once
// EffectArchiveFixture: an archive in a sandbox (ArchiveFixture) with the
// files the test puts in it, a graphics device over the recording backend
// for textures and meshes, and an effect heap over an arena of its own;
// plus small effect, texture and mesh files made by the project's writers.

#include <gtest/gtest.h>

#include <cstdlib>
#include <vector>

#include "engine/core/memory/memory_allocator.h"
#include "engine/effect/hxgl_effect_shader.h"
#include "engine/gfx/dx9_graphics_device.h"
#include "game/effect/effect_id_groups.h"
#include "platform/testkit/shader_blob_writer.h"
#include "tests/engine/gfx/recording_test_device.h"
#include "tests/game/data/archive/archive_fixture.h"
#include "tools/data_writers/effect_archive_writer.h"
#include "tools/data_writers/gt1g_writer.h"
#include "tools/data_writers/lhsq_writer.h"
#include "tools/data_writers/linkdata_container_writer.h"
#include "tools/data_writers/me1g_writer.h"
#include "tools/data_writers/xf1g_writer.h"

namespace effect_test {

// A valid effect file; `groups` emitter groups tell files apart by size.
inline Bytes EffectFile(uint32_t groups = 1) {
  datawriters::Xf1gFile file;
  for (uint32_t g = 0; g < groups; ++g) {
    file.groups.emplace_back();
    file.groups.back().emitters.resize(1);
  }
  return datawriters::BuildXf1g(file);
}

// An effect file cut short: its header announces more than it holds.
inline Bytes TruncatedEffectFile() {
  Bytes bytes = EffectFile(2);
  bytes.resize(bytes.size() - 8);
  return bytes;
}

// One 4 x 4 texture.
inline Bytes TextureFile(uint8_t fill = 0x11) {
  return datawriters::BuildFilledGt1gPicture("0500", 2, 1, false, fill);
}

// One quad mesh and one draw part.
inline Bytes MeshFile() {
  return datawriters::BuildMe1g({datawriters::SampleQuadMe1gMesh()}, {{0, 4, 0, 4, 0, 6}});
}

// A container of kind 0 of the given sub-files.
inline Bytes ContainerOf(const std::vector<Bytes>& subFiles) {
  datawriters::LinkDataContainerWriter writer(0);
  writer.SetAlignment(16);
  for (const Bytes& b : subFiles) writer.Add(b);
  return writer.Build();
}

// An effect shader library of `kind` (137 for the effect shader): one
// technique per shading mode.
inline Bytes EffectShaderLibrary(uint16_t kind = hxgl::kEffectShaderLibraryKind) {
  datawriters::LhsqLibrary lib;
  lib.name = "effect";
  lib.kind = kind;
  for (uint32_t m = 0; m < 58; ++m) {
    lib.groups[0].push_back(datawriters::LhsqWords({0, 2, 1, 0, 0, 0, 0, 1}, 48));
    lib.passes.push_back({-1, -1, 0, {}});
  }
  return datawriters::BuildLhsq(lib);
}

inline Bytes PixelShaderCode() {
  pf::testkit::ShaderBlobSpec spec;
  spec.version = pf::gfx::PixelShaderVersion(3, 0);
  return pf::testkit::WriteShaderBlob(spec).bytes;
}

// File 23476: the effect shader's library and its pixel shader.
inline Bytes EffectShaderFile() { return ContainerOf({EffectShaderLibrary(), PixelShaderCode()}); }

inline Bytes EffectContainer(uint32_t count) {
  std::vector<Bytes> files;
  for (uint32_t i = 0; i < count; ++i) files.push_back(EffectFile());
  return ContainerOf(files);
}

inline uint16_t Key(int32_t id, Effect::EffectIdGroup group) {
  const int32_t key = Effect::EncodeEffectKey(id, group);
  EXPECT_GE(key, 0) << id;
  return static_cast<uint16_t>(key);
}

class EffectArchiveFixture : public ArchiveFixture {
 protected:
  static constexpr uint32_t kEffectHeapBytes = 4u << 20;

  EffectArchiveFixture() : effectArena_(std::calloc(1, kEffectHeapBytes)) {}
  ~EffectArchiveFixture() override { std::free(effectArena_); }

  void SetUp() override {
    ArchiveFixture::SetUp();
    ASSERT_TRUE(effectHeap_.InitOver(effectArena_, kEffectHeapBytes));
  }
  void TearDown() override {
    ShutdownFileSystem();
    while (hxgl::GetGraphicsDevice() != nullptr) hxgl::GetGraphicsDevice()->Release();
  }

  // Writes the archive with the files added so far, starts the file
  // system and makes the device.
  void OpenArchive() {
    ASSERT_TRUE(WriteArchive(archive_));
    ASSERT_TRUE(InitFileSystem());
    ASSERT_NE(MakeRecordingTestDevice("EffectArchiveTest"), nullptr);
  }

  datawriters::LinkDataArchiveWriter archive_;
  void* effectArena_;
  hxgl::CMemoryAllocator effectHeap_;
};

}  // namespace effect_test
