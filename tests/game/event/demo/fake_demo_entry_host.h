#pragma once
// A demo entry host that answers from its own fields and records what the
// entry start and playback asked of the world.

#include <cstdint>
#include <deque>
#include <string>
#include <vector>

#include "game/event/demo/demo_entry_host.h"
#include "game/event/demo/demo_object_tables.h"
#include "game/render/frame/render_frame_services.h"
#include "tests/support/scoped_services.h"

class FakeDemoEntryHost : public IDemoEntryHost {
 public:
  FakeDemoEntryHost() {
    // Quality (level, item) reads 10 x level + item; the resolution scale 0.5.
    renderFrame->qualityValue = [](int32_t level, int32_t item) { return level * 10 + item; };
    renderFrame->resolutionScale = [] { return 0.5f; };
  }
  ScopedServices<&GetRenderFrameServices, &InstallRenderFrameServices> renderFrame;
  struct Placement {
    int32_t index;
    hxgl::S_VECTOR4 position;
    float facing;
  };

  // Queues the actor-index and object-code rings give out, in order.
  std::deque<int32_t> actorIndices;
  std::deque<int32_t> objectCodes;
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
  bool gallerySequence = false;
  bool handOver = false;
  float heightCorrection = 0.0f;
  bool postForced = false;
  int32_t postMode = 0;
  int32_t postQuality = -1;
  bool effectLoaded = false;
  int32_t nextEffectHandle = 100;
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
  void SpawnDemoActor(int32_t index, const DemoActorHead&) override { spawned.push_back(index); }
  DemoActorTable* ActorTable() override { return withTables ? &actorTable : nullptr; }
  DemoPropTable* PropTable() override { return withTables ? &propTable : nullptr; }
  DemoEventObjectList* EventObjects() override { return withTables ? &eventObjects : nullptr; }

  void ResetStageGimmick(int32_t index) override { Call("gimmick reset", index); }
  void ResetStageHeightObjects(int32_t id) override { Call("height objects reset", id); }
  void SetStageGimmickAngle(int32_t n, float angle) override { Call("angle", n, angle); }
  void SetStageGimmickHeight(int32_t key, float value) override { Call("height", key, value); }
  float GroundHeightAt(const hxgl::S_VECTOR4&) override { return ground; }

  bool PostEffectForced() override { return postForced; }
  int32_t PostEffectMode() override { return postMode; }
  void SetPostEffectMode(int32_t mode) override { postMode = mode; }
  void SetPostEffectQuality(int32_t quality) override { postQuality = quality; }
  int32_t CameraViewKind() override { return viewKind; }
  void RequestCameraView(int32_t request) override { Call("view", request); }
  float CameraHeading() override { return heading; }
  void SetSceneCameraScale(float) override {}

  void* FindMotionA(int32_t id) override {
    Call("find A", id);
    return &motion;
  }
  void* FindResourceB(int32_t number, int32_t group) override {
    Call("find B", number, static_cast<float>(group));
    return &motion;
  }
  void QueueReleaseA(int32_t id) override { releasedA.push_back(id); }
  void QueueReleaseB(int32_t id) override { releasedB.push_back(id); }
  void ReleaseMotion(void*) override { Call("release motion"); }
  void TickRegistry(float) override {}
  bool HandOverRegistryWork() override { return handOver; }
  bool DescribeMotion(void*, int32_t* frameCount, float* rate) override {
    *frameCount = motionFrames;
    *rate = motionRate;
    return motionFrames > 0;
  }
  void SampleMotionPosition(void*, int32_t fixedTime, hxgl::S_VECTOR4* out) override {
    *out = fixedTime == 0 ? motionStart : motionEnd;
  }

  bool IsSkipQuestionOpen() override { return skipOpen; }
  bool IsScenePlaying() override { return playing; }
  bool IsGallerySequence() override { return gallerySequence; }
  void UpdateCorrection(int32_t, float, float) override {}
  float HeightCorrection() override { return heightCorrection; }
  void UpdateLightingTrack(DemoLightingTrack*, const CurveTable*, float, float) override { Call("lighting"); }
  IDemoFadeCues* Fade() override { return nullptr; }
  void RefreshArmyUnitsForEvent() override {}
  void UpdateEventView(int32_t unit, const hxgl::S_VECTOR4& position, float) override {
    Call("event view", unit);
    eventView = position;
  }
  hxgl::S_VECTOR4 eventView{};

  bool IsEffectLoaded(int32_t) override { return effectLoaded; }
  bool RootHasEffectLoaded(int32_t) override { return false; }
  int32_t StartEffectObject(int32_t id, const hxgl::S_MATRIX44&) override {
    Call("start effect", id);
    return nextEffectHandle++;
  }
  int32_t CreateRootEffect(int32_t id, const hxgl::S_MATRIX44* matrix) override {
    Call(matrix != nullptr ? "placed effect" : "loop effect", id);
    return nextEffectHandle++;
  }
  bool EffectExists(int32_t) override { return true; }
  void AdvanceEffect(int32_t handle, float frames) override { Call("advance", handle, frames); }
  void EndEffect(int32_t handle, bool) override { Call("end effect", handle); }
  void StopEffect(int32_t handle, bool) override { Call("stop effect", handle); }

  void PlayBgm(bool loud, int32_t number, float, float) override { Call(loud ? "bgm loud" : "bgm", number); }
  void PlaySecondBgm(int32_t code, int32_t number, float, float) override {
    Call("second bgm", number, static_cast<float>(code));
  }
  int32_t CurrentBgmNumber() override { return currentBgm; }
  void BattleBgmNumbers(int32_t* first, int32_t* second) override {
    *first = battleBgm[0];
    *second = battleBgm[1];
  }
  void StopBgm(int32_t ms) override { Call("stop bgm", ms); }
  void StopSecondBgm(int32_t ms) override { Call("stop second bgm", ms); }
  void PlayVoice(int32_t channel, int32_t voice, float, float) override {
    Call("voice", voice, static_cast<float>(channel));
  }

  // The calls without the ones every step makes (the player's view and
  // the lighting tracks).
  std::vector<std::string> WorldCalls() const {
    std::vector<std::string> out;
    for (const std::string& c : calls) {
      if (c != "lighting" && c.rfind("event view", 0) != 0) out.push_back(c);
    }
    return out;
  }
  bool Called(const std::string& call) const {
    for (const std::string& c : calls) {
      if (c == call) return true;
    }
    return false;
  }

 private:
  static int32_t Take(std::deque<int32_t>* ring) {
    if (ring->empty()) return -1;
    const int32_t v = ring->front();
    ring->pop_front();
    return v;
  }
  void Call(const std::string& what) { calls.push_back(what); }
  void Call(const std::string& what, int32_t n) { calls.push_back(what + " " + std::to_string(n)); }
  void Call(const std::string& what, int32_t n, float v) {
    calls.push_back(what + " " + std::to_string(n) + " " + std::to_string(v));
  }
};
