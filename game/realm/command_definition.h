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
// The realm rules' name of a definition row.
using CommandDefinition = WorkRecord220;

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
  int32_t commandParameter;  // bytes 28-31: the built command's parameter
  bool showsSuccessPlate;  // byte 32, bit 0
  int32_t costMode;        // byte 108
  int32_t costElement;     // byte 109
  int32_t reward[3];       // bytes 120-131
  int32_t virtueGain;      // bytes 136-139: the band value gain; the menu shows its sign
  int32_t displayOrder;    // byte 188, signed
  int32_t successMessage;  // bytes 192-193, signed
  int32_t failureMessage;  // bytes 194-195, signed
  // The notices after success (bytes 40-43) and failure (44-47): a text
  // id (-1 none) and two argument kinds (20 and above: no argument).
  int32_t noticeText[2];
  int32_t noticeArguments[2][2];
  // Whom the success effects reach and by how much; the target kinds are
  // those of command_effects.h.
  int32_t membershipEffect;  // byte 110: kind 0..13
  int32_t targetStep;        // byte 111: the step whose officer is the target
  int32_t influenceStep;     // byte 112
  int32_t landStep;          // byte 113
  int32_t choiceStep;        // byte 114
  int32_t rewardTarget;      // bytes 116-119: 0 purse, 1 circle, 2 influence
  int32_t meritGain;         // bytes 132-135
  int32_t levelTarget;       // bytes 148-151
  int32_t levelGain;         // bytes 152-155
  int32_t levelCapFlag;      // bytes 156-159: above 0, the level may reach 10
  int32_t landTarget;        // bytes 160-163
  int32_t landValueGain;     // bytes 164-167
  int32_t relationTargets[2];  // bytes 196-203
  int32_t relationMerit;     // bytes 204-207
  int32_t relationAffinity;  // bytes 208-211
  int32_t developTarget;     // bytes 212-215
  int32_t developGain;       // bytes 216-219
  int32_t talkEventBase;     // bytes 36-37: a row of the command result table
  // The result-script rows (0..255) of the event that follows the command
  // after success (bytes 140-141) and after failure (142-143).
  int32_t successEventRow;
  int32_t failureEventRow;
};
CommandDefinitionFields ReadCommandDefinition(const WorkRecord220* row);
// Position 0..9 is allowed by the row's position mask; false for another
// position or a null row.
bool IsPositionAllowed(int32_t position, const WorkRecord220* row);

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
