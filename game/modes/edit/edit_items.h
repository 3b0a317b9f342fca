#pragma once
// The officer editor's edit items: every attribute a page of the officer
// editor changes is an item of a kind 0..58, shown by one button bound to
// an EditParamDesc (edit_param_desc.h). A page describes its items from
// the edited officer, lets the buttons change the records and applies them
// back; it never writes the officer itself. Also the sliders' write-back,
// the gender switch, the face template number and the voice helpers the
// pages share.
//
// Sections: the item record, items, sliders, parts, gender, face template,
// voice, weapon types.
//
// The edited officer is the selected edit officer n (the officer edit
// context, edit_selection.h): its record (edit slot n) and its master row,
// character 850 + n, which holds the fighting values (voice bank, weapon
// type, weapon, Ex type, special moves). Without a selected officer, its
// record or its row, readings give -1 (or nothing) and writes are skipped.
//
// Threads: the thread that steps the edit screens.

#include <cstdint>

#include "game/modes/edit/edit_param_desc.h"

struct EditOfficerRecord;

// ========================================================= the item record
// An officer item fills its EditParamDesc as the widgets read it: code the
// kind, count the number of items (0..count - 1), current the item (-1
// none), range the colour count (the row's secondary choice, a colour or a
// style; below 1 none), number colour A, secondCurrent colour B (the
// second eye colour), active the list-item flag (the item is chosen from a
// list window), note the hint text, flagA the none choice, flagD the
// hidden swatch, offered and secondOffered the items and colours that may
// be chosen.

inline constexpr int32_t kEditOfficerItemKinds = 59;  // kinds 0..58
inline constexpr int32_t kEditCompletionItem = 58;

// What a change of an item asks of the model viewer.
enum EDIT_ITEM_CHANGE_ID : int32_t {
  EDIT_ITEM_UNCHANGED = -1,  // nothing the caller is told about
  EDIT_ITEM_LOOK = 0,        // the look changed: reload the model
  EDIT_ITEM_QUIET = 1,       // changed, no reload
  EDIT_ITEM_FIGHTING = 2,    // the weapon or a special move changed: reload
};

// The window side of an item of any designer: the kind and a word the
// caller keeps with it, and the item record.
struct EditItemOwner {
  int32_t kind = -1;
  int32_t extra = 0;
  EditParamDesc item;
};

// ================================================================== items

// Fills `item` for kind 0..58 of the edited officer and returns its value
// text; kind 58 (the completion button) and kinds above it get only the
// kind, the label and the value text. Nothing but the kind, label and text
// without the officer's record. The empty text for a null item.
const char* DescribeEditItem(EditParamDesc* item, int32_t kind);
// The display text of `value` for `kind`; the empty text for any value
// below -1 and for the kinds that show none: the colours, the split kinds
// 36, 38 and 41, and, until the part names are read, the accessory and
// armour parts.
const char* GetEditItemValueText(int32_t value, int32_t kind);
// Writes the item's current value (and, for the kinds that have them, its
// colours) into the edited officer and gives the item its value text
// anew. True when a change was made that the caller is told about (the
// change code is not EDIT_ITEM_UNCHANGED). With `refresh` a look or
// fighting change refreshes the look (RefreshEditLook). The weapon type
// (kind 21) takes 0..92 and changes only when it differs from the row's
// type as the item shows it (a type past 92 as 92, none as 0); a change
// also resets `exTypeItem`, the page's Ex type item, to the new type's
// choices when one is given. False for a null item.
bool ApplyEditItem(EditParamDesc* item, bool refresh, EditParamDesc* exTypeItem = nullptr);
// For a look or fighting change and a selected officer below 850: its look
// stored (StoreEditOfficerLook, store) and its person 850 + n shown again
// on the model viewer, reset when the gender changed. Nothing otherwise.
void RefreshEditLook(int32_t code, bool genderChanged);
// Stores the kind and `extra` in the owner, then describes the item of
// that kind: officer kinds 0..58, the current soldier's kinds 59..65 and
// the current banner's 66..72; other kinds describe nothing. Nothing for a
// null owner.
void DescribeAnyEditItem(int32_t kind, EditItemOwner* owner, int32_t extra);

// The item's values back to kind `kind`'s defaults (the current item,
// the first colour in `number`, the eyes' second in `secondCurrent`): the
// gender, the nose and kind 15 to 0; the face template and the
// accessories to none; the eyes to 0 with both colours 0; the make-up by
// the record's gender (a male's none with colour 0, a female's 0 with no
// colour); the mustache and beard to none with colour 0; the body shape
// to 2; every other kind to 0 with colour 0. Kinds 21..28 and any kind
// outside 0..47 keep their values. False, nothing changed, for those
// kinds or a null item.
bool ResetEditItemToDefault(EditParamDesc* item, int32_t kind, bool female);

// ================================================================ sliders

// Writes a slider of kind 0..33 (code) back into the edited officer:
// kinds 0..26 the body steps (bytes 70..96, BuildStatCapTable27), 27..32
// the colour and style bytes (slots 0, 2, 1, 3, 4, 5, BuildStatCapTable6),
// both limited to 0..the slot's cap and written only when they change; 33
// the voice pitch (byte 103), limited to -10..10. Nothing for another kind.
void ApplyEditSliderItem(const EditSliderDesc* slider);

// ================================================================== parts

// Part number p (0..13, the record's half-word at 18 + 2p) of the edited
// officer := v. Nothing without the officer or for another p.
void SetEditPartNumber(int32_t p, int32_t v);

// ================================================================= gender

// Makes the edited officer male (or female): the record's female bit, the
// row's voice bank 149 (159), the make-up byte 64 0xFF (0), the body shape
// byte 15 2 (8) and the officer block's female byte (record byte 211).
void SetEditCharaGender(bool male);

// ========================================================== face template

// The face template number of the record's byte 121, relative to the
// gender (GetEditOfficerMappedId); -1 without the officer.
int32_t GetFaceTemplateNumber();
// Stores a face template number into byte 121 of `record`: 100..159 as
// 0..59, 160..226 as value - 160, 227..233 as value - 167, -1 as -1,
// anything else as 0. Nothing for a null record.
void StoreFaceTemplateByte(EditOfficerRecord* record, int32_t value);
// StoreFaceTemplateByte into the edited officer.
void SetFaceTemplateNumber(int32_t value);

// ================================================================== voice
// The edit voices are sound banks 149..228 in blocks of ten, alternately
// male and female (149.. male, 159.. female, ...); a voice index 0..39
// counts the voices of one gender.

// Voice index 0..39 of the edited officer's gender to its bank; -1 for any
// other index (or without the officer).
int32_t VoiceIndexToBank(int32_t index);
// The voice index of the edited officer's voice bank among its gender's
// voices; 0 for a bank of the other gender, outside the edit voices or
// without the officer.
int32_t GetEditVoiceIndex();
// The pitch shift of the edited officer's voice: pitch / 10 x 0.25 for a
// male officer, x 0.15 for a female one; 0 without the officer.
float GetEditVoicePitch();
// The name of a voice bank: banks 189..228 from the additional content's
// voice names, other banks edit text bank + 98.
const char* GetEditVoiceName(int32_t bank);

// =========================================================== weapon types

// The valid Ex types (below 140) among the five of weapon type t; 0 for a
// type outside 0..124.
int32_t CountWeaponTypeExTypes(int32_t type);
