#pragma once
// The plain reference the IK benchmarks measure the solver against:
// Gaussian elimination with partial pivoting and back substitution, in
// place on an n x n row-major matrix m and right-hand side y; x gets the
// solution.

#include <cmath>
#include <cstddef>
#include <utility>
#include <vector>

inline void IkPlainGaussSolve(std::vector<float>* matrix, std::vector<float>* right,
                              std::vector<float>* solution, size_t n) {
  std::vector<float>& m = *matrix;
  std::vector<float>& y = *right;
  std::vector<float>& x = *solution;
  for (size_t k = 0; k < n; ++k) {
    size_t p = k;
    for (size_t i = k + 1; i < n; ++i) {
      if (std::fabs(m[i * n + k]) > std::fabs(m[p * n + k])) p = i;
    }
    if (p != k) {
      for (size_t j = 0; j < n; ++j) std::swap(m[p * n + j], m[k * n + j]);
      std::swap(y[p], y[k]);
    }
    for (size_t i = k + 1; i < n; ++i) {
      const float f = m[i * n + k] / m[k * n + k];
      for (size_t j = k; j < n; ++j) m[i * n + j] -= f * m[k * n + j];
      y[i] -= f * y[k];
    }
  }
  for (size_t i = n; i-- > 0;) {
    float sum = y[i];
    for (size_t j = i + 1; j < n; ++j) sum -= m[i * n + j] * x[j];
    x[i] = sum / m[i * n + i];
  }
}
