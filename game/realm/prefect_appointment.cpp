/*
 * Changes who holds an influence's posts and lands directly in the realm's records, and keeps
 * enough of the old state to take those changes back. There are two ways back: a
 * PrefectAppointment holds a single prefect change, filled by AppointPrefect and used up by
 * UndoPrefectAppointment, while an AppointmentSnapshot holds the whole layout, compared by
 * HasAppointmentChanged and written back by ApplyRealmLayout. The snapshot has to be taken before
 * the first change, because RemoveOfficerFromPost and AppointMarshalOrStrategist also read from it
 * which position a displaced officer returns to. AppointPrefect leaves the lord table to
 * ConfirmAppointmentList, which rebuilds the influence's entries from its member posts.
 */
#include "game/realm/prefect_appointment.h"

// Sections: appointing, undoing, confirming, snapshots.

#include "game/data/state/influence_record.h"
#include "game/data/state/land_record.h"
#include "game/data/state/officer_record.h"
#include "game/data/state/realm_player_record.h"
#include "game/realm/realm_accessors.h"
#include "game/realm/realm_influence_changes.h"
#include "game/realm/realm_officer_lists.h"
#include "game/realm/realm_record_routines.h"

// The snapshot loops use one index for both the lord table and lordOfficers, so the two sizes have
// to stay equal.
static_assert(kAppointmentSnapshotLordEntries == kLordTableEntries);

namespace {

constexpr int32_t kPositionLord = 4;
constexpr int32_t kPositionOrdinary = 5;
constexpr int32_t kPositionReserve = 6;

// Compares raw member words, so -1 would match a vacant post; callers check that `officer` is a
// real officer first.
bool IsMemberOf(const InfluenceRecord& record, int32_t officer) {
  for (const int16_t member : record.members) {
    if (member == officer) return true;
  }
  return false;
}

// Any word that names no officer counts as free, not just -1. Returns the lowest such post, or -1
// when all five are taken.
int32_t FirstFreePost(const InfluenceRecord& record) {
  for (int32_t post = 0; post < kPrefectPosts; ++post) {
    if (!IsOfficer(record.members[post])) return post;
  }
  return -1;
}

// Sets one bit per officer, 32 to a word: officer 2102 is word 2102 / 32 = 65, the last of the 66,
// and bit 2102 % 32 = 22. There is no range check, so the index must lie in 0..2102.
void MarkFollower(PrefectAppointment* a, int32_t officer) {
  a->movedFollowers[officer / 32] |= 1u << (officer % 32);
}
bool WasMoved(const PrefectAppointment& a, int32_t officer) {
  return (a.movedFollowers[officer / 32] & (1u << (officer % 32))) != 0;
}

// Must run before AppointPrefect changes anything, because it reads the old position, land and
// leader from the live records. It also clears the moved lands and followers, so marks from an
// earlier use of the same struct cannot leak into the next undo.
void Record(PrefectAppointment* a, int32_t chosen, int32_t replaced, int32_t slot) {
  a->recorded = 1;
  a->appointed = chosen;
  a->replaced = replaced;
  a->slot = slot;
  a->appointedPosition = GetOfficerPosition(chosen);
  a->appointedLand = GetOfficerLand(chosen);
  a->appointedLeader = GetOfficerLinkedOfficer(chosen);
  a->replacedLand = IsOfficer(replaced) ? GetOfficerLand(replaced) : -1;
  a->movedLands = 0;
  for (uint32_t& word : a->movedFollowers) word = 0;
}

}  // namespace

// ------------------------------------------------------------------ appointing

