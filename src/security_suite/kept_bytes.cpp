#include "security_suite/kept_bytes.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <iterator>
#include <limits>
#include <utility>

#include "platform/sparse_copy.h"
#include "util/os_error.h"

namespace kovel::security_suite {
namespace {

// Spans start on this boundary, so that no block of the file holds bytes of
// two records: freeing one frees whole blocks, and each keeps its holes.
constexpr off_t span_alignment = off_t{1} << 20;

}  // namespace

KeptBytes::~KeptBytes() {
  if (store_) store_->give_back(start_);
}

KeptBytes::KeptBytes(KeptBytes&& other) noexcept
    : store_(std::exchange(other.store_, nullptr)), start_(other.start_), size_(other.size_) {}

KeptBytes& KeptBytes::operator=(KeptBytes&& other) noexcept {
  if (this != &other) {
    if (store_) store_->give_back(start_);
    store_ = std::exchange(other.store_, nullptr);
    start_ = other.start_;
    size_ = other.size_;
  }
  return *this;
}

Result<void> KeptBytes::copy_to(int to) const {
  if (store_) {
    // The span may reach past the store's end, where its last hole lies.
    const auto copied = platform::copy_span_keeping_holes(store_->file_.get(), start_, size_, to, 0);
    if (!copied) return error(copied.error());
  }
  if (::ftruncate(to, static_cast<off_t>(size_)) != 0) return os_failure(errno);
  return {};
}

Result<KeptBytes> KeptStore::keep(int source) {
  struct stat seen {};
  if (::fstat(source, &seen) != 0) return os_failure(errno);
  if (!file_) {
    auto made = make_file_();
    if (!made) return error(made.error());
    file_ = std::move(made).value();
  }
  const off_t size = std::max<off_t>(seen.st_size, 1);
  if (size > std::numeric_limits<off_t>::max() - span_alignment) return error("the file is too large to keep");
  const off_t length = (size + span_alignment - 1) / span_alignment * span_alignment;
  const auto start = free_start(length);
  if (!start) return error(start.error());
  spans_.emplace(*start, Span{*start + length, false});
  KeptBytes kept(this, *start, 0);
  const auto copied = platform::copy_span_keeping_holes(source, 0, std::uint64_t(seen.st_size), file_.get(), *start);
  if (!copied) return error(copied.error());
  kept.size_ = *copied;
  return kept;
}

// The first gap between the spans, or the end after them, that has room.
Result<off_t> KeptStore::free_start(off_t length) const {
  off_t candidate = 0;
  for (const auto& [start, span] : spans_) {
    if (start - candidate >= length) return candidate;
    candidate = span.end;
  }
  if (candidate > std::numeric_limits<off_t>::max() - length) return error("no room left to keep the file");
  return candidate;
}

// The span's blocks are freed and it can be used again; where the file
// system cannot free them, it stays taken, so that no later record's holes
// read another's bytes. Taken spans at the end go with the end.
void KeptStore::give_back(off_t start) {
  const auto span = spans_.find(start);
  if (span == spans_.end()) return;
  if (::fallocate(file_.get(), FALLOC_FL_PUNCH_HOLE | FALLOC_FL_KEEP_SIZE, start, span->second.end - start) == 0)
    spans_.erase(span);
  else
    span->second.given_back = true;
  while (!spans_.empty() && spans_.rbegin()->second.given_back) spans_.erase(std::prev(spans_.end()));
  const off_t end = spans_.empty() ? 0 : spans_.rbegin()->second.end;
  struct stat seen {};
  if (::fstat(file_.get(), &seen) == 0 && seen.st_size > end) (void)::ftruncate(file_.get(), end);
}

}  // namespace kovel::security_suite
