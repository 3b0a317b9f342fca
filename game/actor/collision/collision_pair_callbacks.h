#pragma once
// The two callbacks the game collision world registers with its engine
// world. In the pair pass the pair filter marks each candidate pair solid
// (pushed apart: a push-out job), trigger (only reported: an overlap job)
// or leaves it unmarked (dropped); in the delivery pass the contact handler
// turns each pair that touched into game events: actor commands for the
// actor core and contact or trigger notes for the stage's gimmicks.
// Everything is decided from the two objects' kind bits and owners (the
// high half of their user words).
//
// Both run inside the collision step, under the context lock, on the thread
// that runs the step.

#include <cstdint>

namespace hxgl {
class CCollisionBpPair;
struct S_CE_BNP_INPUT;
union S_CE_BNP_OUTPUT;
}  // namespace hxgl

// Kind bits (1 << collision kind) the callbacks tell apart.
inline constexpr uint32_t kKindBitActorBody = 0x1;         // kind 0
inline constexpr uint32_t kKindBitStage3 = 0x8;            // kind 3
inline constexpr uint32_t kKindBitObjectActor = 0x10;      // kind 4: objects and swept boxes
inline constexpr uint32_t kKindBitRiderBody = 0x200;       // kind 9: a player unit's third body
inline constexpr uint32_t kKindBitsOtherBodies = 0x5c0;    // kinds 6, 7, 8, 10
inline constexpr uint32_t kKindBitsNonMainBodies = 0x7d0;  // kinds 4, 6..10
inline constexpr uint32_t kKindBitStage11 = 0x800;         // kind 11
inline constexpr uint32_t kKindBitsStageMet = 0x80c;       // kinds 2, 3, 11
inline constexpr uint32_t kKindBitsGimmick = kKindBitStage3 | kKindBitStage11;

// The pair state the pair record carries: -1 as offered, 0 trigger, 1 solid
// (the engine's overlap and push-out job kinds).
inline constexpr int32_t kPairStateTrigger = 0;
inline constexpr int32_t kPairStateSolid = 1;

// Solid unless already solid: an unmarked or trigger pair becomes solid.
void MarkPairSolid(hxgl::CCollisionBpPair* pair);
// Trigger only while unmarked, so a solid pair is never downgraded.
void MarkPairTrigger(hxgl::CCollisionBpPair* pair);

// The row-0 callback: marks the pair by the kind rules; answers 0, so a
// pair it leaves unmarked is dropped.
unsigned int PairFilter(hxgl::CCollisionBpPair* pair);
// The row-1 callback: for a pair the filter marked and that touched, the
// actor commands and gimmick notes of its state. Answers 0.
unsigned int ContactHandler(hxgl::S_CE_BNP_INPUT* input, hxgl::S_CE_BNP_OUTPUT* output);

// An object actor (kinds 107..121) that passed through a kind-3 stage
// object while moving, with an owner, and whose shot row asks for it
// (row flags word 1 bit 0x1000), gets its shot's end event 0x4.
void MarkObjectTriggered(int32_t actorIndex);
