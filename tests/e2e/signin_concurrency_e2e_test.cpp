// Several programs change one shared record at once against the loopback
// platform, while the test keeps reading the store as another program would:
// the record is always one whole valid record or absent, and the lock is
// never left behind.
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <regex>

#include "e2e/signin_platform.h"
#include "shared-signin/src/device_lock.h"
#include "shared-signin/src/shared_record.h"
#include "shared-signin/src/vault.h"
#include "signin/child_process.h"
#include "support/temporary_folder.h"

namespace kovel::e2e {
namespace {

using namespace std::chrono_literals;
using Clock = std::chrono::steady_clock;

class SigninConcurrency : public SigninPlatform {
 protected:
  void TearDown() override {
    ASSERT_TRUE(shared_signin::delete_shared_record(entry));
    SigninPlatform::TearDown();
  }

  // The age of the lock file, when there is one.
  std::optional<std::chrono::nanoseconds> lock_age() const {
    struct stat status {};
    if (::stat((directory / "device.lock").c_str(), &status) != 0) return std::nullopt;
    const auto written = std::chrono::system_clock::time_point(std::chrono::seconds(status.st_mtim.tv_sec) +
                                                               std::chrono::nanoseconds(status.st_mtim.tv_nsec));
    return std::chrono::system_clock::now() - written;
  }

  const shared_signin::VaultEntry entry = shared_signin::vault_entry();
  testing::TemporaryFolder temporary{"kovel-signin-test-"};
  const std::filesystem::path directory = temporary / "shared";
};

TEST_F(SigninConcurrency, TheStoredRecordIsAlwaysWholeOrAbsentAndTheLockNeverStays) {
  constexpr int workers = 4;
  constexpr int seconds = 8;
  ASSERT_TRUE(shared_signin::store_shared_record(
      entry, R"({"v":1,"user_id":"user-1","refresh_token":"refresh-token-stored-0001","updated_at":5})"));
  std::vector<std::unique_ptr<signin_test::BackgroundProcess>> running;
  for (int i = 0; i < workers; ++i) {
    auto worker = signin_test::BackgroundProcess::start(
        {KOVEL_SIGNIN_WORKER, std::to_string(seconds), std::to_string(i)}, {{"KOVEL_SIGNIN_DIR", directory.string()}});
    ASSERT_TRUE(worker) << worker.error();
    running.push_back(std::move(*worker));
  }

  int whole = 0;
  int absent = 0;
  std::chrono::nanoseconds oldest_lock{0};
  const auto end = Clock::now() + std::chrono::seconds(seconds);
  while (Clock::now() < end) {
    const auto found =
        signin_test::run_to_end({"secret-tool", "lookup", "service", entry.service, "account", entry.account}, {});
    ASSERT_TRUE(found) << found.error();
    if (found->exit_code != 0) {
      ++absent;
    } else {
      const auto record = shared_signin::decode_shared_record(found->out);
      ASSERT_TRUE(record) << "a torn or invalid record: " << found->out;
      EXPECT_EQ(shared_signin::serialize_shared_record(*record), found->out);
      ++whole;
    }
    if (const auto age = lock_age()) oldest_lock = std::max(oldest_lock, *age);
  }

  static const std::regex done(R"(done (\d+) busy (\d+))");
  for (auto& worker : running) {
    const auto line = worker->read_line(30s);
    ASSERT_TRUE(line) << "a worker did not finish";
    std::smatch counts;
    ASSERT_TRUE(std::regex_match(*line, counts, done)) << *line;
    EXPECT_GT(std::stol(counts[1]), 0);
  }
  EXPECT_GT(whole + absent, 0);
  EXPECT_LT(oldest_lock, std::chrono::nanoseconds(shared_signin::device_lock_stale_age));
  EXPECT_FALSE(std::filesystem::exists(directory / "device.lock")) << "the lock stayed";
  EXPECT_TRUE(shared_signin::acquire_device_lock(directory, 0ms)) << "the lock is free";
  ::testing::Test::RecordProperty("whole", whole);
  ::testing::Test::RecordProperty("absent", absent);
}

}  // namespace
}  // namespace kovel::e2e
