/*
 * Tests how a frame's draw nodes become sorted draw entries. A list takes nodes from a scratch
 * stack, collects them by bucket number or by depth, and a sort writes one entry array with the
 * opaque groups before the translucent ones. The sort closes the list, so Init, Reset, adding and
 * sorting run in that order, and the next Reset starts a new round. Filling copies entries and
 * records into a frame arena for a display block to draw from. Nodes with an owner also share
 * counters, chained on the owner and settled by the sort. The last tests count meshes per shader
 * slot without a list.
 */
#include "game/render/frame/display_list.h"

#include <gtest/gtest.h>

#include <limits>
#include <vector>

#include "engine/gfx/dx9_graphics_device.h"
#include "pf/gfx.h"
#include "pf/wnd.h"
#include "platform/testkit/gfx_capture.h"
#include "platform/testkit/sandbox.h"
#include "tests/engine/core/memory/system_fixture.h"
#include "tests/engine/gfx/recording_test_device.h"
#include "tests/support/test_allocator.h"

namespace {

// A coordinator over a test allocator with a scratch stack of its own.
class DisplayListTest : public ::testing::Test {
 protected:
  // Init sizes the list and Reset opens it on the scratch stack; nodes can be taken only after
  // both. If Init fails, the assertion leaves this helper early and the list stays unopened.
  void Open(uint32_t entries, uint32_t buckets, uint32_t records) {
    ASSERT_TRUE(list_.Init(entries, &allocator_, buckets, records));
    stack_.base = words_.data();
    stack_.capacity = static_cast<uint32_t>(words_.size());
    list_.Reset(&stack_);
  }
  // A node of `meshes` taken from the scratch stack.
  PrimSetNode* Node(const std::vector<PrimMesh>& meshes, uint16_t mode, uint16_t opaque, uint16_t shaderBase = 0) {
    // The node keeps a bare pointer to its meshes, so the copy in the store must outlive the
    // node's use. Its place in the store is also the node number that Where reports, counted in
    // order of creation and not of adding.
    meshStore_.push_back(meshes);
    // The list must be open here, as a closed one hands out no node.
    PrimSetNode* node = list_.TakeNode();
    EXPECT_NE(node, nullptr);
    node->meshes = meshStore_.back().data();
    node->meshCount = static_cast<uint16_t>(meshes.size());
    node->drawMode = mode;
    node->opaqueCount = opaque;
    node->shaderBase = shaderBase;
    return node;
  }
  // Entry e's mesh as (node number, mesh number).
  std::pair<int, int> Where(uint32_t e) const {
    // Finds the owner by address: the mesh pointer must fall inside one of the stored mesh arrays.
    // A null mesh falls in none and gives (-1, -1).
    const PrimMesh* mesh = list_.entries[e].mesh;
    for (size_t n = 0; n < meshStore_.size(); ++n) {
      const auto& meshes = meshStore_[n];
      if (mesh >= meshes.data() && mesh < meshes.data() + meshes.size()) {
        return {static_cast<int>(n), static_cast<int>(mesh - meshes.data())};
      }
    }
    return {-1, -1};
  }

