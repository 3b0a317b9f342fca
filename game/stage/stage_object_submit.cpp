/*
 * Turns the stage's groups of parts into sorted draw nodes for one view, and later hands the drawn
 * parts on as shadow casters. Culling writes a linked chain of group indices per view. Submission
 * opens the view's lists, walks that chain (or all groups), tests each part, adds nodes by kind,
 * adds the timed objects and closes the lists. A part's stored view state decides whether it is
 * drawn, so classification has to run before submission for its result to count. The lists, the
 * item counters and the list of submitted parts live in the set's draw lists and are shared by
 * these steps. Shadow items are built from the submitted parts, so they come after the view's
 * submission.
 */
#include "game/stage/stage_object_submit.h"

#include <cmath>
#include <new>

#include "engine/collision/collision_object.h"
#include "engine/collision/spin_lock_guard.h"
#include "engine/core/frame_timer.h"
#include "engine/core/memory/dx9_critical_section.h"
#include "engine/core/memory/alloc_tag.h"
#include "engine/core/memory/i_memory_allocator.h"
#include "engine/gfx/dx9_tex_context.h"
#include "engine/core/math/vector4.h"
#include "engine/physics/cloth/cloth_set.h"
#include "engine/scene/camera.h"
#include "game/actor/collision/collision_queries.h"
#include "game/render/frame/render_frame_services.h"
#include "game/render/frame/shadow_caster_list.h"
#include "game/stage/stage_layout.h"
#include "game/stage/stage_model_set.h"
#include "game/stage/stage_object_lod.h"
#include "game/stage/stage_object_set.h"
#include "game/stage/stage_root.h"
#include "game/stage/stage_services.h"