bool AppointPrefect(PrefectAppointment* appointment, int32_t chosen) {
  if (appointment == nullptr) return false;
  // Cleared before any check, so a refused call leaves nothing that UndoPrefectAppointment would
  // act on, even when the struct still carries an earlier appointment.
  appointment->recorded = 0;
  InfluenceRecord* influence = GetRealmInfluence(appointment->influence);
  const int32_t post = appointment->post;
  if (influence == nullptr || !IsOfficer(chosen) || post < -1 || post >= kPrefectPosts) return false;
  const int32_t player = GetPlayerOfficerIndex();
  // Becomes -1 both for post -1 and for a chosen post that is vacant. The two cases then run
  // alike: with posts 1 and 3 vacant and post 3 chosen, the officer goes into post 1, the first
  // free one.
  const int32_t held = post >= 0 && IsOfficer(influence->members[post]) ? influence->members[post] : -1;
  // An officer in two member posts would be a lord twice over, and the
  // ruler made a lord would follow himself. The marshal or strategist would
  // hold two posts, and an officer of another influence (or out of play)
  // would govern this one's lands.
  if (held == chosen || chosen == influence->leader || IsMemberOf(*influence, chosen)) return false;
  if (chosen == influence->second || chosen == influence->third) return false;
  if (!IsOfficerInPlay(chosen) || GetOfficerInfluence(chosen) != appointment->influence) return false;
  if (held < 0) {
    const int32_t slot = FirstFreePost(*influence);
    // Reached only with post -1 and five filled posts, since a vacant chosen post is itself free.
    if (slot < 0) return false;
    // Taking a vacant post moves no lands or followers, and the new lord stays in the land where
    // he stands.
    Record(appointment, chosen, -1, slot);
    influence->members[slot] = static_cast<int16_t>(chosen);
    SetOfficerPosition(chosen, kPositionLord);
    SetOfficerLinkOfficer(chosen, player);
    return true;
  }
  Record(appointment, chosen, held, post);
  influence->members[post] = static_cast<int16_t>(chosen);
  // Each land that passes over is marked as one bit, and 24 lands fit in the 32-bit word. Undo
  // thus returns just these lands and not others the new lord may hold.
  for (int32_t land = 0; land < kLandCount; ++land) {
    if (GetLandHolder(land) != held) continue;
    SetLandHolder(land, chosen);
    appointment->movedLands |= 1u << land;
  }
  // The new lord takes the land the old one stood in, from the record; the old one then moves to
  // where the influence's leader stands.
  SetOfficerLand(chosen, appointment->replacedLand);
  SetOfficerLand(held, GetOfficerLand(influence->leader));
  // Only followers in play in the influence change hands: the window's
  // snapshot holds no one else, and a cancel must put every change back.
  for (int32_t officer = 0; officer < kOfficerCount; ++officer) {
    // The new lord may himself have followed the officer he replaces. He is skipped, or he would
    // end up following himself; his link is set to the player's officer below, and undo restores
    // it from appointedLeader.
    if (officer == chosen || GetOfficerLinkedOfficer(officer) != held || !IsOfficerInPlay(officer)) continue;
    if (GetOfficerInfluence(officer) != appointment->influence) continue;
    SetOfficerLinkOfficer(officer, chosen);
    MarkFollower(appointment, officer);
  }
  SetOfficerPosition(chosen, kPositionLord);
  SetOfficerPosition(held, appointment->postMode == kPositionReserve ? kPositionReserve : kPositionOrdinary);
  SetOfficerLinkOfficer(chosen, player);
  return true;
}

// -------------------------------------------------------------------- undoing

bool UndoPrefectAppointment(PrefectAppointment* appointment) {
  if (appointment == nullptr || appointment->recorded == 0) return false;
  // The record is good for one undo: a second call finds it cleared and returns false.
  appointment->recorded = 0;
  const int32_t chosen = appointment->appointed;
  const int32_t held = appointment->replaced;
  InfluenceRecord* influence = GetRealmInfluence(appointment->influence);
  if (influence != nullptr && appointment->slot >= 0 && appointment->slot < kPrefectPosts) {
    // When the post was vacant before, `held` is -1 and this makes it vacant again.
    influence->members[appointment->slot] = static_cast<int16_t>(held);
  }
  if (IsOfficer(held)) {
    SetOfficerPosition(held, kPositionLord);
    SetOfficerLand(held, appointment->replacedLand);
    for (int32_t officer = 0; officer < kOfficerCount; ++officer) {
      // Both tests are needed: the mark tells that the appointment moved him, and the link that he
      // still follows the new lord. A follower given to someone else since then is left there. The
      // land loop below works the same way.
      if (WasMoved(*appointment, officer) && GetOfficerLinkedOfficer(officer) == chosen) {
        SetOfficerLinkOfficer(officer, held);
      }
    }
    for (int32_t land = 0; land < kLandCount; ++land) {
      if ((appointment->movedLands & (1u << land)) != 0 && GetLandHolder(land) == chosen) SetLandHolder(land, held);
    }
  }
  SetOfficerPosition(chosen, appointment->appointedPosition);
  SetOfficerLand(chosen, appointment->appointedLand);
  SetOfficerLinkOfficer(chosen, appointment->appointedLeader);
  return true;
}

