#include "game/realm/screens/select_protector_win.h"

// Sections: the part category, colours, the backup, camera targets.

#include <cstddef>
#include <cstring>

#include "game/data/state/edit_officer_record.h"

namespace {

int32_t g_protectorCategory = kArmourAllParts;

// The colour bytes are bytes of the data part; read through the
// appearance bytes they lie in.
constexpr int32_t kAppearanceBytesOffset = 46;
static_assert(offsetof(EditOfficerData, appearanceBytes) == kAppearanceBytesOffset);

uint8_t* ColourByte(EditOfficerData* officer, int32_t part) {
  return &officer->appearanceBytes[kArmourColourBytes[part] - kAppearanceBytesOffset];
}

}  // namespace

// ------------------------------------------------------------ the part category

int32_t GetProtectorCategory() { return g_protectorCategory; }

void SetProtectorCategory(int32_t category) {
  if (category >= 0 && category <= kArmourAllParts) g_protectorCategory = category;
}

bool StepProtectorCategory(bool up, bool fresh) {
  int32_t next = g_protectorCategory + (up ? 1 : -1);
  if (next < 0 || next > kArmourAllParts) {
    if (!fresh) return false;
    next = up ? 0 : kArmourAllParts;
  }
  if (next == g_protectorCategory) return false;
  g_protectorCategory = next;
  return true;
}

// ----------------------------------------------------------------- colours

int32_t WrapArmourColour(int32_t colour, int32_t step) {
  const int64_t sum = int64_t{colour} + step;
  return static_cast<int32_t>(((sum % kArmourColourCount) + kArmourColourCount) % kArmourColourCount);
}

int32_t GetArmourPartColour(const EditOfficerData* officer, int32_t part) {
  if (officer == nullptr || part < 0 || part >= kArmourPartCount) return -1;
  return officer->appearanceBytes[kArmourColourBytes[part] - kAppearanceBytesOffset];
}

bool StepArmourColour(EditOfficerData* officer, int32_t category, int32_t step, int32_t* commonColour) {
  if (officer == nullptr || category < 0 || category > kArmourAllParts) return false;
  if (category < kArmourPartCount) {
    uint8_t* byte = ColourByte(officer, category);
    *byte = static_cast<uint8_t>(WrapArmourColour(*byte, step));
    return true;
  }
  if (commonColour == nullptr) return false;
  *commonColour = WrapArmourColour(*commonColour, step);
  for (int32_t part = 0; part < kArmourPartCount; ++part) {
    *ColourByte(officer, part) = static_cast<uint8_t>(*commonColour);
  }
  return true;
}

// ------------------------------------------------------------------ the backup

bool RestoreArmourBackup(EditOfficerData* work, const EditOfficerData* backup) {
  if (work == nullptr || backup == nullptr || work == backup) return false;
  if (std::memcmp(work, backup, sizeof(EditOfficerData)) == 0) return false;
  std::memcpy(work, backup, sizeof(EditOfficerData));
  return true;
}

// ------------------------------------------------------------- camera targets

int32_t GetProtectorButtonTarget(int32_t code) {
  const int32_t index = code - kProtectorFirstItemCode;
  if (index < 0 || index >= 2 * kArmourPartCount) return kProtectorTargetWhole;
  return kProtectorTargetFirstPart + index / 2;
}

int32_t GetProtectorCategoryTarget(int32_t category) {
  if (category < 0 || category >= kArmourPartCount) return kProtectorTargetList;
  return kProtectorTargetFirstPart + category;
}

void ResetProtectorCameraTargets(ProtectorCameraTargets* targets) {
  if (targets == nullptr) return;
  for (auto& table : targets->records) {
    for (ProtectorCameraTarget& record : table) {
      record = ProtectorCameraTarget{{0.0f, 0.0f, 0.0f, 0.0f, 1000.0f, 1500.0f, 400.0f, 30.0f},
                                     {-1, -1, -1, -1, -1, -1, -1, -1, -1, -1, -1, -1, -1, -1, -1, -1}};
    }
  }
}

const ProtectorCameraTarget* GetProtectorItemSlot(const ProtectorCameraTargets* targets, int32_t gender,
                                                  int32_t target) {
  if (targets == nullptr || target < 0 || target >= kProtectorTargetsPerGender) return nullptr;
  return &targets->records[gender == 0 ? 0 : 1][target];
}

// ------------------------------------------------------------ the model change

int32_t GetProtectorCopySlot(int32_t n) {
  if (n < 0 || n >= kEditOfficerEntryCount) return -1;
  return n + 1 < kEditOfficerEntryCount ? n + 1 : kProtectorLastCopySlot;
}

bool StepProtectorModelWait(uint8_t* pending, int32_t* counter, int32_t ticks, bool loaderIdle) {
  if (pending == nullptr || counter == nullptr || *pending == 0) return false;
  if (*counter < kProtectorModelDelay) *counter += ticks > 0 ? ticks : 0;
  if (*counter < kProtectorModelDelay || !loaderIdle) return false;
  *pending = 0;
  *counter = 0;
  return true;
}

// ---------------------------------------------------------- the entrance input

ProtectorEntranceOutcome DecideProtectorEntranceInput(int32_t focused, uint32_t trigger, uint32_t repeat,
                                                      uint32_t decideMask, bool pending, bool inputLock) {
  ProtectorEntranceOutcome out;
  if (focused >= 0 && focused < kProtectorEntranceButtons) {
    const int32_t item = kProtectorFirstItemCode + focused;
    const uint32_t moved = trigger | repeat;
    if ((trigger & decideMask) != 0 && !(focused == kProtectorEntranceCompletion && pending)) {
      out.resultCode = kProtectorEntranceDecided;
      out.playDecide = true;
    } else if ((moved & kProtectorPadUp) != 0) {
      out.resultCode = kProtectorEntranceUp;
    } else if ((moved & kProtectorPadDown) != 0) {
      out.resultCode = kProtectorEntranceDown;
    }
    if (out.resultCode != 0) {
      out.item = item;
      out.refreshTexture = true;
      return out;
    }
  }
  if ((trigger & kProtectorPadComplete) != 0 && focused != kProtectorEntranceCompletion && !pending && !inputLock) {
    out.focusCompletion = true;
    out.playDecide = true;
  }
  return out;
}
