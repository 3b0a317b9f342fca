// The cached setters model drawing binds through: a redundant bind makes
// no Direct3D call and changes no count, a new offset makes one call and
// keeps one reference, null unbinds and drops the reference; and a safe
// resource released from a count of 2 lives on. (The scissor rectangle's
// deferral is shown with the target stack.)

#include <gtest/gtest.h>

#include "engine/gfx/dx9_index_stream.h"
#include "engine/gfx/dx9_vertex_declaration.h"
#include "engine/gfx/dx9_vertex_stream.h"
#include "tests/engine/gfx/gfx_device_fixture.h"

namespace hxgl::test {
namespace {

class DeviceSettersTest : public GfxDeviceTest {};

TEST_F(DeviceSettersTest, SettersSkipRepeatsAndHoldWhatTheyBind) {
  ASSERT_NE(MakeDevice(), nullptr);
  const S_DX9_GD_VERTEX_ELEMENT position[] = {{0, 0, 2, 0, 0, 0}};
  CDX9VertexStream* stream = device_->CreateVertexStream(nullptr, 16 * 4, 0);
  CDX9IndexStream* indices = device_->CreateIndexStream(0, nullptr, 12, kIndexFormat16, 0);
  CDX9VertexDeclaration* decl = device_->CreateVertexDeclaration(position, 1);
  ASSERT_NE(stream, nullptr);
  ASSERT_NE(indices, nullptr);
  ASSERT_NE(decl, nullptr);

  capture_.ClearCalls();
  device_->SetStreamSource(2, stream, 16, 0);
  device_->SetStreamSource(2, stream, 16, 0);
  EXPECT_EQ(Calls("SetStreamSource").size(), 1u);
  EXPECT_EQ(stream->GetRefCount(), 2);
  EXPECT_EQ(stream->stride, 16);
  device_->SetStreamSource(2, stream, 16, 32);  // a new offset: one call, one reference
  EXPECT_EQ(Calls("SetStreamSource").size(), 2u);
  EXPECT_EQ(stream->GetRefCount(), 2);
  device_->SetStreamSource(2, nullptr, 0, 0);
  EXPECT_EQ(stream->GetRefCount(), 1);

  device_->SetIndices(indices);
  device_->SetIndices(indices);
  EXPECT_EQ(Calls("SetIndices").size(), 1u);
  EXPECT_EQ(indices->GetRefCount(), 2);
  device_->SetIndices(nullptr);
  EXPECT_EQ(indices->GetRefCount(), 1);

  device_->SetVertexDeclaration(decl);
  device_->SetVertexDeclaration(decl);
  EXPECT_EQ(Calls("SetVertexDeclaration").size(), 1u);
  EXPECT_EQ(decl->GetRefCount(), 2);
  device_->SetVertexDeclaration(nullptr);
  EXPECT_EQ(decl->GetRefCount(), 1);

  // A safe resource at 2 drops to 1 and stays.
  device_->AddRef();
  EXPECT_EQ(device_->Release(), 1);
  EXPECT_EQ(GetGraphicsDevice(), device_);

  stream->Release();
  indices->Release();
  decl->Release();
}

}  // namespace
}  // namespace hxgl::test
