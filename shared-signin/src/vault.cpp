#include "shared-signin/src/vault.h"

#include <libsecret/secret.h>

#include <memory>

#include "config/build_settings.h"

namespace kovel::signin {
namespace {

// Items are matched on their two attributes alone, not on the schema name,
// so an entry made by another tool under the same coordinates counts too.
const SecretSchema* record_schema() {
  static const std::string name = vault_entry().service;
  static const SecretSchema schema = [] {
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

struct SecretFree {
  void operator()(gchar* secret) const { secret_password_free(secret); }
};

}  // namespace

VaultEntry vault_entry() {
  std::string service;
  for (std::string_view rest = config::platform_domain; !rest.empty();) {
    const auto dot = rest.rfind('.');
    service.append(dot == std::string_view::npos ? rest : rest.substr(dot + 1)).append(".");
    rest = dot == std::string_view::npos ? std::string_view() : rest.substr(0, dot);
  }
  service.append("desktop.signin");
  return {service, "shared"};
}

Result<std::optional<SharedRecord>> read_shared_record(const VaultEntry& entry) {
  GError* failure = nullptr;
  const std::unique_ptr<gchar, SecretFree> secret(secret_password_lookup_sync(
      record_schema(), nullptr, &failure, "service", entry.service.c_str(), "account", entry.account.c_str(), nullptr));
  if (failure) return take_error(failure);
  if (!secret) return std::optional<SharedRecord>();
  return decode_shared_record(secret.get());
}

Result<void> store_shared_record(const VaultEntry& entry, std::string_view text) {
  const std::string secret(text);
  GError* failure = nullptr;
  secret_password_store_sync(record_schema(), SECRET_COLLECTION_DEFAULT, "Kovel desktop programs: shared sign-in",
                             secret.c_str(), nullptr, &failure, "service", entry.service.c_str(), "account",
                             entry.account.c_str(), nullptr);
  if (failure) return take_error(failure);
  return {};
}

Result<void> delete_shared_record(const VaultEntry& entry) {
  GError* failure = nullptr;
  secret_password_clear_sync(record_schema(), nullptr, &failure, "service", entry.service.c_str(), "account",
                             entry.account.c_str(), nullptr);
  if (failure) return take_error(failure);
  return {};
}

}  // namespace kovel::signin
