#pragma once
// Interlocked operations (sequentially consistent, as on the original
// platform) and the relaxed loads and stores used for fields that threads
// share without a lock.
//
// The arithmetic ones take 32- and 64-bit integers; Exchange and
// CompareExchange also take pointers. The value arguments are converted to
// the pointee type, so InterlockedExchangeAdd(&int64Field, 1) and
// InterlockedExchange(&pointerField, nullptr) need no casts.

#include <atomic>
#include <concepts>
#include <cstdint>
#include <type_traits>

namespace pf::os {

template <typename T>
concept InterlockedInteger =
    std::integral<T> && !std::same_as<std::remove_cv_t<T>, bool> && (sizeof(T) == 4 || sizeof(T) == 8);

template <typename T>
concept InterlockedWord = InterlockedInteger<T> || std::is_pointer_v<T>;

// Return the new value; wrap around like the original.
template <InterlockedInteger T>
inline T InterlockedIncrement(T* p) {
  return __atomic_add_fetch(p, T{1}, __ATOMIC_SEQ_CST);
}
template <InterlockedInteger T>
inline T InterlockedDecrement(T* p) {
  return __atomic_sub_fetch(p, T{1}, __ATOMIC_SEQ_CST);
}
// Returns the previous value.
template <InterlockedInteger T>
inline T InterlockedExchangeAdd(T* p, std::type_identity_t<T> value) {
  return __atomic_fetch_add(p, value, __ATOMIC_SEQ_CST);
}
// Returns the previous value.
template <InterlockedWord T>
inline T InterlockedExchange(T* p, std::type_identity_t<T> value) {
  return __atomic_exchange_n(p, value, __ATOMIC_SEQ_CST);
}
// Stores `exchange` when *p == comparand; returns the previous value.
template <InterlockedWord T>
inline T InterlockedCompareExchange(T* p, std::type_identity_t<T> exchange,
                                    std::type_identity_t<T> comparand) {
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
inline void Store(T& field, std::type_identity_t<T> value) {
  std::atomic_ref<T>(field).store(value, std::memory_order_relaxed);
}

}  // namespace pf::os
