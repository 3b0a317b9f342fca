// The free realm's start over an archive that holds the free realm's
// scenario file: the start data applied, the campaign setting choosing who
// takes part, every officer at a free officer's start values and placed
// nowhere; and nothing prepared when the file is missing.

#include "game/realm/startup/free_realm_start.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <cstring>
#include <vector>

#include "game/data/archive/linkdata_archive.h"
#include "game/data/state/game_state_root.h"
#include "game/data/state/officer_record.h"
#include "game/data/state/officer_start_values.h"
#include "game/data/state/position_value_hook.h"
#include "game/data/state/realm_calendar_block.h"
#include "game/data/state/scenario_source_tables.h"
#include "game/data/state/state_services.h"
#include "game/realm/new_realm_start.h"
#include "game/realm/startup/dominy_frame.h"
#include "game/realm/startup/realm_start_flags.h"
#include "game/realm/startup/scenario_data.h"
#include "game/realm/startup/start_record.h"
#include "tests/game/data/archive/archive_fixture.h"
#include "tests/support/scoped_services.h"
#include "tools/data_writers/linkdata_archive_writer.h"
#include "tools/data_writers/linkdata_container_writer.h"

namespace {
namespace free_realm_start {

constexpr uint16_t kStartYear = 211;
// A story officer, a playable one and one of 83..99 that the setting does
// not govern, each in play in the start data.
constexpr int32_t kStoryOfficer = 40;
constexpr int32_t kPlayableOfficer = 150;
constexpr int32_t kUngovernedOfficer = 90;

template <typename T>
std::vector<uint8_t> BytesOf(const T& value) {
  std::vector<uint8_t> out(sizeof(T));
  std::memcpy(out.data(), &value, sizeof(T));
  return out;
}

// The free realm's start data: no influence, no land held, the three
// officers in play at position 5 in land 2.
std::vector<uint8_t> FreeRealmFile() {
  ScenarioInfluenceTable influences{};
  for (ScenarioInfluenceRecord& record : influences.records) {
    record.leader = record.second = record.third = -1;
    for (int16_t& member : record.members) member = -1;
    record.nameId = record.homeLand = record.colour = -1;
  }
  int16_t posts[kScenarioValues];
  for (int16_t& post : posts) post = -1;
  std::vector<uint8_t> lands;
  for (int32_t land = 0; land < kScenarioLands; ++land) {
    lands.insert(lands.end(), {0xFF, 0xFF, 255, 255});
  }
  std::vector<ScenarioOfficerEntry> entries(2 * kScenarioOfficerEntryCount);
  for (ScenarioOfficerEntry& entry : entries) {
    std::memset(&entry, 0, sizeof(entry));
    entry.link = -1;
    entry.influence = -1;
    entry.extra = 255;
  }
  for (const int32_t officer : {kStoryOfficer, kPlayableOfficer, kUngovernedOfficer}) {
    ScenarioOfficerEntry& entry = entries[static_cast<size_t>(officer)];
    entry.state = 1;
    entry.officerClass = 5;
    entry.extra = 2;
    entry.level = 30;
  }
  std::vector<uint8_t> officers(entries.size() * sizeof(ScenarioOfficerEntry));
  std::memcpy(officers.data(), entries.data(), officers.size());
  datawriters::LinkDataContainerWriter container(0);
  container.Add(BytesOf(kStartYear));
  container.Add(BytesOf(influences));
  container.Add(BytesOf(posts));
  container.Add(lands);
  container.Add(officers);
  container.Add(std::vector<uint8_t>(kScenarioLastBlockBytes, 0));
  return container.Build();
}

// Position p at rank r is worth 1,000 p + r.
bool PositionTimesThousandPlusRank(int32_t position, int32_t level, PositionValueInfo* out) {
  *out = PositionValueInfo{1000 * position + level, {0, 1, 1}};
  return true;
}

class FreeRealmStartTest : public ArchiveFixture {
 protected:
  void Start(bool withFile) {
    datawriters::LinkDataArchiveWriter archive;
    if (withFile) archive.AddStored(ScenarioFileId(kFreeRealmScenario), FreeRealmFile());
    // Another file, so that the archive is not empty.
    archive.AddStored(ScenarioFileId(0) + 1000, std::vector<uint8_t>(4, 0));
    ASSERT_TRUE(WriteArchive(archive));
    ASSERT_TRUE(InitFileSystem());
    ASSERT_TRUE(InitGameState());
    SetRealmLoaded(false);
    ASSERT_TRUE(CreateStartRecord());
    // Story officers take part, the playable ones do not.
    GetStartRecord()->words[5] = 0;
    GetStartRecord()->words[6] = 1;
    GetStartRecord()->words[7] = 1;
    services_->positionValue = PositionTimesThousandPlusRank;
  }
  void TearDown() override {
    FreeStartRecord();
    ReleaseGameState();
  }
  static OfficerStateBlock& Live(int32_t officer) { return GetOfficerRecord(GetOfficerTable(), officer)->live; }

  ScopedServices<&GetStateServices, &InstallStateServices> services_;
};

TEST_F(FreeRealmStartTest, TheCampaignSettingChoosesAndEveryOfficerIsLeftUnplaced) {
  Start(true);
  ASSERT_TRUE(PrepareFreeRealm(2, 1));
  const RealmCalendarBlock* calendar = GetRealmCalendarBlock();
  EXPECT_EQ(calendar->word3868, kFreeRealmScenario);
  EXPECT_EQ(calendar->baseYear, kStartYear);
  EXPECT_EQ(calendar->setting, 2);
  EXPECT_EQ(calendar->flagWord & 1u, 1u);
  EXPECT_EQ(Live(kStoryOfficer).state, 1);
  EXPECT_EQ(Live(kPlayableOfficer).state, -1) << "left out by the setting for good";
  EXPECT_EQ(Live(kUngovernedOfficer).state, 1);
  for (const int32_t officer : {kStoryOfficer, kPlayableOfficer, kUngovernedOfficer, 0, 2102}) {
    EXPECT_EQ(Live(officer).officerClass, -1) << officer;
    EXPECT_EQ(Live(officer).total, 9000u + Live(officer).level) << "a free officer's values, " << officer;
  }
  EXPECT_EQ(Live(kStoryOfficer).level, 30);
}

// The hero start prepares its realm over the free realm's start data, so
// the campaign setting chooses who takes part there as well.
TEST_F(FreeRealmStartTest, TheHeroStartsRealmIsChosenByTheCampaignSettingToo) {
  Start(true);
  PrepareHeroRealm(2, 1);
  EXPECT_EQ(GetRealmCalendarBlock()->word3868, kFreeRealmScenario);
  EXPECT_EQ(Live(kStoryOfficer).state, 1);
  EXPECT_EQ(Live(kPlayableOfficer).state, -1) << "left out by the setting for good";
  EXPECT_EQ(Live(kUngovernedOfficer).state, 1);
}

TEST_F(FreeRealmStartTest, WithoutItsStartDataNothingIsPrepared) {
  Start(false);
  GetRealmCalendarBlock()->word3868 = 7;
  Live(kStoryOfficer).officerClass = 4;
  EXPECT_FALSE(PrepareFreeRealm(2, 1));
  EXPECT_EQ(GetRealmCalendarBlock()->word3868, 7);
  EXPECT_EQ(Live(kStoryOfficer).officerClass, 4);
}

}  // namespace free_realm_start
}  // namespace
