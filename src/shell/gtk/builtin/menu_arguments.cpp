#include "shell/gtk/builtin/menu_arguments.h"

#include <limits>
#include <optional>

#include "shell/builtin/resources.h"
#include "shell/gtk/gtk_backend.h"

namespace kovel::shell::builtin {
namespace {

// Looked up with the lock let go before any failure is thrown: a holder
// that leaves by an exception breaks the table's lock for good.
template <class T>
std::shared_ptr<T> resource_at(const CommandContext& context, std::uint64_t id) {
  auto found = id > std::numeric_limits<ResourceTable::Id>::max()
                   ? Result<std::shared_ptr<T>>(error(fmt::format("no resource with id {}", id)))
                   : lock_resources(context)->get<T>(static_cast<ResourceTable::Id>(id));
  if (!found) refuse(context, found.error());
  return std::move(found).value();
}

std::optional<std::uint64_t> resource_id(const nlohmann::json& value) {
  if (value.is_number_unsigned()) return value.get<std::uint64_t>();
  if (value.is_number_integer() && value.get<std::int64_t>() >= 0) return value.get<std::uint64_t>();
  return std::nullopt;
}

}  // namespace

void refuse(const CommandContext& context, std::string_view reason) {
  throw CallError(fmt::format("{}: {}", context.command(), reason));
}

std::shared_ptr<MenuNode> menu_argument(const CommandContext& context, std::string_view key) {
  return resource_at<MenuNode>(context, context.args().u32(key));
}

std::shared_ptr<MenuNode> optional_menu_argument(const CommandContext& context, std::string_view key) {
  const std::optional<std::uint64_t> id = context.args().optional_u64(key);
  if (!id) return nullptr;
  return resource_at<MenuNode>(context, *id);
}

Pixbuf optional_image_argument(const CommandContext& context, std::string_view key) {
  const std::optional<std::uint64_t> id = context.args().optional_u64(key);
  if (!id) return nullptr;
  const std::shared_ptr<Image> image = resource_at<Image>(context, *id);
  Pixbuf pixbuf = image_pixbuf(*image);
  if (!pixbuf)
    refuse(context, fmt::format("image {} is {}×{} pixels, too large to show", *id, image->width(), image->height()));
  return pixbuf;
}

std::vector<std::shared_ptr<MenuNode>> menu_items_argument(const CommandContext& context, std::string_view key) {
  const nlohmann::json list = context.args().value_or_null(key);
  if (list.is_null()) return {};
  const auto refuse_list = [&](std::string_view reason) {
    throw CallError(fmt::format("invalid args `{}` for command `{}`: {}", key, context.command(), reason));
  };
  if (!list.is_array()) refuse_list("expected an array of resource ids");
  std::vector<std::shared_ptr<MenuNode>> items;
  items.reserve(list.size());
  for (std::size_t i = 0; i < list.size(); ++i) {
    const std::optional<std::uint64_t> id = resource_id(list[i]);
    if (!id) refuse_list(fmt::format("expected a resource id at index {}", i));
    items.push_back(resource_at<MenuNode>(context, *id));
  }
  return items;
}

void require_feature(const CommandContext& context, const MenuNode& node, MenuFeature feature) {
  if (node.has(feature)) return;
  refuse(context, fmt::format("{} {} has no {}", menu_kind_name(node.kind()), node.rid(), menu_feature_name(feature)));
}

std::optional<Accelerator> accelerator_argument(const CommandContext& context) {
  const std::optional<std::string> text = context.args().optional_text("accelerator");
  if (!text) return std::nullopt;
  auto accelerator = read_accelerator(*text);
  if (!accelerator) refuse(context, accelerator.error());
  return *accelerator;
}

std::optional<LogicalPosition> position_argument(const CommandContext& context, std::string_view key) {
  const Payload position = context.args().value_or_null(key);
  const nlohmann::json& object = std::get<nlohmann::json>(position);
  if (object.is_null()) return std::nullopt;
  if (!object.is_object())
    throw CallError(
        fmt::format("invalid args `{}` for command `{}`: expected an object {{x, y}}", key, context.command()));
  const Arguments coordinates(context.command(), position);
  return LogicalPosition{coordinates.number("x"), coordinates.number("y")};
}

GtkWindow* window_argument(const CommandContext& context, const std::string& label) {
  GtkWindow* window = gtk::toplevel(context.app().backend(), label);
  if (!window) refuse(context, fmt::format("no window labelled {}", label));
  return window;
}

std::shared_ptr<MenuNode> container_argument(const CommandContext& context) {
  auto menu = menu_argument(context, "rid");
  require_feature(context, *menu, MenuFeature::items);
  return menu;
}

}  // namespace kovel::shell::builtin