// ----------------------------------------------------------------- confirming

void ConfirmAppointmentList(int32_t influence) {
  const InfluenceRecord* record = GetRealmInfluence(influence);
  if (record == nullptr) return;
  // Every entry of the influence is freed before any is filled. Otherwise a lord who keeps his
  // post would stay in his old entry and be entered a second time by the loop below.
  for (int32_t e = 0; e < kLordTableEntries; ++e) {
    LordTableEntry* entry = GetLordTableEntry(e);
    if (entry != nullptr && IsOfficer(entry->officer) && GetOfficerInfluence(entry->officer) == influence) {
      entry->officer = -1;
    }
  }
  for (const int16_t member : record->members) {
    if (!IsOfficer(member)) continue;
    for (int32_t e = 0; e < kLordTableEntries; ++e) {
      LordTableEntry* entry = GetLordTableEntry(e);
      // Entries of other influences' officers are stepped over. If only entries 2 and 6 are free,
      // the first member officer takes 2, the second takes 6, and a third gets none.
      if (entry == nullptr || IsOfficer(entry->officer)) continue;
      entry->officer = member;
      break;
    }
  }
}

// ------------------------------------------------------------------ snapshots

void TakeAppointmentSnapshot(AppointmentSnapshot* snapshot, int32_t influence) {
  if (snapshot == nullptr) return;
  *snapshot = AppointmentSnapshot{};
  const InfluenceRecord* record = GetRealmInfluence(influence);
  if (record == nullptr) return;
  // Set only once the record is found. Until then the snapshot keeps influence -1.
  snapshot->influence = influence;
  for (int32_t land = 0; land < kAppointmentSnapshotLands; ++land) snapshot->landHolders[land] = GetLandHolder(land);
  snapshot->position2Officer = record->second;
  snapshot->position3Officer = record->third;
  for (int32_t post = 0; post < kPrefectPosts; ++post) snapshot->memberSlots[post] = record->members[post];
  for (int32_t e = 0; e < kAppointmentSnapshotLordEntries; ++e) {
    const LordTableEntry* entry = GetLordTableEntry(e);
    snapshot->lordOfficers[e] = entry != nullptr ? entry->officer : -1;
  }
  int32_t officers[kRealmOfficerListLimit];
  const int32_t count = ListInfluenceOfficersInPlay(officers, influence);
  // Listing stops at 60 entries even if the list is longer. entryCount rises with each entry
  // written, and is the bound used when comparing, restoring and looking up.
  for (int32_t i = 0; i < count && i < kAppointmentSnapshotEntries; ++i) {
    const int32_t officer = officers[i];
    snapshot->entries[i] = AppointmentSnapshotEntry{officer, GetOfficerLinkedOfficer(officer),
                                                    GetOfficerPosition(officer), GetOfficerLand(officer)};
    snapshot->entryCount = i + 1;
  }
}

// Compares in the order the snapshot was filled and looks only at the officers listed then. The
// land holders and lord entries cover the whole realm, so a change in another influence's land
// counts as well.
bool HasAppointmentChanged(const AppointmentSnapshot& snapshot) {
  const InfluenceRecord* record = GetRealmInfluence(snapshot.influence);
  if (record == nullptr) return false;
  for (int32_t land = 0; land < kAppointmentSnapshotLands; ++land) {
    if (GetLandHolder(land) != snapshot.landHolders[land]) return true;
  }
  if (record->second != snapshot.position2Officer || record->third != snapshot.position3Officer) return true;
  for (int32_t post = 0; post < kPrefectPosts; ++post) {
    if (record->members[post] != snapshot.memberSlots[post]) return true;
  }
  for (int32_t e = 0; e < kAppointmentSnapshotLordEntries; ++e) {
    const LordTableEntry* entry = GetLordTableEntry(e);
    // A missing entry reads as -1 here just as it did when the snapshot was taken, so it does not
    // show up as a change.
    if ((entry != nullptr ? entry->officer : -1) != snapshot.lordOfficers[e]) return true;
  }
  for (int32_t i = 0; i < snapshot.entryCount && i < kAppointmentSnapshotEntries; ++i) {
    const AppointmentSnapshotEntry& entry = snapshot.entries[i];
    if (GetOfficerLinkedOfficer(entry.officer) != entry.leader || GetOfficerPosition(entry.officer) != entry.position ||
        GetOfficerLand(entry.officer) != entry.land) {
      return true;
    }
  }
  return false;
}

