#include "remote/remote_desktop_commands.h"

#include "config/start_address.h"
#include "remote/engine.h"
#include "remote/engine_runs.h"
#include "remote/engine_scripts.h"
#include "remote/engine_state.h"
#include "shell/family_preamble.h"

namespace kovel::remote {
namespace {

using nlohmann::json;
namespace fs = std::filesystem;

using shell::Caller;

// The companion's commands are open to every page its edition admits.
constexpr shell::Family family{config::Panel::remote_desktop, ""};

// Runs `run` with the engine's path on the blocking pool, so that an
// elevation prompt left open holds none of the runtime's few task threads.
template <class Run>
Result<json> with_engine(shell::CommandContext& context, Run run) {
  return context.runtime().run_blocking([run = std::move(run)]() -> Result<json> {
    const std::optional<fs::path> engine = find_engine();
    if (!engine) return error(engine_not_installed());
    if (auto ran = run(engine->string()); !ran) return error(ran.error());
    return json(nullptr);
  });
}

Result<json> rd_start(shell::CommandContext& context) {
  if (auto admitted = family.admit(context, Caller::any_page); !admitted) return error(admitted.error());
  return with_engine(context, [](const std::string& engine) { return elevated_start(install_service_script(engine)); });
}

Result<json> rd_set_password(shell::CommandContext& context) {
  std::string password = context.args().text("password");
  if (auto admitted = family.admit(context, Caller::any_page); !admitted) return error(admitted.error());
  if (!is_acceptable_password(password)) return error("bad password");
  return with_engine(context, [password = std::move(password)](const std::string& engine) {
    return elevated_start(set_password_script(engine, password));
  });
}

Result<json> rd_new_password(shell::CommandContext& context) {
  if (auto admitted = family.admit(context, Caller::any_page); !admitted) return error(admitted.error());
  return with_engine(context, [](const std::string& engine) { return run_capture(engine, "--kovel-new-password"); });
}

Result<json> rd_info(shell::CommandContext& context) {
  if (auto admitted = family.admit(context, Caller::any_page); !admitted) return error(admitted.error());
  return context.runtime().run_blocking([]() -> Result<json> {
    const std::optional<fs::path> engine = find_engine();
    if (!engine) return json{{"installed", false}};
    const Result<std::string> output = run_capture(engine->string(), "--kovel-info");
    if (!output) return error(output.error());
    return engine_state(*output);
  });
}

constexpr shell::CommandSpec commands[] = {
    {"kovel_rd_start", shell::Runner::async, rd_start},
    {"kovel_rd_set_password", shell::Runner::async, rd_set_password},
    {"kovel_rd_new_password", shell::Runner::async, rd_new_password},
    {"kovel_rd_info", shell::Runner::async, rd_info},
};

}  // namespace

std::span<const shell::CommandSpec> remote_desktop_commands() { return commands; }

}  // namespace kovel::remote
