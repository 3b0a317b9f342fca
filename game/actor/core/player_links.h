#pragma once
// The player links' frame steps: a touch registers the touched actor as the
// player's target (from the contact processing), and a state machine per
// player drives it from ready (1) to engaged (2); state 3 is a cool-down
// whose timer the action code sets. All on the scene-stepping thread.

#include <cstdint>

namespace hxgl {
struct S_MATRIX44;
}  // namespace hxgl

class CActDataBase;
struct PlayerLinkRecords;

// The model nodes the two tether beams run between: beam i from node
// kTetherBeamNodes[i] of the player's model to the same node of the
// target's.
inline constexpr int32_t kTetherBeamNodes[2] = {19, 20};
// The placement of the beam between node `node` of both models: at the
// player's node, turned toward the target's and stretched by the distance
// between them. False, `span` untouched, when the two nodes lie straight
// above one another (or coincide).
bool MakeTetherBeamSpan(CActDataBase* player, CActDataBase* target, int32_t node, hxgl::S_MATRIX44* span);

// Registers actor `actorIndex` as player `side`'s target when that player's
// state is 1 and the actor qualifies (a player's actor, or a unit with unit
// flags 0x24), is ready, and is not the other player's live target. A side
// other than 0 or 1 registers nothing.
void RegisterPlayerTarget(int32_t actorIndex, PlayerLinkRecords* records, int32_t side);
// The per-player state step; the caller runs it only while bit 0 of the
// actor flag word is set. `ticks` is the frame's ticks per frame.
void StepPlayerLinks(PlayerLinkRecords* records, float ticks);
// The end-of-frame step: an engagement (state not 0, the target alive, the
// partner handle dead or naming the target, both models ready) keeps its
// two link effects on their node spans (MakeTetherBeamSpan), restarting
// them when the partner is gone; otherwise the link effects stop and the
// partner handle is dropped. In a timer's first frame action effect 61
// starts at the player's and the target's actors.
void FinishPlayerLinks(PlayerLinkRecords* records);
