// The appointment window's prefect post change and its undo: an empty
// post filled, a lord replaced with his lands, land and followers, the
// cases that change nothing, the undo that puts every record back, and
// the snapshot that sees every change and puts it back, and the lord
// posts that follow a confirmed list.
//
// Influence 2 is ruled by the player (officer 40) from land 0. Officer 10
// is a lord (position 4) in member post 1, holding lands 3 and 4 and
// standing on land 3, followed by officers 11 and 12; officer 20 is a
// plain officer (position 5) on land 0 following the player.

#include "game/realm/prefect_appointment.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <vector>

#include "game/data/state/influence_record.h"
#include "game/data/state/land_record.h"
#include "game/realm/realm_accessors.h"
#include "game/realm/realm_influence_changes.h"
#include "game/realm/realm_record_routines.h"
#include "tests/game/realm/realm_world.h"

namespace prefect_test {

constexpr int32_t kInfluence = 2;
constexpr int32_t kPlayer = 40;
constexpr int32_t kLord = 10;
constexpr int32_t kCandidate = 20;
constexpr int32_t kLordPost = 1;

// What the cases compare: every field the change touches.
struct Snapshot {
  int16_t members[kPrefectPosts];
  std::vector<int32_t> holders;
  std::vector<int32_t> officerFields;  // position, land, leader of officers 10..12, 20, 40

  bool operator==(const Snapshot& other) const {
    for (int32_t i = 0; i < kPrefectPosts; ++i) {
      if (members[i] != other.members[i]) return false;
    }
    return holders == other.holders && officerFields == other.officerFields;
  }
};

class PrefectPosts : public realm_world::RealmWorld {
 protected:
  void SetUp() override {
    RealmWorld::SetUp();
    realm_world::PlayerRulesAlone(kInfluence, kPlayer, 0);
    InfluenceRecord* record = realm_world::InfluenceAt(kInfluence);
    realm_world::JoinAs(kLord, kInfluence, 4, 3, kPlayer);
    record->members[kLordPost] = kLord;
    GetLandRecord(3)->rulingOfficer = kLord;
    GetLandRecord(4)->rulingOfficer = kLord;
    realm_world::JoinAs(11, kInfluence, 5, 3, kLord);
    realm_world::JoinAs(12, kInfluence, 6, 4, kLord);
    realm_world::JoinAs(kCandidate, kInfluence, 5, 0, kPlayer);
    appointment.influence = kInfluence;
  }

  static Snapshot Take() {
    Snapshot s{};
    const InfluenceRecord* record = realm_world::InfluenceAt(kInfluence);
    for (int32_t i = 0; i < kPrefectPosts; ++i) s.members[i] = record->members[i];
    for (int32_t land = 0; land < kLandCount; ++land) s.holders.push_back(GetLandHolder(land));
    for (const int32_t officer : {10, 11, 12, 20, 40}) {
      s.officerFields.push_back(GetOfficerPosition(officer));
      s.officerFields.push_back(GetOfficerLand(officer));
      s.officerFields.push_back(GetOfficerLinkedOfficer(officer));
    }
    return s;
  }

