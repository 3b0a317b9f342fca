/*
 * Checks a fixed-size resource list through a double that supplies its four overridable calls and
 * logs the create and release ones. An entry is added with its file bytes, waits until a load
 * request manages to create it, and then holds the created object in place of the bytes. Which
 * release call it gets depends on which of the two it holds. Every fixture test starts from a
 * freshly initialised program heap and must end with the same number of free bytes.
 */
#include "game/actor/resource/act_rsc_list.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "engine/core/memory/program_heap.h"

namespace {

// A list whose creates succeed for ids listed in `creatable` and which
// logs every slot call.
class RscListDouble : public CActRscListTmpl<int, int32_t> {
 public:
  // Logs before deciding, so failed attempts appear in the log as well. A null answer stands for a
  // failed create; success gives the address of made, which tests compare with the entry's data.
  void* CreateResource(void* data, uint32_t size, int32_t id, int32_t createKind,
                       const ActRscReadKey* readKey) override {
    log.push_back("create " + std::to_string(id) + " size " + std::to_string(size) + " kind " +
                  std::to_string(createKind) + " key " + std::to_string(readKey->baseId) + "/" +
                  std::to_string(readKey->ownerId) + "/" + std::to_string(readKey->variant));
    (void)data;
    for (int32_t ok : creatable) {
      if (ok == id) return &made;
    }
    return nullptr;
  }
  void ReleaseCreated(void*, int32_t id, int32_t ownerId) override {
    log.push_back("release created " + std::to_string(id) + " owner " + std::to_string(ownerId));
  }
  void ReleaseUncreated(void*) override { log.push_back("release waiting"); }
  // The answer reaches CreateResource as createKind: id 120 is logged with kind 1, ids below 100
  // with kind 0.
  bool GetCreateKind(int32_t id) override { return id >= 100; }

  std::vector<int32_t> creatable;
  std::vector<std::string> log;
  int made = 0;
};

class RscListTest : public ::testing::Test {
 protected:
  static constexpr uint32_t kArenaBytes = 256 * 1024;
  void SetUp() override {
    ASSERT_TRUE(GetProgramHeap().heap.Init(Arena(), kArenaBytes));
    baseline_ = GetProgramHeap().heap.GetFreeBytes();
  }
  // Runs even when a test has already freed the list or its table was never allocated, so
  // FreeRscEntryList has to accept an empty list. The list must be freed before the free bytes are
  // compared.
  void TearDown() override {
    FreeRscEntryList(&list_);
    EXPECT_EQ(GetProgramHeap().heap.GetFreeBytes(), baseline_);
  }
  // One static buffer serves all tests; each SetUp initialises the heap over it again, so no heap
  // pointer may be kept from one test to the next.
  static uint8_t* Arena() {
    alignas(16) static uint8_t arena[kArenaBytes];
    return arena;
  }
  // Gives the first entry with this id. Free entries carry id -1, so asking for -1 would find a
  // free slot rather than report a miss.
  int Slot(int32_t id) const {
    for (int i = 0; i < list_.capacity; ++i) {
      if (list_.entries[i]->id == id) return i;
    }
    return -1;
  }

