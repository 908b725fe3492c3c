#include "bodrin/store_download_commands.h"

#include <atomic>
#include <system_error>
#include <utility>

#include "bodrin/app_store_page.h"
#include "bodrin/installer_run.h"
#include "downloads/download_slot.h"

namespace kovel::bodrin {
namespace {

using downloads::StoreSlot;
using nlohmann::json;

constexpr std::string_view download_folder = "kovel-bodrin";

void remove_quietly(const std::filesystem::path& file) {
  std::error_code ignored;
  std::filesystem::remove(file, ignored);
}

// One installer runs at a time: a second would race the first for the slot.
class InstallerTurn {
 public:
  InstallerTurn() : held_(!running_.exchange(true)) {}
  ~InstallerTurn() {
    if (held_) running_.store(false);
  }
  InstallerTurn(const InstallerTurn&) = delete;
  InstallerTurn& operator=(const InstallerTurn&) = delete;
  explicit operator bool() const { return held_; }

 private:
  static inline std::atomic<bool> running_{false};
  bool held_;
};

Result<json> store_begin(shell::CommandContext& context) {
  return downloads::begin_download<StoreSlot>(context, download_folder, app_store_page_check(context));
}

Result<json> store_chunk(shell::CommandContext& context) {
  const auto slot = downloads::receive_chunk<StoreSlot>(context);
  if (!slot) return error(slot.error());
  return json(slot->received);
}

Result<json> store_cancel(shell::CommandContext& context) {
  auto slot = context.state<StoreSlot>(downloads::slot_key);
  auto held = slot->lock(downloads::state_poisoned);
  if (!held) return error(held.error());
  downloads::DownloadSlot& record = **held;
  if (record.path && !downloads::owns(record, context)) return error(std::string(downloads::not_the_owner));
  if (const auto path = std::exchange(record.path, std::nullopt)) remove_quietly(*path);
  record.total = 0;
  record.received = 0;
  return json(nullptr);
}

Result<json> store_install(shell::CommandContext& context) {
  auto slot = context.state<StoreSlot>(downloads::slot_key);
  (void)context.args().optional_text("kind");  // accepted and not used
  // The installer runs as this user's code: only the app-store page may
  // start it, and one at a time.
  if (!app_store_page_check(context)) return error("app store: not the app-store page");
  const InstallerTurn turn;
  if (!turn) return error("app store: another installer is running");

  downloads::DownloadSlot taken;
  {
    auto held = slot->lock(downloads::state_poisoned);
    if (!held) return error(held.error());
    downloads::DownloadSlot& record = **held;
    if (!record.path) return error(std::string(downloads::no_download_in_progress));
    if (!downloads::owns(record, context)) return error(std::string(downloads::not_the_owner));
    taken = record;
    record.path.reset();
  }
  if (downloads::check_completeness(taken) != downloads::Completeness::complete) {
    remove_quietly(*taken.path);
    return error("incomplete download");
  }
  return context.runtime().run_blocking([installer = *taken.path] { return run_installer_task(installer); });
}

constexpr shell::CommandSpec commands[] = {
    {"kovel_bodrin_begin", shell::Runner::main_thread, store_begin},
    {"kovel_bodrin_chunk", shell::Runner::main_thread, store_chunk, shell::DataArgument::base64},
    {"kovel_bodrin_cancel", shell::Runner::main_thread, store_cancel},
    {"kovel_bodrin_install", shell::Runner::async, store_install},
};

}  // namespace

std::span<const shell::CommandSpec> store_download_commands() { return commands; }

}  // namespace kovel::bodrin
