#pragma once
// The checks an edit officer or an edit army taken from outside (an
// officer file, an army fetched from another player) must pass before it
// may stand in the edit data. The officer and army files of the edit mode
// and the realm's automatic fetch take outside records through them alike.
//
// Threads: any; they read only the record given.

#include <cstdint>

struct EditArmyPackage;
struct EditArmyRecord;
struct EditOfficerRecord;

// What a read officer record was found to be.
enum OFFICER_FILE_READ_ID : int32_t {
  OFFICER_FILE_READ_OK = 0,
  OFFICER_FILE_NO_RECORD,       // no file-officer record or no edit table
  OFFICER_FILE_BAD_TARGET,      // the target is no slot 0..849
  OFFICER_FILE_UNUSED,          // the record is no officer (in-use bit clear)
  OFFICER_FILE_NAME_OPEN,       // the name has no terminator in its 13 bytes
  OFFICER_FILE_VALUE_OUT_OF_RANGE,  // body shape, slider, voice pitch or ability type
};

// Whether `record` can stand in a slot: in use, its name terminated, body
// shape 0..11, the 27 face and 6 body sliders within their caps, voice
// pitch -10..10 and ability type 0..12. Null is OFFICER_FILE_NO_RECORD.
OFFICER_FILE_READ_ID CheckOfficerFileRecord(const EditOfficerRecord* record);

enum ARMY_FILE_CHECK_ID : int32_t {
  ARMY_FILE_OK = 0,
  ARMY_FILE_NO_RECORD,
  ARMY_FILE_UNUSED,                 // the in-use bit is clear
  ARMY_FILE_NAME_OPEN,              // no terminator in the 13 name bytes
  ARMY_FILE_OFFICER_OUT_OF_RANGE,   // a slot names no officer file 0..849 (nor -1)
  ARMY_FILE_OFFICER_REPEATED,       // one officer in two slots
  ARMY_FILE_DESIGN_OUT_OF_RANGE,    // banner 0..41, horse 0..199, soldier 0..99 or 255
  ARMY_FILE_MEMBER_INVALID,         // a named member's record is no officer
};

// Whether `army` can stand in an army slot.
ARMY_FILE_CHECK_ID CheckArmyFileRecord(const EditArmyRecord* army);
// The army record, then each member its slots name: an officer in use that
// passes CheckOfficerFileRecord.
ARMY_FILE_CHECK_ID CheckArmyPackage(const EditArmyPackage* package);
