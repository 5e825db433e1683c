#include "shell/state.h"

#include <gtest/gtest.h>

namespace ov {
namespace {

TEST(PickedFiles, MatchesByComponent) {
  PickedFiles set;
  set.add("C:\\Users\\ayse\\Belgeler\\banka.xlsx");
  set.add("/home/ayse/./ekstre.csv");
  struct Case { const char* path; bool found; };
  const Case cases[] = {
      {"C:/Users/ayse/Belgeler/banka.xlsx", true},   {"C:\\Users\\\\ayse\\Belgeler\\banka.xlsx", true},
      {"C:\\Users\\ayse\\Belgeler\\banka.xlsx\\", true}, {"C:\\users\\ayse\\Belgeler\\banka.xlsx", false},
      {"/home/ayse/ekstre.csv", true},               {"home/ayse/ekstre.csv", false},
      {"/home/x/../ayse/ekstre.csv", false},         {"/home//ayse/ekstre.csv/.", true},
  };
  for (const auto& c : cases) EXPECT_EQ(set.contains(c.path), c.found) << c.path;
  set.poison();
  EXPECT_FALSE(set.contains("/home/ayse/ekstre.csv"));
}

TEST(OperationProgress, OneOperationAtATime) {
  OperationProgress p;
  ASSERT_TRUE(p.begin(OperationKind::Import).has_value());
  p.done = 5;
  auto second = p.begin(OperationKind::ImportUndo);
  ASSERT_FALSE(second.has_value());
  EXPECT_EQ(second.error().code, "operation_in_progress");
  EXPECT_EQ(p.done.load(), 5u);  // the running operation is untouched
  EXPECT_EQ(p.kind.load(), 1);
  p.end();
  EXPECT_TRUE(p.begin(OperationKind::ImportUndo).has_value());
  EXPECT_EQ(p.stage.load(), 1);
  EXPECT_EQ(p.done.load(), 0u);
}

TEST(OperationProgress, AClaimHoldsTheSlotUntilItGoes) {
  OperationProgress p;
  {
    auto claim = p.claim(OperationKind::Import);
    ASSERT_TRUE(claim.has_value());
    OperationClaim moved = std::move(*claim);
    EXPECT_EQ(p.claim(OperationKind::ImportUndo).error().code, "operation_in_progress");
    EXPECT_TRUE(p.active.load());
  }
  EXPECT_FALSE(p.active.load());
  auto claim = p.claim(OperationKind::ImportUndo);
  ASSERT_TRUE(claim.has_value());
  claim->release();
  EXPECT_FALSE(p.active.load());
  ASSERT_TRUE(p.begin(OperationKind::Import).has_value());
  claim->release();  // released once only: the new holder keeps the slot
  EXPECT_TRUE(p.active.load());
}

}  // namespace
}  // namespace ov
