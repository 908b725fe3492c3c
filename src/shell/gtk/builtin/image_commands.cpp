#include "shell/gtk/builtin/image_commands.h"

#include "shell/builtin/path_arguments.h"
#include "shell/builtin/resources.h"
#include "shell/builtin/window_target.h"
#include "shell/gtk/builtin/image.h"
#include "util/base64.h"

namespace kovel::shell::builtin {
namespace {

using nlohmann::json;

std::vector<std::uint8_t> base64_argument(const CommandContext& context, std::string_view key) {
  auto bytes = base64::decode(context.args().text(key));
  if (!bytes) throw CallError(fmt::format("{}: `{}` is not base64 text", context.command(), key));
  return std::move(*bytes);
}

Result<json> hold(const CommandContext& context, Result<std::shared_ptr<Image>> image) {
  if (!image) return command_error(context, image.error());
  return json(hold_resource(context, std::move(image).value()));
}

Result<json> from_rgba(CommandContext& context) {
  auto rgba = base64_argument(context, "rgba");
  const std::uint32_t width = context.args().u32("width");
  const std::uint32_t height = context.args().u32("height");
  return hold(context, Image::from_rgba(std::move(rgba), width, height));
}

Result<json> from_bytes(CommandContext& context) {
  return hold(context, Image::decode(base64_argument(context, "bytes")));
}

Result<json> from_path(CommandContext& context) {
  const std::string path = path_argument(context, "path");
  return hold(context, context.runtime().run_blocking([&] { return Image::decode_file(path); }));
}

Result<json> rgba(CommandContext& context) { return json(base64::encode(resource_argument<Image>(context)->rgba())); }

Result<json> size(CommandContext& context) {
  const auto image = resource_argument<Image>(context);
  return json{{"width", image->width()}, {"height", image->height()}};
}

// Images are plain data, and large ones take a while to copy or decode, so
// none of these needs or holds up the main thread.
constexpr CommandSpec commands[] = {
    {"image:from_rgba", Runner::async, from_rgba}, {"image:from_bytes", Runner::async, from_bytes},
    {"image:from_path", Runner::async, from_path}, {"image:rgba", Runner::async, rgba},
    {"image:size", Runner::async, size},
};

}  // namespace

std::span<const CommandSpec> image_builtin_commands() { return commands; }

}  // namespace kovel::shell::builtin
