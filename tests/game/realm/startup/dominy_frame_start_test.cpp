// A new game started in the set-up frame over an archive that holds the
// chosen scenario's file: the frame's start applies the scenario (its
// influences, land holders, follower posts and officer placements), the
// player's start follows, and the start step goes on to the residence.
//
// Reader 0's threads are not started: the job's slot is driven by hand.
// The frame's model scene makes the character loader on the fixture's heap;
// the production actor services let the frame's leave destroy it again, so
// that no later test meets it in freed memory.

#include <gtest/gtest.h>

#include <cstdint>
#include <cstring>
#include <memory>
#include <vector>

#include "game/actor/core/actor_services.h"
#include "game/actor/resource/actor_rsc_set.h"
#include "game/actor/resource/chara_rsc_loader.h"
#include "game/app/edit_table.h"
#include "game/app/mode_services.h"
#include "game/data/archive/back_readers.h"
#include "game/data/dlc/dlc_registry.h"
#include "game/data/tables/xls_binary.h"
#include "game/data/state/character_record.h"
#include "game/data/state/game_state_root.h"
#include "game/data/state/officer_record.h"
#include "game/data/state/officer_start_values.h"
#include "game/data/state/realm_calendar_block.h"
#include "game/data/state/realm_officer_slots.h"
#include "game/data/state/realm_player_record.h"
#include "game/data/state/scenario_source_tables.h"
#include "game/realm/realm_accessors.h"
#include "game/realm/residence/dominy_residence_step.h"
#include "game/realm/scenario_placement.h"
#include "game/realm/startup/dominy_frame.h"
#include "game/realm/startup/dominy_start_step.h"
#include "game/realm/startup/realm_start_flags.h"
#include "game/realm/startup/scenario_data.h"
#include "game/realm/startup/start_record.h"
#include "tests/game/app/frame_world.h"
#include "tests/game/data/archive/archive_fixture.h"
#include "tests/game/realm/startup/held_job_slot.h"
#include "tests/support/scoped_services.h"
#include "tools/data_writers/linkdata_archive_writer.h"
#include "tools/data_writers/linkdata_container_writer.h"
#include "tools/data_writers/xl_table_writer.h"

