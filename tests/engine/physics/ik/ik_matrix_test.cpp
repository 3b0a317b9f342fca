// Dense IK matrices: resizing and its buffer reuse, refused allocations,
// transposes and padding, products against plain loops, the dot product's
// fixed summation order; LU decomposition and solve; SOR.

#include "engine/physics/ik/ik_matrix.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <functional>
#include <random>
#include <vector>

#include "engine/physics/ik/ik_lu_factors.h"
#include "tests/engine/core/memory/system_fixture.h"
#include "tests/support/test_allocator.h"

namespace hxgl::test {
namespace {

// Matrices on a TestAllocator; LU pivot rows come from the system object.
class IkMatrixTest : public ::testing::Test {
 protected:
  // Each matrix is freed before the blocks are counted, so a block still live here was lost by the
  // code under test. IkLuTest releases its factors first and then calls this.
  void TearDown() override {
    for (IkMatrix* m : owned_) IkMatrix::Free(m);
    EXPECT_EQ(allocator_.LiveBlocks(), 0);
    EXPECT_EQ(allocator_.BadFrees(), 0);
  }
  // Values fill the matrix row by row. A shorter list leaves the remaining floats as Allocate left
  // them, so the list must not be longer than rows * cols.
  IkMatrix* Make(int32_t rows, int32_t cols, const std::vector<float>& values = {}) {
    auto& m = store_.emplace_back(std::make_unique<IkMatrix>());
    // The allocator has to be set before Allocate, because the buffer comes from it and TearDown
    // counts its blocks.
    m->allocator = &allocator_;
    owned_.push_back(m.get());
    // The last argument reserves a larger buffer; with 0 the capacity is just the size, so a 3 x 4
    // matrix has a capacity of 12.
    EXPECT_TRUE(IkMatrix::Allocate(m.get(), rows, cols, 0));
    for (size_t i = 0; i < values.size(); ++i) m->data[i] = values[i];
    return m.get();
  }
  // Draws come from the caller's generator, so successive calls continue one sequence and a fixed
  // seed repeats the same matrices.
  IkMatrix* Random(int32_t rows, int32_t cols, std::mt19937* random) {
    std::uniform_real_distribution<float> unit(-1.0f, 1.0f);
    IkMatrix* m = Make(rows, cols);
    for (int32_t i = 0; i < rows * cols; ++i) m->data[i] = unit(*random);
    return m;
  }

