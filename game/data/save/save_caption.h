#pragma once
// The caption a save file carries beside its payload, built from the game
// state by save type: the player, the date and the setting of a realm save,
// the name of an edited officer, the title of an edited scenario.
//
// The player officer's position belongs to the realm code, which sits
// above this library; its query is the SaveServices member
// `officerPosition` (save_services.h). Without it a realm caption shows no
// position text.

#include <cstdint>

struct SaveManager;

inline constexpr uint32_t kRealmCaptionBytes = 512;

// Writes the caption of save type `type` into `out` (always terminated;
// nothing for a null `out` or a size of 0):
//   types 1, 2  "%s %d/%2d(%d) %s %s %s": the player officer's name, the
//               year, the month, the month count, the position text, the
//               game-mode text and the setting text; the empty text when
//               the realm player record or the calendar is missing or the
//               player officer has no name
//   type 3      the work-area edit officer's name and a line feed
//   type 5      the edited scenario's title and a line feed
//   any other   the empty text
void BuildSaveCaptionText(int32_t type, char* out, uint32_t outBytes);

// The caption of the manager's save type into its 1,024-byte caption.
void BuildSaveCaption(SaveManager* manager);