namespace {

// Game-mode flag of a screen that shows one stage model (the model display).
constexpr uint32_t kGameModeModelDisplay = 0x1000;

bool IsModelDisplay() { return (GetStageServices().gameModeFlags() & kGameModeModelDisplay) != 0; }

// Straight-line distance over x, y and z; w is ignored, so points and box corners can be passed
// whatever their w holds.
float Distance(const hxgl::S_VECTOR4& a, const hxgl::S_VECTOR4& b) {
  const float dx = a.x - b.x;
  const float dy = a.y - b.y;
  const float dz = a.z - b.z;
  return std::sqrt(dx * dx + dy * dy + dz * dz);
}

// The view number indexes fixed per-view arrays, so entry points check it here before touching the
// draw lists.
bool ValidView(int32_t view) { return view >= 0 && view < kStageDrawViews; }

StageObjectDrawLists* ListsOf(StageObjectSet* set) { return set != nullptr ? set->drawLists : nullptr; }

// The key of a draw distance in a list: by the list's depth factor, or,
// while the cut-off holds, by the cut-off distance.
uint32_t BucketOf(const CStageCoordinatorBase* list, float distance) {
  const uint32_t flags = GetStageServices().gameModeFlags();
  const bool cutOff = (flags & (kGameModeDrawCutOffA | kGameModeDrawCutOffB)) != 0 ||
                      GetStageServices().isDemoEventType6();
  float place;
  // A distance that is infinite or not a number skips the cut-off scaling and goes through the
  // list's own depth mapping instead.
  if (cutOff && std::isfinite(distance)) {
    float t = distance / kStageDrawCutOff;
    // Clamping keeps parts past the cut-off in the farthest bucket of the scale. At half the
    // cut-off distance with a bucketScale of 100, t is 0.5 and the place is 50.
    t = t < 0.0f ? 0.0f : (t > 1.0f ? 1.0f : t);
    place = t * list->bucketScale;
  } else {
    place = DepthToBucket(list, distance);
  }
  // A negative place or one that is not a number fails the comparison and lands in bucket 0,
  // because converting such a float to unsigned is undefined.
  const uint32_t bucket = place > 0.0f ? static_cast<uint32_t>(place) : 0u;
  // A list without buckets answers 0, since bucketCount - 1 would wrap around. Otherwise the last
  // bucket takes the overflow: place 70 in a list of 64 gives 63.
  return list->bucketCount == 0 ? 0 : (bucket < list->bucketCount ? bucket : list->bucketCount - 1);
}

// A node for the part's meshes drawn with `object`.
PrimSetNode* BuildNode(CSceneCoordinatorTemplate* list, const StagePartDraw* draw, hxgl::CModelObject* object,
                       const float* colour) {
  // The node copies pointers, not contents: meshes, colour, skin and model object must stay alive
  // and unmoved until the node has been drawn. The object is dereferenced unchecked, so callers
  // pass a non-null one.
  if (draw == nullptr || draw->meshes == nullptr || draw->meshCount == 0) return nullptr;
  PrimSetNode* node = list->TakeNode();
  if (node == nullptr) return nullptr;
  node->meshes = draw->meshes;
  node->meshCount = draw->meshCount;
  node->opaqueCount = draw->opaqueCount;
  node->drawMode = draw->drawMode;
  node->shaderBase = draw->shaderBase;
  node->flags = draw->recordFlags;
  node->meshLevel = 1;
  node->colour = colour;
  node->modelObject = object;
  node->skin = draw->skin;
  node->state.boneMatrices[0] = object->GetBoneMatrices();
  node->state.skinningMode = object->GetSkinningMode();
  node->state.paletteRows = 3;
  return node;
}

// The part's model object as drawn this frame: the alternate one when the
// part asks for it.
CStageModelObject* PartModel(const StagePartDraw* draw) {
  if (draw == nullptr) return nullptr;
  return (draw->submitFlags & kStagePartSubmitAlternate) != 0 ? draw->alternate : draw->model;
}

// Notes the part for the view's shadow items.
void NoteSubmitted(StageObjectDrawLists* lists, int32_t view, StageObjectEntry* part) {
  // A missing or full table drops the part silently; it is still drawn but yields no shadow item.
  if (lists->submitted[view] == nullptr || lists->submittedCount[view] >= lists->submittedCapacity) return;
  lists->submitted[view][lists->submittedCount[view]++] = part;
}

// A draw item of block W for `draw`'s meshes drawn with `model` at `world`,
// added to list `list` of the view at its draw distance.
bool AddModelItem(StageObjectDrawLists* lists, int32_t view, int32_t list, const StagePartDraw* draw,
                  const CStageModelObject* model, const hxgl::S_MATRIX44& world, hxgl::CDX9TexContext* textures,
                  float drawDistance) {
  // A part without a mesh table has nothing to draw: it takes no item.
  if (model == nullptr || draw->meshes == nullptr || draw->meshCount == 0) return false;
  CStageCoordinatorBase* target = &lists->lists[view][list];
  // The list and the frame's item budget are checked before anything is taken from the queue, so a
  // refusal here leaves the counters unchanged.
  if (!target->IsOpen() || lists->frameItems >= kStageDrawItemLimit) return false;
  if (!ReserveCoordinatorSlot(target)) return false;
  StageDrawItem* item = TakeStageDrawItem(GetRenderQueue());
  if (item == nullptr) return false;
  // Counts items taken, whether or not a node follows; setItems below counts only those whose node
  // reached the list.
  ++lists->frameItems;
  ++lists->viewItems[view];
  // The copy brings along the source model's matrix pointers, which is why the bone and root
  // matrices are redirected to the item's own only after this line.
  item->object = *model;
  // The frame's copy draws from its own matrices: the placement as the
  // root and as the static models' one bone.
  item->world[0] = world;
  item->world[1] = world;
  item->object.SetBoneMatrices(item->world, 1);
  item->object.rootMatrix = &item->world[0];
  item->textures = textures;
  item->palette = draw->skin;
  for (int k = 0; k < 8; ++k) item->colour[k] = draw->colour[k];
  // The override replaces just the first two of the eight colours; the other six stay as the part
  // has them.
  if (draw->colourOverride != 0) {
    item->colour[0] = draw->overrideColour[0];
    item->colour[1] = draw->overrideColour[1];
  }
  item->blend = 1.0f;
  item->flags = kStageDrawItemFlags;
  item->draw = draw;
  const RenderQueue* queue = GetRenderQueue();
  item->frameBlock = queue != nullptr ? queue->GetWriteIndex() : 0;
  // The node points into the item, not into the part, so later changes to the part's model
  // matrices or colours do not reach what was submitted.
  PrimSetNode* node = BuildNode(target, draw, &item->object, item->colour);
  if (node == nullptr || !target->AddNode(node, BucketOf(target, drawDistance))) return false;
  ++lists->setItems;
  return true;
}

bool SubmitModelPart(StageObjectSet* set, StageObjectEntry* part, int32_t view, float drawDistance, int32_t list) {
  StageObjectDrawLists* lists = ListsOf(set);
  if (lists == nullptr || part == nullptr || part->draw == nullptr || !ValidView(view)) return false;
  const CStageModelObject* model = PartModel(part->draw);
  if (model == nullptr ||
      !AddModelItem(lists, view, list, part->draw, model, part->worldMatrix, model->textureSet, drawDistance)) {
    // A part that got no node is not noted, so the shadow pass sees only parts that were really
    // added to a list.
    return false;
  }
  NoteSubmitted(lists, view, part);
  return true;
}

// These three callbacks run on raw storage owned by the render queue, hence placement construction
// and explicit destructor calls rather than new and delete.
void ConstructItem(void* item) { new (item) StageDrawItem(); }
void DestroyItem(void* item) { static_cast<StageDrawItem*>(item)->~StageDrawItem(); }
// Destroying before constructing releases what the old item held and gives the next user default
// values instead of leftovers.
void ResetItem(void* item) {
  DestroyItem(item);
  ConstructItem(item);
}

}  // namespace

