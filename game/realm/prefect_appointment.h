#pragma once
// The appointment window's prefect post changes on the player's influence:
// an officer appointed to one of the influence's five member posts (as a
// lord, position 4, following the player), and the same change undone when
// the player backs out of the post window; and the snapshot of an
// influence's posts that tells whether the window changed anything and
// puts everything back when the player cancels. The window keeps one
// PrefectAppointment per post choice and two snapshots; these rules fill
// and read them.
//
// Sections: the record, appointing, undoing, confirming, snapshots.
//
// Threads: the thread that steps the realm screens.

#include <cstdint>

inline constexpr int32_t kPrefectPosts = 5;
inline constexpr int32_t kPrefectFollowerWords = 66;  // one bit per officer 0..2102

struct PrefectAppointment {
  int32_t influence = -1;  // the player's influence
  int32_t post = -1;       // the member post 0..4 chosen; -1 the first free one
  int32_t postMode = 0;    // the window's post mode: 6 sends the replaced officer to 6, else 5
  // What AppointPrefect changed, for UndoPrefectAppointment.
  uint8_t recorded = 0;
  int32_t appointed = -1;  // N
  int32_t replaced = -1;   // H, -1 when the post was empty
  int32_t slot = -1;       // the member post N took
  int32_t appointedPosition = -1;
  int32_t appointedLand = -1;
  int32_t appointedLeader = -1;
  int32_t replacedLand = -1;
  uint32_t movedLands = 0;  // bit l: land l passed from H to N
  uint32_t movedFollowers[kPrefectFollowerWords] = {};
};

// ------------------------------------------------------------------ appointing
// Officer `chosen` (N) takes the chosen post of the influence (0..39);
// H is the post's officer. N's position, land and leader are recorded.
// - H none (or no post chosen): N takes the first free post (none free:
//   nothing changes), position 4, following the player.
// - H an officer other than N: N takes H's post, H's lands and land, and
//   H's followers in play in the influence; H stands in the ruler's land
//   with position 6 (post mode 6) or 5; N is position 4 and follows the
//   player.
// False, with nothing recorded, when nothing changed (a bad influence,
// officer or post, N already H, in another member post, the influence's
// ruler, marshal or strategist, or not in play in the influence).
bool AppointPrefect(PrefectAppointment* appointment, int32_t chosen);

// -------------------------------------------------------------------- undoing
// The recorded change taken back: H (or nobody) holds the post again; H
// gets position 4, its land, its lands and its followers back; N's
// position, land and leader are restored. False when nothing was recorded.
bool UndoPrefectAppointment(PrefectAppointment* appointment);

// ----------------------------------------------------------------- confirming
// The realm's lord posts (the 20-entry lord table) follow the influence's
// member posts once the player confirms the list: every entry holding an
// officer of the influence is freed, then each officer of its five member
// posts takes the first free entry (none free: he stands in none).
// Nothing for an influence outside 0..39.
void ConfirmAppointmentList(int32_t influence);

// ------------------------------------------------------------------ snapshots
inline constexpr int32_t kAppointmentSnapshotEntries = 60;
inline constexpr int32_t kAppointmentSnapshotLands = 24;
inline constexpr int32_t kAppointmentSnapshotLordEntries = 20;

struct AppointmentSnapshotEntry {
  int32_t officer;
  int32_t leader;
  int32_t position;
  int32_t land;
};

struct AppointmentSnapshot {
  int32_t influence = -1;
  int32_t landHolders[kAppointmentSnapshotLands] = {};
  int32_t position2Officer = -1;
  int32_t position3Officer = -1;
  int32_t memberSlots[kPrefectPosts] = {};
  int32_t lordOfficers[kAppointmentSnapshotLordEntries] = {};  // the lord table's officer words
  int32_t entryCount = 0;
  AppointmentSnapshotEntry entries[kAppointmentSnapshotEntries] = {};
};

// The realm as the window found it: the holders of the 24 lands, the
// influence's two posts and five member posts, the lord table's officers
// (a removed member post holder loses his entry), and the leader, position
// and land of its officers in play (the first 60). An influence outside
// 0..39 gives a snapshot of nothing (influence -1).
void TakeAppointmentSnapshot(AppointmentSnapshot* snapshot, int32_t influence);
// True at the first difference between the snapshot and the realm; false
// when all match and for a snapshot of an influence outside 0..39.
bool HasAppointmentChanged(const AppointmentSnapshot& snapshot);
// Puts the realm back as the snapshot found it (the layout a cancelled
// command returns to): land holders, posts, member posts, lord table and
// each listed officer's leader (an officer or -1), position and land (0..23,
// for an officer with a person). Nothing for an influence outside 0..39.
void ApplyRealmLayout(const AppointmentSnapshot& snapshot);
// The position the snapshot lists `officer` at; -1 when it does not list him.
int32_t GetSnapshotPosition(const AppointmentSnapshot& snapshot, int32_t officer);

