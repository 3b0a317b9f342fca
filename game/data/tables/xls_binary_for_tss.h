#pragma once
// CXLSBinaryForTss: a second XL reader type that nothing creates; kept so
// the type exists with its one operation, the virtual destructor.

class CXLSBinaryForTss {
 public:
  CXLSBinaryForTss() = default;
  virtual ~CXLSBinaryForTss() = default;
};