// ------------------------------------------------------------------ records

DrawItemKind GetStageDrawItemKind() {
  return DrawItemKind{static_cast<uint32_t>(sizeof(StageDrawItem)), static_cast<uint32_t>(alignof(StageDrawItem)),
                      &ConstructItem, &ResetItem, &DestroyItem};
}

// Registers the stage item type with the queue on first use, recognising it by its construct
// callback. If the queue refuses the type, nothing is returned, because the cast below is valid
// only for storage built as StageDrawItem.
StageDrawItem* TakeStageDrawItem(RenderQueue* queue) {
  if (queue == nullptr) return nullptr;
  if (queue->GetDrawItemKind().construct != &ConstructItem &&
      !queue->SetDrawItemKind(GetStageDrawItemKind())) {
    return nullptr;
  }
  return static_cast<StageDrawItem*>(queue->TakeDrawItem());
}

// ---------------------------------------------------------- the visible chain

void RegisterStageVisibleObjects(StageObjectSet* set, int32_t view, const hxgl::S_CAMERA* camera) {
  StageObjectDrawLists* lists = ListsOf(set);
  if (lists == nullptr || !ValidView(view)) return;
  StageVisibleChain& chain = lists->visible[view];
  // Emptied before the early returns, so a call without a camera leaves an empty chain rather than
  // the previous frame's groups.
  chain.head = -1;
  if (chain.next == nullptr || camera == nullptr) return;
  ViewFrustumPlanes planes;
  ExtractFrustumPlanes(&camera->viewProjection, &planes);
  // The next table is indexed by group number, so groups beyond its capacity cannot be linked and
  // are left out.
  const int32_t count = set->groupCount < chain.capacity ? set->groupCount : chain.capacity;
  // The tail points at the slot that receives the next visible index, first the head and then the
  // last group's link, so the order of groups is kept without a special case for the first. With
  // groups 0, 2 and 5 visible: head is 0, next[0] is 2, next[2] is 5 and next[5] is -1.
  int32_t* tail = &chain.head;
  for (int32_t n = 0; n < count; ++n) {
    const StageObjectGroup& group = set->groups[n];
    // Half the box diagonal is the radius of a sphere around the whole box. A box of 6 by 8 by 0
    // has a diagonal of 10 and so a radius of 5.
    const float radius = Distance(group.boxMax, group.boxMin) * 0.5f;
    if (!IsSphereInFrustum(&group.centre, &planes, radius)) continue;
    *tail = n;
    chain.next[n] = -1;
    tail = &chain.next[n];
  }
}

// The stage worker's culling camera: written and read on that worker only.
namespace {
hxgl::S_CAMERA g_cullingCamera{};
bool g_hasCullingCamera = false;
}  // namespace

// Stores a copy, so the caller's camera need not outlive the call. Null only clears the flag,
// which makes RegisterStageViewObjects do nothing until a camera is set again.
void SetStageCullingCamera(const hxgl::S_CAMERA* camera) {
  g_hasCullingCamera = camera != nullptr;
  if (camera != nullptr) g_cullingCamera = *camera;
}

void RegisterStageViewObjects(int32_t view) {
  StageObjectSet* set = GetCurStageSetSlot6();
  if (!g_hasCullingCamera || set == nullptr || set->drawLists == nullptr || !ValidView(view)) return;
  // The chain has to be rebuilt before submission, which walks it. Culling uses the stored camera,
  // while SubmitStageObject tests each group again with the view's own camera.
  RegisterStageVisibleObjects(set, view, &g_cullingCamera);
  SubmitStageObjectsForView(view, set);
}