// ------------------------------------------------------------- the post rows
// What the window's post list shows: row 0 the marshal (the influence's
// second word), row 1 the strategist (its third), rows 2..6 the five
// member posts in record order. `count` is the number of lands the
// influence holds; the list's cursor reaches rows 0..count (at most 6), so
// an influence of n lands fills at most n - 1 member posts.
inline constexpr int32_t kAppointmentPostRows = 7;
inline constexpr int32_t kAppointmentMarshalRow = 0;
inline constexpr int32_t kAppointmentStrategistRow = 1;
inline constexpr int32_t kAppointmentFirstPrefectRow = 2;

struct AppointmentPostRow {
  int32_t officer = -1;  // -1 vacant
  int32_t land = -1;
  int32_t minions = 0;  // officers in play following him
  int32_t lands = 0;    // lands he holds
};

struct AppointmentPostRows {
  int32_t count = 0;
  AppointmentPostRow rows[kAppointmentPostRows];
};

// The position row `row` stands for: 2, 3, then 4; -1 outside 0..6.
int32_t GetAppointmentRowPosition(int32_t row);
// Fills the rows for influence 0..39; every row vacant and count 0 for
// any other. A post word outside 0..2102 is a vacant row.
void FillAppointmentPostRows(AppointmentPostRows* rows, int32_t influence);

// --------------------------------------------------------- marshal, strategist
// Officer `chosen` takes row 0 (marshal, position 2) or row 1 (strategist,
// position 3) of the influence. The post's former officer leaves it as
// RemoveOfficerFromPost does. Choosing the post's own officer changes
// nothing and is accepted. False, with nothing changed, for a bad
// influence or row, an officer not in play in the influence, its ruler,
// or an officer in another post (the other of the two, a member post).
bool AppointMarshalOrStrategist(int32_t influence, int32_t row, int32_t chosen, const AppointmentSnapshot& start);

// Officer `officer` leaves his post of the influence: the marshal's or
// strategist's word becomes -1; a member post holder's followers and
// lands go to his own leader (ReassignOfficerFollowers, which frees the
// post; lands his leader cannot take go to the ruler) and he stands in the
// player's land; followers out of play or of another influence stay his.
// His position becomes 6 when `start` (the snapshot taken as the command
// began) lists him at 6, else 5. False, with nothing changed, when he
// holds no post of the influence.
bool RemoveOfficerFromPost(int32_t influence, int32_t officer, const AppointmentSnapshot& start);

// ------------------------------------------------------------ land states
// What each of the 24 lands is to a member post holder being placed:
// 0 his own land (held by the influence, he stands in it), 2 held by the
// influence and another officer stands there as its holder, 1 held by the
// influence whose holder stands elsewhere, 3 not the influence's: held by
// another influence, or by nobody (such a land is no one's to give).
inline constexpr int32_t kAppointLandOwn = 0;
inline constexpr int32_t kAppointLandHolderAway = 1;
inline constexpr int32_t kAppointLandHolderThere = 2;
inline constexpr int32_t kAppointLandForeign = 3;
void FillAppointLandStates(int32_t* states, int32_t influence, int32_t officer);

// The member post holder `officer` placed on land `land` of the influence
// as its land states give it: his own land (0) changes nothing; a land of
// the influence whose holder stands elsewhere (1) becomes his, and he and
// his followers in play in the influence stand there. A land another
// officer stands in as its holder (2) is not taken from him, and a land
// outside the influence (3) is no one's to give: both are refused, as are
// a bad influence, officer or land. True when he is placed.
bool PlaceAppointedOfficer(int32_t influence, int32_t officer, int32_t land);

// ------------------------------------------------------------------ minions
// Minion `minion` (an officer following a member post holder) goes back
// to his influence's ruler: he follows the ruler and, when the ruler has a
// land, stands in it; without a ruler he follows nobody. False, with
// nothing changed, for an officer outside 0..2102 or not in play, or a
// ruler word that is neither an officer nor -1.
bool ReleaseMinionToRuler(int32_t minion);
// Officer `candidate` becomes a minion of `superior` in place of
// `replaced` (-1 for an empty slot), who goes back to the ruler first: he
// follows the superior and stands in his land. False, with nothing
// changed, when the superior is no officer in play, the candidate is the
// superior or not in play in the superior's influence.
bool AssignMinion(int32_t superior, int32_t replaced, int32_t candidate);
