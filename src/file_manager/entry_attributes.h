// Giving a copy what `cp -a` keeps of its source, as far as the user may
// set it: the permission bits and the access and modification times, and,
// where allowed, the owner and group and the extended attributes. What the
// user may not set is left as the copy was made, without a complaint.
#pragma once

#include <sys/stat.h>

namespace kovel::file_manager {

// For a copied file or folder, open as `to`; `source` is the source's
// metadata and `from` the open source. Called once the copy's contents are
// complete, since writing into it would move its times again.
void keep_attributes(int from, int to, const struct stat& source);

// For a FIFO, socket or device node made anew, held by the O_PATH
// descriptor `made`: opening one for real could wake a writer waiting on
// a FIFO or set a device going. Its owner, permission bits and times; its
// source was never opened, so its extended attributes stay behind.
void keep_node_attributes(int made, const struct stat& source);

// For a copied link, the entry `name` of the open folder `folder`, never
// followed: its owner and times (a link has no permission bits of its own).
void keep_link_attributes(int folder, const char* name, const struct stat& source);

}  // namespace kovel::file_manager
