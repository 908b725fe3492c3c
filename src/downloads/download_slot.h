// A download slot: the state of one page-fed download, kept as a managed
// state behind its own lock. The update and the app store have one each, of
// distinct types so that the state registry tells them apart; the commands
// of both families share the steps here.
#pragma once

#include <cstdint>
#include <filesystem>
#include <nlohmann/json.hpp>
#include <optional>
#include <string>
#include <string_view>

#include "downloads/download_files.h"
#include "downloads/installer_name.h"
#include "shell/command.h"

namespace kovel::downloads {

// The page that began a download: only it may feed, cancel or install it,
// or else any page an installer may come from could swap in its own bytes.
struct DownloadOwner {
  std::string window_label;
  std::string origin;        // of the committed page that called begin
  bool may_install = false;  // the page passed the slot's install check at begin

  bool same_page(const DownloadOwner& other) const {
    return window_label == other.window_label && origin == other.origin;
  }
};

struct DownloadSlot {
  std::optional<std::filesystem::path> path;  // none while no download is in progress
  std::uint64_t total = 0;                    // announced at begin; 0 when none was
  std::uint64_t received = 0;                 // appended since the last begin
  DownloadOwner owner;                        // of the download in progress
};

struct UpdateSlot : DownloadSlot {
  // Set once its installer has started: the shell is about to quit, and a
  // second install would start the installer twice.
  bool installer_started = false;
};
struct StoreSlot : DownloadSlot {};

inline constexpr std::string_view slot_key = "slot";
inline constexpr std::string_view state_poisoned = "state poisoned";
inline constexpr std::string_view no_download_in_progress = "no download in progress";
inline constexpr std::string_view not_the_owner = "the download belongs to another page";

// The calling page as a download's owner; `may_install` as the slot's
// install check judged it.
DownloadOwner download_owner(const shell::CommandContext& context, bool may_install);

// Whether the caller may start a download in the slot: when none is in
// progress, when the caller began it, or when only the caller may install
// from the slot (so a page that may not cannot hold the slot for good).
bool may_begin(const DownloadSlot& record, const DownloadOwner& caller);

// Whether the calling page may feed, cancel or install the download in progress.
bool owns(const DownloadSlot& record, const shell::CommandContext& caller);

// -1 without a total, else received/total as a whole percentage, at most 100.
std::int32_t download_percent(std::uint64_t received, std::uint64_t total);

// A path as the page gets it: text, with U+FFFD for what is not UTF-8.
std::string path_text(const std::filesystem::path& path);

// Whether the file on disk is the whole download the slot counted.
enum class Completeness { complete, incomplete, size_mismatch };
Completeness check_completeness(const DownloadSlot& copy);

// Begin: a fresh empty file for the page's file name, and the slot on it,
// owned by the calling page.
template <class Slot>
Result<nlohmann::json> begin_download(shell::CommandContext& context, std::string_view folder_name,
                                      bool caller_may_install) {
  auto slot = context.state<Slot>(slot_key);
  const std::string filename = context.args().text("filename");
  const std::optional<std::uint64_t> total = context.args().optional_u64("total");

  const auto name = installer_name_check(filename);
  if (!name) return error(name.error());
  const DownloadOwner caller = download_owner(context, caller_may_install);
  // Asked before the file is made: making it replaces a file of that name,
  // which may be the download of the page that holds the slot.
  if (auto held = slot->lock(state_poisoned); held && !may_begin(**held, caller))
    return error(std::string(not_the_owner));
  auto file = create_download_file(folder_name, *name);
  if (!file) return error(file.error());
  auto held = slot->lock(state_poisoned);
  if (!held) return error(held.error());
  DownloadSlot& record = **held;
  record.path = *file;
  record.total = total.value_or(0);
  record.received = 0;
  record.owner = caller;
  return nlohmann::json(path_text(*file));
}

// Chunk: the decoded bytes appended under the slot's lock; answers the
// slot's new count with its total.
template <class Slot>
Result<DownloadSlot> receive_chunk(shell::CommandContext& context) {
  auto slot = context.state<Slot>(slot_key);
  const auto bytes = context.args().base64_data();
  if (!bytes) return error("bad base64");
  auto held = slot->lock(state_poisoned);
  if (!held) return error(held.error());
  DownloadSlot& record = **held;
  if (!record.path) return error(std::string(no_download_in_progress));
  if (!owns(record, context)) return error(std::string(not_the_owner));
  if (auto appended = append_to_download(*record.path, *bytes); !appended) return error(appended.error());
  record.received += bytes->size();
  return record;
}

}  // namespace kovel::downloads
