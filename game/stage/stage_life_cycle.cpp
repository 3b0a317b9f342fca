// The stage root's life cycle: creating and destroying the root and its
// sets, and loading a stage number into a set.
//
// Sections: sets, the root, loading a set, the frame's set.
//
// Of the eight slot records only the layout (slot 0) and the settings
// (slot 4) are built so far; the other slots stay null and their owners
// add them to Build, Release and Reset in slot order. The singletons the full life cycle makes beside the
// root (the stage job queue, the stage shader set, the area-effect table,
// the preview model and object sets) are not built either: nothing reads
// them yet.

#include <algorithm>

#include "engine/core/memory/program_heap.h"
#include "game/render/frame/render_frame_services.h"
#include "game/render/frame/render_queue.h"
#include "game/stage/stage_environment.h"
#include "game/stage/stage_files.h"
#include "game/stage/stage_layout.h"
#include "game/stage/stage_layout_load.h"
#include "game/stage/stage_root.h"

namespace {

// The root this file made; DestroyStageRoot frees only that one, so a root
// a caller installed from its own storage is never given to the heap.
StageRoot* g_createdStageRoot = nullptr;

// Flags of the current screen's flag word the stage step reads.
constexpr uint32_t kScreenPaused = 0x20;
constexpr uint32_t kScreenPreview = 0x40;

bool IsStageSetIndex(int32_t set) { return set >= 0 && set < kStageSetCount; }
bool IsStageNumber(int32_t number) { return number >= 0 && number < kStageNumberCount; }

// The frame block the render queue is writing; 0 without a queue, where
// the accessors read the default set anyway.
int32_t WriteBlock() {
  const RenderQueue* queue = GetRenderQueue();
  return queue != nullptr ? static_cast<int32_t>(queue->GetWriteIndex() % kStageFrameBuffers) : 0;
}

}  // namespace

// --- sets ---

bool StageSet::Build() {
  Release();
  StageLayout* madeLayout = NewOnProgramHeap<StageLayout>();
  StageSettings* madeSettings = NewOnProgramHeap<StageSettings>();
  if (madeLayout == nullptr || madeSettings == nullptr) {
    DeleteOnProgramHeap(madeLayout);
    DeleteOnProgramHeap(madeSettings);
    return false;
  }
  InitStageLayout(madeLayout);
  layout = madeLayout;
  settings = madeSettings;
  state[kStageSetBuiltByte] = 1;
  return true;
}

void StageSet::Release() {
  // Only Build's records go back to the heap: a set that was not built
  // here (a root a caller filled from its own storage) keeps its pointers.
  if (state[kStageSetBuiltByte] != 0) {
    // The layout's destructor gives its arena back to the program heap.
    DeleteOnProgramHeap(layout);
    layout = nullptr;
    ReleaseStageSettings(settings);
    DeleteOnProgramHeap(settings);
    settings = nullptr;
  }
  state[kStageSetBuiltByte] = 0;
  state[kStageSetLoadedByte] = 0;
}

bool StageSet::Reset() {
  if (layout == nullptr || settings == nullptr) return false;
  return ResetStageLayout(layout) && PrepareStageSettings(settings);
}

// --- the root ---

StageRoot* CreateStageRoot() {
  if (StageRoot* installed = GetStageRoot()) return installed;
  StageRoot* root = NewOnProgramHeap<StageRoot>();
  if (root == nullptr) return nullptr;
  std::fill(std::begin(root->activeSet), std::end(root->activeSet), -1);
  root->pendingSet = -1;
  root->defaultSet = -1;
  root->setCount = 0;
  g_createdStageRoot = root;
  InstallStageRoot(root);
  return root;
}

void DestroyStageRoot() {
  StageRoot* root = GetStageRoot();
  if (root == nullptr) return;
  InstallStageRoot(nullptr);
  root->ReleaseSets();
  if (root == g_createdStageRoot) {
    g_createdStageRoot = nullptr;
    DeleteOnProgramHeap(root);
  }
}

void StageRoot::Create(int32_t setCount) {
  StageRoot* root = CreateStageRoot();
  if (root == nullptr) return;
  // A second Create keeps the root but builds its sets afresh.
  root->BuildSets(setCount);
}

void StageRoot::Destroy() { DestroyStageRoot(); }

