/*
 * Checks what a CEffectSystem creates, shares and gives back. Create takes a reference on the
 * device and builds a render context and, if the configured size is not zero, an effect heap; the
 * first live system also brings up the shared effect lock, and the last one to go removes it. Two
 * allocators keep the system's own blocks apart from those the device makes, so a leak can be
 * traced to its side. The tests take baselines, create, release and compare, and they cover the
 * camera block, the collision handler, the particle group slots and the effect objects made from a
 * system.
 */
#include "engine/effect/effect_system.h"

#include <gtest/gtest.h>

#include <cstring>
#include <vector>

#include "engine/core/memory/dx9_critical_section.h"
#include "engine/effect/effect_data.h"
#include "engine/effect/effect_heap.h"
#include "engine/effect/effect_lock.h"
#include "engine/effect/effect_object.h"
#include "engine/effect/effect_system_services.h"
#include "engine/gfx/dx9_tex_context.h"
#include "tests/engine/effect/effect_test_files.h"
#include "tests/engine/gfx/gfx_device_fixture.h"
#include "tests/support/scoped_services.h"
#include "tests/support/test_allocator.h"

namespace hxgl {
namespace {

// Supplies a device that has been reset and a heap size of 4096 for the systems under test.
// TearDown holds each test to a full release: no live system, no effect lock and no block left in
// allocator_.
class EffectSystemTest : public test::GfxDeviceTest {
 protected:
  void SetUp() override {
    test::GfxDeviceTest::SetUp();
    device_ = CDX9GraphicsDevice::Create(&param_, &deviceAllocator_);
    ASSERT_NE(device_, nullptr);
    const S_DX9_GD_DISPLAY_MODE mode{};
    ASSERT_TRUE(device_->Reset(&mode, true));
    // The size is a global setting read when a system is created, so TearDown puts it back to 0
    // for the tests that follow.
    SetEffectHeapSize(4096);
  }
  void TearDown() override {
    SetEffectHeapSize(0);
    EXPECT_EQ(LiveEffectSystemCount(), 0);
    EXPECT_EQ(GetEffectLock(), nullptr);
    // The device's allocator is left out here; tests that care about it compare with a count taken
    // before Create.
    EXPECT_EQ(allocator_.LiveBlocks(), 0);
    test::GfxDeviceTest::TearDown();
  }
  TestAllocator allocator_;
  TestAllocator deviceAllocator_;  // the device's textures and declarations
};

TEST_F(EffectSystemTest, CreateSetsUpTheSharedResources) {
  // Without a device Create returns null before it allocates, hence the empty tag list.
  EXPECT_EQ(CEffectSystem::Create(nullptr, &allocator_), nullptr);
  EXPECT_EQ(allocator_.Tags().size(), 0u);
  // Baselines rather than zero, since the device already has references and blocks of its own.
  const int32_t deviceCount = device_->GetRefCount();
  const int32_t deviceBlocks = deviceAllocator_.LiveBlocks();

  CEffectSystem* system = CEffectSystem::Create(device_, &allocator_);
  ASSERT_NE(system, nullptr);
  EXPECT_EQ(system->GetRefCount(), 1);
  EXPECT_EQ(LiveEffectSystemCount(), 1);
  EXPECT_EQ(device_->GetRefCount(), deviceCount + 1);
  EffectRenderContext* context = system->GetRenderContext();
  EXPECT_NE(context->whiteTexture, nullptr);
  EXPECT_NE(context->declarationA, nullptr);
  EXPECT_NE(context->declarationB, nullptr);
  EXPECT_NE(context->declarationA, context->declarationB);
  EXPECT_NE(context->fixedFunction, nullptr);
  EXPECT_EQ(context->TagFromItem, 1);
  // Begin accepts null and zero arguments here and binds declaration A, which the next check reads
  // back from the device.
  EXPECT_TRUE(context->fixedFunction->Begin(context, nullptr, nullptr, nullptr, 0, 0));
  EXPECT_EQ(device_->GetVertexDeclaration(), context->declarationA);
  context->fixedFunction->End(context);
  ASSERT_NE(system->GetHeap(), nullptr);
  EXPECT_EQ(system->GetHeap()->size, 4096u);
  // Blocks taken from allocator_ carry the same kind, whichever part of the system asked for them.
  for (const AllocTag& tag : allocator_.Tags()) EXPECT_EQ(tag.kind, 9u);
  // A declaration the device still has bound is let go before release.
  device_->SetVertexDeclaration(context->declarationB);
  system->Release();
  // The count is back at its baseline, so Release returned the one reference Create took. The null
  // declaration shows the device keeps no pointer to the destroyed one.
  EXPECT_EQ(device_->GetRefCount(), deviceCount);
  EXPECT_EQ(device_->GetVertexDeclaration(), nullptr);
  EXPECT_EQ(deviceAllocator_.LiveBlocks(), deviceBlocks);

  // A size of 0 means no heap, which is a valid setup and not a failure: Create still succeeds.
  SetEffectHeapSize(0);
  system = CEffectSystem::Create(device_, &allocator_);
  ASSERT_NE(system, nullptr);
  EXPECT_EQ(system->GetHeap(), nullptr);
  system->Release();
}

// A pass's camera block replaces the whole effect camera block and marks
// both matrices for rebuilding, whatever the camera's flags were.
TEST_F(EffectSystemTest, APassCameraBlockIsStoredWithBothMatricesMarked) {
  CEffectSystem* system = CEffectSystem::Create(device_, &allocator_);
  ASSERT_NE(system, nullptr);
  CCamera* camera = system->GetCamera();
  // The flags start at the opposite of what is expected, so the store has to change each of them.
  camera->viewDirty = 0;
  camera->projectionDirty = 0;
  camera->flag3 = 1;
  CCamera pass;
  pass.Setup(S_VECTOR4{1.0f, 2.0f, 3.0f, 1.0f}, S_VECTOR4{4.0f, 5.0f, 6.0f, 1.0f}, S_VECTOR4{0.0f, 1.0f, 0.0f, 0.0f},
             0.25f, 1.0f, 2.0f, 500.0f, 1.5f, 7.0f);
  CEffectSystem::StoreCreateParams(&pass.params, system);
  // A byte compare covers the whole block, so a field left out of the copy is noticed.
  EXPECT_EQ(std::memcmp(&camera->params, &pass.params, sizeof(S_CAMERA)), 0);
  EXPECT_EQ(sizeof(S_CAMERA), 336u);
  EXPECT_EQ(camera->viewDirty, 1);
  EXPECT_EQ(camera->projectionDirty, 1);
  EXPECT_EQ(camera->flag3, 0);
  CEffectSystem::StoreCreateParams(nullptr, system);
  EXPECT_EQ(camera->params.farPlane, 500.0f) << "no block: the camera is kept";
  // A null system must be ignored; there is nothing to compare, so returning from the call is the
  // whole check.
  CEffectSystem::StoreCreateParams(&pass.params, nullptr);
  system->Release();
}

// Every failing step leaves nothing behind: the system's block and heap,
// the white texture and both declarations.
TEST_F(EffectSystemTest, RefusalsLeaveNothing) {
  const int32_t deviceCount = device_->GetRefCount();
  const int32_t deviceBlocks = deviceAllocator_.LiveBlocks();
  // k counts allocations, so each pass fails one step later than the one before. A new allocation
  // inside Create would shift these numbers, and the loop would need a further pass to reach it.
  for (int32_t k = 1; k <= 2; ++k) {
    allocator_.RefuseAllocation(k);  // the system, then its heap
    EXPECT_EQ(CEffectSystem::Create(device_, &allocator_), nullptr) << k;
    allocator_.RefuseAllocation(0);
    EXPECT_EQ(allocator_.LiveBlocks(), 0) << k;
    EXPECT_EQ(LiveEffectSystemCount(), 0) << k;
    EXPECT_EQ(device_->GetRefCount(), deviceCount) << k;
  }
  // The later the refusal, the more has to be undone: at k = 3 the system, its heap, the white
  // texture and declaration A already exist.
  for (int32_t k = 1; k <= 3; ++k) {
    deviceAllocator_.RefuseAllocation(k);  // white texture, declaration A, declaration B
    EXPECT_EQ(CEffectSystem::Create(device_, &allocator_), nullptr) << k;
    deviceAllocator_.RefuseAllocation(0);
    EXPECT_EQ(allocator_.LiveBlocks(), 0) << k;
    EXPECT_EQ(deviceAllocator_.LiveBlocks(), deviceBlocks) << k;
    EXPECT_EQ(device_->GetRefCount(), deviceCount) << k;
  }
  EXPECT_EQ(GetEffectLock(), nullptr);
}

TEST_F(EffectSystemTest, SystemsShareOneEffectLock) {
  CEffectSystem* a = CEffectSystem::Create(device_, &allocator_);
  CEffectSystem* b = CEffectSystem::Create(device_, &allocator_);
  ASSERT_NE(a, nullptr);
  ASSERT_NE(b, nullptr);
  CDX9CriticalSection* lock = GetEffectLock();
  ASSERT_NE(lock, nullptr);
  // One reference per live system: two systems, count 2.
  EXPECT_EQ(lock->GetRefCount(), 2);
  EXPECT_EQ(LiveEffectSystemCount(), 2);
  a->Release();
  EXPECT_EQ(GetEffectLock(), lock);
  EXPECT_EQ(lock->GetRefCount(), 1);
  b->Release();
  EXPECT_EQ(GetEffectLock(), nullptr);
  // With no system left the lock is gone, so this Create has to make one that starts at count 1.
  // The old and new pointers are not compared, because the address may be used again.
  CEffectSystem* c = CEffectSystem::Create(device_, &allocator_);
  ASSERT_NE(c, nullptr);
  ASSERT_NE(GetEffectLock(), nullptr);
  EXPECT_EQ(GetEffectLock()->GetRefCount(), 1);
  c->Release();
}

// Lives on the test's stack, so Destroy records the call and frees nothing. Count makes the
// reference count readable to the test.
class SystemTestHandler : public CEffectCollisionHandler {
 public:
  void InitProxy(uint32_t, void*, uint64_t, uint64_t) override {}
  void PlaceProxy(uint32_t, const S_MATRIX44&) override {}
  void DestroyProxy(uint32_t) override {}
  void Destroy() override { destroyed = true; }
  int32_t Count() const { return GetRefCount(); }
  bool destroyed = false;
};

TEST_F(EffectSystemTest, LiveSystemsHoldTheInstalledCollisionHandler) {
  SystemTestHandler handler;
  // Declared after the handler and so destroyed before it, while the handler it points to still
  // exists.
  ScopedServices<&GetEffectSystemServices, &InstallEffectSystemServices> services;
  services->collisionHandler = &handler;
  CEffectSystem* a = CEffectSystem::Create(device_, &allocator_);
  CEffectSystem* b = CEffectSystem::Create(device_, &allocator_);
  // The handler's own reference plus one for the live systems together. Unlike the effect lock, a
  // second system adds none, and the reference goes when the last system does.
  EXPECT_EQ(handler.Count(), 2);
  a->Release();
  EXPECT_EQ(handler.Count(), 2);
  b->Release();
  EXPECT_EQ(handler.Count(), 1);
  EXPECT_FALSE(handler.destroyed);
}

// Also a stack object, so Destroy has nothing to free.
class SystemTestRegistry : public CEffectParticleManagerTable {
 public:
  void Destroy() override {}
};

TEST(EffectParticleRegistryTest, GroupsKeepTheirSlotsUntilTheTableIsFull) {
  SystemTestRegistry registry;
  // The addresses serve as keys and the values are not read. There is one more group than slots,
  // to reach the full table.
  int groups[CEffectParticleManagerTable::kSlotCount + 1];
  EXPECT_EQ(registry.RegisterParticleGroup(&groups[0]), 0);
  EXPECT_EQ(registry.RegisterParticleGroup(&groups[1]), 1);
  // Registering a group that is already in the table returns its present slot and takes no second
  // one.
  EXPECT_EQ(registry.RegisterParticleGroup(&groups[0]), 0);
  registry.UnregisterParticleGroup(&groups[0]);
  EXPECT_EQ(registry.RegisterParticleGroup(&groups[2]), 0);  // the first empty slot
  EXPECT_EQ(registry.RegisterParticleGroup(&groups[1]), 1);
  // Groups 1 and 2 hold slots 1 and 0, so group 3 gets slot 2 and the last group gets slot
  // kSlotCount - 1, which fills the table.
  for (int i = 3; i <= CEffectParticleManagerTable::kSlotCount; ++i) {
    EXPECT_EQ(registry.RegisterParticleGroup(&groups[i]), i - 1);
  }
  // Group 0 lost its slot earlier and no slot is empty now, so it is refused with -1.
  EXPECT_EQ(registry.RegisterParticleGroup(&groups[0]), -1);
}

TEST_F(EffectSystemTest, EffectObjectsUseTheSystemsHeapAndTextures) {
  // Two groups: the first with one emitter, the second with none. The empty group 1 still gets its
  // attachments below.
  CEffectData* data = test::LoadEffectFile(test::EffectFileOf({1, 0}), &allocator_);
  ASSERT_NE(data, nullptr);
  CEffectSystem* system = CEffectSystem::Create(device_, &allocator_);
  ASSERT_NE(system, nullptr);
  EXPECT_EQ(CEffectSystem::CreateEffectObject(system, nullptr, nullptr, &allocator_), nullptr);

  CEffectObject* bare = CEffectSystem::CreateEffectObject(system, data, nullptr, &allocator_);
  ASSERT_NE(bare, nullptr);
  EXPECT_EQ(bare->GetTexContext(), nullptr);
  EXPECT_EQ(bare->GetGroup(1)->attachments[1], system->GetCamera());
  // The effect camera: at the origin looking along +z, planes 1 and 10,
  // both matrices to be rebuilt before the first pass.
  const CCamera* camera = system->GetCamera();
  EXPECT_EQ(camera->params.target.z, 1.0f);
  EXPECT_EQ(camera->params.nearPlane, 1.0f);
  EXPECT_EQ(camera->params.farPlane, 10.0f);
  EXPECT_FLOAT_EQ(camera->params.fieldOfView, 0.7853982f);
  EXPECT_EQ(camera->viewDirty, 1);
  EXPECT_EQ(camera->projectionDirty, 1);
  // The node matrix keeps its translation in row 3, so m[3][2] is the camera's z position.
  S_MATRIX44 cameraWorld{};
  camera->GetNodeMatrix(0, &cameraWorld);
  EXPECT_EQ(cameraWorld.m[3][2], 0.0f);
  EXPECT_EQ(bare->GetGroup(1)->attachments[0], bare->GetGroup(1));
  CDX9TexContext* textures = CDX9TexContext::Create(&allocator_, 2);
  CEffectObject* textured = CEffectSystem::CreateEffectObject(system, data, textures, &allocator_);
  ASSERT_NE(textured, nullptr);
  EXPECT_EQ(textured->GetTexContext(), textures);
  // One reference is the test's and one the effect object's.
  EXPECT_EQ(textures->GetRefCount(), 2);
  textured->Release();
  bare->Release();
  // DropRef yields the count before the drop, so 1 means this was the last reference and the
  // caller has to destroy the context. Without that its block would fail the check in TearDown.
  if (textures->DropRef() == 1) textures->Destroy();
  system->Release();
  data->Release();
}

}  // namespace
}  // namespace hxgl
