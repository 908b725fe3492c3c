// Reading a folder through an open descriptor, so that every entry below it
// is reached relative to that folder: a folder swapped for a link while a
// walk runs is never followed.
#pragma once

#include <dirent.h>

#include <memory>
#include <optional>
#include <string>
#include <string_view>

#include "util/result.h"

namespace kovel::file_manager {

enum class ItemKind { folder, link, other, unknown };

struct ListedItem {
  const char* name;  // valid until the next item is read
  ItemKind kind;     // as the listing tells it; unknown when it does not
};

// Reads the next item of an open folder as readdir does: null at the end
// with errno untouched, null with errno set when it cannot read on. Tests
// put in one that fails midway.
using ItemReader = dirent* (*)(DIR*);

class FolderListing {
 public:
  // The folder at path, a final link followed; the system's text when it
  // cannot be opened as a folder or holds a NUL.
  static Result<FolderListing> open(std::string_view path, ItemReader read = ::readdir);
  // The folder `name` of an open folder, never through a link.
  static Result<FolderListing> open_below(int folder, const char* name, ItemReader read = ::readdir);

  int descriptor() const { return ::dirfd(directory_.get()); }

  // The next item other than "." and ".."; nothing at the end of the
  // listing or when the system cannot read on.
  std::optional<ListedItem> next();

  // The error code of the read that ended the listing early; 0 while it
  // has not, and after its true end.
  int failure() const { return failure_; }

 private:
  struct Closer {
    void operator()(DIR* directory) const { ::closedir(directory); }
  };
  FolderListing(DIR* directory, ItemReader read) : directory_(directory), read_(read) {}
  static Result<FolderListing> from_descriptor(int fd, ItemReader read);

  std::unique_ptr<DIR, Closer> directory_;
  ItemReader read_;
  int failure_ = 0;
};

// Whether the item is a folder that a walk may enter (a link never is),
// asking the file system only when the listing did not say.
bool is_walkable_folder(int folder, const ListedItem& item);

}  // namespace kovel::file_manager