  // Declared before the list, so it is still alive when the list is destroyed.
  TestAllocator allocator_;
  CSceneCoordinatorTemplate list_;
  std::vector<uint32_t> words_ = std::vector<uint32_t>(4096);
  DrawScratchStack stack_;
  std::vector<std::vector<PrimMesh>> meshStore_ = [] {
    std::vector<std::vector<PrimMesh>> store;
    store.reserve(64);
    return store;
  }();
};

// The slot a mesh draws with is its node's shaderBase plus this index, so the argument equals the
// slot only for base 0. Index 0 under base 1 is slot 1, and negative indices are possible.
PrimMesh MeshOfSlot(int16_t material) {
  PrimMesh mesh;
  mesh.materialIndex = material;
  return mesh;
}

// Slot order comes before depth: node 2 lies between the others at depth 15 but leads, because its
// slot 1 is below slot 3. Within slot 3 the opaque meshes run 10 then 20 and the translucent ones
// 20 then 10, so that blending goes back to front.
TEST_F(DisplayListTest, SortGroupsBySlotOpaqueNearToFarTranslucentFarToNear) {
  Open(64, 128, 16);
  // Node 0 far (depth 20), node 1 near (depth 10); both split: mesh 0
  // opaque, mesh 1 translucent, all on slot 3; node 2 draws slot 1.
  ASSERT_TRUE(list_.AddDepthNode(Node({MeshOfSlot(3), MeshOfSlot(3)}, kPrimDrawSplit, 1), 20.0f));
  ASSERT_TRUE(list_.AddDepthNode(Node({MeshOfSlot(3), MeshOfSlot(3)}, kPrimDrawSplit, 1), 10.0f));
  ASSERT_TRUE(list_.AddDepthNode(Node({MeshOfSlot(0)}, kPrimDrawOpaque, 0, 1), 15.0f));
  DepthBucketSortDisplayList(&list_);
  EXPECT_FALSE(list_.IsOpen());
  ASSERT_EQ(list_.opaqueTotal, 3u);
  ASSERT_EQ(list_.translucentTotal, 2u);
  // Opaque: slot 1 first, then slot 3 near (node 1) before far (node 0).
  EXPECT_EQ(Where(0), std::make_pair(2, 0));
  EXPECT_EQ(Where(1), std::make_pair(1, 0));
  EXPECT_EQ(Where(2), std::make_pair(0, 0));
  // Translucent: the far node's mesh is drawn first.
  EXPECT_EQ(Where(3), std::make_pair(0, 1));
  EXPECT_EQ(Where(4), std::make_pair(1, 1));
  // Records belong to nodes, not meshes: three nodes give three records for five entries. Entry 2
  // and entry 3 are the two halves of node 0 and so point to the same one.
  EXPECT_EQ(list_.recordCount, 3u);
  EXPECT_EQ(list_.entries[3].record, list_.entries[2].record);
}

// The node's opaque count of 3 has no effect here, since it divides the meshes only in split mode.
// AddNode's second argument names the bucket directly, without any depth.
TEST_F(DisplayListTest, DrawModesAndMeshOrderInsideANode) {
  Open(64, 4, 16);
  // Mode 1: everything translucent, mesh order kept inside the group.
  ASSERT_TRUE(list_.AddNode(Node({MeshOfSlot(2), MeshOfSlot(2), MeshOfSlot(2)}, kPrimDrawTranslucent, 3), 0));
  DepthBucketSortDisplayList(&list_);
  ASSERT_EQ(list_.opaqueTotal, 0u);
  ASSERT_EQ(list_.translucentTotal, 3u);
  for (uint32_t e = 0; e < 3; ++e) EXPECT_EQ(Where(e), std::make_pair(0, static_cast<int>(e)));
}

TEST_F(DisplayListTest, NodesWithASlotOutsideTheTableAreRefused) {
  Open(64, 4, 16);
  // Base 250 + 6 is slot 256, base 2 - 3 slot -1: counted, they would land
  // in another slot's group.
  EXPECT_FALSE(list_.AddNode(Node({MeshOfSlot(0), MeshOfSlot(6)}, kPrimDrawOpaque, 0, 250), 0));
  EXPECT_FALSE(list_.AddNode(Node({MeshOfSlot(-3)}, kPrimDrawTranslucent, 0, 2), 0));
  ASSERT_TRUE(list_.AddNode(Node({MeshOfSlot(5), MeshOfSlot(-2)}, kPrimDrawOpaque, 0, 250), 0));
  EXPECT_EQ(list_.opaqueTotal, 2u);
  EXPECT_EQ(list_.translucentTotal, 0u);
  EXPECT_EQ(list_.opaqueCounts[255], 1u);
  EXPECT_EQ(list_.opaqueCounts[248], 1u);
  EXPECT_EQ(list_.opaqueCounts[0], 0u);
  // Valid slots are 0..255 and -1 marks anything outside: 0 + 255 passes, while 1 + 255 = 256 and
  // 0 - 1 do not.
  EXPECT_EQ(PrimShaderSlot(0, MeshOfSlot(255)), 255);
  EXPECT_EQ(PrimShaderSlot(1, MeshOfSlot(255)), -1);
  EXPECT_EQ(PrimShaderSlot(0, MeshOfSlot(-1)), -1);
}

TEST_F(DisplayListTest, FlatDepthRangeAndOneBucket) {
  // Every node at one depth lands in bucket 0. The depth list holds the
  // newest node first and each placed node goes to the bucket's front, so
  // the bucket reads in the order of adding.
  Open(16, 1024, 8);
  // With both depths at 7 the range from nearest to farthest is zero, so there is no width to
  // divide by when depths are scaled to buckets.
  ASSERT_TRUE(list_.AddDepthNode(Node({MeshOfSlot(0)}, kPrimDrawOpaque, 0), 7.0f));
  ASSERT_TRUE(list_.AddDepthNode(Node({MeshOfSlot(0)}, kPrimDrawOpaque, 0), 7.0f));
  DepthBucketSortDisplayList(&list_);
  EXPECT_EQ(Where(0), std::make_pair(0, 0));
  EXPECT_EQ(Where(1), std::make_pair(1, 0));
}

TEST_F(DisplayListTest, CapacitiesDropTheSurplusAndASecondSortDoesNothing) {
  Open(3, 4, 1);
  ASSERT_TRUE(list_.AddNode(Node({MeshOfSlot(0), MeshOfSlot(0)}, kPrimDrawOpaque, 0), 0));
  // Two more meshes would pass the three entries: the model is dropped.
  EXPECT_FALSE(list_.AddNode(Node({MeshOfSlot(0), MeshOfSlot(0)}, kPrimDrawOpaque, 0), 1));
  // A refused node uses up no room: 2 entries are taken, the refused pair would have made 4, and
  // this single mesh still fits as the third.
  ASSERT_TRUE(list_.AddNode(Node({MeshOfSlot(0)}, kPrimDrawOpaque, 0), 2));
  DepthBucketSortDisplayList(&list_);
  EXPECT_EQ(list_.opaqueTotal, 3u);
  // One record: the second placed node's entries carry none.
  EXPECT_NE(list_.entries[0].record, nullptr);
  EXPECT_EQ(list_.entries[2].record, nullptr);
  const PrimSetEntry first = list_.entries[0];
  // The null mesh is a marker. A second sort that rewrote the entries would put the pointer back,
  // but the first sort closed the list, so the marker stays.
  list_.entries[0].mesh = nullptr;
  DepthBucketSortDisplayList(&list_);
  EXPECT_EQ(list_.entries[0].mesh, nullptr);
  EXPECT_NE(first.mesh, nullptr);
  // A closed coordinator takes nothing.
  EXPECT_EQ(list_.TakeNode(), nullptr);
}

TEST_F(DisplayListTest, FillCopiesWindowsAndMovesRecordPointers) {
  Open(16, 4, 4);
  ASSERT_TRUE(list_.AddNode(Node({MeshOfSlot(0), MeshOfSlot(1)}, kPrimDrawSplit, 1), 0));
  DepthBucketSortDisplayList(&list_);
  std::vector<uint8_t> memory(4096 + 16);
  FrameArena arena;
  arena.base = memory.data();
  arena.capacity = 4096;
  SDisplayList display;
  FillDisplayList(&arena, &list_, 4, &display);  // block 4 is block 1
  ASSERT_EQ(display.opaqueCount[1], 1u);
  ASSERT_EQ(display.translucentCount[1], 1u);
  EXPECT_TRUE(display.HasEntries(1));
  EXPECT_FALSE(display.HasEntries(0));
  // The sorted entries pointed at the list's own records. After the copy they must point at the
  // arena's records instead, because the list reuses its own in the next round.
  EXPECT_EQ(display.opaqueEntries[1][0].record, display.records[1]);
  EXPECT_EQ(display.translucentEntries[1][0].record, display.records[1]);
  EXPECT_NE(display.records[1], list_.records);
  // Extra entries alone do not count as entries.
  display.ClearBlock(1);
  display.extraCount[1] = 1;
  EXPECT_FALSE(display.HasEntries(1));

  // An empty coordinator stores null and zero.
  list_.Reset(&stack_);
  DepthBucketSortDisplayList(&list_);
  // The block is emptied first, so the null and zero values checked below show that filling from
  // an empty list leaves nothing of the earlier fill.
  display.ClearAll();
  FillDisplayList(&arena, &list_, 1, &display);
  EXPECT_EQ(display.opaqueEntries[1], nullptr);
  EXPECT_EQ(display.records[1], nullptr);
  EXPECT_FALSE(display.HasEntries(1));
}

TEST_F(DisplayListTest, FillCopiesOnlyTheRecordsTheSortWrote) {
  // 200 records of capacity would not fit the 4 KiB block; the one written
  // does.
  Open(16, 4, 200);
  ASSERT_TRUE(list_.AddNode(Node({MeshOfSlot(0), MeshOfSlot(1)}, kPrimDrawSplit, 1), 0));
  DepthBucketSortDisplayList(&list_);
  ASSERT_EQ(list_.recordCount, 1u);
  std::vector<uint8_t> memory(4096 + 16);
  FrameArena arena;
  arena.base = memory.data();
  arena.capacity = 4096;
  SDisplayList display;
  FillDisplayList(&arena, &list_, 0, &display);
  ASSERT_EQ(display.opaqueCount[0], 1u);
  ASSERT_EQ(display.translucentCount[0], 1u);
  EXPECT_EQ(display.opaqueEntries[0][0].record, display.records[0]);
  // The bound allows one record, two entries and 32 bytes of slack, so copying by capacity instead
  // of by recordCount would exceed it.
  EXPECT_LE(arena.used, sizeof(PrimDrawRecord) + 2 * sizeof(PrimSetEntry) + 32);
}

// Depths that are not finite sort without losing a node; the farthest
// depth lands in the last bucket.
TEST_F(DisplayListTest, UnusualDepthsKeepEveryNode) {
  const float kInf = std::numeric_limits<float>::infinity();
  const float cases[][3] = {
      {5.0f, std::numeric_limits<float>::quiet_NaN(), 15.0f},
      {5.0f, kInf, 15.0f},
      {5.0f, -kInf, 15.0f},
      {kInf, -kInf, std::numeric_limits<float>::quiet_NaN()},
  };
  for (const auto& depths : cases) {
    // Each case starts over: the list gives back its memory before Init runs again, and the mesh
    // store is cleared so that node numbers begin at 0.
    list_.Release();
    meshStore_.clear();
    Open(16, 8, 8);
    for (float depth : depths) ASSERT_TRUE(list_.AddDepthNode(Node({MeshOfSlot(0)}, kPrimDrawOpaque, 0), depth));
    DepthBucketSortDisplayList(&list_);
    ASSERT_EQ(list_.opaqueTotal, 3u) << depths[1];
    // Only presence is checked, not order, because a NaN or an infinite range gives no meaningful
    // order. Three entries from three different nodes mean none was lost or doubled.
    bool seen[3] = {false, false, false};
    for (uint32_t e = 0; e < 3; ++e) {
      const auto [node, mesh] = Where(e);
      // Stops before a -1 from Where could be used as an index into seen.
      ASSERT_GE(node, 0) << depths[1];
      seen[node] = true;
    }
    EXPECT_TRUE(seen[0] && seen[1] && seen[2]) << depths[1];
  }

  list_.Release();
  meshStore_.clear();
  Open(16, 8, 8);
  // Created first but added second, so it is node 0 in Where's numbering.
  PrimSetNode* farthest = Node({MeshOfSlot(0)}, kPrimDrawOpaque, 0);
  ASSERT_TRUE(list_.AddDepthNode(Node({MeshOfSlot(0)}, kPrimDrawOpaque, 0), 10.0f));
  ASSERT_TRUE(list_.AddDepthNode(farthest, 30.0f));
  ASSERT_TRUE(list_.AddDepthNode(Node({MeshOfSlot(0)}, kPrimDrawOpaque, 0), 20.0f));
  DepthBucketSortDisplayList(&list_);
  // The sort overwrites the depth with its place in the range: (30 - 10) / 20 = 1. Times 8 buckets
  // that is 8, one past the last index, so it has to be held at 7. Depth 20 becomes 0.5.
  EXPECT_EQ(farthest->depth, 1.0f);  // the top of the range: bucket 7
  EXPECT_EQ(Where(0), std::make_pair(1, 0));
  EXPECT_EQ(Where(1), std::make_pair(2, 0));
  EXPECT_EQ(Where(2), std::make_pair(0, 0));
}

TEST_F(DisplayListTest, DrawingSlotsRunOnlyNonEmptyWindows) {
  struct Call {
    uint32_t count, pass;
  };
  // Static because the callback is a plain function pointer, and a lambda can convert to one only
  // without captures. The clear below keeps calls of an earlier repeat out.
  static std::vector<Call> calls;
  calls.clear();
  PrimSetEntry entries[2] = {};
  SDisplayList display;
  display.opaqueEntries[2] = entries;
  display.opaqueCount[2] = 2;
  PrimDrawContext context;
  context.stridedRun = [](const PrimDrawContext*, const PrimSetEntry*, uint32_t count, uint32_t pass) {
    calls.push_back({count, pass});
  };
  // Block 2 has opaque entries but no translucent ones, so this makes a single call, with pass 0.
  // Block 0 is empty and adds none.
  display.DrawOpaqueAndTranslucent(2, context);
  display.DrawTranslucentBlended(0, context);
  ASSERT_EQ(calls.size(), 1u);
  EXPECT_EQ(calls[0].count, 2u);
  EXPECT_EQ(calls[0].pass, 0u);
}

TEST(DisplayListBlocks, ExtraEntriesAloneAreNotEntriesAndClearingABlockLeavesTheOthers) {
  PrimSetEntry entries[1] = {};
  SDisplayList display;
  display.extraEntries[0] = entries;
  display.extraCount[0] = 1;
  EXPECT_FALSE(display.HasEntries(0));
  display.translucentEntries[1] = entries;
  display.translucentCount[1] = 1;
  EXPECT_TRUE(display.HasEntries(1));
  display.ClearBlock(0);
  EXPECT_EQ(display.extraEntries[0], nullptr);
  EXPECT_EQ(display.extraCount[0], 0u);
  EXPECT_TRUE(display.HasEntries(1));
  display.ClearAll();
  EXPECT_FALSE(display.HasEntries(1));
  EXPECT_EQ(display.translucentEntries[1], nullptr);
}

// Reset takes effect only on a closed list. On an open one it even keeps the old scratch stack,
// since the collected nodes live there. Slot 3 counts 2, one from the split node's first mesh and
// one from the depth node.
TEST_F(DisplayListTest, AResetOfAnOpenCoordinatorKeepsWhatItCollected) {
  Open(16, 4, 8);
  ASSERT_TRUE(list_.AddNode(Node({MeshOfSlot(3), MeshOfSlot(4)}, kPrimDrawSplit, 1), 2));
  ASSERT_TRUE(list_.AddDepthNode(Node({MeshOfSlot(3)}, kPrimDrawOpaque, 0), 5.0f));
  DrawScratchStack other;
  list_.Reset(&other);
  EXPECT_EQ(list_.scratch, &stack_);
  EXPECT_EQ(list_.opaqueCounts[3], 2u);
  EXPECT_EQ(list_.translucentCounts[4], 1u);
  EXPECT_EQ(list_.opaqueTotal, 2u);
  EXPECT_EQ(list_.translucentTotal, 1u);
  EXPECT_EQ(list_.depthNodeCount, 1u);
  EXPECT_EQ(list_.depthMax, 5.0f);
  // Once sorted (closed) a reset opens it afresh.
  DepthBucketSortDisplayList(&list_);
  list_.Reset(&other);
  EXPECT_TRUE(list_.IsOpen());
  EXPECT_EQ(list_.scratch, &other);
  EXPECT_EQ(list_.opaqueCounts[3], 0u);
  EXPECT_EQ(list_.opaqueTotal + list_.translucentTotal, 0u);
  EXPECT_EQ(list_.depthNodeCount, 0u);
}

// An owner whose check refuses the nodes of model index 1.
bool SkipsModelOne(const PrimCounterOwner*, const PrimSetNode* node) { return node->modelIndex != 1; }

// The counters follow copies of one primitive through the sort. Adding raises the pending count
// for the node's mesh level, here 3 in cell 1, and the sort works it down, passing a refused
// copy's share on to the next drawn one.
TEST_F(DisplayListTest, OwnerCountersGoWithTheDrawnNodesAndRefusedOnesKeepTheirEntries) {
  Open(16, 4, 8);
  PrimCounterOwner owner;
  owner.value = 77;
  owner.isVisible = &SkipsModelOne;
  // Three copies of the owner's primitive, near to far, the middle one
  // refused; and a node of no owner.
  PrimSetNode* copies[3];
  for (uint32_t i = 0; i < 3; ++i) {
    copies[i] = Node({MeshOfSlot(0)}, kPrimDrawOpaque, 0);
    copies[i]->meshLevel = 1;
    copies[i]->modelIndex = static_cast<uint8_t>(i);
    // Must be set before AddNode, which finds or creates the owner's record for this list and
    // copies the owner's value into the node.
    copies[i]->counterOwner = &owner;
    ASSERT_TRUE(list_.AddNode(copies[i], i));
  }
  ASSERT_TRUE(list_.AddNode(Node({MeshOfSlot(1)}, kPrimDrawOpaque, 0), 3));
  const PrimOwnerCounters* record = owner.chain;
  ASSERT_NE(record, nullptr);
  EXPECT_EQ(record->next, nullptr) << "one record per list";
  EXPECT_EQ(record->list, &list_);
  EXPECT_EQ(record->pending[1], 3);
  EXPECT_EQ(record->pendingTotal, 3);
  EXPECT_EQ(record->accumulated[0], kPrimCountersUnset);
  EXPECT_EQ(copies[2]->ownerValue, 77u);

  DepthBucketSortDisplayList(&list_);
  ASSERT_EQ(list_.opaqueTotal, 4u);
  EXPECT_EQ(Where(1), std::make_pair(1, 0)) << "a refused node keeps its entries";
  EXPECT_EQ(list_.entries[1].record, nullptr) << "but draws nothing";
  // Four nodes give three records, since the refused one gets none.
  EXPECT_EQ(list_.recordCount, 3u);
  const PrimDrawRecord* first = list_.entries[0].record;
  const PrimDrawRecord* third = list_.entries[2].record;
  const PrimDrawRecord* plain = list_.entries[3].record;
  ASSERT_NE(first, nullptr);
  ASSERT_NE(third, nullptr);
  ASSERT_NE(plain, nullptr);
  EXPECT_EQ(first->passCount, 1);
  EXPECT_EQ(first->drawnBefore, 0);
  EXPECT_EQ(first->ownerValue, 77u);
  // The refused copy's pass is added to the third's own, 1 + 1 = 2, while drawnBefore is 1 from
  // the first copy. The plain node has no owner and keeps 1 and 0.
  EXPECT_EQ(third->passCount, 2) << "the refused copy goes with the next drawn one";
  EXPECT_EQ(third->drawnBefore, 1);
  EXPECT_EQ(plain->passCount, 1);
  EXPECT_EQ(plain->drawnBefore, 0);
  EXPECT_EQ(plain->ownerValue, 0u);
  EXPECT_EQ(owner.chain, nullptr) << "the record leaves the chain with its last node";
}

// One owner used by two lists gets two chained records, so sorting one list cannot settle the
// other's pending nodes. The node for the second list is taken through the first one, which works
// because both share a scratch stack.
TEST_F(DisplayListTest, EachListKeepsItsOwnRecordOfAnOwner) {
  Open(16, 4, 8);
  CSceneCoordinatorTemplate other;
  ASSERT_TRUE(other.Init(16, &allocator_, 4, 8));
  other.Reset(&stack_);
  PrimCounterOwner owner;
  PrimSetNode* here = Node({MeshOfSlot(0)}, kPrimDrawOpaque, 0);
  here->counterOwner = &owner;
  ASSERT_TRUE(list_.AddDepthNode(here, 3.0f));
  PrimSetNode* there = Node({MeshOfSlot(0)}, kPrimDrawOpaque, 0);
  there->counterOwner = &owner;
  ASSERT_TRUE(other.AddNode(there, 1));
  // A mesh set outside the counter cells keeps no counters.
  PrimSetNode* high = Node({MeshOfSlot(0)}, kPrimDrawOpaque, 0);
  high->counterOwner = &owner;
  // The first level past the counter cells. The node is still accepted and drawn, which is why the
  // other list ends with two records, but it adds nothing to the owner's chain.
  high->meshLevel = kPrimCounterLayers;
  ASSERT_TRUE(other.AddNode(high, 2));
  EXPECT_EQ(high->counters, nullptr);
  ASSERT_NE(owner.chain, nullptr);
  ASSERT_NE(owner.chain->next, nullptr);
  EXPECT_EQ(owner.chain->next->next, nullptr);

  DepthBucketSortDisplayList(&list_);
  ASSERT_NE(owner.chain, nullptr);
  EXPECT_EQ(owner.chain->list, &other) << "only the sorted list's record goes";
  EXPECT_EQ(owner.chain->next, nullptr);
  DepthBucketSortDisplayList(&other);
  EXPECT_EQ(owner.chain, nullptr);
  EXPECT_EQ(other.recordCount, 2u);

  // Abandoned unsorted, a list drops its nodes and its owners' records.
  other.Reset(&stack_);
  static const PrimMesh kMesh{};
  // Filled in by hand because Node takes from list_, which its sort has closed, and would get
  // null.
  PrimSetNode* dropped = other.TakeNode();
  ASSERT_NE(dropped, nullptr);
  dropped->meshes = &kMesh;
  dropped->meshCount = 1;
  dropped->drawMode = kPrimDrawOpaque;
  dropped->counterOwner = &owner;
  ASSERT_TRUE(other.AddNode(dropped, 0));
  ASSERT_NE(owner.chain, nullptr);
  // Gives up an open list without sorting. The owner's record must leave the chain here, or the
  // owner would keep a pointer to a record of a list that has dropped its nodes.
  other.Abandon();
  EXPECT_FALSE(other.IsOpen());
  EXPECT_EQ(owner.chain, nullptr);
  EXPECT_EQ(other.buckets[0], nullptr);
  other.Release();
}

// The drawing slots' render states on a device.
class DisplayListDeviceTest : public ::testing::Test {
 protected:
  void SetUp() override {
    device_ = MakeRecordingTestDevice("DisplayListDeviceTest", 320, 240);
    ASSERT_NE(device_, nullptr);
  }
  // Runs before the members are destroyed, so the device goes while the capture, arena and sandbox
  // still exist. The loop drops references until no device is left, and does nothing if none was
  // made.
  void TearDown() override {
    while (hxgl::GetGraphicsDevice() != nullptr) hxgl::GetGraphicsDevice()->Release();
  }

