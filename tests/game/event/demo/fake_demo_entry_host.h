/*
 * Stands in for the game world in demo tests: overrides and service lambdas answer from plain
 * public fields the test sets and log requests into vectors the test inspects. Overrides work on
 * their own object, while the service lambdas reach a host through the static current_, which the
 * constructor sets and the destructor puts back. Handlers with text logs go through Call, so their
 * relative order survives in calls; placements, spawns and queued releases have vectors of their
 * own. Nested hosts must be destroyed in reverse order of construction, or current_ and
 * gDemoEventScene are put back to the wrong host.
 */
#pragma once
// A demo entry host that answers from its own fields and records what the
// entry start and playback asked of the world: the host's members below
// the demo layer, and the demo services it installs for its life. It also
// installs an event scene holding its actor, prop and event-object tables
// (unless a test says otherwise) and puts the previous scene back at the
// end.

#include <cstdint>
#include <deque>
#include <string>
#include <vector>

#include "game/event/demo/demo_correction.h"
#include "game/event/demo/demo_entry_host.h"
#include "game/event/demo/demo_event_scene.h"
#include "game/event/demo/demo_object_tables.h"
#include "game/event/demo/demo_services.h"
#include "game/render/frame/render_frame_services.h"
#include "tests/support/scoped_services.h"

class FakeDemoEntryHost : public IDemoEntryHost {
 public:
  // Both previous pointers are read in the initializer list, before the body overwrites the
  // globals they save.
  FakeDemoEntryHost() : previousHost_(current_), previousScene_(gDemoEventScene) {
    current_ = this;
    // Quality (level, item) reads 10 x level + item; the resolution scale 0.5.
    renderFrame->qualityValue = [](int32_t level, int32_t item) { return level * 10 + item; };
    renderFrame->resolutionScale = [] { return 0.5f; };
    InstallDemoServiceFakes();
    // Runs while withTables still has its default of true, so a fresh host has its tables
    // attached.
    AttachTables(&scene);
    gDemoEventScene = &scene;
  }
  // The body puts the globals back before the members are destroyed, so gDemoEventScene no longer
  // points at this scene when its tables go away.
  ~FakeDemoEntryHost() override {
    gDemoEventScene = previousScene_;
    current_ = previousHost_;
  }

  // Gives `target` this host's tables (none without tables).
  void AttachTables(DemoEventScene* target) {
    target->actorTable = withTables ? &actorTable : nullptr;
    target->propTable = withTables ? &propTable : nullptr;
    target->eventObjects = withTables ? &eventObjects : nullptr;
    target->correction = &correction;
  }

  ScopedServices<&GetRenderFrameServices, &InstallRenderFrameServices> renderFrame;
  ScopedServices<&GetDemoServices, &InstallDemoServices> demo;
  DemoEventScene scene;
  CDemoCorrection correction;
  struct Placement {
    int32_t index;
    hxgl::S_VECTOR4 position;
    float facing;
  };

  // Queues the actor-index and object-code rings give out, in order.
  std::deque<int32_t> actorIndices;
  std::deque<int32_t> objectCodes;
  // Read only by AttachTables. A test that clears it must call AttachTables(&scene) again to turn
  // the three table pointers null.
  bool withTables = true;
  DemoActorTable actorTable;
  DemoPropTable propTable;
  DemoEventObjectList eventObjects;
  std::vector<Placement> placements;
  std::vector<int32_t> spawned;
  // Stage, camera, registry, effect and sound calls, in order.
  std::vector<std::string> calls;
  std::vector<int32_t> releasedA;
  std::vector<int32_t> releasedB;
  int32_t viewKind = 0;
  float heading = 0.0f;
  bool skipOpen = false;
  bool playing = true;
  bool handOver = false;
  bool postForced = false;
  int32_t postMode = 0;
  // Holds the last quality set through the demo service; -1 means none was set yet.
  int32_t postQuality = -1;
  bool effectLoaded = false;
  // Shared by both effect-starting services and raised after each use, so the first effect gets
  // 100 and the next 101, whichever service starts it.
  int32_t nextEffectHandle = 100;
  // Set by the test alone: the play and stop handlers log their calls but leave this number as it
  // is.
  int32_t currentBgm = -1;
  int32_t battleBgm[2] = {-1, -1};
  // The motion the registry finds for any id; its frame count and rate,
  // and the positions it samples at frame 0 and at its end.
  char motion = 0;
  int32_t motionFrames = 0;
  float motionRate = 30.0f;
  hxgl::S_VECTOR4 motionStart{0.0f, 0.0f, 0.0f, 1.0f};
  hxgl::S_VECTOR4 motionEnd{0.0f, 0.0f, 0.0f, 1.0f};
  float ground = 0.0f;

