#pragma once
// CActFuncStatusParamBase: a function object that a status template inherits. It
// carries no state yet; its fields and operations come with the status modules.

class CActFuncStatusParamBase {
 public:
  CActFuncStatusParamBase() = default;
};
