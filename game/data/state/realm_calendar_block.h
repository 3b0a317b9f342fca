#pragma once
// RealmCalendarBlock: the realm's calendar singleton: eight request slots
// for each of the 24 lands, the calendar itself (base year, month count,
// setting), the sets of used commands and happened events, and the words
// and bytes the realm rules keep beside them. The realm code gives it its
// meaning; the game data holds it, zeroed at creation, and moves it with
// the realm saves.
//
// Sections: records, access, serialiser.

#include <cstddef>
#include <cstdint>

class CArchive;

inline constexpr uint32_t kRealmCalendarBlockBytes = 4500;
inline constexpr int32_t kRealmCalendarLands = 24;
inline constexpr int32_t kRealmCalendarSlotsPerLand = 8;

// ------------------------------------------------------------------ records
// One land-request slot. The realm rules' names of its fields: words[0] is
// the officer the request concerns (slotOfficer, -1 none), words[1] the
// months until it expires (monthsLeft), words[2] its target, words[3]
// officer B, words[4..5] a 32-bit value, words[6] a word; bytes[0..1] a
// word, bytes[2] the request's kind, bytes[3] its status (0..63: the row of
// the land-request definitions it holds; 64 and above: the slot is free),
// bytes[4..5] two bytes.
struct RealmCalendarSlot {
  uint16_t words[7];
  uint8_t bytes[6];
};
static_assert(sizeof(RealmCalendarSlot) == 20);
static_assert(offsetof(RealmCalendarSlot, bytes) == 14);

// The realm rules' names of the calendar's fields: baseYear is the year of
// the first month (startYear), monthCount the months elapsed (monthCounter,
// 1 = the first month), word3868 the scenario whose start data filled the
// realm (0..127, -1 none), setting the turn-length class (0..5, 255 none),
// weaponSlots the three choice bytes (255 none), flagWord bit 0 the
// scenario's start option and bit 1 the start's special-point option (every
// command counts as unlocked while it is set); progressWords are the 64
// progress words (not 0: reached).
struct RealmCalendarBlock {
  RealmCalendarSlot slots[kRealmCalendarLands][kRealmCalendarSlotsPerLand];
  uint32_t usedSet[4];  // bits 0..99, set one by one by the realm code
  uint8_t usedBytes[8];
  uint16_t baseYear;
  uint16_t monthCount;  // stays below 999
  uint16_t word3868;
  uint8_t setting;          // 0..5
  uint8_t weaponSlots[3];   // read by the weapon-slot availability rule
  uint8_t bytes3874[2];
  uint32_t happenedSet[18];  // bits 0..575
  uint32_t flagWord;         // bit 0: a flag of the realm code
  uint16_t progressWords[64];
  uint8_t tail[420];
};
static_assert(sizeof(RealmCalendarBlock) == kRealmCalendarBlockBytes);
static_assert(offsetof(RealmCalendarBlock, usedSet) == 3840);
static_assert(offsetof(RealmCalendarBlock, usedBytes) == 3856);
static_assert(offsetof(RealmCalendarBlock, baseYear) == 3864);
static_assert(offsetof(RealmCalendarBlock, monthCount) == 3866);
static_assert(offsetof(RealmCalendarBlock, word3868) == 3868);
static_assert(offsetof(RealmCalendarBlock, setting) == 3870);
static_assert(offsetof(RealmCalendarBlock, weaponSlots) == 3871);
static_assert(offsetof(RealmCalendarBlock, bytes3874) == 3874);
static_assert(offsetof(RealmCalendarBlock, happenedSet) == 3876);
static_assert(offsetof(RealmCalendarBlock, flagWord) == 3948);
static_assert(offsetof(RealmCalendarBlock, progressWords) == 3952);
static_assert(offsetof(RealmCalendarBlock, tail) == 4080);

// ------------------------------------------------------------------- access
// The calendar singleton, or null while it does not exist.
RealmCalendarBlock* GetRealmCalendarBlock();
// The year of month counter `months`: the counter runs from the base year's
// first month (1), so months 1..12 are the base year; counter 0 (and below)
// stays in the base year.
inline int32_t GetRealmYearOfMonth(int32_t baseYear, int32_t months) {
  return baseYear + (months > 0 ? (months - 1) / 12 : 0);
}
// The month of month counter `months` within its year, 0 (the first
// month) to 11; counter 0 reads as the last month. Add 1 for the month as
// shown.
inline int32_t GetRealmMonthIndex(int32_t months) { return (months + 11) % 12; }
// The season of a month index (0..11): months 2..4 spring (0), 5..7 summer
// (1), 8..10 autumn (2); 11, 0 and 1 winter (3).
inline int32_t GetRealmSeasonOfMonth(int32_t monthIndex) {
  if (monthIndex >= 2 && monthIndex <= 4) return 0;
  if (monthIndex >= 5 && monthIndex <= 7) return 1;
  if (monthIndex >= 8 && monthIndex <= 10) return 2;
  return 3;
}

// The values a free request slot holds: officer, target, the 32-bit value
// and the word after it -1, kind and status 255, everything else 0. Nothing
// for null.
void InitRealmCalendarSlot(RealmCalendarSlot* slot);
// A new realm's calendar, the state the singleton is created in: every
// request slot free (InitRealmCalendarSlot), the scenario word -1, the
// turn-length class and the three choice bytes 255, every other set, word
// and byte zero; the realm start-up then stores its own year, scenario,
// class and start-data words. Nothing for null.
void InitRealmCalendarBlock(RealmCalendarBlock* block);

// --------------------------------------------------------------- serialiser
// The block in its 4,500-byte stream form, the layout's own order: each
// slot's seven 16-bit words then its six bytes, the used set (32-bit
// words), the eight bytes, the three 16-bit calendar words, the setting and
// five bytes, the happened set and the flag word (32-bit), the 64 16-bit
// words, the 420 bytes. False, with the block as it was, for a null
// argument or when the stream does not hold all of it.
bool SerializeRealmCalendarBlock(CArchive* archive, RealmCalendarBlock* block);
