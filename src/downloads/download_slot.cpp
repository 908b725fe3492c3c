/*
 * Judges a download slot's record: who may start or feed the download, how far it has come, and
 * whether the file on disk matches the count. Nothing here takes the slot's lock, so callers pass
 * a record they hold locked or a copy.
 */
#include "downloads/download_slot.h"

#include <algorithm>
#include <cmath>

#include "util/utf8.h"

namespace kovel::downloads {

std::int32_t download_percent(std::uint64_t received, std::uint64_t total) {
  if (total == 0) return -1;
  // Rounding can show 100 early: 999 of 1000 is 99.9 and gives 100. The cap covers more bytes than
  // announced.
  const double percent = std::round(static_cast<double>(received) / static_cast<double>(total) * 100.0);
  return static_cast<std::int32_t>(std::min(percent, 100.0));
}

std::string path_text(const std::filesystem::path& path) { return utf8::replace_invalid(path.native()); }

DownloadOwner download_owner(const shell::CommandContext& context, bool may_install) {
  DownloadOwner owner;
  owner.window_label = context.window_label();
  owner.may_install = may_install;
  if (const auto& page = context.calling_page()) owner.origin = page->local ? "local" : page->page.origin();
  return owner;
}

bool may_begin(const DownloadSlot& record, const DownloadOwner& caller) {
  if (!record.path || record.owner.same_page(caller)) return true;
  return caller.may_install && !record.owner.may_install;
}

bool owns(const DownloadSlot& record, const shell::CommandContext& caller) {
  // The false has no effect, since same_page compares only window label and origin.
  return record.owner.same_page(download_owner(caller, false));
}

Completeness check_completeness(const DownloadSlot& copy) {
  const std::optional<std::uint64_t> size = copy.path ? download_size(*copy.path) : std::nullopt;
  // An empty file is incomplete even when the count is 0 too.
  if (!size || *size == 0 || *size != copy.received) return Completeness::incomplete;
  if (copy.total != 0 && copy.total != copy.received) return Completeness::size_mismatch;
  return Completeness::complete;
}

}  // namespace kovel::downloads