// Writes back all 24 land holders and the whole lord table, not just this influence's share, so
// whatever changed there since the snapshot is overwritten. Officers the snapshot does not list
// keep their present leader, position and land.
void ApplyRealmLayout(const AppointmentSnapshot& snapshot) {
  InfluenceRecord* record = GetRealmInfluence(snapshot.influence);
  if (record == nullptr) return;
  // The snapshot is the caller's record: a word that names no officer goes
  // back as none, never as a truncated id.
  const auto officerOrNone = [](int32_t officer) { return static_cast<int16_t>(IsOfficer(officer) ? officer : -1); };
  for (int32_t land = 0; land < kAppointmentSnapshotLands; ++land) {
    // A land nobody held goes back to nobody, which SetLandHolder refuses.
    if (LandRecord* held = GetLandRecord(land)) held->rulingOfficer = officerOrNone(snapshot.landHolders[land]);
  }
  record->second = officerOrNone(snapshot.position2Officer);
  record->third = officerOrNone(snapshot.position3Officer);
  for (int32_t post = 0; post < kPrefectPosts; ++post) record->members[post] = officerOrNone(snapshot.memberSlots[post]);
  for (int32_t e = 0; e < kAppointmentSnapshotLordEntries; ++e) {
    if (LordTableEntry* entry = GetLordTableEntry(e)) entry->officer = officerOrNone(snapshot.lordOfficers[e]);
  }
  for (int32_t i = 0; i < snapshot.entryCount && i < kAppointmentSnapshotEntries; ++i) {
    const AppointmentSnapshotEntry& entry = snapshot.entries[i];
    SetOfficerLinkOfficer(entry.officer, entry.leader);
    SetOfficerPosition(entry.officer, entry.position);
    SetOfficerLand(entry.officer, entry.land);
  }
}

// RemoveOfficerFromPost uses this to learn what an officer was when the command began, which his
// live position no longer tells once he has taken a post.
int32_t GetSnapshotPosition(const AppointmentSnapshot& snapshot, int32_t officer) {
  for (int32_t i = 0; i < snapshot.entryCount && i < kAppointmentSnapshotEntries; ++i) {
    if (snapshot.entries[i].officer == officer) return snapshot.entries[i].position;
  }
  return -1;
}

// -------------------------------------------------------------- the post rows

namespace {

constexpr int32_t kPositionMarshal = 2;
constexpr int32_t kPositionStrategist = 3;

// Walks all officers, because following is stored only as a link in the follower. Followers of any
// influence count, and an officer linked to himself is not his own follower.
int32_t CountFollowersInPlay(int32_t officer) {
  int32_t count = 0;
  for (int32_t other = 0; other < kOfficerCount; ++other) {
    if (other != officer && IsOfficerInPlay(other) && GetOfficerLinkedOfficer(other) == officer) ++count;
  }
  return count;
}

int32_t CountHeldLands(int32_t officer) {
  int32_t count = 0;
  for (int32_t land = 0; land < kLandCount; ++land) {
    if (GetLandHolder(land) == officer) ++count;
  }
  return count;
}

// `row` must be 0..6, as it is not checked. Rows 2..6 map to members 0..4, so row 4 reads
// members[2].
int32_t PostWord(const InfluenceRecord& record, int32_t row) {
  if (row == kAppointmentMarshalRow) return record.second;
  if (row == kAppointmentStrategistRow) return record.third;
  return record.members[row - kAppointmentFirstPrefectRow];
}

}  // namespace

int32_t GetAppointmentRowPosition(int32_t row) {
  if (row == kAppointmentMarshalRow) return kPositionMarshal;
  if (row == kAppointmentStrategistRow) return kPositionStrategist;
  return row > kAppointmentStrategistRow && row < kAppointmentPostRows ? kPositionLord : -1;
}