namespace {
namespace dominy_frame_start {

constexpr int32_t kScenario = 1;
constexpr int32_t kRuler = 40;
constexpr int32_t kPlayer = 812;
constexpr int32_t kInfluence = 3;
constexpr int32_t kLand = 7;
constexpr uint16_t kStartYear = 190;
constexpr int32_t kDifficulty = 3;

template <typename T>
std::vector<uint8_t> BytesOf(const T& value) {
  std::vector<uint8_t> out(sizeof(T));
  std::memcpy(out.data(), &value, sizeof(T));
  return out;
}

// Scenario 1: officer 40 rules influence 3 from land 7, officer 812 serves
// him there and holds follower post 0; nobody else is placed.
std::vector<uint8_t> ScenarioFile() {
  ScenarioInfluenceTable influences{};
  for (ScenarioInfluenceRecord& record : influences.records) {
    record.leader = record.second = record.third = -1;
    for (int16_t& member : record.members) member = -1;
    record.nameId = record.homeLand = record.colour = -1;
  }
  influences.records[kInfluence].leader = kRuler;
  influences.records[kInfluence].homeLand = 4;
  int16_t posts[kScenarioValues];
  for (int16_t& post : posts) post = -1;
  posts[0] = kPlayer;
  std::vector<uint8_t> lands;
  for (int32_t land = 0; land < kScenarioLands; ++land) {
    const int16_t holder = land == kLand ? kRuler : -1;
    lands.push_back(static_cast<uint8_t>(holder & 0xFF));
    lands.push_back(static_cast<uint8_t>((holder >> 8) & 0xFF));
    lands.push_back(land == kLand ? 6 : 255);
    lands.push_back(255);
  }
  std::vector<ScenarioOfficerEntry> entries(2 * kScenarioOfficerEntryCount);
  for (ScenarioOfficerEntry& entry : entries) {
    std::memset(&entry, 0, sizeof(entry));
    entry.link = -1;
    entry.influence = -1;
    entry.extra = 255;
  }
  auto place = [&](int32_t officer, uint8_t position, int16_t leader) {
    ScenarioOfficerEntry& entry = entries[static_cast<size_t>(officer)];
    entry.state = 1;
    entry.officerClass = position;
    entry.influence = kInfluence;
    entry.extra = kLand;
    entry.link = leader;
  };
  place(kRuler, 1, -1);
  place(kPlayer, 5, kRuler);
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

class DominyFrameStartTest : public ArchiveFixture {
 protected:
  void SetUp() override {
    ArchiveFixture::SetUp();
    InstallActorResourceServices(&*actorServices_);
    datawriters::LinkDataArchiveWriter archive;
    archive.AddStored(ScenarioFileId(kScenario), ScenarioFile());
    // The default file, which ids without a file of their own read.
    archive.AddStored(ScenarioFileId(kFirstEditScenarioSlot), ScenarioFile());
    archive.AddStored(ScenarioFileId(kFreeBattleScenario), FreeBattleScenarioFile());
    ASSERT_TRUE(WriteArchive(archive));
    ASSERT_TRUE(InitFileSystem());
    ASSERT_TRUE(InitGameState());
    for (int32_t officer : {kRuler, kPlayer}) {
      GetOfficerRecord(GetOfficerTable(), officer)->index = officer;
      SetRootOfficerPerson(officer, officer);
    }
    GetCharacterRecord(GetCharacterTable(), 853)->model = 17;
    world_ = std::make_unique<FrameWorld>(FrameWorld::Heap::kCallers);
    ASSERT_TRUE(CreateEditTable());
    SetRealmLoaded(false);
    SetNewRealmCreated(false);
  }
  void TearDown() override {
    // The frame has left: a loader still here would outlive the heap it
    // stands on.
    EXPECT_EQ(GetCharaRscLoader(), nullptr);
    ClearHeldJobSlot(&DominyFrameLoadJob);
    SetNewRealmCreated(false);
    DestroyEditTable();
    world_.reset();
    ReleaseGameState();
  }

  // Enters the frame, finishes its background load and writes the start
  // record (difficulty 3). False when the load job was not queued.
  static bool EnterAndConfigure(CDominyFrame* frame) {
    frame->OnEnter();
    BackReadSlot* slot = HeldJobSlot(&DominyFrameLoadJob);
    if (slot == nullptr) return false;
    DominyFrameLoadJob();
    slot->state.store(kBackReadDone);
    frame->Update();
    StartConfigChoice choice;
    choice.difficulty = kDifficulty;
    WriteStartRecord(choice);
    return true;
  }

  // The player's path through the frame: the scenario chosen and
  // configured (difficulty 3), officer 812 chosen, the start step.
  static int32_t PlayNewGame(CDominyFrame* frame) {
    if (!EnterAndConfigure(frame)) return -1;
    frame->scenario = kScenario;
    frame->OnCharacterChosen(kPlayer);
    frame->Update();
    const int32_t result = frame->resultCode.load();
    frame->OnLeave();
    return result;
  }

  // The scenario chosen and configured, up to the character select's
  // opening; what the select then lists from is noted, and the player
  // cancels (the frame leaves without a start).
  struct AtCharacterSelect {
    int32_t ruler = -1;
    int32_t holder = -1;
    bool playerInPlay = false;
  };
  static AtCharacterSelect& Seen() {
    static AtCharacterSelect seen;
    return seen;
  }
  static int32_t OpenTheCharacterSelect(CDominyFrame* frame) {
    if (!EnterAndConfigure(frame)) return -1;
    frame->OnScenarioChosen(kScenario);
    frame->OnStartMenuDecided(kStartMenuProceed, kScenario, false);
    Seen() = {GetInfluenceRuler(kInfluence), GetLandHolder(kLand), IsOfficerInPlay(kPlayer)};
    frame->phase = kSetupLeave;
    frame->Update();
    const int32_t result = frame->resultCode.load();
    frame->OnLeave();
    return result;
  }

  // The free battles' scenario file: the same realm as scenario 1.
  virtual std::vector<uint8_t> FreeBattleScenarioFile() const { return ScenarioFile(); }

  ScopedServices<&GetActorServices, &InstallActorServices> actorServices_;
  std::unique_ptr<FrameWorld> world_;
};

TEST_F(DominyFrameStartTest, TheFreeModesRealmIsTheFreeBattleScenarioPlacedIntoResetTables) {
  // A realm left from before: its ruler would stay if the tables were not
  // reset.
  ASSERT_TRUE(LoadScenarioStartData(kScenario, false));
  ASSERT_EQ(GetInfluenceRuler(kInfluence), kRuler);
  GetRealmPlayerRecord()->playerOfficer = kPlayer;
  ClearRealmState();
  ASSERT_NE(GetInfluenceRuler(kInfluence), kRuler);

  // Through the installed service, as the free mode's menu screen calls it.
  ScopedServices<&GetModeServices, &InstallModeServices> mode;
  InstallDominyStartup();
  GetModeServices().prepareFreeRealmTables();
  EXPECT_EQ(GetInfluenceRuler(kInfluence), kRuler);
  EXPECT_EQ(GetLandHolder(kLand), kRuler);
  EXPECT_EQ(GetScenarioSetupData().header, kStartYear);
  EXPECT_EQ(GetRealmPlayerRecord()->playerOfficer, -1) << "the player record is reset first";
  EXPECT_TRUE(PrepareFreeRealmTables());
}

TEST_F(DominyFrameStartTest, TheFreeModesRealmIsNotReadWhileARealmIsLoaded) {
  SetRealmLoaded(true);
  EXPECT_FALSE(PrepareFreeRealmTables());
  EXPECT_NE(GetInfluenceRuler(kInfluence), kRuler);
  SetRealmLoaded(false);
}

// The free battles' scenario file cut inside its officer blocks.
class DominyFrameDamagedFreeScenarioTest : public DominyFrameStartTest {
 protected:
  std::vector<uint8_t> FreeBattleScenarioFile() const override {
    std::vector<uint8_t> file = ScenarioFile();
    file.resize(file.size() / 2);
    return file;
  }
};

TEST_F(DominyFrameDamagedFreeScenarioTest, ADamagedFreeBattleScenarioPlacesNothingAndKeepsTheSetUpData) {
  GetScenarioSetupData().header = 77;
  GetScenarioSetupData().influences[kInfluence][0] = 0x5A;
  EXPECT_FALSE(PrepareFreeRealmTables());
  EXPECT_EQ(GetScenarioSetupData().header, 77);
  EXPECT_EQ(GetScenarioSetupData().influences[kInfluence][0], 0x5A);
  EXPECT_NE(GetInfluenceRuler(kInfluence), kRuler);
  EXPECT_NE(GetLandHolder(kLand), kRuler);
}

TEST_F(DominyFrameStartTest, AnEditScenarioKeepsTheRealmItWasLoadedInto) {
  ASSERT_NE(GetInfluenceRuler(kInfluence), kRuler);
  for (int32_t id : {kFirstEditScenarioSlot, kLastEditScenarioSlot}) {
    ApplyChosenScenario(id);
    EXPECT_NE(GetInfluenceRuler(kInfluence), kRuler) << id;
  }
  ApplyChosenScenario(kScenario);
  EXPECT_EQ(GetInfluenceRuler(kInfluence), kRuler);
}

TEST_F(DominyFrameStartTest, TheCharacterSelectListsFromTheChosenScenariosRealm) {
  Seen() = {};
  (void)RunDominyStartStep(&OpenTheCharacterSelect);
  EXPECT_EQ(Seen().ruler, kRuler) << "the select's influence tabs need the scenario's rulers";
  EXPECT_EQ(Seen().holder, kRuler);
  EXPECT_TRUE(Seen().playerInPlay) << "the select lists the scenario's officers in play";
}

TEST_F(DominyFrameStartTest, ANewGameReachesTheResidenceWithTheScenariosRealm) {
  EXPECT_EQ(RunDominyStartStep(&PlayNewGame), kDominyStepResidence);
  // The scenario's placements.
  EXPECT_EQ(GetInfluenceRuler(kInfluence), kRuler);
  EXPECT_EQ(GetLandHolder(kLand), kRuler);
  EXPECT_EQ(GetLandHolderInfluence(kLand), kInfluence);
  EXPECT_EQ(GetOfficerInfluence(kPlayer), kInfluence);
  EXPECT_EQ(GetOfficerLand(kPlayer), kLand);
  EXPECT_EQ(GetOfficerLinkedOfficer(kPlayer), kRuler);
  EXPECT_EQ(GetOfficerPosition(kRuler), 1);
  EXPECT_EQ(GetSlotOfficer(GetRealmOfficerSlot(GetRealmOfficerSlotTable(), 0)), kPlayer);
  EXPECT_EQ(GetLandHolder(0), -1) << "the scenario leaves land 0 to nobody";
  // The realm prepared for it and the player's start.
  const RealmCalendarBlock* calendar = GetRealmCalendarBlock();
  EXPECT_EQ(calendar->word3868, kScenario);
  EXPECT_EQ(calendar->setting, kDifficulty);
  EXPECT_EQ(calendar->baseYear, kStartYear);
  EXPECT_EQ(calendar->monthCount, 0);
  EXPECT_EQ(GetPlayerOfficerIndex(), kPlayer);
  EXPECT_EQ(GetPartnerSlot(0), -1);
  EXPECT_FALSE(IsNewRealmCreated()) << "the start step has taken the new realm over";
  // The edit mode's table sees the created officers as the realm has them.
  EXPECT_EQ(GetEditTable()->block.officers[3].appearance.model, 17);
  EXPECT_EQ(GetEditTable()->block.officers[3].officer.wordB, GetOfficerRecord(GetOfficerTable(), 853)->master.wordB);
}

// The set-up frame's background job over content scenarios 78..81: 78's
// pack is present but its file is not in the archive, 79's file is a whole
// table, 80's file is there but its pack is not, 81's file is no table,
// 82's is a whole table cut short. Only 79 fills its tables; every other
// entry keeps its reset value.
class DominyFrameDlcJobTest : public ArchiveFixture {
 protected:
  static std::vector<uint8_t> Table() {
    datawriters::XLTableWriter writer({2, 2, 2, 2, 0});
    writer.AddRow({3, 100, 5, 7, "Alpha"});
    writer.AddRow({17, 2102, 23, 0, "Beta"});
    writer.AddRow({-1, 2103, 24, 24, "Gamma"});
    return writer.Build();
  }
  static void Register(int32_t id) {
    GetDlcRegistry().RegisterDlcItem(0, static_cast<uint32_t>(DlcScenarioContentFile(id) - kDlcItemFileBase),
                                     nullptr, 0, DlcView{});
  }
  void SetUp() override {
    ArchiveFixture::SetUp();
    datawriters::LinkDataArchiveWriter archive;
    archive.AddStored(DlcScenarioContentFile(79), Table());
    archive.AddStored(DlcScenarioContentFile(80), Table());
    archive.AddStored(DlcScenarioContentFile(81), std::vector<uint8_t>(40, 0xA5));
    std::vector<uint8_t> cut = Table();
    cut.resize(cut.size() - 6);
    archive.AddStored(DlcScenarioContentFile(82), cut);
    ASSERT_TRUE(WriteArchive(archive));
    ASSERT_TRUE(InitFileSystem());
    ASSERT_TRUE(InitGameState());
    GetDlcRegistry().Init();
    for (int32_t id : {78, 79, 81, 82}) Register(id);
    world_ = std::make_unique<FrameWorld>(FrameWorld::Heap::kCallers);
  }
  void TearDown() override {
    world_.reset();
    GetDlcRegistry().Init();
    ReleaseGameState();
  }
  std::unique_ptr<FrameWorld> world_;
};

TEST_F(DominyFrameDlcJobTest, OnlyAPresentPackWithAReadableTableFillsItsEntries) {
  auto expected = std::make_unique<DlcScenarioTables>();
  ResetDlcScenarioTables(expected.get());
  {
    const std::vector<uint8_t> image = Table();
    CXLSBinary table;
    ASSERT_TRUE(table.Attach(image.data(), static_cast<uint32_t>(image.size())));
    ASSERT_TRUE(RegisterDlcScenarioTable(79, expected.get(), table));
    table.Detach();
  }
  const int32_t k = 79 - kFirstDlcScenario;
  ASSERT_EQ(expected->rulers[k][0].officer, 100) << "the table itself is read";

  CDominyFrame* frame = NewOnProgramHeap<CDominyFrame>();
  ASSERT_NE(frame, nullptr);
  DominyFrameLoadJob();
  EXPECT_EQ(frame->tablesReady.load(), 1);
  const DlcScenarioTables& got = frame->dlcTables;
  for (int32_t s = 0; s < kDlcScenarios; ++s) {
    for (int32_t land = 0; land < kScenarioLands; ++land) {
      EXPECT_EQ(got.colours[s][land], expected->colours[s][land]) << s << " " << land;
    }
    for (int32_t r = 0; r < kDlcRulers; ++r) {
      const DlcRulerEntry& a = got.rulers[s][r];
      const DlcRulerEntry& b = expected->rulers[s][r];
      EXPECT_EQ(a.officer, b.officer) << s << " " << r;
      EXPECT_EQ(a.nameId, b.nameId) << s << " " << r;
      EXPECT_EQ(a.colour, b.colour) << s << " " << r;
      EXPECT_EQ(std::strncmp(a.name, b.name, kDlcRulerNameBytes), 0) << s << " " << r;
    }
  }
  EXPECT_EQ(got.rulers[k][1].officer, 2102) << "79 is filled";
  EXPECT_EQ(got.rulers[80 - kFirstDlcScenario][0].officer, -1) << "no pack, not read";
  EXPECT_EQ(got.rulers[81 - kFirstDlcScenario][0].officer, -1) << "no table, nothing taken";
  DeleteOnProgramHeap(frame);
  // Without a frame the job writes nothing and sets no flag anywhere.
  DominyFrameLoadJob();
}

TEST_F(DominyFrameDlcJobTest, TheHeroTablesCountThePacksWhoseFileCouldNotBeTaken) {
  auto tables = std::make_unique<DlcScenarioTables>();
  ResetDlcScenarioTables(tables.get());
  EXPECT_EQ(LoadDlcHeroTables(tables.get()), 3) << "78 missing, 81 no table, 82 cut short";
  EXPECT_EQ(tables->rulers[79 - kFirstDlcScenario][0].officer, 100) << "the next character is still tried";
  for (const int32_t refused : {78, 81, 82}) {
    EXPECT_EQ(tables->rulers[refused - kFirstDlcScenario][0].officer, -1) << refused;
    EXPECT_EQ(tables->colours[refused - kFirstDlcScenario][0], kDlcByteNone) << refused;
  }
  EXPECT_EQ(LoadDlcHeroTables(nullptr), -1);
  GetDlcRegistry().Init();
  EXPECT_EQ(LoadDlcHeroTables(tables.get()), 0) << "no pack present, nothing to refuse";
}

}  // namespace dominy_frame_start
}  // namespace
