#pragma once
// Enclosures of placed objects and the markers of the enemies inside them.
//
// A unit (the owner, actor index 0..149) places attack objects around
// itself; the objects one owner registered in a frame form the owner's
// slot of a family, and from three objects on the slot holds the convex
// outline of their ground positions (x and z) instead of the raw objects.
// Families A and B mark the enemy units that stand inside: each marked
// unit gets a marker effect actor, removed when it leaves.
//
// The slots are the unit group block's outlines: family A is outline kind
// 0's current outlines, B kind 1's, C and D the two kinds' passing ones;
// the frame rollover (RollUnitGroupFrame) turns A and B into A' and B'.
// Marker rows of family f, slot k: indexTables[(f * 5 + k) * 2] holds the
// marked unit's own handle, the next row the handle of the marker object
// it carries.
//
// Everything runs on the actor manager's thread: registration in the pair
// steps, the marker update while the action pass deals out the actors.

#include <cstdint>

class CActDataBase;
class PooledList;
struct ActorServices;
struct GroupOutline;
struct UnitGroupBlock;

// Objects farther than this from their owner (x and z) are not registered.
inline constexpr float kEnclosureReach = 20000.0f;

// Add an object to its owner's slot of the family: the owner takes the
// family's first slot without an owner on its first object of the frame; a full slot (32)
// drops its oldest member; from 3 members on the slot is rebuilt as an
// outline. False, nothing changed, for a null argument, an owner outside
// 0..149, an object beyond kEnclosureReach (or at no finite distance), or
// a sixth owner in one frame (a family has five slots).
bool RegisterEnclosureObjectA(CActDataBase* owner, UnitGroupBlock* block, CActDataBase* object);
bool RegisterEnclosureObjectB(CActDataBase* owner, UnitGroupBlock* block, CActDataBase* object);
bool RegisterEnclosureObjectC(CActDataBase* owner, UnitGroupBlock* block, CActDataBase* object);
bool RegisterEnclosureObjectD(CActDataBase* owner, UnitGroupBlock* block, CActDataBase* object);

// One chain of the outline into `out` (emptied first, `from` its first
// vertex): from the current vertex on, the next is the member of greater x
// with the greatest slope (upper) or the smallest (lower), the earlier
// member on a tie, until `to` is reached or no member lies further right.
// A member at the same x straight above (upper) or below (lower) counts as
// the steepest, so corners one above another at either end stay in.
// Vertices beyond out's capacity are dropped. Members naming no object,
// or at no finite place on the ground, are passed over (here and by
// BuildEnclosure).
void BuildEnclosureChain(PooledList* out, const PooledList* members, const CActDataBase* from,
                         const CActDataBase* to, bool upper);
// Replaces the slot's members by their outline: the upper chain from the
// first member of smallest x to the first of largest x (all at one x: to
// the first farthest from it in z), then the lower chain backwards, so
// both ends appear twice; beyond 32 vertices the rest is dropped. The block's two spare lists hold the chains meanwhile.
void BuildEnclosure(GroupOutline* slot, UnitGroupBlock* block);

// The effect entry that marks a unit inside a slot of family B, by the
// owner's current motion id: 1,574..1,606 gives 81, 1,607..1,639 79,
// 1,640..1,709 83, any other 74 (family A's always).
int32_t EnclosureMarkerEffect(int32_t ownerMotionId);

// Marks and unmarks unit `unit` (index 0..149, battle side 0 or 1)
// against every owned slot of families A and B whose owner has another
// side code: inside the outline a unit not yet marked there is marked
// (its handle in the first row, the second -1) and its marker effect
// spawned at its position for it and the owner; a unit that left has its
// live marker object let go of its carrier and deleted the deferred way,
// and both rows -1. A slot of fewer than 3 members clears the unit's rows.
// Anything else (no unit, another index, side 2) is left alone.
void UpdateEnclosureMarkers(UnitGroupBlock* block, CActDataBase* unit);

// The marker object's frame step (the partner of the pair that carries
// it). With a live carrier c, each slot k whose first row at c's index
// names a live mark (family A: object action number 74; B: any other)
// takes the object's handle into its second row, and the object stays.
// Without one, every mark whose second row names this object is cleared
// and the object deleted the deferred way. Nothing for a null argument.
void HandOverEnclosureMarker(UnitGroupBlock* block, CActDataBase* object);

// The owner held a slot of at least 3 members in family A or B last frame
// (A' or B'); false for a null argument or an owner outside 0..149.
bool HadEnclosureLastFrame(const CActDataBase* owner, const UnitGroupBlock* block);

// This file's ActorServices member: the per-unit enclosure check of the
// action pass.
void InstallActorEnclosureServices(ActorServices* services);