void FillAppointmentPostRows(AppointmentPostRows* rows, int32_t influence) {
  if (rows == nullptr) return;
  *rows = AppointmentPostRows{};
  const InfluenceRecord* record = GetRealmInfluence(influence);
  if (record == nullptr) return;
  for (int32_t land = 0; land < kLandCount; ++land) {
    // Counts lands through the influence of their holder, whether or not that holder has one of
    // the posts listed below.
    if (GetLandHolderInfluence(land) == influence) ++rows->count;
  }
  for (int32_t row = 0; row < kAppointmentPostRows; ++row) {
    const int32_t officer = PostWord(*record, row);
    if (!IsOfficer(officer)) continue;
    rows->rows[row] = AppointmentPostRow{officer, GetOfficerLand(officer), CountFollowersInPlay(officer),
                                         CountHeldLands(officer)};
  }
}

// --------------------------------------------------------- marshal, strategist

bool RemoveOfficerFromPost(int32_t influence, int32_t officer, const AppointmentSnapshot& start) {
  InfluenceRecord* record = GetRealmInfluence(influence);
  if (record == nullptr || !IsOfficer(officer)) return false;
  // A marshal or strategist only loses the word and his position; his followers, lands and
  // whereabouts are left alone. Only a member post holder has these to hand over.
  if (record->second == officer) {
    record->second = -1;
  } else if (record->third == officer) {
    record->third = -1;
  } else if (IsMemberOf(*record, officer)) {
    // His followers outside the influence's officers in play are in no
    // snapshot, so a cancel could not put them back: they keep following
    // him where they stand.
    struct Kept {
      int16_t officer;
      int16_t link;
      int8_t land;
    };
    // Sized for the case that every officer is kept, so the loop needs no bound check. At 6 bytes
    // an entry that is about 12 KB of stack.
    Kept kept[kOfficerCount];
    int32_t keptCount = 0;
    for (int32_t follower = 0; follower < kOfficerCount; ++follower) {
      const OfficerRecord* held = GetRealmOfficer(follower);
      if (held == nullptr || held->live.link != officer) continue;
      if (IsOfficerInPlay(follower) && GetOfficerInfluence(follower) == influence) continue;
      // Link and land are copied as the raw stored values, and this has to happen before
      // ReassignOfficerFollowers, which hands his followers to another leader.
      kept[keptCount++] = Kept{static_cast<int16_t>(follower), held->live.link, held->live.extra};
    }
    ReassignOfficerFollowers(officer);
    for (int32_t i = 0; i < keptCount; ++i) {
      OfficerRecord* held = GetRealmOfficer(kept[i].officer);
      held->live.link = kept[i].link;
      held->live.extra = kept[i].land;
    }
    // Reassigning frees the post only for an officer with a person, and
    // hands his lands on only to a leader who is an officer: whatever it
    // left is put right here, so no plain officer keeps a post or a land.
    for (int16_t& member : record->members) {
      if (member == officer) member = -1;
    }
    for (int32_t land = 0; land < kLandCount; ++land) {
      if (GetLandHolder(land) == officer) SetLandHolder(land, record->leader);
    }
    SetOfficerLand(officer, GetOfficerLand(GetPlayerOfficerIndex()));
  } else {
    return false;
  }
  // His live position is still that of the post, so only the starting snapshot can tell that he
  // came from 6. Listed at 6 he returns to 6; listed at 4, because he already held the post then,
  // or not listed at all, he becomes 5.
  const bool reserve = GetSnapshotPosition(start, officer) == kPositionReserve;
  SetOfficerPosition(officer, reserve ? kPositionReserve : kPositionOrdinary);
  return true;
}

bool AppointMarshalOrStrategist(int32_t influence, int32_t row, int32_t chosen, const AppointmentSnapshot& start) {
  InfluenceRecord* record = GetRealmInfluence(influence);
  if (record == nullptr || (row != kAppointmentMarshalRow && row != kAppointmentStrategistRow)) return false;
  if (!IsOfficerInPlay(chosen) || GetOfficerInfluence(chosen) != influence || chosen == record->leader) return false;
  // A reference into the record, so the assignment below fills the post itself, while `other` is
  // only a copy for the check.
  int16_t& word = row == kAppointmentMarshalRow ? record->second : record->third;
  const int16_t other = row == kAppointmentMarshalRow ? record->third : record->second;
  if (word == chosen) return true;
  if (other == chosen || IsMemberOf(*record, chosen)) return false;
  // The former officer has to leave before the word is overwritten: RemoveOfficerFromPost finds
  // his post by looking for his number in the record, and would otherwise return false and leave
  // him at his old position.
  if (IsOfficer(word)) RemoveOfficerFromPost(influence, word, start);
  word = static_cast<int16_t>(chosen);
  SetOfficerPosition(chosen, GetAppointmentRowPosition(row));
  return true;
}