  int32_t TakeDemoActorIndex() override { return Take(&actorIndices); }
  int32_t TakeObjectCode() override { return Take(&objectCodes); }
  void PlaceActor(int32_t index, const hxgl::S_VECTOR4& position, float facing) override {
    placements.push_back({index, position, facing});
  }
  void ReleaseActor(int32_t index) override { Call("release actor", index); }
  void ResetDemoActorIndices() override { Call("reset demo indices"); }

  void ResetStageGimmick(int32_t index) override { Call("gimmick reset", index); }
  void ResetStageHeightObjects(int32_t id) override { Call("height objects reset", id); }
  void SetStageGimmickAngle(int32_t n, float angle) override { Call("angle", n, angle); }
  float GroundHeightAt(const hxgl::S_VECTOR4&) override { return ground; }

  int32_t CameraViewKind() override { return viewKind; }
  void RequestCameraView(int32_t request) override { Call("view", request); }
  float CameraHeading() override { return heading; }

  void* FindMotionA(int32_t id) override {
    Call("find A", id);
    return &motion;
  }
  void* FindResourceB(int32_t number, int32_t group) override {
    // The group goes through the float overload, so number 7 in group 2 is logged as "find B 7
    // 2.000000".
    Call("find B", number, static_cast<float>(group));
    return &motion;
  }
  void QueueReleaseA(int32_t id) override { releasedA.push_back(id); }
  void QueueReleaseB(int32_t id) override { releasedB.push_back(id); }
  void ReleaseMotion(void*) override { Call("release motion"); }
  void TickRegistry(float) override {}
  bool HandOverRegistryWork() override { return handOver; }
  // Fills both outputs even when it returns false, which it does while motionFrames is at its
  // default of 0.
  bool DescribeMotion(void*, int32_t* frameCount, float* rate) override {
    *frameCount = motionFrames;
    *rate = motionRate;
    return motionFrames > 0;
  }
  // There is no interpolation: any time other than 0, even one in mid-motion, gives motionEnd.
  void SampleMotionPosition(void*, int32_t fixedTime, hxgl::S_VECTOR4* out) override {
    *out = fixedTime == 0 ? motionStart : motionEnd;
  }

  hxgl::S_VECTOR4 eventView{};

  int32_t CurrentBgmNumber() override { return currentBgm; }
  void BattleBgmNumbers(int32_t* first, int32_t* second) override {
    *first = battleBgm[0];
    *second = battleBgm[1];
  }
  void StopBgm(int32_t ms) override { Call("stop bgm", ms); }
  void StopSecondBgm(int32_t ms) override { Call("stop second bgm", ms); }

  // The calls without the one every step makes (the player's view).
  std::vector<std::string> WorldCalls() const {
    std::vector<std::string> out;
    for (const std::string& c : calls) {
      // rfind with position 0 can match only at the start of the string, so this is a prefix test
      // that drops "event view 0", "event view 1" and so on.
      if (c.rfind("event view", 0) != 0) out.push_back(c);
    }
    return out;
  }
  // Compares the whole entry, number included: "stop bgm 500" matches, "stop bgm" alone does not.
  bool Called(const std::string& call) const {
    for (const std::string& c : calls) {
      if (c == call) return true;
    }
    return false;
  }