  pf::testkit::Sandbox sandbox_;
  SystemArena system_;
  pf::testkit::GfxCapture capture_;
  hxgl::CDX9GraphicsDevice* device_ = nullptr;
};

TEST_F(DisplayListDeviceTest, AnEmptyBlockChangesNoStateAndACutoutDrawTurnsAlphaTestOn) {
  PrimSetEntry entries[1] = {};
  SDisplayList display;
  display.opaqueEntries[1] = entries;
  display.opaqueCount[1] = 1;
  PrimDrawContext context;
  context.device = device_;
  // Drops the calls made while the device was set up, so any render state seen afterwards comes
  // from the display's draws.
  capture_.ClearCalls();
  display.DrawOpaqueCutout(0, context);
  display.DrawOpaqueAndTranslucent(2, context);
  EXPECT_TRUE(capture_.Calls("SetRenderState").empty());
  display.DrawOpaqueCutout(1, context);
  EXPECT_FALSE(capture_.Calls("SetRenderState 15 1").empty());  // alpha test on
  EXPECT_FALSE(capture_.Calls("SetRenderState 25 5").empty());  // greater-than
}

// After a failed Init the list stays harmless to use: Reset does not open it, AddNode refuses the
// node and the sort returns without touching entries.
TEST(DisplayListInit, FailedAllocationLeavesNoBlock) {
  TestAllocator allocator;
  allocator.RefuseAllocation(1);
  CSceneCoordinatorTemplate list;
  EXPECT_FALSE(list.Init(16, &allocator, 4, 4));
  EXPECT_FALSE(list.HasBlock());
  list.Reset(nullptr);
  PrimSetNode node;
  EXPECT_FALSE(list.AddNode(&node, 0));
  DepthBucketSortDisplayList(&list);
  EXPECT_FALSE(list.IsOpen());
}

// A model's mesh sets counted by shader slot into the bank of their draw
// mode, with the banks' totals at 512 and 513.
TEST(DisplayListPrimCounts, EachDrawModeCountsIntoItsBank) {
  // With base 10 these meshes fall on slots 10, 12 and 12. In split mode the first two go to the
  // opaque bank, one on each slot, and the third goes to slot 12 of the second bank.
  PrimMesh meshes[3];
  meshes[0].materialIndex = 0;
  meshes[1].materialIndex = 2;
  meshes[2].materialIndex = 2;
  struct Case {
    uint16_t mode;
    uint32_t opaqueAtBase, opaqueAtBase2, translucentAtBase2, opaqueTotal, translucentTotal;
  };
  const Case cases[] = {
      {kPrimDrawSplit, 1, 1, 1, 2, 1},       // first two opaque, the third translucent
      {kPrimDrawTranslucent, 0, 0, 2, 0, 3},  // every set in the second bank
      {kPrimDrawOpaque, 1, 2, 0, 3, 0},       // every set in the first bank
      {7, 0, 0, 0, 0, 0},                     // another mode counts no set
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.mode);
    CDisplayListMgr::SPrimCounts counts;
    PrimSetNode part;
    part.meshes = meshes;
    part.meshCount = 3;
    part.opaqueCount = 2;
    part.drawMode = c.mode;
    part.shaderBase = 10;
    CDisplayListMgr::AddModelPrimCounts(&counts, &part);
    // Counts the node itself, so it is 1 even for the unknown mode that counts no mesh.
    EXPECT_EQ(counts.drawCount, 1u);
    EXPECT_EQ(counts.counters[10], c.opaqueAtBase);
    EXPECT_EQ(counts.counters[12], c.opaqueAtBase2);
    EXPECT_EQ(counts.counters[kPrimCountSecondBank + 12], c.translucentAtBase2);
    EXPECT_EQ(counts.counters[kPrimCountOpaqueTotal], c.opaqueTotal);
    EXPECT_EQ(counts.counters[kPrimCountTranslucentTotal], c.translucentTotal);
    EXPECT_EQ(kPrimCountOpaqueTotal, 512u);
    EXPECT_EQ(kPrimCountTranslucentTotal, 513u);
  }
}

