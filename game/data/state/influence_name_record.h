#pragma once
// InfluenceNameRecord: the 40 custom influence names (name ids 16..55), one
// game-side singleton, with the scenario file reader that fills them and
// the serialiser of the realm save.
//
// Sections: the record and its table, access, names, reader,
// serialisation.
//
// A name is at most 12 bytes of Big5 text and its terminator; the three
// bytes after the 13-byte name area travel with the record but are never
// read.

#include <cstddef>
#include <cstdint>

class CArchive;
class CXLSBinary;

inline constexpr int32_t kInfluenceNameCount = 40;
inline constexpr int32_t kInfluenceNameBytes = 13;  // 12 bytes and NUL
inline constexpr int32_t kFirstCustomNameId = 16;

// ------------------------------------------------- the record and table
struct InfluenceNameRecord {
  char name[kInfluenceNameBytes];
  uint8_t spare[3];
};
static_assert(sizeof(InfluenceNameRecord) == 16);
static_assert(offsetof(InfluenceNameRecord, spare) == 13);

struct InfluenceNameTable {
  InfluenceNameRecord records[kInfluenceNameCount];
};
static_assert(sizeof(InfluenceNameTable) == 640);

// ------------------------------------------------------------- access
// The singleton, or null while it does not exist.
InfluenceNameTable* GetInfluenceNameTable();
// The record of name id 16..55 (record id - 16); null for any other id.
InfluenceNameRecord* GetInfluenceNameRecord(InfluenceNameTable* table, int32_t nameId);

// -------------------------------------------------------------- names
// Clears the name area, then copies `text` with its terminator. A text
// longer than 12 bytes is cut to 12, so the name always ends inside its
// area; null leaves the name empty.
void SetInfluenceName(InfluenceNameRecord* record, const char* text);
// Copies the text when it is at most 12 bytes long and returns true;
// otherwise (or for a null argument) returns false with the record as it
// was.
bool TrySetInfluenceName(InfluenceNameRecord* record, const char* text);
void ClearInfluenceName(InfluenceNameRecord* record);
// The name text (the empty text for a null record).
const char* GetInfluenceName(const InfluenceNameRecord* record);
// The name area of all 40 records cleared; the spare bytes kept.
void InitInfluenceNames(InfluenceNameTable* table);

// ------------------------------------------------------------- reader
// Scenario file table 6: the text of column 0 of row i goes into record i
// (the empty text when column 0 is not a text column); a text longer than
// 12 bytes leaves its record as it was. False, with every record as it
// was, for a null argument or a table of fewer than 40 rows.
bool ReadInfluenceNames(InfluenceNameTable* table, const CXLSBinary* names);

// ------------------------------------------------------ serialisation
// 40 x 16 bytes, byte by byte; false, with the table as it was, when the
// archive runs out.
bool SerializeInfluenceNameTable(CArchive* archive, InfluenceNameTable* table);
