#pragma once
// FakeDrawModel: a model module with a status of its own whose drawing
// answers are plain fields. Handed to a display list (slot 37) it adds one
// opaque node of one mesh and remembers the list; the colour and
// parameter slots count their calls.

#include <cstdint>

#include "game/actor/core/act_module_model_base.h"
#include "game/actor/core/act_module_status_base.h"
#include "game/render/frame/display_list.h"

class FakeDrawModel : public CActModuleModelBase {
 public:
  FakeDrawModel() {
    status = &ownStatus;
    ownStatus.index = 0;
    category = 0;
  }

  bool IsLoaded() override { return ready; }
  bool IsTranslucentInView(int32_t view) override { return translucent[view & 1]; }
  bool HasRimLight() override { return rim; }
  bool IsCulledInView(int32_t view) override { return castsShadow[view & 1]; }
  float GetViewDistance(int32_t) override { return distance; }
  bool IsSideActor() override { return side; }
  bool IsEventActor() override { return event; }
  bool PassesStatusTest() override { return usesParts; }
  CActModelObjectBase* GetDrawSecondModelObject() override { return shadowObject; }
  CActModelObjectBase* GetDrawModelObject() override { return drawObject; }
  const hxgl::S_MATRIX44* GetBoundingBox() override { return &box; }
  void UpdateColours() override { ++colourCalls; }
  void FetchViewTint(int32_t) override { ++paramCalls; }
  void DrawInView(int32_t view, CSceneCoordinatorTemplate* list) override {
    lastView = view;
    lastList = list;
    if (PrimSetNode* node = list->TakeNode()) {
      node->meshes = &mesh;
      node->meshCount = 1;
      node->drawMode = kPrimDrawOpaque;
      list->AddNode(node, 0);
    }
  }

  void SetFlags(uint32_t low) { ownStatus.SetFlags(low, 0); }

  CActModuleStatusBase ownStatus;
  PrimMesh mesh;
  hxgl::S_MATRIX44 box{};  // the shadow matrix; m[3][0] tells models apart
  bool ready = true;
  bool translucent[2] = {false, false};
  bool rim = false;
  bool castsShadow[2] = {true, true};
  float distance = 100.0f;
  bool side = false;
  bool event = false;
  bool usesParts = false;
  CActModelObjectBase* shadowObject = nullptr;
  CActModelObjectBase* drawObject = nullptr;
  int32_t colourCalls = 0;
  int32_t paramCalls = 0;
  int32_t lastView = -1;
  CSceneCoordinatorTemplate* lastList = nullptr;
};
