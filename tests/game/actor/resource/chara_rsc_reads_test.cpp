// Sections: file ids, file buffers, read marks (with a seeded script).

#include "game/actor/resource/chara_rsc_reads.h"

#include <gtest/gtest.h>

#include <memory>
#include <random>

#include "engine/core/memory/program_heap.h"
#include "game/actor/resource/chara_rsc_files.h"

namespace {

// ------------------------------------------------------------------ file ids

TEST(CharaRscFileIds, PairFilesByRange) {
  // The cases mostly sit on the first and last pair of a run, because the file number jumps there.
  // Within a run it moves with the pair: 9946 gives 8831, so pair 10000 gives 8831 + 54 = 8885.
  // Neighbouring runs can lie far apart, as 13341 and 13342 show.
  struct Case {
    int32_t pair;
    int32_t file;
  } const cases[] = {
      {0, 1919},          {10000, 8885},      {10102, 19020},     {42489, 73059},     {6891, 8810},
      {6892, 17788},      {8123, 19019},      {8124, 34553},      {8153, 34582},      {8154, 34613},
      {9945, 36404},      {9946, 8831},       {10101, 8986},      {12149, 21067},     {12150, 50968},
      {12169, 50987},     {12170, 51008},     {13341, 52179},     {13342, 15261},     {14641, 16560},
      {14642, 8987},      {23442, 17787},     {23443, 8811},      {23462, 8830},      {23463, 25382},
      {26686, 28605},     {26687, 55607},     {30060, 58980},     {30061, 59413},     {30288, 59640},
      {30289, 60633},     {40848, 71192},     {40849, 59641},     {41840, 60632},     {41841, 43760},
      {41889, 43808},     {41890, 72510},     {42389, 73009},     {42390, 44309},     {42439, 44358},
      {42440, 73010},
  };
  for (const Case& c : cases) EXPECT_EQ(GetPairFileId(c.pair), c.file) << c.pair;
}

TEST(CharaRscFileIds, MotionAndTextureFilesByRange) {
  // Motions 0, 670, 839, 1277 and 1296 all fit 21811 + id; the other cases are runs moved
  // elsewhere. For example, 671 to 739 start at 36853, so 739 gives 36853 + 68 = 36921.
  struct Case {
    int32_t id;
    int32_t file;
  } const motions[] = {{0, 21811},    {670, 22481},   {671, 36853},   {739, 36921},  {740, 39331},
                       {838, 39429},  {839, 22650},   {840, 22482},   {879, 22521},  {880, 53057},
                       {1039, 53216}, {1040, 22522},  {1276, 22758},  {1277, 23088}, {1296, 23107}};
  for (const Case& c : motions) EXPECT_EQ(GetMotionFileId(c.id), c.file) << c.id;
  // Textures 43590 and 43775 both fit id - 2171, while 43591 to 43774 between them lie in a
  // separate run from 71846.
  EXPECT_EQ(GetTextureFileId(43590), 41419);
  EXPECT_EQ(GetTextureFileId(43591), 71846);
  EXPECT_EQ(GetTextureFileId(43774), 72029);
  EXPECT_EQ(GetTextureFileId(43775), 41604);
  // The same id can give another file here than in GetTextureFileId: 43590 is 71242 as a part
  // texture but 41419 above, and 43591 goes back to id - 2171 = 41420.
  const Case parts[] = {{43136, 40965}, {43137, 71253}, {43148, 71264}, {43149, 72030}, {43468, 72349},
                        {43469, 58981}, {43540, 59052}, {43541, 71193}, {43590, 71242}, {43591, 41420}};
  for (const Case& c : parts) EXPECT_EQ(GetPartTextureFileId(c.id), c.file) << c.id;
  // Only 6820 and 6821 have files of their own; the ids next to them and far from them share
  // 23076.
  for (int32_t t : {0, 6818, 6822, 43782}) EXPECT_EQ(GetHumanTextureFileId(t), 23076) << t;
  EXPECT_EQ(GetHumanTextureFileId(6819), 23076);
  EXPECT_EQ(GetHumanTextureFileId(6820), 23077);
  EXPECT_EQ(GetHumanTextureFileId(6821), 23078);
}

// -------------------------------------------------------------- file buffers

class RscFileBufferTest : public ::testing::Test {
 protected:
  static constexpr uint32_t kArenaBytes = 1 << 20;
  void SetUp() override {
    // The program heap is global, so its memory is static and outlives the fixture object.
    alignas(16) static uint8_t arena[kArenaBytes];
    ASSERT_TRUE(GetProgramHeap().heap.Init(arena, kArenaBytes));
  }
};

TEST_F(RscFileBufferTest, BuffersComeFromTheHeapWithoutAnEngineAllocatorAndGoBackThere) {
  const uint32_t before = GetProgramHeap().heap.GetFreeBytes();
  RscFileBuffer buffer;
  // A size of zero yields no buffer and leaves the kind at kNone, so the same object can be used
  // for the next allocation.
  EXPECT_EQ(AllocRscFileBuffer(&buffer, 0), nullptr);
  EXPECT_EQ(buffer.kind, RscFileBuffer::kNone);
  void* data = AllocRscFileBuffer(&buffer, 1000);
  ASSERT_NE(data, nullptr);
  EXPECT_EQ(reinterpret_cast<uintptr_t>(data) % 16, 0u);
  EXPECT_EQ(buffer.kind, RscFileBuffer::kProgramHeap);
  // Only "less than" is checked, since the heap may take more than the 1000 bytes asked for. After
  // the free the count must match exactly.
  EXPECT_LT(GetProgramHeap().heap.GetFreeBytes(), before);
  FreeRscFileBuffer(&buffer);
  EXPECT_EQ(buffer.kind, RscFileBuffer::kNone);
  EXPECT_EQ(buffer.data, nullptr);
  EXPECT_EQ(GetProgramHeap().heap.GetFreeBytes(), before);
  FreeRscFileBuffer(&buffer);  // twice: nothing
  // Twice the arena can't fit. The failure must leave the kind at kNone, or a later free would act
  // on memory that was never handed out.
  EXPECT_EQ(AllocRscFileBuffer(&buffer, kArenaBytes * 2), nullptr);
  EXPECT_EQ(buffer.kind, RscFileBuffer::kNone);
}

// ---------------------------------------------------------------- read marks

class CharaRscReadsTest : public ::testing::Test {
 protected:
  void SetUp() override { reads_->Reset(); }
  // Each word holds the marks of 32 ids: id 500 is bit 20 of word 15, as 15 * 32 + 20 = 500. The
  // id must not be negative.
  static bool Bit(const uint32_t* bits, int32_t id) { return (bits[id >> 5] >> (id & 31) & 1u) != 0; }
  std::unique_ptr<CharaRscReadInfoTable> reads_ = std::make_unique<CharaRscReadInfoTable>();
};

TEST_F(CharaRscReadsTest, ASecondBeginCountsAndTheFirstEndKeepsTheMark) {
  CharaRscReadInfoTable* r = reads_.get();
  EXPECT_EQ(BeginModelRead(-1, 500, r), CHARA_RSC_READ_NEW);
  // MARKED still adds a reference, so this begin needs its own end just as the first one does.
  EXPECT_EQ(BeginModelRead(-1, 500, r), CHARA_RSC_READ_MARKED);
  EXPECT_EQ(FindModelReadInfo(-1, r, 500)->refCount, 2);
  // An end returns true only when it drops the last reference. False means either that others
  // remain, as here, or that there was nothing to end, as in the last line of this test.
  EXPECT_FALSE(EndModelRead(r, 500, -1));
  EXPECT_TRUE(IsModelReadMarked(-1, 500, r));
  EXPECT_TRUE(Bit(r->modelBits, 500));
  EXPECT_TRUE(EndModelRead(r, 500, -1));
  EXPECT_FALSE(IsModelReadMarked(-1, 500, r));
  EXPECT_FALSE(Bit(r->modelBits, 500));
  EXPECT_FALSE(EndModelRead(r, 500, -1));  // nothing left to end
}

TEST_F(CharaRscReadsTest, OwnersHoldOneIdApartAndTheBitStaysWithTheLast) {
  CharaRscReadInfoTable* r = reads_.get();
  EXPECT_EQ(BeginTextureRead(3, 900, r), CHARA_RSC_READ_NEW);
  EXPECT_EQ(BeginTextureRead(4, 900, r), CHARA_RSC_READ_NEW);
  // Owner -1 matches a record of any owner, so this begin makes no third record and counts on
  // owner 3's, which goes to 2. Owner 4 stays at 1.
  EXPECT_EQ(BeginTextureRead(-1, 900, r), CHARA_RSC_READ_MARKED);  // any owner
  EXPECT_EQ(FindTextureReadInfo(3, r, 900)->refCount, 2);
  EXPECT_TRUE(IsTextureReadMarked(4, 900, r));
  EXPECT_FALSE(IsTextureReadMarked(5, 900, r));
  // The reference begun for -1 is ended under owner 3, whose record took it, so owner 3 needs two
  // ends.
  EXPECT_FALSE(EndTextureRead(r, 900, 3));
  EXPECT_TRUE(EndTextureRead(r, 900, 3));
  EXPECT_TRUE(Bit(r->textureBits, 900));  // owner 4 still holds it
  EXPECT_FALSE(EndTextureRead(r, 900, 5));
  EXPECT_TRUE(EndTextureRead(r, 900, 4));
  EXPECT_FALSE(Bit(r->textureBits, 900));
}

TEST_F(CharaRscReadsTest, IdsOutsideTheirRangeAreNeverMarked) {
  CharaRscReadInfoTable* r = reads_.get();
  // An id out of range answers MARKED without a record or a reference, so MARKED alone doesn't
  // prove that a record can be found. The last valid ids are 21246, 43782 and 1296.
  EXPECT_EQ(BeginModelRead(-1, 21247, r), CHARA_RSC_READ_MARKED);
  EXPECT_EQ(BeginModelRead(-1, -1, r), CHARA_RSC_READ_MARKED);
  EXPECT_EQ(BeginTextureRead(-1, 43783, r), CHARA_RSC_READ_MARKED);
  EXPECT_EQ(BeginMotionRead(r, 1297), CHARA_RSC_READ_MARKED);
  EXPECT_EQ(FindModelReadInfo(-1, r, 21247), nullptr);
  EXPECT_EQ(r->models[0].first, -1);
  EXPECT_EQ(r->textures[0].first, -1);
  EXPECT_EQ(r->motions[0].first, -1);
  EXPECT_FALSE(EndMotionRead(r, 1297));
  EXPECT_EQ(BeginModelRead(-1, 21246, r), CHARA_RSC_READ_NEW);
  EXPECT_EQ(BeginTextureRead(-1, 43782, r), CHARA_RSC_READ_NEW);
  EXPECT_EQ(BeginMotionRead(r, 1296), CHARA_RSC_READ_NEW);
  // Without a table the answer is FULL, the same as when no record is free.
  EXPECT_EQ(BeginModelRead(-1, 1, nullptr), CHARA_RSC_READ_FULL);
}

TEST_F(CharaRscReadsTest, AFullKindRefusesWithoutMarking) {
  CharaRscReadInfoTable* r = reads_.get();
  // Distinct ids take the records in order, so id 7 sits in motions[7]; the last check relies on
  // this.
  for (int32_t i = 0; i < kCharaRscMotionReadInfos; ++i) ASSERT_EQ(BeginMotionRead(r, i), CHARA_RSC_READ_NEW);
  EXPECT_EQ(BeginMotionRead(r, 1000), CHARA_RSC_READ_FULL);
  EXPECT_FALSE(IsMotionReadMarked(r, 1000));
  EXPECT_EQ(BeginMotionRead(r, 5), CHARA_RSC_READ_MARKED);  // a held id still counts
  // Id 5 has two references by now, so this end frees no record; ending id 7 does, and id 1000
  // then takes its place.
  EXPECT_FALSE(EndMotionRead(r, 5));
  EXPECT_TRUE(EndMotionRead(r, 7));
  EXPECT_EQ(BeginMotionRead(r, 1000), CHARA_RSC_READ_NEW);
  EXPECT_EQ(FindMotionReadInfo(r, 1000), &r->motions[7]);
}

// A seeded script of begins and ends: a bit is set exactly while a read
// info holds its id with a count of at least 1; ending everything gives
// every read info and bit back.
TEST_F(CharaRscReadsTest, SeededScriptKeepsBitsAndHoldersTogether) {
  CharaRscReadInfoTable* r = reads_.get();
  // The fixed seed and the standard's exact definition of mt19937 give the same numbers on every
  // run.
  std::mt19937 random(83);
  struct Held {
    int32_t kind;
    int32_t id;
    int32_t owner;
  };
  std::vector<Held> held;
  // An ASSERT in a lambda leaves only the lambda, so after a mismatch the script itself runs on.
  auto check = [&] {
    for (int32_t id = 0; id < 600; ++id) {
      bool model = false;
      bool texture = false;
      bool motion = false;
      for (const auto& info : r->models) model = model || (info.first == id && info.refCount >= 1);
      for (const auto& info : r->textures) texture = texture || (info.first == id && info.refCount >= 1);
      for (const auto& info : r->motions) motion = motion || (info.first == id && info.refCount >= 1);
      ASSERT_EQ(Bit(r->modelBits, id), model) << id;
      ASSERT_EQ(Bit(r->textureBits, id), texture) << id;
      ASSERT_EQ(Bit(r->motionBits, id), motion) << id;
    }
  };
  for (int32_t step = 0; step < 4000; ++step) {
    const int32_t kind = static_cast<int32_t>(random() % 3);
    // Three draws in five begin a read, so the held list tends to grow and ids come up again while
    // still held.
    if (held.empty() || random() % 5 < 3) {
      // Mixing -1 with real owners on one id would let a begin count on another owner's record,
      // and its end would then name the wrong one.
      const int32_t id = static_cast<int32_t>(random() % 600);
      // An id is either read for one of a few owners or for none.
      const int32_t owner = id % 5 == 0 ? -1 : static_cast<int32_t>(random() % 3);
      int32_t begun = kind == 0 ? BeginModelRead(owner, id, r)
                                : kind == 1 ? BeginTextureRead(owner, id, r) : BeginMotionRead(r, id);
      // NEW and MARKED each hold one reference here, as ids below 600 are in range for every kind,
      // so both are owed an end. FULL holds nothing.
      if (begun != CHARA_RSC_READ_FULL) held.push_back({kind, id, kind == 2 ? -1 : owner});
    } else {
      // Ends are drawn from anywhere in the list, so references go back in a different order than
      // they were taken.
      const size_t at = random() % held.size();
      const Held h = held[at];
      held.erase(held.begin() + static_cast<std::ptrdiff_t>(at));
      if (h.kind == 0) EndModelRead(r, h.id, h.owner);
      if (h.kind == 1) EndTextureRead(r, h.id, h.owner);
      if (h.kind == 2) EndMotionRead(r, h.id);
    }
    if (step % 500 == 0) check();
  }
  check();
  while (!held.empty()) {
    const Held h = held.back();
    held.pop_back();
    if (h.kind == 0) EndModelRead(r, h.id, h.owner);
    if (h.kind == 1) EndTextureRead(r, h.id, h.owner);
    if (h.kind == 2) EndMotionRead(r, h.id);
  }
  check();
  // The check above covers ids 0 to 599 only; these loops look at every record, whatever its id.
  for (const auto& info : r->models) EXPECT_EQ(info.first, -1);
  for (const auto& info : r->textures) EXPECT_EQ(info.first, -1);
  for (const auto& info : r->motions) EXPECT_EQ(info.first, -1);
}

}  // namespace
