// Things the shell holds on a page's behalf (images, menus, tray icons),
// each under a numeric id that the page passes back. The shell registers
// one table as a managed state, so every call reaches it behind its lock.
#pragma once

#include <cstdint>
#include <memory>
#include <unordered_map>

#include <fmt/format.h>

#include "util/result.h"

namespace kovel::shell {

class Resource {
 public:
  virtual ~Resource() = default;
};

class ResourceTable {
 public:
  using Id = std::uint32_t;

  Id add(std::shared_ptr<Resource> resource) {
    const Id id = ++last_id_;
    resources_.emplace(id, std::move(resource));
    return id;
  }

  // The resource under id when it is of type T.
  template <class T>
  Result<std::shared_ptr<T>> get(Id id) const {
    const auto found = resources_.find(id);
    if (found == resources_.end()) return error(fmt::format("no resource with id {}", id));
    auto typed = std::dynamic_pointer_cast<T>(found->second);
    if (!typed) return error(fmt::format("resource {} is of another kind", id));
    return typed;
  }

  // Releasing an id twice, or one never given, fails.
  Result<void> close(Id id) {
    if (resources_.erase(id) == 0) return error(fmt::format("no resource with id {}", id));
    return {};
  }

  std::size_t size() const { return resources_.size(); }

 private:
  std::unordered_map<Id, std::shared_ptr<Resource>> resources_;
  Id last_id_ = 0;
};

}  // namespace kovel::shell
