#pragma once
// The designers' viewer operations: each changes one value of the record
// its designer edits, or puts one of the record's copies back, and then
// shows the record again on the model viewer (model_viewer_context.h) and
// re-poses its model when the pose cache holds it. The soldier, horse and
// flag copies 1, 2 and 3 are the entry, page and pick copies, kept in work
// slots 0, 1 and 2 of the edit table.
//
// Every operation acts on the edit table's current record of its kind; a
// missing table or record changes nothing.
//
// Threads: the thread that steps the edit screens.

#include <cstdint>

struct EditSliderDesc;

inline constexpr int32_t kEditSoldierSlots = 50;
inline constexpr int32_t kEditHorseSlots = 150;
inline constexpr int32_t kEditHorseTypes = 58;
inline constexpr int32_t kEditHorseFirstSlider = 34;
inline constexpr int32_t kEditHorseLastSlider = 40;
// A horse-model table entry at or above this is no model id.
inline constexpr int32_t kEditHorseModelLimit = 2918;

// The current officer's body shape (record byte 15) := shape for 0..11;
// the officer re-posed.
void SetEditOfficerBodyShape(int32_t shape);
// Soldier `slot`'s body shape (byte 9) := shape for 0..5; re-posed.
void SetEditSoldierBodyShape(int32_t slot, int32_t shape);
// Soldier `slot`'s armour (byte 7) := armour when it differs; shown in it
// and re-posed.
void SetEditSoldierArmour(int32_t slot, int32_t armour);
// A body slider (kinds 41..45): its byte of soldier `slot` (2, 4, 3, 5, 6
// in kind order) := its value clamped to 0..the slider's maximum (4, 20,
// 20, 4, 4) when it differs; re-posed. Other kinds and a null item change
// nothing.
void ApplyEditSoldierSlider(const EditSliderDesc* item, int32_t slot);
// Soldier `slot` re-posed as it stands.
void ReposeEditSoldier(int32_t slot);
// Opens soldier `slot` for the designer: a slot below 50 becomes current
// (-1 leaves none and ends; another slot keeps the current one); copy 1 is
// taken, an unused soldier marked in use and given a new soldier's
// contents, shown in its armour and re-posed, then copy 2 is taken.
void ShowEditSoldier(int32_t slot);
// Copy 1, 2 or 3 back into the current soldier; shown, marked, re-posed.
void RevertEditSoldierToCopy1();
void RevertEditSoldierToCopy2();
void RevertEditSoldierToCopy3();

// Horse `slot`'s type (byte 15) := type clamped to 0..57 when it differs;
// its model id (the word at byte 30) := the type's horse-model entry when
// that is below 2918 or -1 (other entries keep it); shown and re-posed.
void SetEditHorseType(int32_t slot, int32_t type);
// Horse `slot` shown as its subject and re-posed.
void ShowEditHorseModel(int32_t slot);
// A coat slider (kinds 34..40): byte 16 + (kind - 34) of horse `slot` :=
// its value (clamped to 0..4) when it differs; re-posed. Other kinds and a
// null item change nothing.
void ApplyEditHorseSlider(const EditSliderDesc* item, int32_t slot);
// Copy 1, 2 or 3 back into the current horse; copy 1 is only marked,
// copies 2 and 3 are shown again; re-posed.
void RevertEditHorseToCopy1();
void RevertEditHorseToCopy2();
void RevertEditHorseToCopy3();

// Opens flag `slot` (0..41, -1 none and ends) like ShowEditSoldier; the
// stage's flag takes the design in place of a model.
void ShowEditFlag(int32_t slot);
void RevertEditFlagToCopy1();
void RevertEditFlagToCopy3();
// The stage's banner takes flag `slot` as its design and the flag's base
// colour (GetCharaPartColor of the flag) on every flag holder.
void RefreshEditFlagColour(int32_t slot);

// A file list's preview of soldier or horse `slot`: the slot the list
// showed (`*shown`) loses one pose-cache reference, the new one is stored
// and takes one (posed when it was not cached); an unused slot hides the
// model, a used one is shown and marked; a negative slot (an empty list)
// takes no reference and hides the model. Nothing for a null `shown`.
void ShowSoldierInFileList(int32_t* shown, int32_t slot);
void ShowHorseInFileList(int32_t* shown, int32_t slot);
// A file list's preview let go: the soldier or horse slot `*shown` (per
// EDIT_KIND_ID `kind`; no reference for another kind) loses the list's one
// pose-cache reference and `*shown` becomes -1, so a later release finds
// nothing. Nothing for a null `shown`.
void ReleaseFileListPreview(int32_t* shown, int32_t kind);