void StageRoot::BuildSets(int32_t count) {
  ReleaseSets();
  setCount = std::clamp(count, 1, kStageSetCount);
  std::fill(std::begin(activeSet), std::end(activeSet), -1);
  std::fill(std::begin(ownerOfficer), std::end(ownerOfficer), -1);
  // A set the heap has no room for stays unbuilt; loading it fails.
  for (int32_t i = 0; i < setCount; ++i) sets[i].Build();
}

void StageRoot::ReleaseSets() {
  for (int32_t i = 0; i < kStageSetCount; ++i) {
    sets[i].Release();
    stageNumber[i] = -1;
  }
}

// --- loading a set ---

// The steps of a set load, in order; each ends the load with false when it
// fails:
//   1. the set becomes the default set and the active set of the frame
//      block being written, and takes the stage number;
//   2. its slot records are prepared afresh;
//   3. the layout (LoadStageLayout);
//   4. the stage shaders (not built yet);
//   5. the settings with the stage variant (LoadStageSettings: the light
//      sets and the winds; the shared settings file with the sky and water
//      records and the environment parameter file are not read yet);
//   then the steps whose records are not built yet: the terrain, the
//   model set, the object set with its gimmicks, the object textures, the
//   environment tables, the layout's environment row applied to the
//   settings and the saved gimmick states;
//   finally the loaded flag.
// Until those records exist a set counts as loaded once its layout and
// settings are: a battle then runs on the stage's ground, walls, areas and
// lighting without its models, which is what the rest of the program can
// use today.
bool StageRoot::LoadSet(int32_t number, int32_t set) {
  if (!IsStageSetIndex(set) || set >= setCount || sets[set].state[kStageSetBuiltByte] == 0) return false;
  defaultSet = set;
  activeSet[WriteBlock()] = set;
  stageNumber[set] = number;
  StageSet& target = sets[set];
  // A failed step leaves the set active with its new number and whatever
  // the earlier steps loaded; its loaded flag keeps the last answer.
  if (!target.Reset()) return false;
  if (!LoadStageLayout(number, target.layout)) return false;
  if (!LoadStageSettings(number, target.settings, GetStageVariant())) return false;
  target.state[kStageSetLoadedByte] = 1;
  return true;
}

// --- the frame's set ---

int32_t SelectFrameStageSet(StageRoot* root) {
  if (root == nullptr) return -1;
  const int32_t block = WriteBlock();
  if (IsStageSetIndex(root->pendingSet)) {
    root->defaultSet = root->pendingSet;
    root->activeSet[block] = root->pendingSet;
    root->pendingSet = -1;
    return root->activeSet[block];
  }
  // A block that names no set reads the default, as the accessors do.
  const int32_t current = IsStageSetIndex(root->activeSet[block]) ? root->activeSet[block] : root->defaultSet;
  if (!IsStageSetIndex(current) || !IsStageNumber(root->stageNumber[current])) {
    const int32_t count = std::clamp(root->setCount, 0, kStageSetCount);
    for (int32_t i = 0; i < count; ++i) {
      if (IsStageNumber(root->stageNumber[i])) {
        root->activeSet[block] = i;
        return i;
      }
    }
  }
  root->activeSet[block] = root->defaultSet;
  return root->defaultSet;
}

bool SetActiveStageSet(int32_t index, bool immediate) {
  StageRoot* root = GetStageRoot();
  if (root == nullptr) return false;
  if (immediate) {
    // The callers pass 0..3; anything else would index past the sets, so
    // it is refused rather than stored.
    if (!IsStageSetIndex(index)) return false;
    root->defaultSet = index;
    root->activeSet[WriteBlock()] = index;
    return true;
  }
  if (IsStageSetIndex(root->pendingSet)) return false;
  if (index < 0 || index >= root->setCount || index >= kStageSetCount) return false;
  if (!IsStageNumber(root->stageNumber[index])) return false;
  root->pendingSet = index;
  return true;
}

void StageRoot::Update(float dt) {
  const RenderFrameServices& services = GetRenderFrameServices();
  if (services.currentScreenFlag(kScreenPaused)) return;
  // A preview screen has no root; its gimmicks and objects are stepped
  // with the preview sets, which are not built yet.
  if (services.currentScreenFlag(kScreenPreview)) return;
  StageRoot* root = GetStageRoot();
  if (root == nullptr) return;
  SelectFrameStageSet(root);
  // Only the active set's environment moves; a set with no settings
  // record (a root filled from other storage) has none to move.
  UpdateStageEnvironment(GetCurStageSetSlot4(), dt);
}
