#pragma once
// The realm's automatic fetches: while the residence screen runs, now and
// then one officer and one army shared by another player are picked at
// random from the "any" boards and received into the edit data. Stepped
// by the residence screen (officer step, then army step); the realm's turn
// step may start one at once through the triggers.

#include <cstdint>

enum AUTO_FETCH_KIND : int32_t {
  AUTO_FETCH_OFFICER = 0,
  AUTO_FETCH_ARMY = 1,
  AUTO_FETCH_KIND_COUNT = 2,
};

// Counted frames that pass before a fetch may start.
inline constexpr uint32_t kAutoFetchWaitFrames = 7200;
// The system options whose value 1 switches a kind's fetch off.
inline constexpr int32_t kAutoFetchOfficerOption = 3;
inline constexpr int32_t kAutoFetchArmyOption = 4;
// Bytes a kind's file may carry, and the buffer it lands in.
inline constexpr int32_t kAutoFetchOfficerTransfer = 232;
inline constexpr int32_t kAutoFetchArmyTransfer = 2428;
inline constexpr uint32_t kAutoFetchOfficerBuffer = 272;
inline constexpr uint32_t kAutoFetchArmyBuffer = 2464;

struct AutoFetchState {
  uint32_t counter[AUTO_FETCH_KIND_COUNT];
  int32_t state[AUTO_FETCH_KIND_COUNT];  // -1 idle
  uint8_t running[AUTO_FETCH_KIND_COUNT];
  // Set after a successful fetch; the realm code that takes the item
  // clears it. No new fetch of that kind starts while it is set.
  uint8_t fetched[AUTO_FETCH_KIND_COUNT];
  uint8_t suspend;
  uint16_t received;  // low byte: an officer came; high byte: an army came
};

AutoFetchState& GetAutoFetchState();

void AutoFetchOfficerStep();
void AutoFetchArmyStep();
void TriggerOfficerFetch();
void TriggerArmyFetch();
// Counters, states, running bytes, the received word and the suspend byte
// back to their start; the fetched bytes stay.
void ResetAutoFetch();

struct EditArmyPackage;
struct EditOfficerRecord;

// The exchange files as an upload writes them: the category bytes (a, b, c
// for an officer, t for an army) padded to four, then the record in its
// byte-swapped stream form. False when `size` cannot hold them.
bool WriteOfficerExchangeFile(EditOfficerRecord* officer, int32_t a, int32_t b, int32_t c, uint8_t* out,
                              int32_t size);
bool WriteArmyExchangeFile(EditArmyPackage* army, int32_t t, uint8_t* out, int32_t size);

// The checks a received item passes before it is taken: its category and
// name against its board entry's details, then its own fields.
bool IsReceivedOfficerValid(const uint8_t* file, int32_t bytes, const int32_t* details);
bool IsReceivedArmyValid(const uint8_t* file, int32_t bytes, const int32_t* details);
// A fetched army file (the kind's transfer size at least, `bytes` the
// buffer's size) read into `out` when it may be taken: IsReceivedArmyValid,
// then the army read whole and passing CheckArmyPackage
// (edit_record_checks.h). False otherwise, `out` then holding what was
// read so far.
bool ReadReceivedArmy(const uint8_t* file, uint32_t bytes, const int32_t* details, EditArmyPackage* out);