// ---------------------------------------------------------- the per-view classes

namespace {

// With 0x1000 the model display shows its one model whole.
constexpr uint32_t kGameModeModelDisplayShown = 0x60;
// From this class on a part is drawn at any distance and never culled.
constexpr int32_t kStageUnculledClass = 9;

// Runs the cheap tests first and the occlusion and renderer lookups last. The answer is 0 for a
// part to draw, skipped when it is out of range, or one of the two faded states when it is in
// range but not seen.
uint8_t ClassOfPart(const StageObjectSet* set, const StageObjectEntry* part, int32_t view, float distance,
                    float margin) {
  const uint32_t flags = GetStageServices().gameModeFlags();
  if (IsStagePreviewScreen()) return 0;
  if ((flags & kGameModeModelDisplay) != 0 && (flags & kGameModeModelDisplayShown) != 0) return 0;
  // A part without a definition is of class 0; a negative class byte is
  // taken as 0 too, so it never indexes before the distances.
  int32_t lodClass = part->definition != nullptr ? part->definition->lodClass : 0;
  // Leaves before the distance table is read, so together with the clamp below the index stays
  // within 0 to 8.
  if (lodClass >= kStageUnculledClass) return 0;
  if (lodClass < 0) lodClass = 0;
  // Written so that a distance or margin that is no number is beyond.
  if (set == nullptr) return kStagePartViewSkipped;
  // The part's radius field holds its local box's whole diagonal.
  const float reach = part->radius * 0.5f;
  // The limit is measured to the part's near side by adding its reach. With a class distance of
  // 100, a margin of 10 and a radius field of 8, reach is 4 and the part stays in range up to 114.
  if (!(distance <= set->distances[lodClass] + margin + reach)) return kStagePartViewSkipped;
  const hxgl::S_CAMERA* camera = GetStageServices().viewCamera(view);
  if (camera == nullptr) return kStagePartViewFadedA;
  ViewFrustumPlanes planes;
  ExtractFrustumPlanes(&camera->viewProjection, &planes);
  if (!IsSphereInFrustum(&part->centre, &planes, reach)) return kStagePartViewFadedA;
  // Occlusion has its own state, so a hidden part can be told from one outside the frustum,
  // although submission draws neither.
  if (StageOcclusionTest(&part->centre, view, reach)) return kStagePartViewFadedB;
  // The renderer's visibility bits are kept per object, by its 16-bit index.
  if (part->owner == nullptr) return 0;
  // The mask keeps the low 16 bits: an owner id of 0x12345 is looked up as 0x2345.
  return GetStageServices().objectSeenInView(view, part->owner->id & 0xFFFF) ? 0 : kStagePartViewFadedA;
}

}  // namespace

// The result is returned and also kept per view in the part's draw record, where
// SubmitStageObjectPart reads it. An invalid part or view gives 0 and stores nothing.
uint8_t ClassifyObjectVisibility(const StageObjectSet* set, StageObjectEntry* part, int32_t view, float distance,
                                 float margin) {
  if (part == nullptr || !ValidView(view)) return 0;
  const uint8_t result = ClassOfPart(set, part, view, distance, margin);
  if (part->draw != nullptr) part->draw->viewState[view] = result;
  return result;
}

// ---------------------------------------------------------------- the passes

namespace {

// A view's frame of the lists around one walk over groups: the lists
// opened (false ends here), each group `walk` hands over submitted with the
// drawing bias and the view's fade flag while the frame has fewer than
// 1,024 items, then the timed objects, the lists closed. `walk` calls its
// argument with each group index in turn and stops when it answers false.
template <typename Walk>
bool SubmitGroupsInListFrame(StageObjectSet* set, int32_t view, Walk walk) {
  if (!OpenStageObjectDrawLists(set, view)) return false;
  StageObjectDrawLists* lists = set->drawLists;
  const float bias = GetStageDrawBias();
  const bool fade = lists->fadeFlag[view] != 0;
  walk([&](int32_t n) {
    // This check falls between groups; within a group AddModelItem applies the same limit to each
    // item.
    if (lists->frameItems >= kStageDrawItemLimit) return false;
    SubmitStageObject(set, &set->groups[n], view, bias, fade);
    return true;
  });
  // Timed objects add nodes to the same lists, so they must come before the close. They also use
  // the same item budget and get what the groups left over.
  SubmitTimedSlotObjects(set, view);
  CloseStageObjectDrawLists(set, view);
  return true;
}

}  // namespace

