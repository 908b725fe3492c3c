// The shared sign-in record: any stored text decodes without harm; a record
// decoded from it, or made from two texts, passes the rules, and its own
// text is compact and reads back as the same record; nothing may follow a
// record's text.
#include <string>

#include "fuzz/fuzz_check.h"
#include "shared-signin/src/shared_record.h"

namespace {

using kovel::fuzz::require;
namespace shared_signin = kovel::shared_signin;

void require_round_trip(const shared_signin::SharedRecord& record) {
  require(record.v == 1 && shared_signin::is_valid_user_id(record.user_id) &&
              shared_signin::is_valid_refresh_token(record.refresh_token),
          "a record breaks the rules");
  const std::string text = shared_signin::serialize_shared_record(record);
  require(text.starts_with("{\"v\":1,\"user_id\":") && text.find_first_of(" \t\r\n") == std::string::npos,
          "a record's text is not the compact object");
  require(shared_signin::decode_shared_record(text) == record, "a record's text reads as another record");
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::string_view text = kovel::fuzz::as_text(data, size);
  if (const auto record = shared_signin::decode_shared_record(text)) {
    require_round_trip(*record);
    require(!shared_signin::decode_shared_record(std::string(text) + "x"), "a record is read with text after it");
  }

  // The same bytes as a user identifier and a refresh token, cut at the first NUL.
  const std::size_t cut = std::min(text.find('\0'), text.size());
  const std::string_view user_id = text.substr(0, cut);
  const std::string_view refresh_token = text.substr(std::min(cut + 1, text.size()));
  if (const auto made = shared_signin::SharedRecord::create(user_id, refresh_token)) require_round_trip(*made);
  return 0;
}
