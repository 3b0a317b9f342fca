#pragma once
// The command definitions: the 100 rows of 220 bytes that the realm master
// file fills (table 3, the WorkRecord220 table), read by the byte offsets
// the commands know them by.
//
// Sections: the row, its fields, the step descriptors.
//
// Byte 0 is the strategy screen's category (the strategy type, 0..8 used);
// byte 1 is the command's success kind, which the turn's rules also count
// as its command class (0..99) and the strategy screen as its kind key.
//
// Threads: the thread that steps the realm.

#include <cstdint>

struct WorkRecord220;

inline constexpr int32_t kCommandDefinitionCount = 100;
inline constexpr int32_t kLastCommandRequest = 15;

// ---------------------------------------------------------------- the row
// Row k (0..99); null for another k or without the table.
const WorkRecord220* GetCommandDefinition(int32_t k);

// -------------------------------------------------------------- its fields
// Every reader takes a row that is not null.
struct CommandDefinitionFields {
  int32_t category;        // byte 0, signed
  int32_t successKind;     // byte 1, signed
  uint32_t positionMask;   // bytes 4-5: bit p, usable at position p
  int32_t cost[3];         // bytes 8-19
  int32_t availability;    // byte 20: an event condition kind
  int32_t requirements[3]; // bytes 21-23: command condition kinds
  int32_t unlockGated;     // byte 24
  int32_t request;         // byte 25: factory request 0..15
  int32_t parameter;       // bytes 28-31
  bool showsSuccessPlate;  // byte 32, bit 0
  int32_t costMode;        // byte 108
  int32_t costElement;     // byte 109
  int32_t reward[3];       // bytes 120-131
  int32_t virtueGain;      // bytes 136-139, the sign the menu shows
  int32_t displayOrder;    // byte 188, signed
  int32_t successMessage;  // bytes 192-193, signed
  int32_t failureMessage;  // bytes 194-195, signed
};
CommandDefinitionFields ReadCommandDefinition(const WorkRecord220* row);

// -------------------------------------------------------- the step descriptors
struct StepDescriptorFields {
  int32_t kind;         // word 0, -1: no step
  int32_t argument;     // word 1
  int8_t panelKinds[3]; // bytes 8-10
  int32_t helpMessage;  // word 3
  uint32_t options;     // word 4
};
// Descriptor i (0..2) of the row; kind -1 and the rest 0 for another i.
StepDescriptorFields ReadStepDescriptor(const WorkRecord220* row, int32_t i);

// The four rate terms (bytes 168-183: kind, source a, source b, weight),
// the base rate (184) and the bonus source (185), all signed bytes.
struct RateTerm {
  int8_t kind;
  int8_t sourceA;
  int8_t sourceB;
  int8_t weight;
};
inline constexpr int32_t kRateTerms = 4;
struct RateFields {
  RateTerm terms[kRateTerms];
  int32_t base;
  int32_t bonusSource;
};
RateFields ReadRateFields(const WorkRecord220* row);
