#include "signin/cookie_clearing.h"

#include <atomic>
#include <optional>
#include <string>

#include <fmt/format.h>

#include "signin/signin_log.h"
#include "util/url.h"

namespace kovel::signin {
namespace {

std::atomic<bool> clearing_owed{false};

void owe(std::string_view step, std::string_view why) {
  clearing_owed.store(true);
  log_signin(fmt::format("{} failed ({}); trying again at the next check", step, why));
}

}  // namespace

bool clear_and_show(shell::Backend& backend, std::string_view label, std::string_view start_address) {
  const auto start = url::parse(start_address);
  std::optional<std::string> address = start ? std::optional<std::string>(start->href()) : std::nullopt;
  // The backend outlives every window and so every clearing it runs.
  auto show = [&backend, label = std::string(label), address = std::move(address)](const Result<void>& cleared) {
    if (!cleared) return owe("clearing this app's cookies", cleared.error());
    if (!address) return;
    if (auto shown = backend.navigate(label, *address); !shown) owe("showing the sign-in wall", shown.error());
  };
  auto requested = backend.clear_browsing_data(label, std::move(show));
  if (!requested) owe("clearing this app's cookies", requested.error());
  return requested.ok();
}

bool take_owed_clearing() { return clearing_owed.exchange(false); }

}  // namespace kovel::signin