  PrefectAppointment appointment;
};

TEST_F(PrefectPosts, AnEmptyPostTakesTheCandidateAsALordOfThePlayer) {
  appointment.post = 3;  // empty: the first free post is taken
  ASSERT_TRUE(AppointPrefect(&appointment, kCandidate));
  const InfluenceRecord* record = realm_world::InfluenceAt(kInfluence);
  EXPECT_EQ(record->members[0], kCandidate);
  EXPECT_EQ(record->members[kLordPost], kLord);
  EXPECT_EQ(GetOfficerPosition(kCandidate), 4);
  EXPECT_EQ(GetOfficerLinkedOfficer(kCandidate), kPlayer);
  EXPECT_EQ(GetOfficerLand(kCandidate), 0) << "an empty post moves nobody";
  EXPECT_EQ(appointment.recorded, 1);
}

TEST_F(PrefectPosts, AReplacedLordHandsOverHisPostLandsLandAndFollowers) {
  for (const int32_t mode : {6, 5, 0}) {
    SCOPED_TRACE(mode);
    const Snapshot before = Take();
    appointment.post = kLordPost;
    appointment.postMode = mode;
    ASSERT_TRUE(AppointPrefect(&appointment, kCandidate));
    EXPECT_EQ(realm_world::InfluenceAt(kInfluence)->members[kLordPost], kCandidate);
    EXPECT_EQ(GetLandHolder(3), kCandidate);
    EXPECT_EQ(GetLandHolder(4), kCandidate);
    EXPECT_EQ(GetLandHolder(0), kPlayer);
    EXPECT_EQ(GetOfficerLand(kCandidate), 3);
    EXPECT_EQ(GetOfficerLand(kLord), 0) << "the replaced lord goes to the ruler's land";
    EXPECT_EQ(GetOfficerLinkedOfficer(11), kCandidate);
    EXPECT_EQ(GetOfficerLinkedOfficer(12), kCandidate);
    EXPECT_EQ(GetOfficerPosition(kCandidate), 4);
    EXPECT_EQ(GetOfficerLinkedOfficer(kCandidate), kPlayer);
    EXPECT_EQ(GetOfficerPosition(kLord), mode == 6 ? 6 : 5);

    ASSERT_TRUE(UndoPrefectAppointment(&appointment));
    EXPECT_TRUE(Take() == before) << "the undo puts every record back, the lands included";
    EXPECT_FALSE(UndoPrefectAppointment(&appointment)) << "one undo per appointment";
  }
}

TEST_F(PrefectPosts, AnUndoLeavesOfficersThatWereNotMovedAlone) {
  // Officer 13 already followed the candidate: the undo keeps him there.
  realm_world::JoinAs(13, kInfluence, 5, 0, kCandidate);
  appointment.post = kLordPost;
  ASSERT_TRUE(AppointPrefect(&appointment, kCandidate));
  ASSERT_TRUE(UndoPrefectAppointment(&appointment));
  EXPECT_EQ(GetOfficerLinkedOfficer(13), kCandidate);
  EXPECT_EQ(GetOfficerLinkedOfficer(11), kLord);

  // An empty post filled and undone leaves the post empty again.
  const Snapshot before = Take();
  appointment.post = -1;
  ASSERT_TRUE(AppointPrefect(&appointment, kCandidate));
  ASSERT_TRUE(UndoPrefectAppointment(&appointment));
  EXPECT_TRUE(Take() == before);
}

TEST_F(PrefectPosts, BadChoicesChangeNothingAndRecordNothing) {
  struct Case {
    const char* name;
    int32_t influence, post, chosen;
  };
  // Post 3 is held by lord 21.
  realm_world::JoinAs(21, kInfluence, 4, 0, kPlayer);
  realm_world::InfluenceAt(kInfluence)->members[3] = 21;
  // The marshal 25, the strategist 26, officer 27 of influence 3 and
  // officer 28 of this influence, not in play.
  realm_world::JoinAs(25, kInfluence, 2, 0, kPlayer);
  realm_world::InfluenceAt(kInfluence)->second = 25;
  realm_world::JoinAs(26, kInfluence, 3, 0, kPlayer);
  realm_world::InfluenceAt(kInfluence)->third = 26;
  realm_world::JoinAs(27, 3, 5, 0, -1);
  realm_world::JoinAs(28, kInfluence, 5, 0, kPlayer);
  realm_world::OfficerAt(28)->live.state = 0;
  for (const Case& c : {Case{"the post's own lord", kInfluence, kLordPost, kLord},
                        Case{"the marshal", kInfluence, 0, 25}, Case{"the strategist", kInfluence, kLordPost, 26},
                        Case{"another influence's officer", kInfluence, 0, 27},
                        Case{"an officer not in play", kInfluence, 0, 28},
                        Case{"a member already", kInfluence, 0, kLord},
                        Case{"a lord into another lord's post", kInfluence, 3, kLord},
                        Case{"the ruler into an empty post", kInfluence, 0, kPlayer},
                        Case{"the ruler into a lord's post", kInfluence, kLordPost, kPlayer}, Case{"no officer", kInfluence, 0, -1},
                        Case{"officer 2103", kInfluence, 0, 2103}, Case{"post 5", kInfluence, 5, kCandidate},
                        Case{"post -2", kInfluence, -2, kCandidate}, Case{"influence 40", 40, 0, kCandidate},
                        Case{"no influence", -1, 0, kCandidate}}) {
    const Snapshot before = Take();
    PrefectAppointment a;
    a.influence = c.influence;
    a.post = c.post;
    EXPECT_FALSE(AppointPrefect(&a, c.chosen)) << c.name;
    EXPECT_TRUE(Take() == before) << c.name;
    EXPECT_FALSE(UndoPrefectAppointment(&a)) << c.name;
  }
  // Every post taken: nobody new gets in.
  InfluenceRecord* record = realm_world::InfluenceAt(kInfluence);
  for (int32_t i = 0; i < kPrefectPosts; ++i) {
    if (i != kLordPost) record->members[i] = static_cast<int16_t>(30 + i);
  }
  appointment.post = -1;
  EXPECT_FALSE(AppointPrefect(&appointment, kCandidate));
  EXPECT_EQ(GetOfficerPosition(kCandidate), 5);
  EXPECT_FALSE(AppointPrefect(nullptr, kCandidate));
  EXPECT_FALSE(UndoPrefectAppointment(nullptr));
}

TEST_F(PrefectPosts, ASnapshotSeesEveryChangeAndPutsItBack) {
  struct Case {
    const char* name;
    void (*change)();
  };
  const Case cases[] = {
      {"a land holder", [] { GetLandRecord(7)->rulingOfficer = kCandidate; }},
      {"the post 2 holder", [] { realm_world::InfluenceAt(kInfluence)->second = kCandidate; }},
      {"the post 3 holder", [] { realm_world::InfluenceAt(kInfluence)->third = kCandidate; }},
      {"a member post", [] { realm_world::InfluenceAt(kInfluence)->members[4] = kCandidate; }},
      {"a leader", [] { SetOfficerLinkOfficer(11, kPlayer); }},
      {"a position", [] { SetOfficerPosition(12, 5); }},
      {"a land", [] { SetOfficerLand(kCandidate, 9); }},
  };
  for (const Case& c : cases) {
    const Snapshot before = Take();
    AppointmentSnapshot snapshot;
    TakeAppointmentSnapshot(&snapshot, kInfluence);
    EXPECT_EQ(snapshot.entryCount, 5) << "the ruler, the lord, his two followers and the candidate";
    EXPECT_FALSE(HasAppointmentChanged(snapshot)) << c.name;
    c.change();
    EXPECT_TRUE(HasAppointmentChanged(snapshot)) << c.name;
    ApplyRealmLayout(snapshot);
    EXPECT_FALSE(HasAppointmentChanged(snapshot)) << c.name;
    EXPECT_TRUE(Take() == before) << c.name;
  }

  // A whole appointment is seen and undone by the snapshot too.
  const Snapshot before = Take();
  AppointmentSnapshot snapshot;
  TakeAppointmentSnapshot(&snapshot, kInfluence);
  appointment.post = kLordPost;
  ASSERT_TRUE(AppointPrefect(&appointment, kCandidate));
  EXPECT_TRUE(HasAppointmentChanged(snapshot));
  ApplyRealmLayout(snapshot);
  EXPECT_TRUE(Take() == before);
}

TEST_F(PrefectPosts, ASnapshotWordThatNamesNoOfficerGoesBackAsNone) {
  AppointmentSnapshot snapshot;
  TakeAppointmentSnapshot(&snapshot, kInfluence);
  for (const int32_t bad : {2103, 70000, -5}) {
    SCOPED_TRACE(bad);
    snapshot.landHolders[3] = bad;
    snapshot.position2Officer = bad;
    snapshot.position3Officer = bad;
    snapshot.memberSlots[kLordPost] = bad;
    snapshot.lordOfficers[0] = bad;
    ApplyRealmLayout(snapshot);
    const InfluenceRecord* record = realm_world::InfluenceAt(kInfluence);
    EXPECT_EQ(GetLandRecord(3)->rulingOfficer, -1);
    EXPECT_EQ(record->second, -1);
    EXPECT_EQ(record->third, -1);
    EXPECT_EQ(record->members[kLordPost], -1);
    EXPECT_EQ(GetLordTableEntry(0)->officer, -1);
  }
}

TEST_F(PrefectPosts, ASnapshotOfNoInfluenceHoldsNothing) {
  for (const int32_t influence : {-1, 40}) {
    AppointmentSnapshot snapshot;
    TakeAppointmentSnapshot(&snapshot, influence);
    EXPECT_EQ(snapshot.influence, -1) << influence;
    EXPECT_EQ(snapshot.entryCount, 0) << influence;
    GetLandRecord(7)->rulingOfficer = kCandidate;
    EXPECT_FALSE(HasAppointmentChanged(snapshot)) << influence;
    ApplyRealmLayout(snapshot);
    EXPECT_EQ(GetLandHolder(7), kCandidate) << "nothing is written back";
  }
  TakeAppointmentSnapshot(nullptr, kInfluence);
}

TEST_F(PrefectPosts, AConfirmedListPutsTheMemberPostsIntoTheLordTable) {
  ClearLordTable();
  realm_world::JoinAs(70, 5, 4, 9, -1);  // a lord of another influence
  GetLordTableEntry(0)->officer = kCandidate;  // no longer a lord
  GetLordTableEntry(1)->officer = 70;
  GetLordTableEntry(2)->officer = kLord;
  appointment.post = -1;
  ASSERT_TRUE(AppointPrefect(&appointment, kCandidate));
  ConfirmAppointmentList(kInfluence);
  std::vector<int32_t> entries;
  for (int32_t e = 0; e < kLordTableEntries; ++e) entries.push_back(GetLordTableEntry(e)->officer);
  // The candidate took member post 0 and the lord keeps post 1, in that
  // order into the free entries; the other influence's lord stays.
  std::vector<int32_t> expected(kLordTableEntries, -1);
  expected[0] = kCandidate;
  expected[1] = 70;
  expected[2] = kLord;
  EXPECT_EQ(entries, expected);

  // A full table takes nobody new; a bad influence changes nothing.
  for (int32_t e = 0; e < kLordTableEntries; ++e) GetLordTableEntry(e)->officer = static_cast<int16_t>(100 + e);
  ConfirmAppointmentList(kInfluence);
  EXPECT_EQ(GetLordTableEntry(0)->officer, 100);
  ConfirmAppointmentList(40);
  ConfirmAppointmentList(-1);
  EXPECT_EQ(GetLordTableEntry(19)->officer, 119);
  ClearLordTable();
}

}  // namespace prefect_test
