#pragma once
// The grab pairs. CActPairLv1PairHuman (pair kind 2) binds a grabbing actor
// (the first) to a grabbed human (the second): the human plays the
// grabber's paired motion in step with it, follows it and is let go at the
// end. CActPairLv2AttachHuman (kind 17) seats a human on an actor that is
// itself operated through another (its rider link): the human sits at one
// of up to eight seats of the first actor's model.
//
// Both live while the human's action stays in grab state 31.

#include <cstdint>

#include "game/actor/core/act_pair_base.h"
#include "game/actor/pairs/attack_object_def.h"

inline constexpr int32_t kHumanPairKind = 2;
inline constexpr int32_t kAttachHumanPairKind = 17;
inline constexpr int32_t kGrabbedState = 31;
inline constexpr uint32_t kSeatPairAttached = 0x2;    // seated on the first actor's model
inline constexpr uint32_t kSeatPairSeatChosen = 0x4;  // seatIndex has been stepped once
inline constexpr uint32_t kGrabPairLetGo = 0x8;       // the grab has been let go

class CActPairLv1PairHuman : public CActPairBase {
 public:
  CActPairLv1PairHuman() = default;
  ~CActPairLv1PairHuman() override = default;

  void Setup() override {}                                     // 1
  void Release() override;                                     // 2: lets go while still grabbed
  void SetDefinition(const void* table, uint16_t id) override; // 3: table[id], a table of record pointers
  bool MatchesDefinitionGroup(int32_t group) override;         // 10
  void StepPreAction() override;                               // 14: motion timing
  void StepAction() override {}                                // 15
  void StepLateModel() override;                               // 16: paired motion and body offset
  void StepPrePhysics() override;                              // 17: onto the grabber
  void StepPostCollision() override {}                         // 18
  void StepFinish() override;                                  // 19: carried along
  void StepModel() override;                                   // 20: shown together
  void StepLateFinish() override {}                            // 21
  bool PostUpdate() override;                                  // 22: the grab's end test

  // Ends the grab: the source's grab count, the human's flags, its place
  // (kept out of closed stage zones) and its turn.
  virtual void LetGo();                                        // 24
  // The actor whose motion the human follows: the first actor here.
  virtual CActDataBase* GetMotionSource() { return owner; }    // 25
  // Lifts the human by the part of the source's root height its own body
  // height does not cover.
  virtual void FitGrabbedHeight();                             // 26

  const AttackObjectDef* definition = nullptr;

 protected:
  // The pair's steps end the grab through this: the interrupt, the end
  // test and the release may all meet a human still in the grab state,
  // and the source's count and the human's turn are due once.
  void LetGoOnce();
};

class CActPairLv2AttachHuman : public CActPairLv1PairHuman {
 public:
  CActPairLv2AttachHuman() = default;
  ~CActPairLv2AttachHuman() override = default;

  void Setup() override;                          // 1: the human's flag 0x20000
  void Release() override;                        // 2
  void SetLinkValue(int16_t value) override;      // 7: seatIndex and firstLinkValue
  bool IsPartner(CActDataBase* actor) override;   // 12: the first actor or its operator
  void StepPrePhysics() override {}               // 17
  void StepPostCollision() override;              // 18: seated on the model
  void StepFinish() override;                     // 19: the seat's position
  void StepModel() override;                      // 20: shown with the operator
  void LetGo() override;                          // 24: also leaves the seat
  CActDataBase* GetMotionSource() override;       // 25: the operator
  void FitGrabbedHeight() override {}             // 26

  // The seat's node of the first actor's model resource row; -1 for a
  // missing seat, a row or column outside the table, or no first actor.
  int32_t GetSeatNode() const;
  bool IsAttached() const { return (flags & kSeatPairAttached) != 0; }

  int32_t seatIndex = 0;
  uint32_t firstLinkValue = 0;

 private:
  // The human's model off the seat's model, and the attached bit cleared.
  void LeaveSeat();
};
