// The shared record in a real Secret Service: gnome-keyring on a private
// bus, and secret-tool as the other program that must see the same entry.
#include "shared-signin/src/vault.h"

#include <gtest/gtest.h>

#include "signin/child_process.h"
#include "signin/keyring_environment.h"

namespace kovel::signin {
namespace {

using signin_test::run_to_end;

// What `secret-tool lookup` finds under the entry's coordinates; nothing
// when it finds no item.
std::optional<std::string> looked_up(const VaultEntry& entry) {
  const auto found = run_to_end({"secret-tool", "lookup", "service", entry.service, "account", entry.account}, {});
  if (!found || found->exit_code != 0) return std::nullopt;
  return found->out;
}

void stored_by_secret_tool(const VaultEntry& entry, const std::string& text) {
  // secret-tool reads the secret from its standard input, which run_to_end
  // closes at once: it stores the empty text. Go through a shell instead.
  const auto stored =
      run_to_end({"sh", "-c", "printf %s \"$0\" | secret-tool store --label=other service \"$1\" account \"$2\"", text,
                  entry.service, entry.account},
                 {});
  ASSERT_TRUE(stored && stored->exit_code == 0) << (stored ? stored->err : stored.error());
}

class Vault : public ::testing::Test {
 protected:
  void SetUp() override { ASSERT_TRUE(delete_shared_record(entry)); }
  void TearDown() override { ASSERT_TRUE(delete_shared_record(entry)); }

  const VaultEntry entry = vault_entry();
  const SharedRecord record{1, "user-1", "abcdefghijklmnop", 1700000000000};
};

TEST_F(Vault, IsTheReversedPlatformDomainsSigninServiceAndTheSharedAccount) {
  EXPECT_EQ(entry.service, "ir.kovel.desktop.signin");
  EXPECT_EQ(entry.account, "shared");
}

TEST_F(Vault, StoresReadsAndDeletesTheRecordWhereSecretToolFindsIt) {
  const auto none = read_shared_record(entry);
  ASSERT_TRUE(none) << none.error();
  EXPECT_FALSE(*none);

  const std::string text = serialize_shared_record(record);
  ASSERT_TRUE(store_shared_record(entry, text));
  const auto read = read_shared_record(entry);
  ASSERT_TRUE(read) << read.error();
  EXPECT_EQ(*read, record);
  EXPECT_EQ(looked_up(entry), text);

  SharedRecord replacement = record;
  replacement.refresh_token = "ponmlkjihgfedcba";
  ASSERT_TRUE(store_shared_record(entry, serialize_shared_record(replacement)));
  EXPECT_EQ(read_shared_record(entry).value(), replacement);

  ASSERT_TRUE(delete_shared_record(entry));
  EXPECT_FALSE(read_shared_record(entry).value());
  EXPECT_EQ(looked_up(entry), std::nullopt);
  EXPECT_TRUE(delete_shared_record(entry)) << "deleting nothing succeeds";
}

TEST_F(Vault, ReadsWhatAnotherProgramStoredAndSeesNoRecordInBadText) {
  stored_by_secret_tool(entry, serialize_shared_record(record));
  EXPECT_EQ(read_shared_record(entry).value(), record);

  for (const char* bad : {"not json", R"({"v":2,"user_id":"u","refresh_token":"abcdefghijklmnop","updated_at":1})"}) {
    stored_by_secret_tool(entry, bad);
    const auto read = read_shared_record(entry);
    ASSERT_TRUE(read) << read.error();
    EXPECT_FALSE(*read) << bad;
    EXPECT_EQ(looked_up(entry), bad) << "the bad text stays until it is replaced or deleted";
  }
  ASSERT_TRUE(delete_shared_record(entry));
  EXPECT_EQ(looked_up(entry), std::nullopt);
}

}  // namespace
}  // namespace kovel::signin
