#pragma once
// CActPairLv1Competition (pair kind 12): a button-mashing contest between a
// player character and the actor facing it. The balance moves up with the
// player's presses and drifts at random; the player's display shows it,
// and when the player's contest motion ends the balance names the winner
// by the result bits of the two actions, which end the pair.

#include <cstdint>

#include "game/actor/pairs/act_pair_stepless.h"

inline constexpr int32_t kCompetitionPairKind = 12;

// The contest's marks in the actions' flag set (first word low, second high).
inline constexpr uint64_t kContestRunning = 0x40000000;
inline constexpr uint64_t kContestWon = 0x80000000;
inline constexpr uint64_t kContestLost = uint64_t{0x1} << 32;
inline constexpr uint64_t kContestDrawn = uint64_t{0x2} << 32;

// The action-effect kinds of the contest: the running glow and the burst
// at its end.
inline constexpr int32_t kContestGlowEffect = 62;
inline constexpr int32_t kContestEndEffect = 63;

inline constexpr float kContestBalanceMax = 64.0f;
inline constexpr float kContestWinAbove = 39.0f;
inline constexpr float kContestLoseBelow = 24.0f;
inline constexpr float kContestPressPeriod = 20.0f;  // ticks

// The balance a contest starts with, by the difficulty (mode word 12;
// outside 0..5 no difficulty, base 0) and the mode level (word 16; its
// sixth, 0..5), less 16 against a rival in the battle state 0x8000000 and
// 4 more against a rival without an officer id 0..99.
float ContestStartBalance(int32_t difficulty, int32_t modeLevel, bool rivalInBattleState, bool rivalIsOfficer);

// The balance after one step: `pressed` a press of button 0 this step,
// `roll` the drift draw 0..99, `periodEnded` the timer reached 20 with
// `pressedInPeriod` whether any press came in that period. Kept in 0..64.
float StepContestBalance(float balance, bool pressed, uint32_t roll, bool periodEnded, bool pressedInPeriod);

// The contest result of a balance: 1 the player wins (above 39), -1 the
// rival (below 24), 0 a draw.
int32_t ContestOutcome(float balance);

class CActPairLv1Competition : public CActPairStepless {
 public:
  CActPairLv1Competition() = default;
  ~CActPairLv1Competition() override = default;

  void Setup() override;                // 1: timer 0, then StartContest
  void Release() override;              // 2: both actions reset, the glow stopped
  void StepPrePhysics() override;       // 17: face to face
  void StepModel() override;            // 20: shown together
  void StepLateFinish() override;       // 21: the glow follows the player
  bool PostUpdate() override;           // 22: StepContest, then the result test
  void AdvanceTimer() override;         // 23

  float balance = 0.0f;
  float timer = -1.0f;
  uint8_t pressed = 0;
  CActDataBase* player = nullptr;
  CActDataBase* rival = nullptr;
};

// The contest start: player and rival chosen (the actor with a player flag,
// else the partner plays), both actions marked running, the start balance.
void StartContest(CActPairLv1Competition* pair);
// One contest step and, once the player's motion ends, the decision.
void StepContest(CActPairLv1Competition* pair);
// The player's side display shows the balance share 0..1 with the rival's
// side code; nothing for a player without a player flag.
void SetContestGauge(CActDataBase* player, CActDataBase* rival, float value);
