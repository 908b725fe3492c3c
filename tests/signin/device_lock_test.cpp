/*
 * Exercises a lock that is a file holding its owner's pid: taking it, waiting for it, breaking an
 * abandoned one and letting go. The fixture gives each test a directory path that does not exist
 * yet and can plant a lock file of a chosen age. Rivals are a second call in the same thread,
 * other threads, a separate program or a file put there by hand. Waits are measured on the steady
 * clock and get some slack above the expected time.
 */
#include "shared-signin/src/device_lock.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <atomic>
#include <thread>
#include <vector>

#include "signin/child_process.h"
#include "signin/directory_files.h"
#include "support/temporary_folder.h"

namespace kovel::signin {
namespace {

using namespace std::chrono_literals;
using signin_test::read_file;
using signin_test::write_file;
using Clock = std::chrono::steady_clock;

// The limit is strict: exactly 20 s is still fresh, one nanosecond more is stale. A negative age
// comes from a write time ahead of the clock and stays fresh, so -21 s is not taken for 21 s.
TEST(DeviceLockStaleness, OnlyAFileOlderThanTwentySecondsIsAbandoned) {
  struct Case {
    std::chrono::nanoseconds age;
    bool stale;
  };
  const Case cases[] = {
      {0ns, false}, {19s, false}, {20s, false}, {20s + 1ns, true}, {21s, true}, {-1s, false}, {-21s, false},
  };
  for (const auto& [age, stale] : cases)
    EXPECT_EQ(shared_signin::device_lock_is_stale(age), stale) << age.count() << " ns";
}

class DeviceLock : public ::testing::Test {
 protected:
  // The lock file's last write, `offset` from now.
  void age_lock_file(std::chrono::seconds offset) const {
    // Writing sets the file's time to now, so it has to come before utimensat, which then moves
    // the write time and leaves the access time alone.
    write_file(lock_file, "4242\n");
    timespec now{};
    ::clock_gettime(CLOCK_REALTIME, &now);
    const timespec times[2] = {{0, UTIME_OMIT}, {now.tv_sec + offset.count(), now.tv_nsec}};
    ASSERT_EQ(::utimensat(AT_FDCWD, lock_file.c_str(), times, 0), 0);
  }

