#pragma once
// gp::LazyFunctionoid: a type-erased callable that keeps its own argument
// cells. A caller fills each cell through GetArgument, then calls Invoke;
// the engine's callbacks (collision pairs, collision results) are called
// this way, so one record can carry any bound function.
//
// Every cell is pointer-sized and holds a pointer argument; a cell that was
// never written passes null.

#include <cstdint>
#include <tuple>
#include <type_traits>
#include <utility>

namespace gp {

struct ArgumentCell {
  void* storage;  // where the caller writes the argument
  uint32_t size;  // its size in bytes; 0 when there is no such argument
};

template <typename R>
class LazyFunctionoid {
 public:
  // Slot 0.
  virtual ~LazyFunctionoid() = default;
  // Slot 1: calls the bound function with the stored arguments.
  virtual R Invoke() = 0;
  // Slot 2: the cell of argument k, or {null, 0} for an argument the
  // callable does not have.
  virtual ArgumentCell GetArgument(int32_t k) {
    (void)k;
    return {nullptr, 0};
  }

  // Writes `value` into argument k's cell; false when there is no such cell.
  template <typename T>
  bool SetArgument(int32_t k, T* value) {
    const ArgumentCell cell = GetArgument(k);
    if (cell.storage == nullptr || cell.size != sizeof(void*)) return false;
    *static_cast<void**>(cell.storage) = const_cast<void*>(static_cast<const void*>(value));
    return true;
  }
};

// The bound form. F is a plain function pointer or a member function
// pointer whose arguments are all pointers; the two trailing parameters
// keep the template's shape for the engine's bindings and are void.
template <typename F, typename A = void, typename B = void>
class LazyConcreteFunctionoid;

namespace detail {

template <typename R, typename... Args>
class ArgumentCells : public LazyFunctionoid<R> {
 public:
  static_assert((std::is_pointer_v<Args> && ...), "arguments travel in pointer cells");
  ArgumentCell GetArgument(int32_t k) override {
    if (k < 0 || k >= static_cast<int32_t>(sizeof...(Args))) return {nullptr, 0};
    return {&cells_[k], sizeof(void*)};
  }

 protected:
  template <typename Call, std::size_t... I>
  R CallWith(Call&& call, std::index_sequence<I...>) {
    return call(static_cast<Args>(cells_[I])...);
  }
  void* cells_[sizeof...(Args) == 0 ? 1 : sizeof...(Args)] = {};
};

}  // namespace detail

template <typename R, typename... Args, typename A, typename B>
class LazyConcreteFunctionoid<R (*)(Args...), A, B> : public detail::ArgumentCells<R, Args...> {
 public:
  explicit LazyConcreteFunctionoid(R (*function)(Args...)) : function_(function) {}
  R Invoke() override {
    return this->CallWith([this](Args... args) { return function_(args...); },
                          std::index_sequence_for<Args...>{});
  }

 private:
  R (*function_)(Args...);
};

template <typename R, typename C, typename... Args, typename A, typename B>
class LazyConcreteFunctionoid<R (C::*)(Args...), A, B> : public detail::ArgumentCells<R, Args...> {
 public:
  LazyConcreteFunctionoid(C* object, R (C::*method)(Args...)) : object_(object), method_(method) {}
  R Invoke() override {
    return this->CallWith([this](Args... args) { return (object_->*method_)(args...); },
                          std::index_sequence_for<Args...>{});
  }

 private:
  C* object_;
  R (C::*method_)(Args...);
};

}  // namespace gp