bool SubmitStageObjectsForView(int32_t view, StageObjectSet* set) {
  StageObjectDrawLists* lists = ListsOf(set);
  if (lists == nullptr || !ValidView(view)) return false;
  return SubmitGroupsInListFrame(set, view, [set, lists, view](auto submit) {
    const StageVisibleChain& chain = lists->visible[view];
    // A damaged link (outside the set, or a loop longer than the set) ends
    // the walk rather than running past the groups.
    int32_t steps = 0;
    // The step count starts at 0 and may equal groupCount, so a looping chain in a set of 3 groups
    // ends after 4 submissions. An intact chain ends earlier, at its -1.
    for (int32_t n = chain.head; n >= 0 && n < set->groupCount && n < chain.capacity && steps <= set->groupCount;
         n = chain.next[n], ++steps) {
      if (!submit(n)) break;
    }
  });
}

// Walks every group in index order without needing a visible chain; SubmitStageObject still
// applies range and frustum tests to each.
bool SubmitStageObjectSet(int32_t view, StageObjectSet* set) {
  return SubmitGroupsInListFrame(set, view, [set](auto submit) {
    for (int32_t n = 0; n < set->groupCount && set->groups != nullptr; ++n) {
      if (!submit(n)) break;
    }
  });
}

void SubmitStageObject(StageObjectSet* set, StageObjectGroup* group, int32_t view, float bias, bool fade) {
  if (set == nullptr || group == nullptr || !ValidView(view)) return;
  const hxgl::S_CAMERA* camera = GetStageServices().viewCamera(view);
  if (camera == nullptr) return;
  const float distance = Distance(camera->eye, group->centre);
  // The preview screen and the model display bypass the draw range, but the frustum test below
  // applies to them too.
  if (!IsStagePreviewScreen() && !IsModelDisplay() && IsStageObjectBeyondDrawRange(set, group, distance, bias)) return;
  ViewFrustumPlanes planes;
  ExtractFrustumPlanes(&camera->viewProjection, &planes);
  const float radius = Distance(group->boxMax, group->boxMin) * 0.5f;
  if (!IsSphereInFrustum(&group->centre, &planes, radius)) return;
  if (group->firstEntry == nullptr) return;
  for (int32_t i = 0; i < group->entryCount; ++i) {
    SubmitStageObjectPart(set, &group->firstEntry[i], view, distance, fade);
  }
}

void SubmitStageObjectPart(StageObjectSet* set, StageObjectEntry* part, int32_t view, float distance, bool fade) {
  (void)distance;
  // The part's fade state is the object set's (it moves the per-view state
  // the tests below read); nothing here moves it.
  (void)fade;
  if (part == nullptr || part->draw == nullptr || !ValidView(view)) return;
  StagePartDraw* draw = part->draw;
  if ((draw->submitFlags & (kStagePartSubmitHidden | kStagePartSubmitDisabled)) != 0) return;
  const CStageModelObject* model = PartModel(draw);
  if (model == nullptr || model->modelData == nullptr) return;
  const hxgl::S_CAMERA* camera = GetStageServices().viewCamera(view);
  if (camera == nullptr) return;
  const float partDistance = Distance(camera->eye, part->centre);
  // Stored before the view state is looked at, so the distance is current even for parts that are
  // not drawn.
  draw->viewDistance[view] = partDistance;
  // Skipped parts leave before the distance check, while faded ones pass through it first and can
  // still be reported.
  if (draw->viewState[view] == kStagePartViewSkipped) return;
  // A checkDistance of zero or less turns the check off. Passing it only marks and counts the
  // part; drawing goes on.
  if (draw->checkDistance > 0.0f && partDistance > draw->checkDistance) {
    draw->beyondCheck = 1;
    if (StageObjectDrawLists* lists = ListsOf(set)) ++lists->reportedParts;
  }
  if (draw->viewState[view] == kStagePartViewFadedA || draw->viewState[view] == kStagePartViewFadedB) return;
  // Sorts by the near side of the part's sphere, whose radius is half the radius field. At
  // distance 20 with a field of 30 the result is 5; at distance 10 it would be -5 and becomes 0.
  float drawDistance = partDistance - part->radius * 0.5f;
  if (drawDistance < 0.0f) drawDistance = 0.0f;
  // The cloth flag is tested before the material kind, so a cloth part with an instanced material
  // is still drawn as cloth.
  if ((draw->submitFlags & kStagePartSubmitCloth) != 0) {
    SubmitClothPart(set, part, view, drawDistance);
  } else if (draw->materialKind == kStageMaterialInstanced) {
    SubmitInstancedPart(set, part, view, drawDistance);
  } else {
    SubmitSkinnedPart(set, part, view, drawDistance);
  }
}

