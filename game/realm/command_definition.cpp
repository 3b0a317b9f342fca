/*
 * Decodes the 220-byte command definition rows into plain structs by fixed byte offsets. A few
 * small readers fetch signed bytes, 16-bit and 32-bit values, and the public functions combine
 * them into the general fields, the step descriptors and the rate terms. Rows are read afresh on
 * each call and nothing is cached. Apart from IsPositionAllowed, the functions that take a row do
 * not test it for null, so callers must.
 */
#include "game/realm/command_definition.h"

#include <cstring>

#include "game/data/state/work_record220.h"

namespace {

const uint8_t* Bytes(const WorkRecord220* row) { return reinterpret_cast<const uint8_t*>(row); }

// The sign is kept: a byte of 255 reads as -1.
int32_t S8(const WorkRecord220* row, int32_t at) { return static_cast<int8_t>(Bytes(row)[at]); }

int32_t S16(const WorkRecord220* row, int32_t at) {
  int16_t v;
  // Copying the bytes out avoids an unaligned or wrongly typed read through a cast pointer.
  std::memcpy(&v, Bytes(row) + at, sizeof(v));
  return v;
}

// The cast to 16 bits stops the sign from spreading: stored 0xFFFF becomes 65535, not 0xFFFFFFFF.
uint32_t U16(const WorkRecord220* row, int32_t at) { return static_cast<uint16_t>(S16(row, at)); }

int32_t S32(const WorkRecord220* row, int32_t at) {
  int32_t v;
  std::memcpy(&v, Bytes(row) + at, sizeof(v));
  return v;
}

void Triple(const WorkRecord220* row, int32_t at, int32_t out[3]) {
  for (int32_t i = 0; i < 3; ++i) out[i] = S32(row, at + 4 * i);
}

// elementDescriptors: the three selection steps' descriptors, bytes 48-107.
constexpr int32_t kElementDescriptors = 48;
constexpr int32_t kStepDescriptorBytes = 20;

}  // namespace

const WorkRecord220* GetCommandDefinition(int32_t k) { return GetWorkRecord220(GetWorkRecord220Table(), k); }

CommandDefinitionFields ReadCommandDefinition(const WorkRecord220* row) {
  CommandDefinitionFields f{};
  f.category = S8(row, 0);
  f.successKind = S8(row, 1);
  f.positionMask = U16(row, 4);
  Triple(row, 8, f.cost);
  f.availability = S8(row, 20);
  for (int32_t i = 0; i < 3; ++i) f.requirements[i] = S8(row, 21 + i);
  f.unlockGated = S8(row, 24);
  f.request = S8(row, 25);
  f.commandParameter = S32(row, 28);
  f.showsSuccessPlate = (Bytes(row)[32] & 1u) != 0;
  f.costMode = S8(row, 108);
  f.costElement = S8(row, 109);
  Triple(row, 120, f.reward);
  f.virtueGain = S32(row, 136);
  f.displayOrder = S8(row, 188);
  f.successMessage = S16(row, 192);
  f.failureMessage = S16(row, 194);
  for (int32_t outcome = 0; outcome < 2; ++outcome) {
    // Success is read at 40 and failure at 44, each a 16-bit text id followed by two argument
    // bytes. The arguments are taken unsigned, so 200 stays 200 instead of turning negative.
    const int32_t at = 40 + 4 * outcome;
    f.noticeText[outcome] = S16(row, at);
    f.noticeArguments[outcome][0] = Bytes(row)[at + 2];
    f.noticeArguments[outcome][1] = Bytes(row)[at + 3];
  }
  f.membershipEffect = S8(row, 110);
  f.targetStep = S8(row, 111);
  f.influenceStep = S8(row, 112);
  f.landStep = S8(row, 113);
  f.choiceStep = S8(row, 114);
  f.rewardTarget = S32(row, 116);
  f.meritGain = S32(row, 132);
  f.levelTarget = S32(row, 148);
  f.levelGain = S32(row, 152);
  f.levelCapFlag = S32(row, 156);
  f.landTarget = S32(row, 160);
  f.landValueGain = S32(row, 164);
  f.relationTargets[0] = S32(row, 196);
  f.relationTargets[1] = S32(row, 200);
  f.relationMerit = S32(row, 204);
  f.relationAffinity = S32(row, 208);
  f.developTarget = S32(row, 212);
  f.developGain = S32(row, 216);
  f.talkEventBase = S16(row, 36);
  f.successEventRow = S16(row, 140);
  f.failureEventRow = S16(row, 142);
  return f;
}

bool IsPositionAllowed(int32_t position, const WorkRecord220* row) {
  constexpr int32_t kPositions = 10;
  if (row == nullptr || position < 0 || position >= kPositions) return false;
  // The shift is done before the mask: with a mask of 5, positions 0 and 2 pass and position 1
  // does not.
  return (ReadCommandDefinition(row).positionMask >> position & 1u) != 0;
}

StepDescriptorFields ReadStepDescriptor(const WorkRecord220* row, int32_t i) {
  StepDescriptorFields d{-1, 0, {0, 0, 0}, 0, 0};
  // Another index returns the "no step" descriptor before the row is touched.
  if (i < 0 || i > 2) return d;
  // Step 2 starts at 48 + 40 = 88 and its last word ends at byte 107, just before costMode.
  const int32_t at = kElementDescriptors + kStepDescriptorBytes * i;
  d.kind = S32(row, at);
  d.argument = S32(row, at + 4);
  for (int32_t b = 0; b < 3; ++b) d.panelKinds[b] = static_cast<int8_t>(S8(row, at + 8 + b));
  d.helpMessage = S32(row, at + 12);
  d.options = static_cast<uint32_t>(S32(row, at + 16));
  return d;
}

RateFields ReadRateFields(const WorkRecord220* row) {
  RateFields r{};
  for (int32_t t = 0; t < kRateTerms; ++t) {
    // Terms are four bytes apart: the last one covers bytes 180 to 183, right before the base
    // rate.
    r.terms[t] = RateTerm{static_cast<int8_t>(S8(row, 168 + 4 * t)), static_cast<int8_t>(S8(row, 169 + 4 * t)),
                          static_cast<int8_t>(S8(row, 170 + 4 * t)), static_cast<int8_t>(S8(row, 171 + 4 * t))};
  }
  r.base = S8(row, 184);
  r.bonusSource = S8(row, 185);
  return r;
}
