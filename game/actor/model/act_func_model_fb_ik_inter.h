#pragma once
// CActFuncModelFbIkInter: a function object that a model template inherits.
// It keeps the interactive IK's job: the id it holds from the IK job-id
// ring (-1 none), its blend state and a pending word (-1 none); the
// release gives the id back (ReleaseInterIkJobId). Its further operations
// come with the model modules.

#include <cstdint>

class CActFuncModelFbIkInter {
 public:
  CActFuncModelFbIkInter() = default;

  int32_t blendState = 0;
  int32_t pendingWord = -1;
  int32_t jobId = -1;
};
