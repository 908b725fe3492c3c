#include "main/startup.h"

#include <pthread.h>
#include <sys/resource.h>

#include <cstdlib>
#include <optional>

#include <fmt/format.h>

#include "platform/child_environment.h"
#include "util/fatal.h"
#include "util/os_error.h"

namespace kovel::app {
namespace {

constexpr std::size_t startup_stack_bytes = 8u << 20;

struct StartupWork {
  std::optional<Result<config::ApplicationContext>> context;
};

void* context_thread(void* argument) {
  auto* work = static_cast<StartupWork*>(argument);
  work->context.emplace(config::generated_context());
  return nullptr;
}

[[noreturn]] void stop(std::string_view message, int code) {
  stop_fatally(fmt::format("{}: {}", message, os_error_text(code)));
}

}  // namespace

Result<config::ApplicationContext> build_context_on_startup_thread() {
  pthread_attr_t attributes;
  if (int failed = pthread_attr_init(&attributes)) stop("unable to create thread with 8MiB stack", failed);
  if (int failed = pthread_attr_setstacksize(&attributes, startup_stack_bytes))
    stop("unable to create thread with 8MiB stack", failed);
  StartupWork work;
  pthread_t thread;
  const int failed = pthread_create(&thread, &attributes, context_thread, &work);
  pthread_attr_destroy(&attributes);
  if (failed) stop("unable to create thread with 8MiB stack", failed);
  pthread_setname_np(thread, "kovel-startup");
  pthread_join(thread, nullptr);
  return std::move(*work.context);
}

Result<void> prepare_webkit_environment() {
  for (const char* name : {"WEBKIT_DISABLE_DMABUF_RENDERER", "WEBKIT_DISABLE_COMPOSITING_MODE"}) {
    if (std::getenv(name)) continue;
    if (auto set = platform::set_own_variable(name, "1"); !set)
      return error(fmt::format("cannot set {}: {}", name, set.error()));
  }
  return {};
}

void raise_open_file_limit() {
  rlimit limit{};
  if (::getrlimit(RLIMIT_NOFILE, &limit) != 0 || limit.rlim_cur >= limit.rlim_max) return;
  limit.rlim_cur = limit.rlim_max;
  (void)::setrlimit(RLIMIT_NOFILE, &limit);
}

}  // namespace kovel::app
