// Copying a file's bytes between two open files without holding them in
// memory, and without filling in its holes.
#pragma once

#include <sys/types.h>

#include <cstdint>

#include "util/result.h"

namespace kovel::platform {

// Copies every byte of from into to, which must be empty, at the same
// offsets: the runs of data the file system holds are read and written in
// blocks of 64 KiB, its holes are skipped and stay holes. Reads and writes at
// offsets, so neither file's position matters. Answers the number of bytes
// copied, which to's size then is; a file that shrinks meanwhile gives what
// was read.
Result<std::uint64_t> copy_keeping_holes(int from, int to);

// The same for at most length bytes of from, starting at offset start,
// written into to from offset to_start on, where to must hold nothing but
// holes; to's size is left as it is. Answers the number of bytes covered,
// fewer than length where from ends sooner.
Result<std::uint64_t> copy_span_keeping_holes(int from, off_t start, std::uint64_t length, int to, off_t to_start);

}  // namespace kovel::platform