TEST(DisplayListPrimCounts, ASlotPastTheTableCountsOnlyInTheTotal) {
  PrimMesh mesh;
  mesh.materialIndex = 5;
  PrimSetNode part;
  part.meshes = &mesh;
  part.meshCount = 1;
  part.opaqueCount = 1;
  part.shaderBase = 253;  // 258: past the 256 slots, never into the second bank
  CDisplayListMgr::SPrimCounts counts;
  CDisplayListMgr::AddModelPrimCounts(&counts, &part);
  // A null node or null counts is ignored, so drawCount stays at the one real call.
  CDisplayListMgr::AddModelPrimCounts(&counts, nullptr);
  CDisplayListMgr::AddModelPrimCounts(nullptr, &part);
  EXPECT_EQ(counts.drawCount, 1u);
  EXPECT_EQ(counts.counters[kPrimCountOpaqueTotal], 1u);
  EXPECT_EQ(counts.counters[kPrimCountSecondBank + 2], 0u);
  uint32_t slotsCounted = 0;
  // Sums both banks up to the totals. Used as a plain index, slot 258 would have hit the second
  // bank's slot 2, so the sum must be 0 while the opaque total still shows the mesh.
  for (uint32_t i = 0; i < kPrimCountOpaqueTotal; ++i) slotsCounted += counts.counters[i];
  EXPECT_EQ(slotsCounted, 0u);
}

}  // namespace
