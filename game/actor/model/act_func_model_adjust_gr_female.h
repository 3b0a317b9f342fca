#pragma once
// CActFuncModelAdjustGrFemale: a function object that a model template inherits. It
// carries no state yet; its fields and operations come with the model modules.

class CActFuncModelAdjustGrFemale {
 public:
  CActFuncModelAdjustGrFemale() = default;
};
