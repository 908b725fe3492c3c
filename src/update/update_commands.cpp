#include "update/update_commands.h"

#include <system_error>

#include "downloads/download_slot.h"
#include "shell/own_page.h"
#include "update/self_update.h"

namespace kovel::update {
namespace {

using downloads::UpdateSlot;
using nlohmann::json;

constexpr std::string_view download_folder = "kovel-update";

Result<json> update_begin(shell::CommandContext& context) {
  return downloads::begin_download<UpdateSlot>(context, download_folder, shell::own_page_check(context));
}

Result<json> update_chunk(shell::CommandContext& context) {
  const auto slot = downloads::receive_chunk<UpdateSlot>(context);
  if (!slot) return error(slot.error());
  // Its keys in this order, which the pages may rely on.
  const nlohmann::ordered_json progress{
      {"received", slot->received},
      {"total", slot->total},
      {"percent", downloads::download_percent(slot->received, slot->total)},
  };
  (void)context.app().backend().emit_to_all_pages("kovel://update-progress", progress);
  return json(slot->received);
}

Result<json> update_install(shell::CommandContext& context) {
  auto slot = context.state<UpdateSlot>(downloads::slot_key);
  shell::Backend& backend = context.app().backend();
  // The installer runs as this user's code: only the application's own page
  // may start it, and only once (the slot remembers).
  if (!shell::own_page_check(context)) return error("update: not the application's own page");

  downloads::DownloadSlot copy;
  {
    auto held = slot->lock(downloads::state_poisoned);
    if (!held) return error(held.error());
    if ((*held)->installer_started) return error("update: the installer has already started");
    copy = **held;
  }
  if (!copy.path) return error(std::string(downloads::no_download_in_progress));
  if (!downloads::owns(copy, context)) return error(std::string(downloads::not_the_owner));
  switch (downloads::check_completeness(copy)) {
    case downloads::Completeness::incomplete:
      return error("incomplete download");
    case downloads::Completeness::size_mismatch:
      return error("size mismatch");
    case downloads::Completeness::complete:
      break;
  }
  if (auto started = start_installer(*copy.path); !started) return error(started.error());
  if (auto held = slot->lock(downloads::state_poisoned)) (*held)->installer_started = true;
  exit_after(backend);
  return json(downloads::path_text(*copy.path));
}

constexpr shell::CommandSpec commands[] = {
    {"kovel_update_begin", shell::Runner::main_thread, update_begin},
    {"kovel_update_chunk", shell::Runner::main_thread, update_chunk, shell::DataArgument::base64},
    {"kovel_update_install", shell::Runner::main_thread, update_install},
};

}  // namespace

std::span<const shell::CommandSpec> update_commands() { return commands; }

}  // namespace kovel::update
