// The shared record in a real Secret Service: gnome-keyring on a private
// bus, and secret-tool as the other program that must see the same entry.
#include "shared-signin/src/vault.h"

#include <gtest/gtest.h>

#include <sstream>
#include <vector>

#include "signin/child_process.h"
#include "signin/keyring_environment.h"

namespace kovel::signin {
namespace {

using signin_test::run_to_end;

// What `secret-tool lookup` finds under the entry's coordinates; nothing
// when it finds no item.
std::optional<std::string> looked_up(const shared_signin::VaultEntry& entry) {
  const auto found = run_to_end({"secret-tool", "lookup", "service", entry.service, "account", entry.account}, {});
  if (!found || found->exit_code != 0) return std::nullopt;
  return found->out;
}

// `extra` names one more attribute, so that a second item is made beside
// the first instead of replacing it.
void stored_by_secret_tool(const shared_signin::VaultEntry& entry, const std::string& text,
                           const std::string& extra = "") {
  // secret-tool reads the secret from its standard input, which run_to_end
  // closes at once: it stores the empty text. Go through a shell instead.
  const auto stored = run_to_end(
      {"sh", "-c", "printf %s \"$0\" | secret-tool store --label=other service \"$1\" account \"$2\" ${3:+note \"$3\"}",
       text, entry.service, entry.account, extra},
      {});
  ASSERT_TRUE(stored && stored->exit_code == 0) << (stored ? stored->err : stored.error());
}

// The secrets of every item under the entry's coordinates, as
// `secret-tool search --all` lists them.
std::vector<std::string> all_secrets(const shared_signin::VaultEntry& entry) {
  const auto found = run_to_end(
      {"secret-tool", "search", "--all", "--unlock", "service", entry.service, "account", entry.account}, {});
  std::vector<std::string> secrets;
  if (!found) return secrets;
  std::istringstream lines(found->out + found->err);
  for (std::string line; std::getline(lines, line);)
    if (line.starts_with("secret = ")) secrets.push_back(line.substr(9));
  return secrets;
}

class Vault : public ::testing::Test {
 protected:
  void SetUp() override { ASSERT_TRUE(shared_signin::delete_shared_record(entry)); }
  void TearDown() override { ASSERT_TRUE(shared_signin::delete_shared_record(entry)); }

  const shared_signin::VaultEntry entry = shared_signin::vault_entry();
  const shared_signin::SharedRecord record{1, "user-1", "abcdefghijklmnop", 1700000000000};
};

TEST_F(Vault, IsTheReversedPlatformDomainsSigninServiceAndTheSharedAccount) {
  EXPECT_EQ(entry.service, "ir.kovel.desktop.signin");
  EXPECT_EQ(entry.account, "shared");
}

TEST_F(Vault, StoresReadsAndDeletesTheRecordWhereSecretToolFindsIt) {
  const auto none = shared_signin::read_shared_record(entry);
  ASSERT_TRUE(none) << none.error();
  EXPECT_FALSE(*none);

  const std::string text = shared_signin::serialize_shared_record(record);
  ASSERT_TRUE(store_shared_record(entry, text));
  const auto read = shared_signin::read_shared_record(entry);
  ASSERT_TRUE(read) << read.error();
  EXPECT_EQ(*read, record);
  EXPECT_EQ(looked_up(entry), text);

  shared_signin::SharedRecord replacement = record;
  replacement.refresh_token = "ponmlkjihgfedcba";
  ASSERT_TRUE(store_shared_record(entry, shared_signin::serialize_shared_record(replacement)));
  EXPECT_EQ(shared_signin::read_shared_record(entry).value(), replacement);

  ASSERT_TRUE(shared_signin::delete_shared_record(entry));
  EXPECT_FALSE(shared_signin::read_shared_record(entry).value());
  EXPECT_EQ(looked_up(entry), std::nullopt);
  EXPECT_TRUE(shared_signin::delete_shared_record(entry)) << "deleting nothing succeeds";
}

TEST_F(Vault, ReadsWhatAnotherProgramStoredAndSeesNoRecordInBadText) {
  stored_by_secret_tool(entry, shared_signin::serialize_shared_record(record));
  EXPECT_EQ(shared_signin::read_shared_record(entry).value(), record);

  for (const char* bad : {"not json", R"({"v":2,"user_id":"u","refresh_token":"abcdefghijklmnop","updated_at":1})"}) {
    stored_by_secret_tool(entry, bad);
    const auto read = shared_signin::read_shared_record(entry);
    ASSERT_TRUE(read) << read.error();
    EXPECT_FALSE(*read) << bad;
    EXPECT_EQ(looked_up(entry), bad) << "the bad text stays until it is replaced or deleted";
  }
  ASSERT_TRUE(shared_signin::delete_shared_record(entry));
  EXPECT_EQ(looked_up(entry), std::nullopt);
}

TEST_F(Vault, StoringLeavesOneEntryWhateverMadeTheOthers) {
  shared_signin::SharedRecord stale = record;
  stale.refresh_token = "stale-token-0000";
  stored_by_secret_tool(entry, shared_signin::serialize_shared_record(stale));
  stored_by_secret_tool(entry, shared_signin::serialize_shared_record(stale), "second");
  ASSERT_EQ(all_secrets(entry).size(), 2u);

  shared_signin::SharedRecord renewed = record;
  renewed.refresh_token = "renewed-token-11";
  renewed.updated_at = record.updated_at + 1;
  const std::string text = shared_signin::serialize_shared_record(renewed);
  ASSERT_TRUE(store_shared_record(entry, text));
  EXPECT_EQ(all_secrets(entry), std::vector<std::string>{text});
  EXPECT_EQ(looked_up(entry), text);
  EXPECT_EQ(shared_signin::read_shared_record(entry).value(), renewed);

  stored_by_secret_tool(entry, shared_signin::serialize_shared_record(stale), "third");
  ASSERT_TRUE(shared_signin::delete_shared_record(entry));
  EXPECT_TRUE(all_secrets(entry).empty()) << "a sign-out leaves none behind";
}

TEST_F(Vault, OfSeveralEntriesReadsTheNewestValidRecord) {
  shared_signin::SharedRecord older = record;
  older.refresh_token = "older-token-0000";
  shared_signin::SharedRecord newer = record;
  newer.refresh_token = "newer-token-1111";
  newer.updated_at = record.updated_at + 5000;
  // Newest first and newest last: the order the store lists them in must not matter.
  for (const bool newest_first : {true, false}) {
    ASSERT_TRUE(shared_signin::delete_shared_record(entry));
    stored_by_secret_tool(entry, shared_signin::serialize_shared_record(newest_first ? newer : older));
    stored_by_secret_tool(entry, "not json", "bad");
    stored_by_secret_tool(entry, shared_signin::serialize_shared_record(newest_first ? older : newer), "later");
    EXPECT_EQ(shared_signin::read_shared_record(entry).value(), newer) << newest_first;
  }
}

}  // namespace
}  // namespace kovel::signin
