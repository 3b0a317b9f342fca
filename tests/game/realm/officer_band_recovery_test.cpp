// The turn pass that lowers the officers' band byte: the threshold and the
// step from the parameter file, the faster recovery of leaders, who is
// passed over, and the bounds of the byte.

#include "game/realm/officer_band_recovery.h"

#include <gtest/gtest.h>

#include <cstdint>

#include "game/data/state/game_state_root.h"
#include "game/data/state/master_data_load.h"
#include "game/data/state/officer_record.h"
#include "game/data/state/state_services.h"
#include "tests/game/data/archive/archive_fixture.h"
#include "tests/game/realm/realm_world.h"
#include "tests/support/scoped_services.h"
#include "tools/data_writers/master_archive_writer.h"

namespace {

class OfficerBandRecovery : public ArchiveFixture {
 protected:
  void TearDown() override {
    ReleaseFixedTables47And49();
    ReleaseGameState();
  }
  // Upper 40.5 and lower -19.9 (stored negated): (40 - (-19)) / 2 = 29.
  void Start(int32_t step) {
    datawriters::MasterArchiveWriter master;
    master.SetParameter(kParameterFileAId, kBandRecoveryUpperParam, 40500);
    master.SetParameter(kParameterFileAId, kBandRecoveryLowerParam, 19900);
    master.SetParameter(kParameterFileAId, kBandRecoveryStepParam, step);
    master.SetParameter(kParameterFileBId, 0, 0);
    ASSERT_TRUE(WriteArchive(master.Build()));
    ASSERT_TRUE(InitFileSystem());
    ASSERT_TRUE(LoadFixedTables47And49());
    ASSERT_TRUE(InitGameState());
  }
  static OfficerStateBlock* Live(int32_t officer) { return &GetOfficerRecord(GetOfficerTable(), officer)->live; }
  // An officer in play in `position` with band byte `band`.
  static void Place(int32_t officer, int32_t position, int32_t band) {
    realm_world::Serve(officer, 0);
    Live(officer)->officerClass = static_cast<int8_t>(position);
    Live(officer)->band = static_cast<uint8_t>(band);
  }

  ScopedServices<&GetStateServices, &InstallStateServices> services_;
};

TEST_F(OfficerBandRecovery, LeadersRecoverFasterAndTheThresholdIsKept) {
  Start(4000);  // step 4: leaders 6, positions 2..4 4 (4.8), others 4
  EXPECT_EQ(GetBandRecoveryThreshold(), 29);
  struct Case {
    int32_t position, band, expected;
  };
  const Case cases[] = {
      {1, 100, 94}, {2, 100, 96}, {3, 100, 96}, {4, 100, 96}, {0, 100, 96}, {5, 100, 96}, {9, 100, 96},
      {1, 29, 29},  // at the threshold: kept
      {1, 30, 24},  // one above: the whole step, even below the threshold
      {1, 255, 249},
  };
  int32_t officer = 10;
  for (const Case& c : cases) Place(officer++, c.position, c.band);
  RecoverOfficerByte113();
  officer = 10;
  for (const Case& c : cases) {
    EXPECT_EQ(Live(officer)->band, c.expected) << "position " << c.position << " band " << c.band;
    ++officer;
  }
}

TEST_F(OfficerBandRecovery, OnlyOfficersInPlayRecoverAndTheByteStaysInItsBounds) {
  Start(40000);  // step 40: 60, 48, 40
  Place(1, 1, 50);  // 50 - 60 stops at 0
  Place(2, 6, 200);
  Place(3, 1, 200);
  Live(3)->state = 2;  // not in play
  Place(4, 1, 200);
  SetRootOfficerPerson(4, -1);  // no person
  Place(5, 1, 200);
  GetOfficerRecord(GetOfficerTable(), 5)->index = -1;  // never loaded
  Live(6)->band = 200;  // a record nobody set up
  RecoverOfficerByte113();
  EXPECT_EQ(Live(1)->band, 0);
  EXPECT_EQ(Live(2)->band, 160);
  EXPECT_EQ(Live(3)->band, 200);
  EXPECT_EQ(Live(4)->band, 200);
  EXPECT_EQ(Live(5)->band, 200);
  EXPECT_EQ(Live(6)->band, 200);
}

TEST_F(OfficerBandRecovery, ANegativeStepRaisesTheByteNoFurtherThan255) {
  Start(-10000);  // step -10: leaders -15
  Place(1, 1, 250);
  Place(2, 7, 100);
  RecoverOfficerByte113();
  EXPECT_EQ(Live(1)->band, 255);
  EXPECT_EQ(Live(2)->band, 110);
}

}  // namespace
