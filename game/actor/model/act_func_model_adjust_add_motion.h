#pragma once
// CActFuncModelAdjustAddMotion: a function object that a model template inherits. It
// carries no state yet; its fields and operations come with the model modules.

class CActFuncModelAdjustAddMotion {
 public:
  CActFuncModelAdjustAddMotion() = default;
};
