/*
 * Keeps the shared record in the desktop's secret service through libsecret, under the service and
 * account names of a VaultEntry. More than one item can stand under these names, so reading takes
 * the newest item that decodes, and storing deletes the other matches once the new one is in.
 * matching_items does the search for both, and MatchingItems owns what it finds. A library failure
 * ends as an Error, while finding no valid record is a success with an empty value.
 */
#include "shared-signin/src/vault.h"

#include <libsecret/secret.h>

#include <string>
#include <utility>
#include <vector>

#include "config/build_settings.h"

namespace kovel::shared_signin {
namespace {

// Items are matched on their two attributes alone, not on the schema name,
// so an entry made by another tool under the same coordinates counts too.
const SecretSchema* record_schema() {
  // The schema holds a bare pointer to this text, so both are static and the name is made first.
  static const std::string name = vault_entry().service;
  static const SecretSchema schema = [] {
    // Zeroed first, because the library stops at the first attribute without a name.
    SecretSchema made{};
    made.name = name.c_str();
    made.flags = SECRET_SCHEMA_DONT_MATCH_NAME;
    made.attributes[0] = {"service", SECRET_SCHEMA_ATTRIBUTE_STRING};
    made.attributes[1] = {"account", SECRET_SCHEMA_ATTRIBUTE_STRING};
    return made;
  }();
  return &schema;
}

// Takes ownership of a GError and answers its message.
Error take_error(GError* failure) {
  Error taken = error(failure->message);
  g_error_free(failure);
  return taken;
}

// Every item under the entry's two attributes, whatever its schema, unlocked
// and with its secret loaded.
class MatchingItems {
 public:
  explicit MatchingItems(GList* items) : items_(items) {}
  ~MatchingItems() { g_list_free_full(items_, g_object_unref); }
  MatchingItems(MatchingItems&& other) noexcept : items_(std::exchange(other.items_, nullptr)) {}
  MatchingItems(const MatchingItems&) = delete;
  MatchingItems& operator=(const MatchingItems&) = delete;
  MatchingItems& operator=(MatchingItems&&) = delete;

  // The pointers are borrowed and last only as long as this object.
  std::vector<SecretItem*> list() const {
    std::vector<SecretItem*> items;
    for (GList* at = items_; at; at = at->next) items.push_back(SECRET_ITEM(at->data));
    return items;
  }

 private:
  GList* items_;
};

Result<MatchingItems> matching_items(const VaultEntry& entry) {
  GError* failure = nullptr;
  SecretService* service = secret_service_get_sync(SECRET_SERVICE_NONE, nullptr, &failure);
  if (!service) return take_error(failure);
  GHashTable* attributes = secret_attributes_build(record_schema(), "service", entry.service.c_str(), "account",
                                                   entry.account.c_str(), nullptr);
  // Without SECRET_SEARCH_ALL only one match would come back, and a locked item would have no
  // secret to read. Unlocking may prompt the user and so block.
  const auto flags =
      static_cast<SecretSearchFlags>(SECRET_SEARCH_ALL | SECRET_SEARCH_UNLOCK | SECRET_SEARCH_LOAD_SECRETS);
  GList* items = secret_service_search_sync(service, record_schema(), attributes, flags, nullptr, &failure);
  g_hash_table_unref(attributes);
  g_object_unref(service);
  // An empty result is also a null list, so only `failure` tells an error from no match.
  if (failure) {
    g_list_free_full(items, g_object_unref);
    return take_error(failure);
  }
  return MatchingItems(items);
}

std::optional<std::string> secret_text(SecretItem* item) {
  SecretValue* value = secret_item_get_secret(item);
  if (!value) return std::nullopt;
  const gchar* text = secret_value_get_text(value);
  // The text belongs to `value` and is copied before that is released; it is null when the secret
  // is not plain text.
  std::optional<std::string> answer = text ? std::optional<std::string>(text) : std::nullopt;
  secret_value_unref(value);
  return answer;
}

bool is_of_record_schema(SecretItem* item) {
  gchar* name = secret_item_get_schema_name(item);
  const bool ours = name && std::string_view(name) == record_schema()->name;
  g_free(name);
  return ours;
}

}  // namespace

VaultEntry vault_entry() {
  std::string service;
  for (std::string_view rest = config::platform_domain; !rest.empty();) {
    // Turns the domain's labels around: "one.two" gives "two." and then "one.", so the service
    // becomes "two.one.desktop.signin".
    const auto dot = rest.rfind('.');
    service.append(dot == std::string_view::npos ? rest : rest.substr(dot + 1)).append(".");
    rest = dot == std::string_view::npos ? std::string_view() : rest.substr(0, dot);
  }
  service.append("desktop.signin");
  return {service, "shared"};
}

Result<std::optional<SharedRecord>> read_shared_record(const VaultEntry& entry) {
  auto items = matching_items(entry);
  if (!items) return error(items.error());
  std::optional<SharedRecord> newest;
  for (SecretItem* item : items->list()) {
    const std::optional<std::string> text = secret_text(item);
    auto record = text ? decode_shared_record(*text) : std::nullopt;
    // The strict comparison keeps the first of two records with equal times. Items that do not
    // decode are passed over, not reported.
    if (record && (!newest || record->updated_at > newest->updated_at)) newest = std::move(record);
  }
  return newest;
}

Result<void> store_shared_record(const VaultEntry& entry, std::string_view text) {
  const std::string secret(text);
  GError* failure = nullptr;
  secret_password_store_sync(record_schema(), SECRET_COLLECTION_DEFAULT, "Kovel desktop programs: shared sign-in",
                             secret.c_str(), nullptr, &failure, "service", entry.service.c_str(), "account",
                             entry.account.c_str(), nullptr);
  if (failure) return take_error(failure);
  // The store replaces only an item of its own schema: one that another
  // tool made under the same coordinates would stay beside it, and a read
  // could then return its stale token.
  auto items = matching_items(entry);
  if (!items) return error(items.error());
  bool kept = false;
  for (SecretItem* item : items->list()) {
    // Of several identical copies only the first is kept; the schema test makes it the one that
    // the next store replaces.
    const bool ours = !kept && secret_text(item) == secret && is_of_record_schema(item);
    if (ours) {
      kept = true;
      continue;
    }
    // The new text is already stored at this point, so an error here does not mean that nothing
    // changed.
    if (!secret_item_delete_sync(item, nullptr, &failure)) return take_error(failure);
  }
  return {};
}

Result<void> delete_shared_record(const VaultEntry& entry) {
  GError* failure = nullptr;
  secret_password_clear_sync(record_schema(), nullptr, &failure, "service", entry.service.c_str(), "account",
                             entry.account.c_str(), nullptr);
  // Finding nothing to clear sets no error, so deleting an absent record succeeds.
  if (failure) return take_error(failure);
  return {};
}

}  // namespace kovel::shared_signin
