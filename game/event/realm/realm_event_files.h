#pragma once
// The realm-event data files: the records the realm-event player plays from
// and the readers that fill them.
//
// Sections: file ids, the table file (scene entries, event value rows), the
// camera anchor file, the choice file, the event pack (cast-set headers,
// talks, moves, cameras, steps and their links, cast sources, props).
//
// Every table is an XL table read row by row through a read archive over
// its data area: the files fix the byte layout of each row and the column
// kinds are not consulted. A row is stored only when all of its bytes were
// there; a reader that ran out returns false and leaves the rest as it was.
// Values read as s16 into 32-bit fields are sign-extended.

#include <cstddef>
#include <cstdint>

class LinkDataContainer;

namespace hxgl {
class IMemoryAllocator;
}

// ------------------------------------------------------------------ file ids
inline constexpr int32_t kRealmEventTableFile = 30349;
inline constexpr int32_t kRealmEventCameraFile = 30350;
inline constexpr int32_t kRealmEventChoiceFile = 30351;
inline constexpr int32_t kRealmEventPackFileBase = 30352;  // + slot
inline constexpr int32_t kRealmEventSlotCount = 50;

// ---------------------------------------------------------------- table file
inline constexpr int32_t kRealmEventSceneCount = 256;

// A file row of seven s16.
struct RealmEventSceneEntry {
  int32_t leading;
  int32_t slot;
  int32_t castSet;
  float timeA;
  float timeB;
  int32_t music;
  int32_t trailing;
};
static_assert(sizeof(RealmEventSceneEntry) == 28);

struct RealmEventValueRow {
  int32_t values[16];  // a file row of sixteen s16
};
static_assert(sizeof(RealmEventValueRow) == 64);

struct RealmEventTable {
  // Scene entries (-1, -1, -1, 0, 0, -1, -1); no value rows.
  RealmEventTable();

  // The value rows come from here (game work tag) and go back here.
  hxgl::IMemoryAllocator* allocator = nullptr;
  RealmEventSceneEntry scenes[kRealmEventSceneCount];
  int32_t valueRowCount = 0;
  RealmEventValueRow* valueRows = nullptr;
};

// The table empty: no allocator, every scene entry (-1, -1, -1, 0, 0, -1,
// -1), no value rows. Rows still held are forgotten, not given back: give
// them back first (ReleaseRealmEventValueRows) while their allocator lives.
void InitRealmEventTable(RealmEventTable* table);

// Reads the table file image: sub-file 0 into the scene entries (at most
// 256 rows), sub-file 1 into value rows taken from the table's allocator
// (the rows held before are given back first). A sub-file that is not an
// XL table of version 19 is skipped and its destination keeps its empty
// values. True when both were read whole.
bool ReadRealmEventTableImage(const uint8_t* file, uint32_t size, RealmEventTable* table);
// Loads archive file 30349 into a block of the table's allocator (the
// realm-event arena), reads it as above and gives the block back. False
// without an allocator, when the file is missing or empty, when the block
// cannot be had or the load fails, or when the file was not read whole.
bool ReadRealmEventTables(RealmEventTable* table);
// Gives the value rows back and empties the count.
void ReleaseRealmEventValueRows(RealmEventTable* table);

// -------------------------------------------------------- camera anchor file
inline constexpr int32_t kRealmEventCameraAnchorCount = 256;

// A file row of s32 x 12 then u16 x 4.
struct RealmEventCameraAnchor {
  int32_t values[12];
  uint16_t words[4];
};
static_assert(sizeof(RealmEventCameraAnchor) == 56);

// Every field -1.
void ClearRealmEventCameraAnchors(RealmEventCameraAnchor (&anchors)[kRealmEventCameraAnchorCount]);
// The file is one XL table; its first 256 rows fill the anchors. True when
// all 256 were there.
bool ReadRealmEventCameraImage(const uint8_t* file, uint32_t size,
                           RealmEventCameraAnchor (&anchors)[kRealmEventCameraAnchorCount]);

// --------------------------------------------------------------- choice file
inline constexpr int32_t kEventChoiceCount = 128;

struct EventChoiceEntry {
  int16_t first;    // not read by the player
  uint8_t kind;     // 0, 1 or 2: the mode of the realm choice window
  uint8_t spare;
  // The four texts, pointing into the choice file's buffer, which the
  // caller keeps as long as the entries are used.
  const char* params[4];
};

// -1, 255, no texts.
void ClearEventChoices(EventChoiceEntry (&choices)[kEventChoiceCount]);
// Sub-file 0: rows of s16 then u8; sub-file 1: four text columns, one row
// per choice. A column that is not a text column, or a row past the table,
// gives the empty text. True when both tables were read whole.
bool ReadRealmEventChoiceImage(const uint8_t* file, uint32_t size, EventChoiceEntry (&choices)[kEventChoiceCount]);

