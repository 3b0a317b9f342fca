#pragma once
// GalleryEventTable: the gallery screens' list of endings and events, made
// when the gallery frame is set up and released at its tear-down.
//
// Sections: the records, the table's life, accessors, readers.
//
// The readers take an archive in a reading mode over the rows of one XL
// table and read consecutive 16-bit values in the archive's byte order.
// A reader stores nothing unless all of its values were there, so a short
// table leaves the group as it was (-1 for groups B and C) instead of
// filling it with the zeros a failed read gives.

#include <cstddef>
#include <cstdint>

class CArchive;

inline constexpr uint32_t kGalleryRecordCount = 27;
inline constexpr uint32_t kGalleryGroupSize = 9;
inline constexpr uint32_t kGalleryClosingCount = 15;
// Group B holds ids counted from this base.
inline constexpr int32_t kGalleryGroupBIdBase = 1500;

// ------------------------------------------------------------ the records

struct GalleryEventRecord {
  int16_t groupA[kGalleryGroupSize];
  int16_t groupB[kGalleryGroupSize];  // read together with group A
  int16_t groupC[kGalleryGroupSize];
  int16_t groupD[kGalleryGroupSize];
};
static_assert(sizeof(GalleryEventRecord) == 72);
static_assert(offsetof(GalleryEventRecord, groupB) == 18);
static_assert(offsetof(GalleryEventRecord, groupC) == 36);
static_assert(offsetof(GalleryEventRecord, groupD) == 54);

struct GalleryEventTable {
  // Groups B and C at -1; A, D and the closing list zero until the load.
  GalleryEventTable();

  GalleryEventRecord records[kGalleryRecordCount];
  int32_t closing[kGalleryClosingCount];
};
static_assert(sizeof(GalleryEventTable) == 27 * 72 + 15 * 4);
static_assert(offsetof(GalleryEventTable, closing) == 27 * 72);

// ------------------------------------------------------- the table's life

// Makes the table when there is none and returns the one held; null when
// the allocation was refused.
GalleryEventTable* CreateGalleryEventTable();
// Frees the table held, if any.
void ReleaseGalleryEventTable();
// The table held, or null.
GalleryEventTable* GetGalleryEventTable();

// -------------------------------------------------------------- accessors
// Record r (0..26) of the table; null for a null table or another r.
GalleryEventRecord* GetGalleryEventRecord(GalleryEventTable* table, int32_t r);
// Value i (0..8) of a group; -1 (false) for a null record or another i.
int32_t GetGalleryGroupA(const GalleryEventRecord* record, int32_t i);
int32_t GetGalleryGroupC(const GalleryEventRecord* record, int32_t i);
// Value i of group B plus 1,500.
int32_t GetGalleryGroupBId(const GalleryEventRecord* record, int32_t i);
// True when value i of group D is 1.
bool IsGalleryGroupDSet(const GalleryEventRecord* record, int32_t i);
// Entry i of the closing list for i 0..14, entry 0 for any other i; 0
// without a table.
int32_t GetGalleryClosingValue(const GalleryEventTable* table, int32_t i);

// ---------------------------------------------------------------- readers
// Each returns true when all its values were read and stored; false, with
// the target unchanged, for a null argument, an archive that is not
// reading, or a table that ran out.

// 18 values: group A, then group B.
bool ReadGalleryGroupsAB(CArchive* archive, GalleryEventRecord* record);
bool ReadGalleryGroupC(CArchive* archive, GalleryEventRecord* record);
bool ReadGalleryGroupD(CArchive* archive, GalleryEventRecord* record);
// 15 values, each sign-extended into the closing list.
bool ReadGalleryClosingList(CArchive* archive, GalleryEventTable* table);
