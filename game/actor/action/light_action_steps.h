#pragma once
// The steps the two light motion-node actions share (the only-move walker
// and the unmoved stander): the manager's request word that only hides and
// shows them, the watch-list registration, the capped total time, the turn
// toward the Input's direction, the carry by moving stage gimmicks and the
// choice of their node tables' ids.

#include <cstdint>

class CActModuleActionBase;
struct ActorRscTables;

inline constexpr int32_t kLightNodeTableCount = 6;

// The actor manager's request word of the action's actor: bits 0x1 and 0x2
// are dropped unserved; 0x10 hides the actor (Status A |= 0xD480), 0x20
// shows it again; each bit served is cleared. Nothing for a word of 0 or
// an actor outside the manager's table.
void ServeLightRequestWord(CActModuleActionBase* action);
// An actor whose Status A has 0x100 goes into the first empty entry of the
// manager's watch list (a full list leaves it out).
void RegisterLightActor(CActModuleActionBase* action);
// totalTime += frameStep, held at 2,160,000.
void AdvanceLightTotalTime(CActModuleActionBase* action);
// While the Input reports a direction: the yaw of the active position
// module turned toward it by at most frameStep x 10 degrees, wrapped into
// (-pi, pi] and written to the Position module. The turn made (0 without
// Input control, position or input).
float TurnTowardInput(CActModuleActionBase* action);
// The stage's gimmick contact at the active position module's ground
// surface, position and last move: the displacement it reports becomes the
// Position module's CollisionCorrection and is added to its Position
// (through AddMotionOffset first with `viaMotionOffset`); without one the
// correction is zero.
void CarryOnStageGimmick(CActModuleActionBase* action, bool viaMotionOffset);
// The six node tables' motion-list ids from the resource set's motion-id
// table (rows of 255 entries: W0..W4 from 0, W6 from 1530, W7 from 1785;
// rows of 125: C1 from 2040, C2 from 2165). `a` picks the character rows
// C1 and C2, `b` the W rows. `alternative` (actor mode 0x4, or 0x8 with b
// in 0..99 or 177..180) takes C2/W7 for table 0 (C2 below b = 100), W7 for
// tables 1..4 and W4 for table 5; otherwise table 0 is W6[b] from b = 100
// and C1[a] below, table i (1..5) W(i-1)[b]. An index outside its row
// gives -1.
void ChooseLightNodeTableIds(const ActorRscTables* tables, int32_t a, int32_t b, bool alternative,
                             int32_t ids[kLightNodeTableCount]);
// Whether the actor modes pick the alternative tables for W row b.
bool UsesAlternativeLightTables(uint32_t actorModes, int32_t b);