// ---------------------------------------------------------------- land states

void FillAppointLandStates(int32_t* states, int32_t influence, int32_t officer) {
  if (states == nullptr) return;
  for (int32_t land = 0; land < kLandCount; ++land) {
    const int32_t holder = GetLandHolder(land);
    // A holder who is no officer makes the land foreign before his influence or whereabouts are
    // looked at, and so does an influence without a record.
    if (!IsOfficer(holder) || GetOfficerInfluence(holder) != influence || GetRealmInfluence(influence) == nullptr) {
      states[land] = kAppointLandForeign;
    } else if (GetOfficerLand(holder) != land) {
      // Tested before ownership, so a land that `officer` holds without standing in it is also
      // "holder away". PlaceAppointedOfficer can therefore move him to it.
      states[land] = kAppointLandHolderAway;
    } else {
      states[land] = holder == officer ? kAppointLandOwn : kAppointLandHolderThere;
    }
  }
}

bool PlaceAppointedOfficer(int32_t influence, int32_t officer, int32_t land) {
  if (!IsOfficer(officer) || land < 0 || land >= kLandCount || GetRealmInfluence(influence) == nullptr) return false;
  int32_t states[kLandCount];
  FillAppointLandStates(states, influence, officer);
  if (states[land] == kAppointLandOwn) return true;
  if (states[land] != kAppointLandHolderAway) return false;
  // The former holder loses this one land and nothing else; he and his followers stay where they
  // stand, and the placed officer keeps any other land he holds.
  SetLandHolder(land, officer);
  SetOfficerLand(officer, land);
  // Only his followers in play in the influence: they are the officers the
  // window's snapshot holds, so a cancel puts every move back.
  for (int32_t follower = 0; follower < kOfficerCount; ++follower) {
    if (follower == officer || GetOfficerLinkedOfficer(follower) != officer || !IsOfficerInPlay(follower)) continue;
    if (GetOfficerInfluence(follower) == influence) SetOfficerLand(follower, land);
  }
  return true;
}

// -------------------------------------------------------------------- minions

bool ReleaseMinionToRuler(int32_t minion) {
  // An officer out of play is in no appointment snapshot: moved here, a
  // cancel could not put him back.
  if (!IsOfficerInPlay(minion)) return false;
  const int32_t ruler = GetOfficerRulerOfInfluence(minion);
  // A ruler of -1 passes: the minion is then linked to nobody and stays in his present land.
  if (ruler != -1 && !IsOfficer(ruler)) return false;
  SetOfficerLinkOfficer(minion, ruler);
  if (IsOfficer(ruler)) SetOfficerLand(minion, GetOfficerLand(ruler));
  return true;
}

bool AssignMinion(int32_t superior, int32_t replaced, int32_t candidate) {
  // All checks on the superior and the candidate come before the first write, so a refusal leaves
  // the replaced minion in place too.
  if (!IsOfficerInPlay(superior) || candidate == superior || !IsOfficerInPlay(candidate)) return false;
  const int32_t influence = GetOfficerInfluence(superior);
  if (influence < 0 || GetOfficerInfluence(candidate) != influence) return false;
  // Skipped when the candidate is the one being replaced, as he would only be sent to the ruler
  // and fetched back. The result is ignored: a replaced officer who cannot be released does not
  // stop the candidate from being assigned.
  if (IsOfficer(replaced) && replaced != candidate) (void)ReleaseMinionToRuler(replaced);
  // Setting the link is enough to take him from his former leader, since leaders keep no list of
  // followers here.
  SetOfficerLinkOfficer(candidate, superior);
  SetOfficerLand(candidate, GetOfficerLand(superior));
  return true;
}