  testing::TemporaryFolder temporary{"kovel-signin-test-"};
  // Neither level exists at first, so taking the lock has to create both. Declared after temporary
  // because it is built from it.
  const std::filesystem::path directory = temporary / "nested/shared";
  const std::filesystem::path lock_file = directory / "device.lock";
};

TEST_F(DeviceLock, TakingCreatesTheDirectoryAndAFileWithThePidReleasingDeletesIt) {
  {
    auto lock = shared_signin::acquire_device_lock(directory, shared_signin::device_lock_timeout);
    ASSERT_TRUE(lock) << lock.error().text;
    EXPECT_TRUE(lock->armed());
    EXPECT_EQ(lock->lock_path(), lock_file);
    EXPECT_EQ(read_file(lock_file), std::to_string(::getpid()) + "\n");
    EXPECT_EQ(std::filesystem::status(directory).permissions(), std::filesystem::perms::owner_all);
  }
  EXPECT_FALSE(std::filesystem::exists(lock_file));
}

TEST_F(DeviceLock, IsNotReentrantAndTimesOutAfterItsTimeout) {
  auto held = shared_signin::acquire_device_lock(directory, shared_signin::device_lock_timeout);
  ASSERT_TRUE(held);
  const auto start = Clock::now();
  const auto second = shared_signin::acquire_device_lock(directory, 200ms);
  const auto waited = Clock::now() - start;
  ASSERT_FALSE(second);
  EXPECT_EQ(second.error().kind, shared_signin::DeviceLockError::Kind::TimedOut);
  EXPECT_GE(waited, 200ms);
  // The wait may overshoot by one retry pause, plus 100 ms of slack.
  EXPECT_LT(waited, 200ms + shared_signin::device_lock_retry_pause + 100ms);
  EXPECT_TRUE(std::filesystem::exists(lock_file));
}

TEST_F(DeviceLock, BreaksAnAbandonedLockAtOnceButWaitsForAFreshOne) {
  std::filesystem::create_directories(directory);
  struct Case {
    std::chrono::seconds last_write;  // from now
    bool taken;
  };
  const Case cases[] = {{-21s, true}, {-19s, false}, {60s, false}};
  for (const auto& [last_write, taken] : cases) {
    SCOPED_TRACE(last_write.count());
    // Each round plants a file with 4242 in it, so finding this process's pid afterwards shows
    // that the file was replaced. A lock taken here is released when the round ends.
    age_lock_file(last_write);
    // With no time to wait, only a lock that is broken at once is taken.
    auto lock = shared_signin::acquire_device_lock(directory, 0ms);
    EXPECT_EQ(bool(lock), taken);
    if (lock) {
      EXPECT_EQ(read_file(lock_file), std::to_string(::getpid()) + "\n");
    }
  }
}

TEST_F(DeviceLock, ReleaseLeavesALockThatSomebodyElseBrokeAndTook) {
  auto lock = shared_signin::acquire_device_lock(directory, shared_signin::device_lock_timeout);
  ASSERT_TRUE(lock);
  // Another program found it stale, deleted it and made its own.
  write_file(directory / "other", "777\n");
  // The lock path now leads to a different file, which the guard must not delete although the name
  // is the same.
  std::filesystem::rename(directory / "other", lock_file);
  shared_signin::device_lock_release(*lock);
  EXPECT_FALSE(lock->armed());
  EXPECT_EQ(read_file(lock_file), "777\n");
}

TEST_F(DeviceLock, AMovedGuardReleasesOnce) {
  auto lock = shared_signin::acquire_device_lock(directory, shared_signin::device_lock_timeout);
  ASSERT_TRUE(lock);
  {
    // The move has to disarm its source, or that guard would release a second time, when the lock
    // may already have a new owner.
    shared_signin::DeviceLockGuard moved = std::move(*lock);
    EXPECT_FALSE(lock->armed());
    EXPECT_TRUE(moved.armed());
  }
  EXPECT_FALSE(std::filesystem::exists(lock_file));
  auto again = shared_signin::acquire_device_lock(directory, 0ms);
  EXPECT_TRUE(again);
}

TEST_F(DeviceLock, FailsWithTheSystemsTextWhenTheDirectoryCannotBeMade) {
  write_file(temporary / "nested", "a file where a folder should be");
  const auto lock = shared_signin::acquire_device_lock(directory, shared_signin::device_lock_timeout);
  ASSERT_FALSE(lock);
  EXPECT_EQ(lock.error().kind, shared_signin::DeviceLockError::Kind::FileError);
  EXPECT_NE(lock.error().text.find("(os error "), std::string::npos) << lock.error().text;
}

TEST_F(DeviceLock, AWaitingThreadGetsTheLockOnceItsHolderLetsGo) {
  auto held = shared_signin::acquire_device_lock(directory, shared_signin::device_lock_timeout);
  ASSERT_TRUE(held);
  // Taken before the thread starts, so its 300 ms sleep lies wholly inside the measured time.
  const auto start = Clock::now();
  std::thread holder([&] {
    std::this_thread::sleep_for(300ms);
    shared_signin::device_lock_release(*held);
  });
  const auto waiter = shared_signin::acquire_device_lock(directory, shared_signin::device_lock_timeout);
  const auto waited = Clock::now() - start;
  holder.join();
  EXPECT_TRUE(waiter);
  EXPECT_GE(waited, 300ms);
  EXPECT_LT(waited, 2s);
}

TEST_F(DeviceLock, KeepsThreadsApart) {
  std::atomic<int> inside{0};
  std::atomic<int> overlaps{0};
  std::atomic<int> failures{0};
  std::vector<std::thread> threads;
  for (int t = 0; t < 4; ++t) {
    threads.emplace_back([&] {
      for (int round = 0; round < 15; ++round) {
        auto lock = shared_signin::acquire_device_lock(directory, 10s);
        if (!lock) {
          ++failures;
          continue;
        }
        // A count above 0 on entry means another thread is still between its add and its subtract,
        // which the lock should rule out.
        if (inside.fetch_add(1) != 0) ++overlaps;
        std::this_thread::sleep_for(1ms);
        // Has to happen while the lock is held, and the guard gives it up at the end of the round.
        // Any later, the next holder could see the old count and report a false overlap.
        inside.fetch_sub(1);
      }
    });
  }
  for (auto& thread : threads) thread.join();
  EXPECT_EQ(overlaps, 0);
  EXPECT_EQ(failures, 0);
  EXPECT_FALSE(std::filesystem::exists(lock_file));
}

TEST_F(DeviceLock, AnotherProgramHoldingItMakesThisOneGiveUpAfterThreeSeconds) {
  auto holder = signin_test::BackgroundProcess::start({KOVEL_LOCK_HOLDER, directory.string(), "6000"}, {});
  ASSERT_TRUE(holder) << holder.error();
  // The clock starts after the other program has reported that it holds the lock; otherwise this
  // process might take it first.
  ASSERT_EQ((*holder)->read_line(5s), "held");

  const auto start = Clock::now();
  const auto lock = shared_signin::acquire_device_lock(directory, shared_signin::device_lock_timeout);
  const auto waited = Clock::now() - start;
  ASSERT_FALSE(lock);
  EXPECT_EQ(lock.error().kind, shared_signin::DeviceLockError::Kind::TimedOut);
  EXPECT_GE(waited, shared_signin::device_lock_timeout);
  EXPECT_LT(waited, shared_signin::device_lock_timeout + 500ms);
}

}  // namespace
}  // namespace kovel::signin
