#include "game/modes/edit/edit_bushou_face.h"

// Sections: face template parts, part-list previews, the overview layout.

#include <cstring>

#include "game/app/edit_selection.h"
#include "game/app/edit_table.h"
#include "game/app/edit_table_access.h"
#include "game/data/state/edit_officer_record.h"

namespace {

constexpr int32_t kFaceTemplates = 256;

int16_t FaceTemplateWord(const EditFaceTemplate* entry, int32_t at) {
  int16_t word = 0;
  std::memcpy(&word, entry->bytes + at, sizeof word);
  return word;
}

EditOfficerRecord* EditedRecord() { return GetEditTableOfficer(GetSelectedEditOfficer()); }

}  // namespace

// ===================================================== face template parts

void CopyFaceTemplate(EditOfficerData* data, const EditFaceTemplate* entry, bool wholeLook) {
  if (data == nullptr || entry == nullptr) return;
  // The entry: byte 2 the body shape; 14 part numbers at 4; the 14 part
  // bytes and then record bytes 60..69 each in the low byte of a
  // half-word, from 32 and from 60; 27 face sliders at 80 and 6 body
  // sliders at 134 (16-bit). The face is parts 0..4 (outline, eye, nose,
  // mouth, hair) and 10..13 (accessories, mustache, beard).
  if (wholeLook) data->selector = entry->bytes[2];
  for (int32_t k = 0; k < kEditAppearanceWords; ++k) {
    if (!wholeLook && k >= 5 && k <= 9) continue;
    data->appearanceWords[k] = FaceTemplateWord(entry, 4 + 2 * k);
    data->appearanceBytes[k] = entry->bytes[32 + 2 * k];
  }
  for (int32_t k = 0; k < kEditPartBytes; ++k) {
    data->partBytes1[k] = entry->bytes[60 + 2 * k];
    data->partBytes2[k] = entry->bytes[60 + 2 * (kEditPartBytes + k)];
  }
  for (int32_t k = 0; k < kEditBodySteps; ++k) BuildStatCapTable27(data, k, FaceTemplateWord(entry, 80 + 2 * k));
  if (!wholeLook) return;
  for (int32_t k = 0; k < kEditColourStyleBytes; ++k) BuildStatCapTable6(data, k, FaceTemplateWord(entry, 134 + 2 * k));
}

void ApplyFaceTemplateParts(int32_t t) {
  EditOfficerRecord* record = EditedRecord();
  const EditFaceTemplate* entry = t >= 0 && t < kFaceTemplates ? GetEditFaceTemplate(t) : nullptr;
  if (record == nullptr) return;
  CopyFaceTemplate(&record->data, entry, false);
}

// ======================================================= part-list previews

void SetEditPartNumber(EditOfficerRecord* record, int32_t part, int32_t value) {
  if (record == nullptr || part < 0 || part >= kEditAppearanceWords) return;
  record->data.appearanceWords[part] = static_cast<int16_t>(value);
}

bool WriteFacePartPreview(int32_t list, int32_t item) {
  EditOfficerRecord* record = EditedRecord();
  if (record == nullptr || item < -1 || item > 32767) return false;
  // Part written (-1 a byte), and whether the list's first item is none.
  struct Target {
    int32_t part;
    int32_t byteAt;  // partBytes1 index for a byte target
    bool noneFirst;
  };
  constexpr Target kTargets[kEditFaceLists] = {
      {4, -1, false},  {10, -1, true}, {11, -1, true}, {0, -1, false}, {-1, 2, false}, {1, -1, false},
      {2, -1, false},  {3, -1, false}, {12, -1, true}, {13, -1, true}, {-1, 4, false},
  };
  if (list < 0 || list >= kEditFaceLists) return false;
  const Target& target = kTargets[list];
  if (target.part >= 0) {
    SetEditPartNumber(record, target.part, target.noneFirst ? item - 1 : item);
  } else {
    record->data.partBytes1[target.byteAt] = static_cast<uint8_t>(item);
  }
  return true;
}

// ===================================================== the overview layout

float GetFaceOverviewButtonY(int32_t button, bool female) {
  constexpr float kMale[kFaceOverviewButtons] = {137, 175, 281, 319, 357, -1, 395, 433, 470, 557};
  constexpr float kFemale[kFaceOverviewButtons] = {137, 175, 281, 319, -1, 357, 429, 467, -1, 519};
  if (button < 0 || button >= kFaceOverviewButtons) return -1.0f;
  return female ? kFemale[button] : kMale[button];
}

int32_t GetFaceOverviewHelp(int32_t button) { return button == 0 ? 349 : 235; }
