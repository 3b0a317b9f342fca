#pragma once
// Interlocked operations (sequentially consistent, as on the original
// platform) and the relaxed loads and stores used for fields that threads
// share without a lock.

#include <atomic>
#include <cstdint>

namespace pf::os {

template <typename T>
inline T InterlockedIncrement(T* p) {
  return __atomic_add_fetch(p, T{1}, __ATOMIC_SEQ_CST);
}
template <typename T>
inline T InterlockedDecrement(T* p) {
  return __atomic_sub_fetch(p, T{1}, __ATOMIC_SEQ_CST);
}
// Returns the previous value.
template <typename T>
inline T InterlockedExchangeAdd(T* p, T value) {
  return __atomic_fetch_add(p, value, __ATOMIC_SEQ_CST);
}
// Returns the previous value.
template <typename T>
inline T InterlockedExchange(T* p, T value) {
  return __atomic_exchange_n(p, value, __ATOMIC_SEQ_CST);
}
// Stores `exchange` when *p == comparand; returns the previous value.
template <typename T>
inline T InterlockedCompareExchange(T* p, T exchange, T comparand) {
  __atomic_compare_exchange_n(p, &comparand, exchange, false, __ATOMIC_SEQ_CST,
                              __ATOMIC_SEQ_CST);
  return comparand;
}

// Relaxed access to a plain field shared between threads.
template <typename T>
inline T Load(const T& field) {
  return std::atomic_ref<T>(const_cast<T&>(field)).load(std::memory_order_relaxed);
}
template <typename T>
inline void Store(T& field, T value) {
  std::atomic_ref<T>(field).store(value, std::memory_order_relaxed);
}

}  // namespace pf::os
