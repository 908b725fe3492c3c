// The shared record's entry in the user's credential store, the Secret
// Service (through libsecret): an item with the attributes "service" and
// "account", the same in every program of the platform, so that
//   secret-tool lookup service <service> account shared
// finds it too. When no Secret Service answers, every operation fails; the
// record is never kept anywhere else.
#pragma once

#include <optional>
#include <string>
#include <string_view>

#include "shared-signin/src/shared_record.h"
#include "util/result.h"

namespace kovel::shared_signin {

struct VaultEntry {
  std::string service;
  std::string account;
};

// The reversed platform domain followed by ".desktop.signin"
// ("ir.kovel.desktop.signin" for kovel.ir), and the account "shared".
VaultEntry vault_entry();

// The stored record; nothing when there is no entry or its text is no
// valid record (the text is left as it is); the store's error text when it
// cannot be read. Of several entries (left by another tool), the newest
// valid record.
Result<std::optional<SharedRecord>> read_shared_record(const VaultEntry& entry);

// Creates the entry or replaces its secret with `text`, leaving it the only
// entry under the two attributes. The caller holds the device lock.
Result<void> store_shared_record(const VaultEntry& entry, std::string_view text);

// Removes every entry under the two attributes; succeeds when there was none.
Result<void> delete_shared_record(const VaultEntry& entry);

}  // namespace kovel::shared_signin