  SystemArena system_;
  TestAllocator allocator_;
  // The matrices sit behind unique_ptr so that the raw pointers given out by Make stay valid when
  // this vector grows.
  std::vector<std::unique_ptr<IkMatrix>> store_;
  std::vector<IkMatrix*> owned_;
};

// c = b a by a plain loop in double, with the sum of |terms| for a relative
// tolerance.
void IkMatrixPlainProduct(const IkMatrix& a, const IkMatrix& b, std::vector<double>* c,
                          std::vector<double>* magnitude) {
  c->assign(static_cast<size_t>(b.rows) * a.cols, 0.0);
  magnitude->assign(c->size(), 0.0);
  for (int32_t i = 0; i < b.rows; ++i) {
    for (int32_t j = 0; j < a.cols; ++j) {
      for (int32_t k = 0; k < b.cols; ++k) {
        // The product of two floats is exact in double (24 + 24 bits fit into 53), so only the
        // additions round.
        const double term = double{b.At(i, k)} * a.At(k, j);
        (*c)[i * a.cols + j] += term;
        (*magnitude)[i * a.cols + j] += std::fabs(term);
      }
    }
  }
}

// ----------------------------------------------------------- resizing ---

TEST_F(IkMatrixTest, GrowingRowsWithinTheCapacityKeepsTheBuffer) {
  constexpr int32_t kDofs = 7;
  IkMatrix* m = Make(0, 0);
  // No rows yet, but room for 49 floats, which is seven rows of seven.
  ASSERT_TRUE(IkMatrix::Allocate(m, 0, kDofs, kDofs * kDofs));
  EXPECT_EQ(m->capacity, kDofs * kDofs);
  const float* buffer = m->data;
  const int32_t blocks = allocator_.LiveBlocks();
  // The buffer address alone could match after a free and a new allocation; the number of recorded
  // tags would still differ.
  const size_t allocations = allocator_.Tags().size();
  // 5 x 7 = 35 floats fit into the 49 reserved, so no allocation is expected.
  ASSERT_TRUE(IkMatrix::Resize(m, 5, kDofs));
  EXPECT_EQ(m->data, buffer);
  EXPECT_EQ(allocator_.LiveBlocks(), blocks);
  EXPECT_EQ(allocator_.Tags().size(), allocations);
  EXPECT_EQ(m->rows, 5);
  for (int32_t i = 0; i < 5 * kDofs; ++i) ASSERT_EQ(m->data[i], 0.0f) << i;

  // Rows written, then dropped and appended again: the new rows are zero.
  m->At(4, 3) = 9.0f;
  ASSERT_TRUE(IkMatrix::Resize(m, 2, kDofs));
  EXPECT_EQ(m->data, buffer);
  // The 9 written at index 4 * 7 + 3 = 31 may still be in the kept buffer, so growing has to clear
  // the rows it adds.
  ASSERT_TRUE(IkMatrix::Resize(m, 5, kDofs));
  EXPECT_EQ(m->At(4, 3), 0.0f);

  // Past the capacity: exactly the new size, old rows kept.
  m->At(1, 1) = 3.0f;
  // 8 x 7 = 56 exceeds 49, so a new buffer is needed. The capacity becomes 56 with no slack, and
  // the value at (1, 1) has to be carried over.
  ASSERT_TRUE(IkMatrix::Resize(m, 8, kDofs));
  EXPECT_EQ(m->capacity, 8 * kDofs);
  EXPECT_EQ(m->At(1, 1), 3.0f);
  EXPECT_EQ(m->At(7, 6), 0.0f);
  for (const AllocTag& tag : allocator_.Tags()) EXPECT_EQ(tag.kind, uint32_t{ALLOC_KIND_IK});
}

// Rows are stored without gaps, so a new column count changes where each row starts and the kept
// values have to move, even when the buffer is large enough.
TEST_F(IkMatrixTest, ColumnChangeKeepsTheOverlapAndZeroFillsTheRest) {
  IkMatrix* m = Make(3, 4, {1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12});
  // Three rows and two columns overlap: the 5 moves from index 4 to index 2, and the fourth row is
  // new and therefore zero.
  ASSERT_TRUE(IkMatrix::Resize(m, 4, 2));
  EXPECT_EQ(m->capacity, 12);  // the larger of the old capacity and the new size
  const float narrowed[] = {1, 2, 5, 6, 9, 10, 0, 0};
  for (int32_t i = 0; i < 8; ++i) EXPECT_EQ(m->data[i], narrowed[i]) << i;
  // Now 2 x 2 values overlap. Row 1 moves back from index 2 to index 5, and the 3 and 4 dropped by
  // the narrowing do not return.
  ASSERT_TRUE(IkMatrix::Resize(m, 2, 5));
  const float widened[] = {1, 2, 0, 0, 0, 5, 6, 0, 0, 0};
  for (int32_t i = 0; i < 10; ++i) EXPECT_EQ(m->data[i], widened[i]) << i;
  EXPECT_EQ(reinterpret_cast<uintptr_t>(m->data) % 16, 0u);
}

// Each operation must get its memory before it changes the destination, so that a refusal leaves
// the shape, the buffer and the values as they were.
TEST_F(IkMatrixTest, ARefusedAllocationLeavesTheMatrixUnchanged) {
  struct Case {
    const char* name;
    std::function<bool(IkMatrix*, IkMatrix*)> run;  // (destination, other)
  };
  // Each case needs a new block although m already holds 9 floats: the result is larger (2 x 5 =
  // 10, or three rows padded to 8 = 24), or working in place needs a temporary.
  const Case cases[] = {
      {"allocate", [](IkMatrix* m, IkMatrix*) { return IkMatrix::Allocate(m, 6, 6, 0); }},
      {"rows past capacity", [](IkMatrix* m, IkMatrix*) { return IkMatrix::Resize(m, 40, 3); }},
      {"columns", [](IkMatrix* m, IkMatrix*) { return IkMatrix::Resize(m, 2, 5); }},
      {"copy", [](IkMatrix* m, IkMatrix* o) { return IkMatrix::Copy(m, o); }},
      {"transpose", [](IkMatrix* m, IkMatrix* o) { return IkMatrix::Transpose(m, o); }},
      {"transpose in place", [](IkMatrix* m, IkMatrix*) { return IkMatrix::Transpose(m, m); }},
      {"pad in place", [](IkMatrix* m, IkMatrix*) { return IkMatrix::PadColumns(m, m); }},
      {"multiply", [](IkMatrix* m, IkMatrix* o) { return IkMatrix::Multiply(o, m, o); }},
  };
  for (const Case& c : cases) {
    IkMatrix* m = Make(3, 3, {1, 2, 3, 4, 5, 6, 7, 8, 9});
    IkMatrix* other = Make(9, 9);
    // This copies the fields but shares the buffer, so the values need a copy of their own below.
    const IkMatrix before = *m;
    const std::vector<float> values(m->data, m->data + 9);
    const int32_t blocks = allocator_.LiveBlocks();
    allocator_.RefuseAllocation(1);
    EXPECT_FALSE(c.run(m, other)) << c.name;
    // Refusal is switched off again at once, because the next case allocates two new matrices.
    allocator_.RefuseAllocation(0);
    EXPECT_EQ(m->data, before.data) << c.name;
    EXPECT_EQ(m->rows, before.rows) << c.name;
    EXPECT_EQ(m->cols, before.cols) << c.name;
    EXPECT_EQ(m->capacity, before.capacity) << c.name;
    EXPECT_EQ(std::vector<float>(m->data, m->data + 9), values) << c.name;
    // An equal count shows that neither the old buffer was given up nor a temporary left behind.
    EXPECT_EQ(allocator_.LiveBlocks(), blocks) << c.name;
  }
}

// ----------------------------------------- transposes and padding ---

TEST_F(IkMatrixTest, PaddingIsZeroIntoAUsedDestinationAndInPlace) {
  IkMatrix* source = Make(3, 5, {1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 15});
  IkMatrix* dst = Make(8, 8);
  // NaN compares unequal to everything, itself included, so any float the operation fails to write
  // makes the checks below fail.
  for (int32_t i = 0; i < 64; ++i) dst->data[i] = NAN;

  // The 3 x 5 source becomes 5 x 3, and its width is then padded to 8, the next multiple of 8.
  ASSERT_TRUE(IkMatrix::TransposePadded(source, dst));
  ASSERT_EQ(dst->rows, 5);
  ASSERT_EQ(dst->cols, 8);
  for (int32_t j = 0; j < 5; ++j) {
    for (int32_t i = 0; i < 8; ++i) EXPECT_EQ(dst->At(j, i), i < 3 ? source->At(i, j) : 0.0f);
  }
  // The matrix is 5 x 8 now, but its buffer still has the 64 floats of the first 8 x 8, so the
  // whole of it can be filled. The padded result takes 3 x 8 = 24 floats, within the 40 that stay
  // NaN after the resize.
  for (int32_t i = 0; i < 64; ++i) dst->data[i] = NAN;
  ASSERT_TRUE(IkMatrix::Resize(dst, 8, 8));
  ASSERT_TRUE(IkMatrix::PadColumns(source, dst));
  ASSERT_EQ(dst->cols, 8);
  for (int32_t i = 0; i < 3; ++i) {
    for (int32_t j = 0; j < 8; ++j) EXPECT_EQ(dst->At(i, j), j < 5 ? source->At(i, j) : 0.0f);
  }

  // In place: padded through a copy; a width already a multiple of 8 is
  // left alone.
  IkMatrix* same = Make(2, 3, {1, 2, 3, 4, 5, 6});
  // Row 1 moves from index 3 to index 8, and the 16 floats needed exceed the 6 there are.
  ASSERT_TRUE(IkMatrix::PadColumns(same, same));
  const float padded[] = {1, 2, 3, 0, 0, 0, 0, 0, 4, 5, 6, 0, 0, 0, 0, 0};
  for (int32_t i = 0; i < 16; ++i) EXPECT_EQ(same->data[i], padded[i]) << i;
  const float* buffer = same->data;
  ASSERT_TRUE(IkMatrix::PadColumns(same, same));
  EXPECT_EQ(same->data, buffer);

  IkMatrix* square = Make(2, 3, {1, 2, 3, 4, 5, 6});
  // The matrix is 2 x 3 despite its name, so the shape has to swap along with the values: the 2
  // moves from index 1 to index 2.
  ASSERT_TRUE(IkMatrix::Transpose(square, square));
  const float transposed[] = {1, 4, 2, 5, 3, 6};
  ASSERT_EQ(square->rows, 3);
  for (int32_t i = 0; i < 6; ++i) EXPECT_EQ(square->data[i], transposed[i]) << i;
  IkMatrix* copy = Make(1, 1);
  ASSERT_TRUE(IkMatrix::Copy(copy, square));
  EXPECT_EQ(copy->rows, 3);
  EXPECT_EQ(std::memcmp(copy->data, square->data, 6 * sizeof(float)), 0);
  // Copying a matrix onto itself counts as success.
  EXPECT_TRUE(IkMatrix::Copy(copy, copy));
}

// ------------------------------------------------ products and rows ---

TEST_F(IkMatrixTest, MultiplyEqualsAPlainProduct) {
  IkMatrix* b = Make(3, 5, {1, 2, 3, 4, 5, -1, 0, 1, 0, -1, 0.5f, 0.25f, 2, 4, 8});
  IkMatrix* a = Make(5, 1, {1, -1, 2, -2, 3});
  IkMatrix* c = Make(0, 0);
  // The arguments are right factor, result, left factor: c = b a, 3 x 5 by 5 x 1.
  ASSERT_TRUE(IkMatrix::Multiply(a, c, b));
  ASSERT_EQ(c->rows, 3);
  ASSERT_EQ(c->cols, 1);
  // Whole numbers and binary fractions this small are exact in float in any summation order, so
  // equality can be demanded: 12, -2 and 20.25.
  EXPECT_EQ(c->data[0], 1 - 2 + 6 - 8 + 15);
  EXPECT_EQ(c->data[1], -1 + 0 + 2 + 0 - 3);
  EXPECT_EQ(c->data[2], 0.5f - 0.25f + 4 - 8 + 24);

  std::mt19937 random(124);
  // Sizes from 1 to 70 cover widths below 8 as well as those that are and are not multiples of 8.
  std::uniform_int_distribution<int32_t> size(1, 70);
  for (int32_t trial = 0; trial < 40; ++trial) {
    const int32_t rows = size(random), inner = size(random), cols = size(random);
    IkMatrix* left = Random(rows, inner, &random);
    IkMatrix* right = Random(inner, cols, &random);
    std::vector<double> expected, magnitude;
    // The reference has to be computed first, because the product overwrites its left factor.
    IkMatrixPlainProduct(*right, *left, &expected, &magnitude);
    ASSERT_TRUE(IkMatrix::Multiply(right, left, left)) << trial;  // into one of its inputs
    ASSERT_EQ(left->rows, rows);
    ASSERT_EQ(left->cols, cols);
    for (size_t k = 0; k < expected.size(); ++k) {
      // Terms of opposite sign can cancel to nearly nothing, so the error is measured against the
      // sum of their magnitudes: a sum of 20 allows 2e-4, and anything below 1 allows 1e-5.
      ASSERT_NEAR(left->data[k], expected[k], 1e-5 * std::max(1.0, magnitude[k])) << trial << " " << k;
    }
  }
  EXPECT_FALSE(IkMatrix::Multiply(a, c, a));  // 5 x 1 by 5 x 1
}

// Float addition is not associative, so an exact comparison pins the order of the additions.
// Changing that order can change the last bits of a product.
TEST_F(IkMatrixTest, DotProductSumsEightLanesInItsFixedOrder) {
  alignas(16) float a[24];
  alignas(16) float b[24];
  std::mt19937 random(8);
  std::uniform_real_distribution<float> unit(-1000.0f, 1000.0f);
  for (int32_t i = 0; i < 24; ++i) {
    a[i] = unit(random);
    // Every third factor is 10000 times smaller, so terms of very different size meet and another
    // summation order is likely to round differently.
    b[i] = unit(random) * (i % 3 == 0 ? 1e-4f : 1.0f);
  }
  float lane[8] = {};
  for (int32_t k = 0; k < 24; k += 8) {
    // Lane l collects the elements l, l + 8 and l + 16.
    for (int32_t l = 0; l < 8; ++l) lane[l] = lane[l] + a[k + l] * b[k + l];
  }
  const float four[4] = {lane[0] + lane[4], lane[1] + lane[5], lane[2] + lane[6], lane[3] + lane[7]};
  const float expected = (four[0] + four[2]) + (four[1] + four[3]);
  EXPECT_EQ(IkDotPadded(a, b, 24), expected);
  EXPECT_EQ(IkDotPadded(a, b, 0), 0.0f);
}

TEST_F(IkMatrixTest, DivideRowsAndNorm) {
  IkMatrix* m = Make(2, 3, {2, 4, 6, 3, 6, 9});
  IkMatrix* scale = Make(2, 1, {2, 3});
  ASSERT_TRUE(IkMatrix::DivideRows(m, scale));
  const float divided[] = {1, 2, 3, 1, 2, 3};
  for (int32_t i = 0; i < 6; ++i) EXPECT_FLOAT_EQ(m->data[i], divided[i]) << i;
  IkMatrix* three = Make(3, 1, {1, 1, 1});
  // Three divisors do not match two rows, so the call is refused and the rows divided above stay
  // as they are.
  EXPECT_FALSE(IkMatrix::DivideRows(m, three));
  EXPECT_FLOAT_EQ(m->data[0], 1.0f);

  IkMatrix* v = Make(2, 1, {3, 4});
  EXPECT_FLOAT_EQ(IkMatrix::Norm(v), 5.0f);
  // The first column lies at indices 0 and 2; reading the buffer straight through would bring in
  // the 100s.
  IkMatrix* wide = Make(2, 2, {3, 100, 4, 100});  // only the first column counts
  EXPECT_FLOAT_EQ(IkMatrix::Norm(wide), 5.0f);
  IkMatrix empty;
  EXPECT_EQ(IkMatrix::Norm(&empty), 0.0f);
}

// -------------------------------------------------------- LU and SOR ---

class IkLuTest : public IkMatrixTest {
 protected:
  // The factors hold a block of the same allocator, so they must go before the base class counts
  // live blocks.
  void TearDown() override {
    IkLuFactors::Release(&lu_);
    IkMatrixTest::TearDown();
  }
  IkLuFactors lu_ = MakeFactors();
  IkLuFactors MakeFactors() {
    IkLuFactors lu;
    lu.factors.allocator = &allocator_;
    return lu;
  }
};

TEST_F(IkLuTest, DecomposeRefusesAZeroRowAndAnythingNotSquare) {
  IkMatrix* a = Make(3, 3, {1, 2, 3, 0, 0, 0, 4, 5, 7});
  // Row scaling divides by the largest magnitude in a row, and a zero row has none.
  EXPECT_FALSE(IkLuFactors::Decompose(&lu_, a));
  // Nothing is left decomposed for a solve to use.
  IkMatrix* b = Make(3, 1, {1, 2, 3});
  IkMatrix* x = Make(3, 1, {0, 0, 0});
  EXPECT_FALSE(IkLuFactors::Solve(b, &lu_, x));
  IkMatrix* wide = Make(2, 3, {1, 2, 3, 4, 5, 6});
  EXPECT_FALSE(IkLuFactors::Decompose(&lu_, wide));
}

TEST_F(IkLuTest, ZeroPivotBecomesTinyAndTiesTakeTheFirstRow) {
  // Scaled candidates of column 0 tie (1 / 2 and 2 / 4): row 0 stays, and
  // the elimination leaves an exact zero pivot.
  IkMatrix* a = Make(2, 2, {1, 2, 2, 4});
  // Elimination takes twice row 0 from row 1 and leaves 4 - 2 * 2 = 0, which is stored as 1e-20 so
  // that a later division by it stays finite.
  ASSERT_TRUE(IkLuFactors::Decompose(&lu_, a));
  EXPECT_EQ(lu_.pivotRows[0], 0);
  EXPECT_EQ(lu_.sign, 1.0f);
  EXPECT_EQ(lu_.factors.At(1, 1), 1.0e-20f);
  IkMatrix* b = Make(2, 1, {1, 2});
  IkMatrix* x = Make(2, 1);
  ASSERT_TRUE(IkLuFactors::Solve(b, &lu_, x));
  EXPECT_TRUE(std::isfinite(x->data[0]) && std::isfinite(x->data[1]));
  // The matrix is singular and has many solutions, so the test checks the equation x0 + 2 x1 = 1
  // and not particular values.
  EXPECT_FLOAT_EQ(x->data[0] + 2 * x->data[1], 1.0f);

  // A larger scaled candidate below exchanges the rows and flips the sign.
  IkMatrix* swap = Make(2, 2, {1, 4, 3, 1});
  // The scaled candidates are 1 / 4 and 3 / 3, so row 1 becomes the pivot row, and one exchange
  // makes the sign -1.
  ASSERT_TRUE(IkLuFactors::Decompose(&lu_, swap));
  EXPECT_EQ(lu_.pivotRows[0], 1);
  EXPECT_EQ(lu_.sign, -1.0f);
}

TEST_F(IkLuTest, SolvesKnownAndSeededSystems) {
  struct Case {
    std::vector<float> b;
    std::vector<double> x;
  };
  IkMatrix* a = Make(3, 3, {2, 1, 1, 4, -6, 0, -2, 7, 2});
  // One decomposition serves both right-hand sides. For x = (1, 2, 3) they are 2 + 2 + 3 = 7, 4 -
  // 12 = -8 and -2 + 14 + 6 = 18.
  ASSERT_TRUE(IkLuFactors::Decompose(&lu_, a));
  const Case cases[] = {
      {{7, -8, 18}, {1, 2, 3}},
      // Leading zeros on the right-hand side.
      {{0, 0, 16}, {-6, -4, 16}},
  };
  for (const Case& c : cases) {
    IkMatrix* b = Make(3, 1, c.b);
    IkMatrix* x = Make(3, 1);
    ASSERT_TRUE(IkLuFactors::Solve(b, &lu_, x));
    for (int32_t i = 0; i < 3; ++i) EXPECT_NEAR(x->data[i], c.x[i], 1e-4) << i;
  }
  IkMatrix* two = Make(2, 1);
  IkMatrix* three = Make(3, 1);
  // A wrong length is refused on either side, the right-hand side or the solution.
  EXPECT_FALSE(IkLuFactors::Solve(two, &lu_, three));
  EXPECT_FALSE(IkLuFactors::Solve(three, &lu_, two));

  std::mt19937 random(20);
  std::uniform_real_distribution<float> unit(-1.0f, 1.0f);
  for (int32_t trial = 0; trial < 5; ++trial) {
    IkMatrix* m = Random(20, 20, &random);
    std::vector<double> truth(20);
    for (double& t : truth) t = unit(random);
    IkMatrix* b = Make(20, 1);
    for (int32_t i = 0; i < 20; ++i) {
      // The right-hand side is summed in double from a known solution, so it is rounded to float
      // just once.
      double sum = 0;
      for (int32_t k = 0; k < 20; ++k) sum += double{m->At(i, k)} * truth[k];
      b->data[i] = static_cast<float>(sum);
    }
    // The factors held a 3 x 3 matrix before, so the first trial also covers reuse at a larger
    // size.
    ASSERT_TRUE(IkLuFactors::Decompose(&lu_, m));
    EXPECT_EQ(lu_.source, m);
    IkMatrix* x = Make(20, 1);
    ASSERT_TRUE(IkLuFactors::Solve(b, &lu_, x));
    for (int32_t i = 0; i < 20; ++i) EXPECT_NEAR(x->data[i], truth[i], 1e-4) << trial << " " << i;
  }
}

TEST_F(IkLuTest, SorConvergesOnADominantSystemAndRefusesAZeroDiagonal) {
  // Each diagonal entry exceeds the sum of the other magnitudes in its row, for example 12 against
  // 1 + 1 + 3.
  IkMatrix* a = Make(4, 4, {10, 1, 2, 0, 1, 12, -1, 3, 2, -1, 9, 1, 0, 3, 1, 11});
  const double truth[] = {1, -2, 3, 0.5};
  IkMatrix* b = Make(4, 1);
  for (int32_t i = 0; i < 4; ++i) {
    double sum = 0;
    for (int32_t k = 0; k < 4; ++k) sum += a->At(i, k) * truth[k];
    b->data[i] = static_cast<float>(sum);
  }
  // Ten Gauss-Seidel sweeps over-relaxed by 1.5, in double.
  double sweeps[4] = {0, 0, 0, 0};
  for (int32_t sweep = 0; sweep < 10; ++sweep) {
    for (int32_t i = 0; i < 4; ++i) {
      double r = b->data[i];
      for (int32_t k = 0; k < 4; ++k) r -= a->At(i, k) * sweeps[k];
      // The residual r includes the diagonal term, so the correction is added to the old value.
      // The first step gives 1.5 * 14 / 10 = 2.1, and row 1 already uses it: 1.5 * (-24.5 - 2.1) /
      // 12 = -3.325.
      sweeps[i] += 1.5 * r / a->At(i, i);
    }
  }
  IkMatrix* x = Make(4, 1);
  ASSERT_TRUE(IkSor::Solve(a, b, x));
  for (int32_t i = 0; i < 4; ++i) {
    // The tight tolerance pins the sweep count, the factor and the start from zero; the looser one
    // below only asks for closeness to the true solution.
    EXPECT_NEAR(x->data[i], sweeps[i], 1e-5) << i;
    EXPECT_NEAR(x->data[i], truth[i], 5e-3) << i;  // from 0, errors up to 3
  }

  IkMatrix* singular = Make(2, 2, {0, 1, 1, 1});
  IkMatrix* rhs = Make(2, 1, {1, 1});
  IkMatrix* guess = Make(2, 1, {5, 5});
  EXPECT_FALSE(IkSor::Solve(singular, rhs, guess));
  // The guess of 5 is gone although the solve failed: x is zeroed before the diagonal is found to
  // be zero.
  EXPECT_EQ(guess->data[0], 0.0f);
  EXPECT_EQ(guess->data[1], 0.0f);
  IkMatrix* wrong = Make(3, 1, {5, 5, 5});
  EXPECT_FALSE(IkSor::Solve(a, b, wrong));
  // A size mismatch, by contrast, is refused before x is touched.
  EXPECT_EQ(wrong->data[0], 5.0f);
}

}  // namespace
}  // namespace hxgl::test
