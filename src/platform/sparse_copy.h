// Copying a file's bytes between two open files without holding them in
// memory, and without filling in its holes.
#pragma once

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

}  // namespace kovel::platform
