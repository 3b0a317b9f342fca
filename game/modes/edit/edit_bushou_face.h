#pragma once
// Pieces of the officer editor's face page: the face template's parts, the
// part lists' preview writes into the edited record, and the overview's
// buttons by gender.
//
// Sections: face template parts, part-list previews, the overview layout.
//
// The edited officer is the selected edit officer (edit_items.h).
//
// Threads: the thread that steps the edit screens.

#include <cstdint>

struct EditFaceTemplate;
struct EditOfficerData;
struct EditOfficerRecord;

// ===================================================== face template parts

// From face template `t` (0..255) into the edited record: the part numbers
// and part bytes of parts 0..4 and 10..13, record bytes 60..69 and the 27
// face sliders (each within its cap). Parts 5..9, the body shape and the
// body sliders stay. Nothing for another t or without the record.
void ApplyFaceTemplateParts(int32_t t);
// The template's face into `data` as above; with `wholeLook` also parts
// 5..9, the body shape (entry byte 2) and the 6 body sliders. Nothing for
// a null data or entry.
void CopyFaceTemplate(EditOfficerData* data, const EditFaceTemplate* entry, bool wholeLook);

// ======================================================= part-list previews

// The part lists of the face page, in the page's order.
enum EDIT_FACE_LIST_ID : int32_t {
  EDIT_FACE_LIST_HAIR = 0,
  EDIT_FACE_LIST_ACCESSORY1 = 1,
  EDIT_FACE_LIST_ACCESSORY2 = 2,
  EDIT_FACE_LIST_OUTLINE = 3,
  EDIT_FACE_LIST_EYEBROW = 4,
  EDIT_FACE_LIST_EYE = 5,
  EDIT_FACE_LIST_NOSE = 6,
  EDIT_FACE_LIST_MOUTH = 7,
  EDIT_FACE_LIST_MUSTACHE = 8,
  EDIT_FACE_LIST_BEARD = 9,
  EDIT_FACE_LIST_MAKEUP = 10,
};
inline constexpr int32_t kEditFaceLists = 11;

// Part n (0..13) of the record: record word 9 + n. Nothing for another n
// or a null record.
void SetEditPartNumber(EditOfficerRecord* record, int32_t part, int32_t value);
// The item under list `list`'s cursor written into the edited record:
// hair part 4, outline 0, eye 1, nose 2 and mouth 3 take the item; the
// accessories (parts 10, 11), mustache (12) and beard (13) the item - 1,
// their lists' item 0 being "none" (-1); the eyebrow byte 62 and the
// make-up byte 64 the item. False, nothing written, for another list, an
// item outside -1..32767 or without the record.
bool WriteFacePartPreview(int32_t list, int32_t item);

// ===================================================== the overview layout

inline constexpr int32_t kFaceOverviewButtons = 10;  // 0..8 parts, 9 completion
inline constexpr int32_t kFaceOverviewCompletion = 9;
inline constexpr float kFaceOverviewX = 76.0f;

// The y of overview button `button` for a male or female record; -1 for a
// button the gender has not (4 and 8 female, 5 male) or another id.
float GetFaceOverviewButtonY(int32_t button, bool female);
// The help text of the focused overview button: 349 for button 0, 235
// otherwise.
int32_t GetFaceOverviewHelp(int32_t button);
