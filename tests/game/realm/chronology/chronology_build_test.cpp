// The chronology's merge of a block's event streams: date order, stream
// order on equal months, titles by month then id, the start entry's date,
// the entry limit and a null block.

#include "game/realm/chronology/chronology_build.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <cstring>
#include <memory>

#include "game/data/state/player_block.h"
#include "game/ui/list_model/list_model_steps.h"

namespace {

using namespace dominy::chronology;

// Each test writes event months into a zeroed player block, has BuildChronology merge them into
// the model, and reads the entries back by position. The returned count says how many item slots
// are valid, so it is checked before any entry is read. SetUp must bind the model's managers
// first, because the counts of shown entries come from the bound list.
class ChronologyBuildTest : public ::testing::Test {
 protected:
  void SetUp() override {
    // A zero month ends a stream, so a zeroed block has no events and a test sets only the fields
    // it needs.
    std::memset(&block_, 0, sizeof block_);
    BindListManagers(model_->list, model_->filtering, model_->sorting, nullptr);
  }

  const list::ChronologyItem& Item(int32_t i) const { return model_->items[i]; }
  uint32_t Stream(int32_t i) const { return Item(i).words[kItemStream]; }

  PlayerBlock block_{};
  // The model points into itself (its list pointer is the address of its own listData), so it
  // stays at one heap address.
  std::unique_ptr<list::CMVC> model_ = std::make_unique<list::CMVC>();
};

TEST_F(ChronologyBuildTest, OnlyTheStartEntryGivesOneLineDatedFromTheStartYear) {
  block_.valueD = 190;  // start year
  block_.listAFirst[0] = 3;
  block_.valueE = 7;
  EXPECT_EQ(BuildChronology(&block_, model_.get()), 1);
  // Months count from 1 in the block and from 0 in the item: 190 * 12 + 3 - 1 = 2282, which is
  // year 190, remainder 2, the third month.
  EXPECT_EQ(Item(0).words[kItemMonth], 190u * 12u + 3u - 1u);
  EXPECT_EQ(Item(0).words[kItemFormat], 1772u);
  EXPECT_EQ(model_->count, 1);
  EXPECT_EQ(model_->listData.count, 1) << "the counting filter lets exactly the entries in";
  EXPECT_EQ(model_->viewer.tab.word, 7);
}

TEST_F(ChronologyBuildTest, MonthsMergeInOrderAndEqualMonthsKeepStreamOrder) {
  block_.listAFirst[0] = 1;
  block_.listAFirst[1] = 9;     // land, month 9
  block_.listAThird[0] = 5;     // appointment, month 5, position 2
  block_.listASixth[0] = 2;
  block_.listAThird[1] = 9;     // appointment, month 9, a leave
  // The sixth list picks the format: position 2 above gives 1775, -1 gives 1774.
  block_.listASixth[1] = -1;
  block_.listBFirst[0] = 5;     // stream E, month 5: after the appointment
  block_.valueC = 1000;         // stream F past the month limit: never taken
  EXPECT_EQ(BuildChronology(&block_, model_.get()), 5);
  const uint32_t streams[] = {kStreamLand, kStreamAppointment, kStreamE, kStreamLand, kStreamAppointment};
  const uint32_t formats[] = {1772, 1775, 1781, 1773, 1774};
  for (int32_t i = 0; i < 5; ++i) {
    EXPECT_EQ(Stream(i), streams[i]) << "entry " << i;
    EXPECT_EQ(Item(i).words[kItemFormat], formats[i]) << "entry " << i;
  }
}

TEST_F(ChronologyBuildTest, TitlesFollowTheirMonthThenTheirId) {
  // The index is the title's id and the value its month, so ids 3 and 40 tie in month 6 and id 200
  // comes first with month 2.
  block_.values256[40] = 6;
  block_.values256[3] = 6;
  block_.values256[200] = 2;
  EXPECT_EQ(BuildChronology(&block_, model_.get()), 3);
  const uint32_t ids[] = {200, 3, 40};
  for (int32_t i = 0; i < 3; ++i) {
    EXPECT_EQ(Stream(i), kStreamTitles);
    EXPECT_EQ(Item(i).words[kItemIndex], ids[i]) << "entry " << i;
  }
}

TEST_F(ChronologyBuildTest, AZeroMonthEndsItsStream) {
  block_.listAFirst[0] = 1;
  block_.listAFirst[2] = 4;  // behind the zero at 1: not an entry
  EXPECT_EQ(BuildChronology(&block_, model_.get()), 1);
}

TEST_F(ChronologyBuildTest, FullStreamsInOneMonthComeStreamByStream) {
  for (int32_t i = 0; i < kPlayerBlockListEntries; ++i) {
    block_.listAFirst[i] = 1;
    block_.listAThird[i] = 1;
    block_.listBFirst[i] = 1;
  }
  for (uint16_t& month : block_.values256) month = 1;
  // Three lists of 200 and 256 titles make 856; titles fill entries 400 to 655.
  ASSERT_EQ(BuildChronology(&block_, model_.get()), 856);
  EXPECT_EQ(Stream(199), kStreamLand);
  EXPECT_EQ(Stream(200), kStreamAppointment);
  EXPECT_EQ(Stream(400), kStreamTitles);
  EXPECT_EQ(Item(655).words[kItemIndex], 255u);
  EXPECT_EQ(Stream(656), kStreamE);
  EXPECT_EQ(model_->listData.count, 856);
}

TEST_F(ChronologyBuildTest, ANullBlockOrModelChangesNothing) {
  block_.listAFirst[0] = 1;
  // A first build leaves a count of 1, so a failed call that cleared the model would show.
  ASSERT_EQ(BuildChronology(&block_, model_.get()), 1);
  EXPECT_EQ(BuildChronology(nullptr, model_.get()), -1);
  EXPECT_EQ(model_->count, 1);
  EXPECT_EQ(BuildChronology(&block_, nullptr), -1);
}

}  // namespace
