#include <gtest/gtest.h>

#include <thread>
#include <vector>

#include "shell/guarded.h"

namespace kovel::shell {
namespace {

TEST(Guarded, SerialisesHoldersAcrossThreads) {
  Guarded<long> total(0);
  std::vector<std::thread> threads;
  for (int t = 0; t < 8; ++t)
    threads.emplace_back([&] {
      for (int i = 0; i < 10000; ++i) {
        auto held = total.lock("busy");
        ASSERT_TRUE(held);
        ++**held;
      }
    });
  for (auto& thread : threads) thread.join();
  EXPECT_EQ(**total.lock("busy"), 80000);
}

TEST(Guarded, BreaksOnlyWhenAHolderLeavesByAnException) {
  Guarded<int> state(1);
  {
    auto held = state.lock("state poisoned");
    ASSERT_TRUE(held);
    auto moved = std::move(held).value();  // a moved-from lock must not count as a holder
  }
  EXPECT_TRUE(state.lock("state poisoned"));

  try {
    // An exception already in flight when the lock is taken is not the holder's.
    try {
      throw std::logic_error("outer");
    } catch (...) {
      auto held = state.lock("state poisoned");
      ASSERT_TRUE(held);
    }
    auto held = state.lock("state poisoned");
    throw std::runtime_error("fault while holding");
  } catch (const std::runtime_error&) {
  }
  const auto after = state.lock("state poisoned");
  ASSERT_FALSE(after);
  EXPECT_EQ(after.error(), "state poisoned");
}

}  // namespace
}  // namespace kovel::shell