// ------------------------------------------------------------ parts by kind

bool SubmitSkinnedPart(StageObjectSet* set, StageObjectEntry* part, int32_t view, float drawDistance) {
  if (part == nullptr) return false;
  const int32_t lodClass = part->definition != nullptr ? part->definition->lodClass : 0;
  // The class picks the list: kStageFarListClass and above go to the far one, and a part without a
  // definition counts as class 0.
  return SubmitModelPart(set, part, view, drawDistance, lodClass >= kStageFarListClass ? kStageListFar : kStageListNear);
}

bool SubmitInstancedPart(StageObjectSet* set, StageObjectEntry* part, int32_t view, float drawDistance) {
  return SubmitModelPart(set, part, view, drawDistance, kStageListInstanced);
}

// Gives the part the first pooled cloth object that has neither model data nor a cloth set. It
// returns false when none is free or the model has no cloth, and UpdateClothPart then tries again
// on its next call.
bool BindClothInstance(StageObjectSet* set, StageObjectEntry* part) {
  if (set == nullptr || part == nullptr || part->draw == nullptr) return false;
  StageModelObjectPools* pools = set->modelObjects;
  const CStageModelObject* model = PartModel(part->draw);
  if (pools == nullptr || pools->cloths == nullptr || model == nullptr || model->modelData == nullptr) return false;
  for (int32_t i = 0; i < kStageClothObjectCount; ++i) {
    CStageClothModelObject* cloth = &pools->cloths[i];
    if (cloth->modelData != nullptr || cloth->clothSet != nullptr) continue;
    hxgl::AttachClothToModel(cloth, set->allocator, model->modelData);
    hxgl::HoldTexContext(&cloth->textureSet, model->textureSet);
    if (cloth->clothSet == nullptr) {
      // A model without cloth leaves the object free for the next part.
      ReleaseStageClothObject(cloth);
      return false;
    }
    // The index and the pointer name the same pool object and are set together, only once the
    // cloth set exists.
    part->clothObject = i;
    part->draw->cloth = cloth;
    return true;
  }
  return false;
}

// Binds a cloth object on first use, then sets the wind, steps the simulation and refreshes the
// colours. Every successful call advances the cloth by one frame's time.
bool UpdateClothPart(StageObjectSet* set, StageObjectEntry* part) {
  if (part == nullptr || part->draw == nullptr) return false;
  if (part->draw->cloth == nullptr && !BindClothInstance(set, part)) return false;
  CStageClothModelObject* cloth = part->draw->cloth;
  if (cloth == nullptr || cloth->clothSet == nullptr) return false;
  float wind[3] = {0.0f, 0.0f, 0.0f};
  if (!IsStagePreviewScreen() && !IsModelDisplay() && part->owner != nullptr) {
    const float at[4] = {part->owner->position.x, part->owner->position.y, part->owner->position.z, 1.0f};
    // A failed query may have written part of the result, so all three components go back to zero.
    if (!GetStageServices().windForceAt(at, wind)) wind[0] = wind[1] = wind[2] = 0.0f;
  }
  cloth->clothSet->SetExternalForce(wind[0], wind[1], wind[2]);
  const float framesPerSecond = GetCurrentFramesPerSecondF();
  // The step is the length of one frame, 1/60 of a second at 60 frames per second. A rate of zero
  // gives a step of zero instead of a division by zero.
  cloth->clothSet->Update(framesPerSecond > 0.0f ? 1.0f / framesPerSecond : 0.0f);
  for (int k = 0; k < 4; ++k) cloth->materialColour[k] = part->draw->colour[k];
  // Elements 4 to 6 of the part's eight colour values feed the controller colour; the first four
  // are the material colour.
  for (int k = 0; k < 3; ++k) cloth->controllerColour[k] = part->draw->colour[4 + k];
  return true;
}

