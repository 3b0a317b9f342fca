#pragma once
// CActFuncStatusModelBase: the model id function of a unit status module,
// either one model id or the 14 part ids of a model built from parts.

#include <cstdint>

inline constexpr int32_t kStatusModelParts = 14;

class CActFuncStatusModelBase {
 public:
  virtual ~CActFuncStatusModelBase() = default;
  virtual void Reset() = 0;
  virtual void SetPartId(int32_t part, int32_t id) = 0;
  virtual void SetId(int32_t id) = 0;
  virtual int32_t GetPartId(int32_t part) = 0;
  virtual int32_t GetId() = 0;
  virtual int32_t GetPartVariant(int32_t part) = 0;
};

// Part indexes are 0..13; the part forms ignore others (and answer -1)
// rather than reach outside their arrays.
inline bool IsStatusModelPart(int32_t part) { return part >= 0 && part < kStatusModelParts; }
