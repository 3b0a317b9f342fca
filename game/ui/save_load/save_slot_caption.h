#pragma once
// The caption records of the save screens' slots: per slot the caption,
// the subtitle and the long text it shows, and four header words, copied
// from a save's header record. The save writer marks words in the caption
// and the long text with asterisks; the slots show them without.
//
// Threads: the thread that steps the screen.

#include <cstddef>
#include <cstdint>

#include "game/ui/save_load/save_slot_table.h"

inline constexpr int32_t kSlotCaptionBytes = 13;
inline constexpr int32_t kSlotSubtitleBytes = 25;
inline constexpr int32_t kSlotTextBytes = 463;
inline constexpr int32_t kSaveHeaderValues = 4;
// The subtitle of a header record fills its field, without a terminator.
inline constexpr int32_t kSaveHeaderSubtitleBytes = 24;

struct SaveSlotCaptionRecord {
  char caption[kSlotCaptionBytes];
  char subtitle[kSlotSubtitleBytes];
  char text[kSlotTextBytes];
  int32_t header[kSaveHeaderValues];
};
static_assert(offsetof(SaveSlotCaptionRecord, subtitle) == 13);
static_assert(offsetof(SaveSlotCaptionRecord, text) == 38);
static_assert(offsetof(SaveSlotCaptionRecord, header) == 504);
static_assert(sizeof(SaveSlotCaptionRecord) == 520);

struct SaveSlotCaptionTable {
  SaveSlotCaptionRecord slots[kSaveSlotCount];
};

// What a save's header holds for the slot list.
struct SaveHeaderRecord {
  const char* caption = nullptr;  // null reads as empty
  char subtitle[kSaveHeaderSubtitleBytes] = {};
  const char* text = nullptr;     // null reads as empty
  int32_t values[kSaveHeaderValues] = {};
};

// Slot n's record takes the source: the caption and the long text without
// their asterisks, the subtitle as it is, the four header values. A text
// longer than its field is cut at the last whole character that fits, so
// the field always ends in a terminator. False (nothing written) without a
// table or a source, or for a slot outside 0..29.
bool CopySaveSlotCaption(SaveSlotCaptionTable* table, int32_t n, const SaveHeaderRecord* source);
