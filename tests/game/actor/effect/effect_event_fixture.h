/*
 * Replaces both sides of an effect module: the actor it reads and the services it calls. A test
 * builds an EventNode from specs, joins it to an actor at a chosen frame with WireEventActor and
 * runs the module, whose service calls are then logged in an EffectManagerFake. The service
 * lambdas capture nothing, so those that log reach the fake through the global g_effects. They may
 * therefore run only between the fixture's SetUp, which sets that pointer, and its TearDown, which
 * nulls it.
 */
#pragma once
// The test actor of the effect module tests: a motion-node action with
// settable states, a model with node matrices and a shown switch, a status,
// position and behaviour answering what the effect modules ask, nodes with
// effect events written by the project's writer, and a recording effect
// manager behind the actor services.

#include <gtest/gtest.h>

#include <cstdint>
#include <vector>

#include "engine/core/math/matrix44.h"
#include "engine/core/math/vector4.h"
#include "game/actor/action/act_module_action_mot_node.h"
#include "game/actor/core/act_data.h"
#include "game/actor/core/act_module_behavior_base.h"
#include "game/actor/core/actor_manager.h"
#include "game/actor/core/actor_services.h"
#include "game/actor/effect/motion_effect_events.h"
#include "tests/support/scoped_services.h"
#include "tools/data_writers/motion_effect_event_writer.h"