 private:
  // The demo services answer from, and record into, the innermost host.
  void InstallDemoServiceFakes() {
    demo->skipQuestionOpen = [] { return current_->skipOpen; };
    demo->scenePlaying = [] { return current_->playing; };
    demo->updateEventView = [](int32_t unit, const hxgl::S_VECTOR4& position, float) {
      current_->Call("event view", unit);
      // Keeps only the latest position; the log entry carries just the unit.
      current_->eventView = position;
    };
    demo->spawnDemoActor = [](int32_t index, const DemoActorHead&) { current_->spawned.push_back(index); };
    demo->setStageGimmickHeight = [](int32_t key, float value) { current_->Call("height", key, value); };
    demo->postEffectForced = [] { return current_->postForced; };
    demo->postEffectMode = [] { return current_->postMode; };
    // Writes the field postEffectMode reads, so a mode the code sets is seen by its next query.
    demo->setPostEffectMode = [](int32_t mode) { current_->postMode = mode; };
    demo->setPostEffectQuality = [](int32_t quality) { current_->postQuality = quality; };
    demo->isEffectLoaded = [](int32_t) { return current_->effectLoaded; };
    demo->startEffectObject = [](int32_t id, const hxgl::S_MATRIX44&) {
      current_->Call("start effect", id);
      return current_->nextEffectHandle++;
    };
    demo->createRootEffect = [](int32_t id, const hxgl::S_MATRIX44* matrix) {
      // The log tells the two forms apart by the matrix pointer alone: "placed effect 5" with a
      // matrix, "loop effect 5" with null.
      current_->Call(matrix != nullptr ? "placed effect" : "loop effect", id);
      return current_->nextEffectHandle++;
    };
    // Answers true for any handle, even one already logged as ended or stopped.
    demo->effectExists = [](int32_t) { return true; };
    demo->advanceEffect = [](int32_t handle, float frames) { current_->Call("advance", handle, frames); };
    demo->endEffect = [](int32_t handle, bool) { current_->Call("end effect", handle); };
    demo->stopEffect = [](int32_t handle, bool) { current_->Call("stop effect", handle); };
    demo->playBgm = [](bool loud, int32_t number, float, float) { current_->Call(loud ? "bgm loud" : "bgm", number); };
    demo->playSecondBgm = [](int32_t code, int32_t number, float, float) {
      // The number comes first and the code second, the reverse of the parameter order; the voice
      // entry below swaps its channel and voice likewise.
      current_->Call("second bgm", number, static_cast<float>(code));
    };
    demo->playVoice = [](int32_t channel, int32_t voice, float, float) {
      current_->Call("voice", voice, static_cast<float>(channel));
    };
  }

  // One pointer for all hosts, null while none exists; the service lambdas dereference it
  // unchecked.
  static inline FakeDemoEntryHost* current_ = nullptr;
  FakeDemoEntryHost* previousHost_;
  DemoEventScene* previousScene_;

  // Hands out queued values from the front, removing each one. An empty queue gives -1, so a test
  // must queue as many values as it expects to be taken.
  static int32_t Take(std::deque<int32_t>* ring) {
    if (ring->empty()) return -1;
    const int32_t v = ring->front();
    ring->pop_front();
    return v;
  }
  void Call(const std::string& what) { calls.push_back(what); }
  void Call(const std::string& what, int32_t n) { calls.push_back(what + " " + std::to_string(n)); }
  void Call(const std::string& what, int32_t n, float v) {
    // std::to_string prints a float with six decimals, so Call("angle", 3, 0.5f) logs "angle 3
    // 0.500000"; expected strings passed to Called must spell that out.
    calls.push_back(what + " " + std::to_string(n) + " " + std::to_string(v));
  }
};
