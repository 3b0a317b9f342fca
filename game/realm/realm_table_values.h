#pragma once
// Values the realm screens and commands read out of the master tables:
// the prices of a weapon, a stratagem and an equipment item (the shops of
// kinds 7, 8 and 9 sell at twice the price), and the choices a command's
// steps made, found by the step kinds of its definition.
//
// Sections: prices, step choices.
//
// Threads: the thread that steps the realm screens.

#include <cstdint>

class CDominyCmdBase;
struct BattleMemberRecord;
struct ElementResult;

// -------------------------------------------------------------------- prices

// The price word of weapon 0..4943, doubled for kinds 7, 8 and 9; 0 for
// another weapon, a weapon of type 0 or without the weapon table.
int32_t GetWeaponPrice(int32_t weapon, int32_t kind);
// The first word of stratagem (or equipment item) record 0..127, doubled
// for kinds 7, 8 and 9; 0 for another record or without the table.
int32_t GetStratagemPrice(int32_t stratagem, int32_t kind);
int32_t GetEquipItemPrice(int32_t item, int32_t kind);

// Whoever sells at a rate of its own (the shell's shops): whether it
// applies one, and the factor.
class IPriceRateOwner {
 public:
  virtual bool HasPriceRate() const = 0;
  virtual float GetPriceRate() const = 0;

 protected:
  ~IPriceRateOwner() = default;
};
// GetWeaponPrice times the owner's rate in single precision, truncated,
// when the owner applies one; the plain price without an owner or for a
// rate that is not a number. A negative product gives 0, one beyond the
// 32-bit range the largest price.
int32_t GetWeaponPriceWithRate(int32_t weapon, int32_t kind, const IPriceRateOwner* owner);

// -------------------------------------------------------------- step choices
// Step kinds of a command definition that choose an influence, a land and
// members.
inline constexpr int32_t kInfluenceChoiceStep = 4;
inline constexpr int32_t kLandChoiceStep = 5;
// The influence chosen by the command's first step of kind 4; -1 without
// such a step, a definition or a command.
int32_t GetChosenInfluence(const CDominyCmdBase* command);
// The land chosen by the first step of kind 5 of definition `commandId`
// into `out`; true when there is such a step. `results` holds one result
// per step (3).
bool GetChosenLand(int32_t commandId, const ElementResult* results, int32_t* out);
// The members chosen by the first step of kind 7, 14 or 15 copied into
// `members`; true when there is such a step.
bool GetStepMembers(int32_t commandId, const ElementResult* results, BattleMemberRecord* members);
