#pragma once
// CActFuncModelIk: a function object that a model template inherits. It
// carries no state yet; its fields and operations come with the model modules.

class CActFuncModelIk {
 public:
  CActFuncModelIk() = default;
};