// ---------------------------------------------------------------- event pack
inline constexpr int32_t kEventCastSetCount = 64;
inline constexpr int32_t kEventTalkCount = 64;
inline constexpr int32_t kEventMoveCount = 256;
inline constexpr int32_t kEventCameraCount = 256;
inline constexpr int32_t kEventStepCount = 256;
inline constexpr int32_t kEventSourceRowsA = 10;
inline constexpr int32_t kEventSourceRowsB = 60;

// Sixteen u16; the words named here are the ones the player reads.
struct EventCastSetHeader {
  enum : uint32_t { kSourceA = 5, kSourceB = 6, kCastCount = 8, kPropCount = 9 };
  uint16_t words[16];
};
static_assert(sizeof(EventCastSetHeader) == 32);

// A file row of u16, u16, u8, u16 x 4; the flag is 1 when the file byte is
// not 0.
struct EventTalkEntry {
  int16_t text;
  int16_t speaker;
  uint8_t flag;
  uint8_t spare;
  int16_t next;
  int16_t look;
  int16_t listener;
  int16_t delay;
};
static_assert(sizeof(EventTalkEntry) == 14);

// A file row of s32, s32, u16 x 8.
struct EventMoveEntry {
  int32_t x;
  int32_t z;
  int16_t reserved;
  int16_t target;
  int16_t snap;
  int16_t motion;
  int16_t facing;
  int16_t moveType;
  int16_t look;
  int16_t delay;
};
static_assert(sizeof(EventMoveEntry) == 24);

// A file row of u16 x 8.
struct EventCameraEntry {
  int16_t entry;
  int16_t point;
  int16_t startAnchor;
  int16_t endAnchor;
  int16_t duration;
  int16_t kind;
  int16_t delay;
  int16_t group;
};
static_assert(sizeof(EventCameraEntry) == 16);

struct EventStepEntry {
  int16_t key;
  int16_t talk;
  int16_t move;
  int16_t camera;
};
static_assert(sizeof(EventStepEntry) == 8);

struct EventStepLink {
  int16_t reserved;
  int16_t duration;
  int16_t branch;
  int16_t next;
  int16_t answer1;
  int16_t answer2;
};
static_assert(sizeof(EventStepLink) == 12);

// The pack's fixed tables (sub-files 0 to 4), in file order.
struct RealmEventPackTables {
  // Every field at its empty value (-1; talk flags 0).
  RealmEventPackTables();

  EventCastSetHeader castSets[kEventCastSetCount];
  EventTalkEntry talks[kEventTalkCount];
  EventMoveEntry moves[kEventMoveCount];
  EventCameraEntry cameras[kEventCameraCount];
  EventStepEntry steps[kEventStepCount];
  EventStepLink stepLinks[kEventStepCount];
};

// Reads sub-files 0 to 4 of a loaded pack. Sub-file 4's rows are u16 x 4
// (the step entry) then u16 x 6: the first of the six is link word 0, the
// next three link words 3 to 5, the last two link words 1 and 2. True when
// every table was read whole.
bool ReadRealmEventPackTables(const LinkDataContainer& pack, RealmEventPackTables* tables);
// The number of cast entries the pack needs: the largest cast count of the
// 64 headers; -1 for a count above 32,767, which lies outside the format.
int32_t GetEventCastCapacity(const RealmEventPackTables& tables);

// A cast source row: s32 x, s32 z, u16 x 11.
struct EventCastSource {
  int32_t x;
  int32_t z;
  int16_t castId;
  int16_t officerRow;
  int16_t substitute;
  int16_t talk;
  int16_t facing;  // degrees
  int16_t motionSet;
  int16_t motion;
  int16_t reserved;
  int16_t order;
  int16_t costume;
  int16_t group;
  int16_t resolvedRow;  // the officer row as read; resolved later
};
static_assert(sizeof(EventCastSource) == 32);

// Reads `count` rows of the XL table at `image` into `rows`; the number of
// rows read (fewer when the table ran out, 0 when it is not a sound XL
// table).
int32_t ReadCastSourceRows(const uint8_t* image, uint32_t size, EventCastSource* rows, int32_t count);

// A prop of the pack's last sub-file: s32 x, s32 z, u16 x 5. Word 1 is the
// prop's id, word 2 its facing in degrees, word 3 its kind word.
struct EventPropEntry {
  uint16_t words[5];
  float position[4];  // (x, 0, z, 1)
  float rotation[4];  // (0, facing in radians, 0, 0)
  int32_t actorIndex = -1;  // the demo actor showing it; -1 until bound
};

// Reads `count` props from the pack's last sub-file; the number read.
int32_t ReadEventProps(const LinkDataContainer& pack, EventPropEntry* props, int32_t count);