void ApplyClothForce(StageObjectGroup* group, const hxgl::S_VECTOR4* force) {
  if (group == nullptr || force == nullptr || group->firstEntry == nullptr) return;
  for (int32_t i = 0; i < group->entryCount; ++i) {
    const StageObjectEntry& part = group->firstEntry[i];
    CStageClothModelObject* cloth = part.draw != nullptr ? part.draw->cloth : nullptr;
    // Only parts already bound to a cloth object are reached; none is bound here, and the force's
    // w is ignored.
    if (cloth != nullptr && cloth->clothSet != nullptr) cloth->clothSet->SetExternalForce(force->x, force->y, force->z);
  }
}

bool SubmitClothPart(StageObjectSet* set, StageObjectEntry* part, int32_t view, float drawDistance) {
  StageObjectDrawLists* lists = ListsOf(set);
  if (lists == nullptr || part == nullptr || !ValidView(view)) return false;
  // Runs before the list is checked, so the cloth keeps moving even when its list is closed or
  // full.
  if (!UpdateClothPart(set, part)) return false;
  CStageClothCoordinator* target = &lists->cloth[view];
  if (!target->IsOpen() || !ReserveCoordinatorSlot(target)) return false;
  CStageClothModelObject* cloth = part->draw->cloth;
  // Cloth is drawn straight from its pooled object, without a draw item, so it does not count
  // against the frame's item limit.
  PrimSetNode* node = BuildNode(target, part->draw, cloth, cloth->materialColour);
  if (node == nullptr || !target->AddNode(node, BucketOf(target, drawDistance))) return false;
  NoteSubmitted(lists, view, part);
  return true;
}

// ------------------------------------------------------------ timed objects

bool SubmitTimedSlotBone(StageObjectSet* set, int32_t view, const StagePartDraw* draw,
                         const hxgl::S_MATRIX44* world, hxgl::CDX9TexContext* textures, float drawDistance) {
  StageObjectDrawLists* lists = ListsOf(set);
  if (lists == nullptr || draw == nullptr || world == nullptr || !ValidView(view)) return false;
  // Takes the path of ordinary parts into the near list but does not note anything as submitted,
  // so timed objects produce no shadow items through that table.
  return AddModelItem(lists, view, kStageListNear, draw, PartModel(draw), *world, textures, drawDistance);
}

int32_t SubmitTimedSlotObjects(StageObjectSet* set, int32_t view) {
  StageObjectDrawLists* lists = ListsOf(set);
  if (lists == nullptr || set->timedSlots == nullptr || !ValidView(view)) return 0;
  const hxgl::S_CAMERA* camera = GetStageServices().viewCamera(view);
  if (camera == nullptr) return 0;
  ViewFrustumPlanes planes;
  ExtractFrustumPlanes(&camera->viewProjection, &planes);
  const StageModelSet* modelSet = GetCurStageSetSlot5();
  hxgl::CDX9TexContext* fallback = modelSet != nullptr ? modelSet->textureContext : nullptr;
  StageTimedObjectSlots* slots = set->timedSlots;
  // Held until the function returns, on the early exit too, so the slots cannot change under the
  // walk for anyone who takes the same lock.
  LockOrGlobalScope hold(slots->lock);
  int32_t added = 0;
  for (const StageTimedObjectSlot& slot : slots->slots) {
    if (slot.handle > kStageTimedHandleLimit || slot.boneCount <= 0) continue;
    if (!IsSphereInFrustum(&slot.position, &planes, slot.radius)) continue;
    // A slot without its own textures borrows those of the current model set, which may also be
    // null.
    hxgl::CDX9TexContext* textures = slot.textures != nullptr ? slot.textures : fallback;
    // Limits the count to the size of the bone array, whatever the slot claims.
    const int32_t bones = slot.boneCount < kStageTimedSlotBones ? slot.boneCount : kStageTimedSlotBones;
    for (int32_t b = 0; b < bones; ++b) {
      if (lists->frameItems >= kStageDrawItemLimit) return added;
      const StageTimedSlotBone& bone = slot.bones[b];
      if (bone.body == nullptr || bone.draw == nullptr) continue;
      hxgl::S_VECTOR4 centre{};
      hxgl::S_VECTOR4 orientation{};
      {
        // Centre and orientation from one hold, so a step of the physics
        // between them cannot tear the pose.
        hxgl::SpinLockGuard guard(&bone.body->lock);
        hxgl::ShapeGetCentre(&centre, bone.body);
        orientation = bone.body->orientation;
      }
      // The body's centre is relative to the slot, so the slot's position is added to place it in
      // the world; w is 1 because it is a point.
      centre = hxgl::S_VECTOR4{centre.x + slot.position.x, centre.y + slot.position.y,
                               centre.z + slot.position.z, 1.0f};
      hxgl::S_MATRIX44 world;
      hxgl::MatrixFromQuatTrans(&world, &orientation, &centre);
      if (SubmitTimedSlotBone(set, view, bone.draw, &world, textures, Distance(camera->eye, centre))) ++added;
    }
  }
  return added;
}

