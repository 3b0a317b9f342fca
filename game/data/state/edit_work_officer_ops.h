#pragma once
// Operations on created officers and the records of the edit mode's work
// block (edit_work_block_hook.h): the body-size factor of a created
// officer, the comparison with the editor's reference officer, and the
// resets of single work records.
//
// Sections: body-size factor, reference comparison, record resets.

#include <cstdint>

struct EditOfficerRecord;

// Resets of ResetEditWorkRecord.
enum EDIT_WORK_RECORD_ID : int32_t {
  EDIT_WORK_OFFICER,  // rebuilt from its character (officers 0..849)
  EDIT_WORK_SOLDIER,  // 0..99
  EDIT_WORK_HORSE,    // 0..199
  EDIT_WORK_FLAG,     // 0..41
  EDIT_WORK_ARMY,     // 0 .. the block's army count - 1
};
inline constexpr int32_t kEditWorkResetHorse = 40;

// -------------------------------------------------------- body-size factor
// With W the work block's size values: t = (colour and style element 2 -
// 10) / 10 in single precision and m = |t|; b = the middle value of the
// shape triple of the record's body variant, its first triple for t below
// 0 and its second otherwise; base = W's size of the record's selector
// byte x W's size of colour and style element 4; the result is base x
// ((1 - m) + m x b), rounded to single precision after each step. So
// element 2 at 10 gives the base, at 0 or 20 base x b. 1.0 for a null
// record, without the work block, and for a selector or element 4 that
// has no size value.
float GetEditOfficerShapeFactor(const EditOfficerRecord* record);
// The factor of the work block's officer n (0..1199); 1.0 without the block
// or for another n.
float GetWorkOfficerShapeFactor(int32_t n);
// The same factor for the work block's soldier design n (0..99), from its
// signed bytes 4 (the size value), 6 (the style size) and 9 (the selector
// size) with body variant 0's triples; 1.0 without the block, for another
// n, and for a style or selector size (negative ones too) that has no size
// value.
float GetWorkSoldierShapeFactor(int32_t n);

// ---------------------------------------------------- reference comparison
// True when the work block's officer n (0..1199) looks like the block's
// reference officer (IsSameEditOfficerLook); false without the block or
// for another n.
bool IsWorkOfficerUnchanged(int32_t n);

// ---------------------------------------------------------- record resets
// Gives work record `index` of the kind `type` its starting state:
// officers are rebuilt from character 850 + index (created officers 0..849
// only, ResetEditOfficerRecordFromCharacter, which also writes the officer
// through to character and officer 850 + index), soldiers, horses and
// flags take their design defaults, and an army takes the empty army after
// its edit group has been applied again (edit_group_hook.h). False, with
// nothing changed, without the block, for another type or an index
// outside the part, and when the group cannot be applied.
bool ResetEditWorkRecord(int32_t type, int32_t index);
// The defaults of work horse 40.
bool ResetEditWorkHorse40();
// Copies the current officer (the block's current edit index) over the
// preview record, which the editor's characters are shown from. False,
// nothing copied, without the block, a preview or a current officer.
bool CopyCurrentEditOfficerToPreview();