namespace effect_test {

using datawriters::BuildMotionEffectEvent;
using datawriters::MotionEffectEventSpec;

// ------------------------------------------------------------ the test actor

class EventAction : public CActModuleActionMotNode {
 public:
  bool TestCondition(int32_t) override { return false; }
  // Loads nothing; the node an effect module sees is the one WireEventActor puts into currentNode.
  void LoadNodeTables() override {}
  bool TestActionState(int32_t code) override {
    // The two switches win over the bits: while held is set, code 31 stays true even after
    // SetState(31, false). With a switch off, the code's own bit still decides.
    if ((code == 31 && held) || (code == 33 && dropSlots)) return true;
    return code >= 0 && code < 64 && ((states >> code) & 1) != 0;
  }
  void SetState(int32_t code, bool on) {
    // Changes one bit and keeps the rest: from states 0x5, switching code 1 on gives 0x7 and then
    // code 0 off gives 0x6. The code must be 0 to 63, or the shift is undefined.
    states = on ? (states | (uint64_t{1} << code)) : (states & ~(uint64_t{1} << code));
  }
  uint8_t GetRunningNodeFlagByte() override { return nodeFlagByte; }
  bool TestRunningNodeMark(int32_t mark) override {
    // Marks have their own word, so mark 3 and action state 3 are independent.
    return mark >= 0 && mark < 64 && ((nodeMarks >> mark) & 1) != 0;
  }
  void SetMark(int32_t mark, bool on) {
    nodeMarks = on ? (nodeMarks | (uint64_t{1} << mark)) : (nodeMarks & ~(uint64_t{1} << mark));
  }
  bool held = false;
  bool dropSlots = false;
  uint64_t states = 0;     // bit n: action state n
  uint8_t nodeFlagByte = 0;  // the running node's flag byte
  uint64_t nodeMarks = 0;  // bit n: the running node's mark n
};

class EventModel : public CActModuleModelBase {
 public:
  // Node n sits at (10 n, 0, 0).
  const hxgl::S_MATRIX44* GetNodeMatrix(int32_t node) override {
    // Every call rebuilds the same member, so a pointer from an earlier call shows the newest
    // node: after asking for node 2 and then node 5, both pointers read x = 50. Copy the matrix to
    // compare two nodes.
    matrix = hxgl::S_MATRIX44{};
    matrix.m[0][0] = matrix.m[1][1] = matrix.m[2][2] = matrix.m[3][3] = 1.0f;
    // Row 3 carries the translation, so node 3 sits at x = 30.
    matrix.m[3][0] = 10.0f * static_cast<float>(node);
    return &matrix;
  }
  CActModelObjectBase* GetDrawModelObject() override { return drawObject; }
  int32_t GetNodeCount(bool) override { return nodeCount; }
  bool IsDrawRequested() override { return shown; }
  hxgl::S_MATRIX44 matrix{};
  bool shown = true;
  CActModelObjectBase* drawObject = nullptr;
  // GetNodeMatrix does not look at this count: node 9 still answers x = 90.
  int32_t nodeCount = 8;
};

class EventStatus : public CActModuleStatusBase {
 public:
  // The rider link a test sets in place of the ride pair's record.
  CActDataBase* GetRider() const override { return rider; }
  CActDataBase* rider = nullptr;
  int32_t GetWeaponTypeId() override { return weaponType; }
  int32_t GetModelId() override { return modelId; }
  int32_t GetCharaTypeId() override { return charaType; }
  bool IsAwake() override { return awake; }
  bool IsAwakeCountOver() override { return awakeCountOver; }
  bool IsHoldTimeAOver() override { return holdTimeOver; }
  float GetHitRadius() override { return hitRadius; }
  int32_t weaponType = 3;
  int32_t modelId = -1;
  int32_t charaType = -1;
  bool awake = false;
  bool awakeCountOver = false;
  bool holdTimeOver = false;
  float hitRadius = 10.0f;
};

class EventPosition : public CActModulePositionBase {
 public:
  // The flag is ignored, and the answer does not follow from the heights; a test that lifts the
  // actor has to clear onGround itself.
  bool IsOnGround(bool) override { return onGround; }
  float GetGroundHeight() override { return ground; }
  float GetGridHeight() override { return grid; }
  bool onGround = true;
  float ground = 0.0f;
  float grid = 0.0f;
};

// A behaviour answering the mount, prompt and pending-actor questions.
class EventBehavior : public CActModuleBehaviorBase {
 public:
  bool CanStartClimb() override { return climb; }
  bool IsPlainMountSide() override { return plainSide; }
  bool IsSpecialMountReady() override { return specialMount; }
  bool HasNearGimmick() override { return nearGimmick; }
  int32_t GetMountTarget() override { return mountTarget; }
  bool HasPendingActor() override { return pendingActor >= 0; }
  int32_t GetPendingActor() override { return pendingActor; }
  bool climb = false;
  bool plainSide = false;
  bool specialMount = false;
  bool nearGimmick = false;
  int32_t mountTarget = -1;
  int32_t pendingActor = -1;
};

// Effect is the module a test wants to exercise among scripted neighbours. Behavior can be swapped
// for a test's own class when EventBehavior's answers are not enough.
template <typename Effect, typename Behavior = EventBehavior>
using EventActorOf = CActDataTmpl<EventAction, CActModuleCollisionBase, CActModuleInputBase, EventModel,
                                  CActModuleMotionBase, EventPosition, Effect, Behavior, EventStatus>;

// A node with an effect event list of written records.
struct EventNode {
  explicit EventNode(const std::vector<MotionEffectEventSpec>& specs, int32_t id = 77) {
    for (const MotionEffectEventSpec& spec : specs) bytes.push_back(BuildMotionEffectEvent(spec));
    for (const std::vector<uint8_t>& row : bytes) rows.push_back(row.data());
    // Taken after the last push_back, since rows may move its storage while it grows.
    list.rows = rows.data();
    // Count and total both hold the number of specs; count has 16 bits, so a list must stay below
    // 65,536 records.
    list.count = static_cast<uint16_t>(rows.size());
    list.total = static_cast<uint32_t>(rows.size());
    record.nodeId = id;
    // The record points at this object's own list, and the list at its own rows. A copied or moved
    // EventNode would still point into the old one, so keep it in place and alive while an actor
    // uses it.
    record.effectEvents = &list;
  }
  std::vector<std::vector<uint8_t>> bytes;
  std::vector<const uint8_t*> rows;
  MotNodeEventList list;
  MotNodeRecord record;
};

template <typename Effect, typename Behavior>
void WireEventActor(EventActorOf<Effect, Behavior>* actor, int32_t index, const EventNode* node, float frame) {
  actor->status.owner = actor;
  actor->status.index = index;
  actor->effect.status = &actor->status;
  // Only the address is stored, so the node has to outlive the actor's use of it. Null leaves the
  // actor with no current node.
  actor->action.currentNode = node != nullptr ? &node->record : nullptr;
  // The frame becomes the action's time, with a step of one frame; a test moves on by changing
  // actionTime.
  actor->action.actionTime = frame;
  actor->action.frameStep = 1.0f;
}

// ------------------------------------------------------------ the effect manager

struct Request {
  int32_t id;
  int32_t bone;
  ActionEffectRequest request;
};
struct Footstep {
  int32_t type;
  int32_t material;
};
struct StopByHandle {
  uint32_t id;
  int32_t fade;
};
struct KindCall {
  int32_t kind;
  int32_t fadeOrBone;  // stop: the fade; start: the bone
  // Filled from the caller for a start; a move sets just the placement, and a stop leaves it at
  // its defaults.
  ActionEffectRequest request;
};
struct KeyStop {
  int32_t key, id, fade;
};
struct SoundCall {
  int32_t sound, key;
};
struct ParamsCall {
  uint32_t id;
  hxgl::S_VECTOR4 params;
};
// Calls are sorted into vectors by service, so order is kept within one vector but not between two
// of them.
struct EffectManagerFake {
  std::vector<Request> requests;
  std::vector<int32_t> stopsByKey;
  std::vector<uint32_t> soundStops;
  std::vector<Footstep> footsteps;
  std::vector<StopByHandle> stops;
  // Used as a ring of 32: the 33rd handle takes slot 0 again and changes the value behind the
  // first pointer given out.
  uint32_t handles[32] = {};
  int32_t nextHandle = 0;
  std::vector<int32_t> loadedQueries;  // ids isEffectLoaded was asked about
  std::vector<KindCall> kindStarts;
  std::vector<KindCall> kindStops;
  std::vector<KindCall> kindMoves;
  std::vector<KeyStop> keyStops;       // stopActionEffectOfKey
  std::vector<KeyStop> moves;          // moveActionEffectOfKey (fade unused)
  std::vector<SoundCall> soundStarts;
  std::vector<uint32_t> soundMoves;
  std::vector<ParamsCall> params;
  uint32_t nextSound = 100;
  bool splashRuns = true;
  bool failRequests = false;
  bool libraryHolds = false;
};
// Inline, so the test sources that include this header share one pointer.
inline EffectManagerFake* g_effects = nullptr;

// Effects below 1,000 are the effect root's (one-shot); the footsteps
// are 1420, 1427, 1434, 1441, 1448.
inline void InstallEffectManagerFake(ActorServices* services) {
  // Numbers 0 to 2680 map to themselves and others to -1, so 2681 is refused.
  services->remapEffectId = [](int32_t number) { return number >= 0 && number <= 2680 ? number : -1; };
  // The range takes in the ids between the footsteps too: 1421 counts as loaded here although it
  // has no footstep type.
  services->isEffectRootLoaded = [](int32_t id) { return id < 1000 || (id >= 1420 && id <= 1448); };
  services->isEffectLoaded = [](int32_t id) {
    g_effects->loadedQueries.push_back(id);
    return g_effects->libraryHolds;
  };
  services->footstepTypeOfEffect = [](int32_t id) {
    // The footstep ids lie 7 apart: 1434 gives 14 / 7 = 2, while 1421 leaves a remainder and gives
    // -1.
    return (id >= 1420 && id <= 1448 && (id - 1420) % 7 == 0) ? (id - 1420) / 7 : -1;
  };
  // Any place answers material 5, which is what a footstep test should expect when the module
  // passes the answer on.
  services->groundMaterialAt = [](const hxgl::S_VECTOR4*) { return 5; };
  services->requestActionEffect = [](const ActionEffectRequest* request, int32_t id, int32_t bone) -> uint32_t* {
    // Logged before the failure switch is looked at, so a refused request can still be counted.
    g_effects->requests.push_back({id, bone, *request});
    if (g_effects->failRequests) return nullptr;
    // The handle's low 16 bits carry the effect id under a fixed 5: id 12 becomes 0x0005000C. The
    // stop and parameter services mask those bits to find the id again.
    uint32_t* handle = &g_effects->handles[g_effects->nextHandle++ % 32];
    *handle = (5u << 16) | static_cast<uint32_t>(id);
    return handle;
  };
  services->requestFootstep = [](int32_t type, int32_t material, const ActionEffectRequest*) {
    g_effects->footsteps.push_back({type, material});
  };
  services->stopActionEffectOfHandle = [](uint32_t* handle, int32_t fade) {
    g_effects->stops.push_back({*handle & 0xFFFFu, fade});
  };
  services->stopActionEffectsOfKey = [](int32_t key) { g_effects->stopsByKey.push_back(key); };
  services->requestActionEffectKind = [](int32_t kind, const ActionEffectRequest* request,
                                         int32_t bone) -> uint32_t* {
    g_effects->kindStarts.push_back({kind, bone, *request});
    // Draws from the same ring as requestActionEffect but ignores failRequests. The low bits hold
    // the request's effect id or, when that is negative, the kind: kind 4 with effect id -1 gives
    // 4.
    uint32_t* handle = &g_effects->handles[g_effects->nextHandle++ % 32];
    *handle = (5u << 16) | static_cast<uint32_t>(request->effectId >= 0 ? request->effectId : kind);
    return handle;
  };
  services->moveActionEffectOfKey = [](int32_t key, int32_t id, const hxgl::S_MATRIX44*) {
    g_effects->moves.push_back({key, id, 0});
  };
  services->stopActionEffectKindOfKey = [](int32_t, int32_t kind, int32_t fade) {
    // The key is dropped, so a test can check which kind was stopped but not for whom.
    g_effects->kindStops.push_back({kind, fade, {}});
  };
  services->moveActionEffectKindOfKey = [](int32_t, int32_t kind, const hxgl::S_MATRIX44* placement) {
    ActionEffectRequest moved;
    moved.placement = *placement;
    g_effects->kindMoves.push_back({kind, 0, moved});
  };
  services->stopActionEffectOfKey = [](int32_t key, int32_t id, int32_t fade) {
    g_effects->keyStops.push_back({key, id, fade});
    return 0;
  };
  services->hasActionEffectOfKey = [](int32_t, int32_t) { return g_effects->splashRuns; };
  services->setEffectParams = [](uint32_t* handle, const hxgl::S_VECTOR4* params) {
    g_effects->params.push_back({*handle & 0xFFFFu, *params});
  };
  services->startActionSe = [](int32_t sound, const hxgl::S_VECTOR4*, int32_t key) -> uint32_t {
    g_effects->soundStarts.push_back({sound, key});
    // Answers the number before raising it: the first sound gets 100 and the next 101, which lets
    // a test match moves and stops to starts.
    return g_effects->nextSound++;
  };
  services->moveSound = [](uint32_t handle, const hxgl::S_VECTOR4*) { g_effects->soundMoves.push_back(handle); };
  services->stopLoopingSound = [](uint32_t handle) {
    g_effects->soundStops.push_back(handle);
    return 0;
  };
}

class MotionEffectEventsTest : public ::testing::Test {
 protected:
  void SetUp() override {
    g_effects = &effects_;
    InstallEffectManagerFake(&*services_);
  }
  void TearDown() override {
    // From here on a logging service would write through null, so no effect code may run after
    // this.
    g_effects = nullptr;
    // A test that begins actor frames leaves the views active; the next
    // test starts from the frame globals a fresh process has.
    ResetActorFrameGlobals();
  }

  // Declared before services_, so it is destroyed after it. GoogleTest builds a new fixture object
  // for each test, which starts the logs empty.
  EffectManagerFake effects_;
  ScopedServices<&GetActorServices, &InstallActorServices> services_;
};

// Sets three fields and leaves the rest at the spec's defaults; a test changes those on the
// returned value.
inline MotionEffectEventSpec Event(int16_t effect, uint16_t start, uint16_t end) {
  MotionEffectEventSpec spec;
  spec.effect = effect;
  spec.startFrame = start;
  spec.endFrame = end;
  return spec;
}

}  // namespace effect_test
