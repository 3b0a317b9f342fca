/*
 * Checks callables whose arguments are supplied after construction: SetArgument puts a pointer
 * into an indexed cell, GetArgument exposes that cell, and Invoke calls the stored function or
 * member function with what the cells hold. Record copies the pointers it receives into g_seen, so
 * a test can tell what Invoke really passed.
 */
#include "engine/core/lazy_functionoid.h"

#include <gtest/gtest.h>

namespace {

struct Seen {
  int* a = nullptr;
  int* b = nullptr;
};
Seen g_seen;

unsigned Record(int* a, int* b) {
  g_seen = {a, b};
  // 99 marks a call with a null argument and cannot be mistaken for the sum used below, 3 + 4 = 7.
  return a != nullptr && b != nullptr ? static_cast<unsigned>(*a + *b) : 99u;
}

class Counter {
 public:
  unsigned Add(int* value) {
    total_ += *value;
    return static_cast<unsigned>(total_);
  }
  int total_ = 0;
};

// A callable that keeps no cells: the base's GetArgument answers.
class Bare : public gp::LazyFunctionoid<unsigned int> {
 public:
  unsigned int Invoke() override { return 7; }
};

using PlainForm = gp::LazyConcreteFunctionoid<unsigned (*)(int*, int*), void, void>;

TEST(LazyFunctionoid, CellsArePointerSizedAndEndAfterTheLastArgument) {
  PlainForm plain(&Record);
  Bare bare;
  struct Case {
    gp::LazyFunctionoid<unsigned int>* f;
    int32_t k;
    bool present;
  };
  const Case cases[] = {{&plain, 0, true}, {&plain, 1, true}, {&plain, 2, false},
                        {&plain, -1, false}, {&bare, 0, false}};
  for (const Case& c : cases) {
    const gp::ArgumentCell cell = c.f->GetArgument(c.k);
    EXPECT_EQ(cell.storage != nullptr, c.present) << c.k;
    EXPECT_EQ(cell.size, c.present ? sizeof(void*) : 0u) << c.k;
  }
  EXPECT_NE(plain.GetArgument(0).storage, plain.GetArgument(1).storage);
  EXPECT_EQ(bare.Invoke(), 7u);
}

TEST(LazyFunctionoid, InvokeBeforeFillingPassesNullsThenTheFilledArguments) {
  PlainForm plain(&Record);
  // Non-null junk goes in first, so the nulls seen afterwards can only have come from the call.
  g_seen = {reinterpret_cast<int*>(1), reinterpret_cast<int*>(1)};
  EXPECT_EQ(plain.Invoke(), 99u);
  EXPECT_EQ(g_seen.a, nullptr);
  EXPECT_EQ(g_seen.b, nullptr);
  int x = 3, y = 4;
  EXPECT_TRUE(plain.SetArgument(0, &x));
  EXPECT_TRUE(plain.SetArgument(1, &y));
  EXPECT_FALSE(plain.SetArgument(2, &y));
  EXPECT_EQ(plain.Invoke(), 7u);
  EXPECT_EQ(g_seen.a, &x);
  EXPECT_EQ(g_seen.b, &y);
}

TEST(LazyFunctionoid, MemberFormCallsItsObject) {
  Counter first, second;
  gp::LazyConcreteFunctionoid<unsigned (Counter::*)(int*)> bound(&second, &Counter::Add);
  gp::LazyFunctionoid<unsigned int>* f = &bound;
  int five = 5;
  f->SetArgument(0, &five);
  EXPECT_EQ(f->Invoke(), 5u);
  // The cell keeps its pointer after a call, so a second Invoke adds 5 again: 5, then 10.
  EXPECT_EQ(f->Invoke(), 10u);
  EXPECT_EQ(first.total_, 0);
  EXPECT_EQ(second.total_, 10);
}

}  // namespace