// -------------------------------------------------------------- shadow items

void SubmitViewShadowItems(StageObjectSet* set, int32_t view, ShadowSubmissionBlock* block) {
  StageObjectDrawLists* lists = ListsOf(set);
  if (lists == nullptr || block == nullptr || !ValidView(view) || lists->submitted[view] == nullptr) return;
  // The shadow item count runs across views and restarts at view 0, so view 0 has to be handled
  // first in a frame.
  if (view == 0) lists->shadowItems = 0;
  for (uint32_t i = 0; i < lists->submittedCount[view] && lists->shadowItems < kStageShadowItemLimit; ++i) {
    StageObjectEntry* part = lists->submitted[view][i];
    const StagePartDraw* draw = part != nullptr ? part->draw : nullptr;
    if (draw == nullptr || PartModel(draw) == nullptr || draw->meshes == nullptr || draw->meshCount == 0 ||
        block->count >= kShadowSubmissionCapacity) {
      // Passes over this part only; the loop runs on to the end of the submitted list.
      continue;
    }
    const bool cloth = (draw->submitFlags & kStagePartSubmitCloth) != 0;
    const void* caster = part;
    if (!cloth) {
      if (lists->frameItems >= kStageDrawItemLimit) continue;
      // A static caster gets its own item, separate from the one used for drawing, with a copy of
      // the placement. It draws on the same frame budget, and if none is left the part casts no
      // shadow.
      StageDrawItem* item = TakeStageDrawItem(GetRenderQueue());
      if (item == nullptr) continue;
      ++lists->frameItems;
      item->object = *PartModel(draw);
      item->world[0] = part->worldMatrix;
      item->world[1] = part->worldMatrix;
      item->object.SetBoneMatrices(item->world, 1);
      item->object.rootMatrix = &item->world[0];
      item->draw = draw;
      for (int k = 0; k < 8; ++k) item->colour[k] = draw->colour[k];
      // Static casters are passed as draw items and cloth casters as stage entries. The kind
      // stored below must match, because AddStageObject casts the untyped pointer by it.
      caster = item;
    } else if (draw->cloth == nullptr) {
      continue;
    }
    // One index serves both arrays, so the matrix and the entry of a caster stay paired.
    const uint32_t n = block->count++;
    block->matrices[n] = part->worldMatrix;
    block->entries[n] = ShadowSubmission{};
    block->entries[n].caster = caster;
    block->entries[n].kind = cloth ? kShadowCasterStageCloth : kShadowCasterStage;
    const uint8_t shadowClass = draw->shadowClass;
    // Classes 1 to 3 and 7 to 9 go into the map. A class 5 part still takes an entry and counts
    // towards the limit, but with skip set to 1.
    const bool intoMap = (shadowClass >= 1 && shadowClass <= 3) || (shadowClass >= 7 && shadowClass <= 9);
    block->entries[n].skip = intoMap ? 0 : 1;
    ++lists->shadowItems;
  }
}

// Expects the caster and kind exactly as SubmitViewShadowItems stored them. An unknown kind builds
// no node and returns false.
bool AddStageObject(CSceneCoordinatorTemplate* coordinator, const void* caster, int32_t kind) {
  if (coordinator == nullptr || caster == nullptr) return false;
  PrimSetNode* node = nullptr;
  if (kind == kShadowCasterStage) {
    auto* item = static_cast<StageDrawItem*>(const_cast<void*>(caster));
    node = BuildNode(coordinator, item->draw, &item->object, item->colour);
  } else if (kind == kShadowCasterStageCloth) {
    const auto* part = static_cast<const StageObjectEntry*>(caster);
    if (part->draw == nullptr || part->draw->cloth == nullptr) return false;
    node = BuildNode(coordinator, part->draw, part->draw->cloth, part->draw->cloth->materialColour);
  }
  // Every caster goes into bucket 0, so distance plays no part in their order.
  return node != nullptr && coordinator->AddNode(node, 0);
}
