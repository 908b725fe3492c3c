// The bytes of every quarantined file as they were read, in one file of ours
// without a name: nobody else can open it, it ends with the process, and it
// costs one descriptor however many records there are. Each record's bytes
// lie in a span of their own, at the offsets they had in their file, so the
// holes of a sparse file stay holes.
#pragma once

#include <sys/types.h>

#include <cstdint>
#include <map>

#include "platform/unique_fd.h"
#include "util/result.h"

namespace kovel::security_suite {

class KeptStore;

// One record's bytes in the store, given back to it when dropped; the store
// must outlive them.
class KeptBytes {
 public:
  KeptBytes() = default;
  ~KeptBytes();
  KeptBytes(KeptBytes&& other) noexcept;
  KeptBytes& operator=(KeptBytes&& other) noexcept;
  KeptBytes(const KeptBytes&) = delete;
  KeptBytes& operator=(const KeptBytes&) = delete;

  std::uint64_t size() const { return size_; }

  // Writes the bytes into to, which must be empty, holes kept as holes; to's
  // size is then size().
  Result<void> copy_to(int to) const;

 private:
  friend class KeptStore;
  KeptBytes(KeptStore* store, off_t start, std::uint64_t size) : store_(store), start_(start), size_(size) {}

  KeptStore* store_ = nullptr;
  off_t start_ = 0;
  std::uint64_t size_ = 0;
};

class KeptStore {
 public:
  // make_file gives the file without a name, on the first keep.
  using FileMaker = Result<platform::UniqueFd> (*)();
  explicit KeptStore(FileMaker make_file) : make_file_(make_file) {}
  KeptStore(const KeptStore&) = delete;
  KeptStore& operator=(const KeptStore&) = delete;

  // Reads the open file once: the bytes it has when this begins, or fewer
  // when it shrinks meanwhile.
  Result<KeptBytes> keep(int source);

 private:
  friend class KeptBytes;

  struct Span {
    off_t end;
    bool given_back;  // but its bytes could not be freed, so it is not used again
  };

  Result<off_t> free_start(off_t length) const;
  void give_back(off_t start);

  FileMaker make_file_;
  platform::UniqueFd file_;
  std::map<off_t, Span> spans_;  // by their start
};

}  // namespace kovel::security_suite