  RscListDouble list_;
  // Stands in for file bytes. The double never reads them, so sizes larger than four can be
  // passed; the tests only compare addresses.
  char bytes_[4] = {};
  uint32_t baseline_ = 0;
};

TEST_F(RscListTest, InitLaysTheTableOutResetAndFreeGivesItBack) {
  InitRscEntryList(&list_, 3);
  EXPECT_EQ(list_.capacity, 3);
  EXPECT_EQ(list_.usedCount, 0);
  EXPECT_EQ(list_.listFlags, kRscListAllocated);
  // The entries follow the pointer table, rounded up to 16 bytes.
  auto* table = reinterpret_cast<uint8_t*>(list_.entries);
  EXPECT_EQ(reinterpret_cast<uint8_t*>(list_.entries[0]), table + CarvedBytes(3 * sizeof(void*)));
  for (int i = 0; i < 3; ++i) {
    const ActRscEntry& e = *list_.entries[i];
    EXPECT_EQ(e.data, nullptr);
    EXPECT_EQ(e.id, -1);
    EXPECT_EQ(e.ownerId, -1);
    EXPECT_EQ(e.spare, -1);
    EXPECT_EQ(e.state, 0u);
    EXPECT_EQ(e.readBaseId, -1);
    EXPECT_EQ(e.readVariant, -1);
  }
  // An extra flag is set so that the check below shows the free clearing the whole flag word, not
  // just the allocated bit.
  list_.listFlags |= kRscListPending;
  FreeRscEntryList(&list_);
  EXPECT_EQ(list_.entries, nullptr);
  EXPECT_EQ(list_.capacity, 0);
  EXPECT_EQ(list_.listFlags, 0u);
  EXPECT_EQ(GetProgramHeap().heap.GetFreeBytes(), baseline_);
}

TEST_F(RscListTest, AReleasedEntryIsTheFirstTheNextAddTakes) {
  InitRscEntryList(&list_, 3);
  ASSERT_TRUE(AddRscEntry(&list_, 10, bytes_, 7));
  ASSERT_TRUE(AddRscEntry(&list_, 10, bytes_, 8));
  ASSERT_TRUE(AddRscEntry(&list_, 10, bytes_, 9));
  EXPECT_FALSE(AddRscEntry(&list_, 10, bytes_, 11));  // full: nothing changes
  EXPECT_EQ(list_.usedCount, 3);
  // Ids 7, 8 and 9 sit in slots 0, 1 and 2, so this opens a hole at slot 1. No load was requested,
  // hence the waiting release in the log.
  ReleaseRscEntry(&list_, 8, -1);
  EXPECT_EQ(list_.log, (std::vector<std::string>{"release waiting"}));
  EXPECT_EQ(list_.usedCount, 2);
  ASSERT_TRUE(AddRscEntry(&list_, 10, bytes_, 10));
  EXPECT_EQ(Slot(10), 1);
  ReleaseRscEntry(&list_, 42, -1);  // not there: nothing happens
  EXPECT_EQ(list_.usedCount, 3);
}

TEST_F(RscListTest, AFailedCreateWaitsAndALaterOneSetsCreated) {
  InitRscEntryList(&list_, 2);
  const ActRscReadKey key{100, 5, 2};
  // Size and flags share the state word. 0x7FFFFFFF is cut to 0x3FFFFFFF, the 1073741823 logged
  // below, so an oversized value cannot set the created bit.
  ASSERT_TRUE(AddRscEntryWithReadKey(&list_, 0x7FFFFFFF, bytes_, 120, &key));
  const ActRscEntry& entry = *list_.entries[0];
  EXPECT_EQ(entry.state, kRscEntrySizeMask & 0x7FFFFFFF);  // Created stays clear
  EXPECT_FALSE(RequestRscEntryLoads(&list_));
  // The source pointer survives a failed create; the next request needs it to try again.
  EXPECT_EQ(entry.data, static_cast<void*>(bytes_));
  EXPECT_EQ(entry.state & kRscEntryCreated, 0u);
  list_.creatable = {120};
  EXPECT_TRUE(RequestRscEntryLoads(&list_));
  EXPECT_EQ(entry.data, static_cast<void*>(&list_.made));
  EXPECT_NE(entry.state & kRscEntryCreated, 0u);
  // The key came back in the entry's order; kind 1 from slot 4.
  EXPECT_EQ(list_.log.back(), "create 120 size 1073741823 kind 1 key 100/5/2");
  // Created entries are not created again.
  list_.log.clear();
  EXPECT_TRUE(RequestRscEntryLoads(&list_));
  EXPECT_TRUE(list_.log.empty());
}

TEST_F(RscListTest, ReleaseAllUsesSlotTwoForCreatedAndSlotThreeForWaiting) {
  InitRscEntryList(&list_, 4);
  const ActRscReadKey owned{-1, 6, -1};
  AddRscEntryWithReadKey(&list_, 4, bytes_, 3, &owned);
  AddRscEntry(&list_, 4, bytes_, 4);
  list_.creatable = {3};
  EXPECT_FALSE(RequestRscEntryLoads(&list_));
  ReleaseAllRscEntries(&list_);
  EXPECT_EQ(list_.log.back(), "release waiting");
  // Id 3 was added with owner 6, yet the release call receives -1: releasing everything does not
  // pass on the entry's own owner.
  EXPECT_EQ(list_.log[list_.log.size() - 2], "release created 3 owner -1");
  EXPECT_EQ(list_.usedCount, 0);
  EXPECT_EQ(list_.entries[0]->ownerId, -1);
}

TEST_F(RscListTest, OwnersTellEntriesOfOneIdApart) {
  InitRscEntryList(&list_, 4);
  const ActRscReadKey ownerA{-1, 1, -1};
  const ActRscReadKey ownerB{-1, 2, -1};
  AddRscEntryWithReadKey(&list_, 4, bytes_, 50, &ownerA);
  AddRscEntryWithReadKey(&list_, 4, bytes_ + 1, 50, &ownerB);
  AddRscEntry(&list_, 4, bytes_ + 2, 51);  // no owner: matches any
  EXPECT_EQ(FindRscEntryByKeyB(&list_, 50, 2), list_.entries[1]);
  // Owner -1 in the search matches any owner, so the first entry with the id in slot order wins.
  EXPECT_EQ(FindRscEntryByKeyB(&list_, 50, -1), list_.entries[0]);
  EXPECT_EQ(FindRscEntryByKeyB(&list_, 51, 9), list_.entries[2]);
  EXPECT_EQ(FindRscEntryByKeyB(&list_, 50, 3), nullptr);
  EXPECT_EQ(FindRscEntryByKey(&list_, 51), static_cast<void*>(bytes_ + 2));
  EXPECT_EQ(FindRscEntryByKey(&list_, 52), nullptr);

  // Both directions change in one call: an entry just turned from 1 to 2 must not be turned back.
  SwapRscEntryOwners(&list_, 1, 2);
  EXPECT_EQ(list_.entries[0]->ownerId, 2);
  EXPECT_EQ(list_.entries[1]->ownerId, 1);

  list_.creatable = {50};
  RequestRscEntryLoads(&list_);
  // After the swap owner 1 belongs to slot 1, so that entry goes and slot 0, now owned by 2,
  // stays.
  ReleaseRscEntry(&list_, 50, 1);
  EXPECT_EQ(list_.entries[1]->id, -1);
  ReleaseRscEntryById(&list_, 50);
  EXPECT_EQ(list_.entries[0]->id, -1);
  EXPECT_EQ(list_.log.back(), "release created 50 owner -1");
}

TEST_F(RscListTest, WithoutAHeapBlockTheListStaysEmpty) {
  // More than the arena holds.
  InitRscEntryList(&list_, 60000);
  // 60000 pointers of at least 4 bytes take 240000 of the 262144 bytes, and the entries do not fit
  // in what is left.
  EXPECT_EQ(list_.capacity, 0);
  EXPECT_EQ(list_.entries, nullptr);
  EXPECT_FALSE(AddRscEntry(&list_, 4, bytes_, 1));
  // With no entries nothing is waiting, which counts as success.
  EXPECT_TRUE(RequestRscEntryLoads(&list_));
  ReleaseAllRscEntries(&list_);
  ReleaseRscEntry(&list_, 1, -1);
  EXPECT_EQ(FindRscEntryByKeyB(&list_, 1, -1), nullptr);
}

// The used offset is rounded up to 16 before each piece: 5 bytes at 0 push the next piece to 16,
// its 16 bytes end at 32, and 32 more reach the limit of 64.
TEST(RscCarveTest, CarvesOnSixteenByteBoundariesWithinTheLimit) {
  alignas(16) uint8_t block[64];
  CarveCursor cursor{block, 0, 64};
  EXPECT_EQ(CarveAligned(&cursor, 5), block);
  EXPECT_EQ(CarveAligned(&cursor, 16), block + 16);
  EXPECT_EQ(CarveAligned(&cursor, 32), block + 32);
  EXPECT_EQ(cursor.used, 64u);
  EXPECT_EQ(CarveAligned(&cursor, 0), block + 64);  // an empty piece at the end fits
  EXPECT_EQ(CarveAligned(&cursor, 1), nullptr);
  CarveCursor tight{block, 1, 8};  // the rounding passes the limit
  EXPECT_EQ(CarveAligned(&tight, 0), nullptr);
  CarveCursor none{nullptr, 0, 64};
  EXPECT_EQ(CarveAligned(&none, 4), nullptr);
}

}  // namespace
