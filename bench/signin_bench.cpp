// The shared sign-in's costs beside what they build on: taking and
// releasing the device lock beside a bare exclusive create and unlink; the
// state command's credential-store read beside `secret-tool lookup` of the
// same item; the start-up hand-off beside two plain libcurl requests to the
// same loopback platform. Runs inside tests/e2e/session, for its keyring.
#include <benchmark/benchmark.h>
#include <curl/curl.h>
#include <fcntl.h>
#include <stdlib.h>
#include <unistd.h>

#include <filesystem>
#include <memory>

#include "config/build_settings.h"
#include "e2e/platform_server.h"
#include "e2e/signin_endpoints.h"
#include "platform/process.h"
#include "shared-signin/src/device_lock.h"
#include "shared-signin/src/vault.h"
#include "shell/shell.h"
#include "signin/signin_commands.h"
#include "signin/startup_handoff.h"
#include "support/temporary_folder.h"
#include "support/test_backend.h"

namespace {

using namespace kovel;

// The hand-off baseline further down posts the same refresh token by hand, so both sides present
// one token only while the two texts agree.
const std::string record_text =
    R"({"v":1,"user_id":"user-1","refresh_token":"refresh-token-stored-0001","updated_at":5})";

// The loopback platform, the shared directory and a stored record, for the
// whole run; the sign-in client of this test build is pointed at them.
struct SigninWorld {
  // Order matters here. The server starts first because the variables come from it, and the
  // variables are set before the record is stored, so the whole run works under one environment.
  SigninWorld() : folder("kovel-signin-bench-") {
    // The route callback keeps a pointer to this object and uses endpoints. That works because
    // members are built before the constructor's body runs, and because the static in world()
    // never moves.
    server = std::move(e2e::PlatformServer::start(KOVEL_E2E_PAGES, [this](httplib::Server& routes) {
                         endpoints.install(routes);
                       }).value());
    // The benchmarks call the sign-in code in this very process, so the variables go into its own
    // environment, replacing any that the session had set. plain_post reads its proxy and CA file
    // from there too.
    for (const auto& [name, value] : server->shell_environment()) ::setenv(name.c_str(), value.c_str(), 1);
    ::setenv("KOVEL_SIGNIN_DIR", (folder.path() / "shared").c_str(), 1);
    // A constructor has no result to return, and without the record the reads and the hand-off
    // have nothing to work on, so the run stops before a figure is taken.
    if (!shared_signin::store_shared_record(shared_signin::vault_entry(), record_text)) std::abort();
  }
  // The body runs before the members are destroyed, so the endpoints are released while the server
  // still exists. The record lies in the credential store, not in the folder, so removing the
  // folder would leave it behind.
  ~SigninWorld() {
    endpoints.release();
    (void)shared_signin::delete_shared_record(shared_signin::vault_entry());
  }

  // Members are destroyed in reverse order: the server first, then the endpoints its routes use,
  // then the folder.
  testing::TemporaryFolder folder;
  e2e::SigninEndpoints endpoints;
  std::unique_ptr<e2e::PlatformServer> server;
};

// Built on the first call and kept until the process exits, however often the library reruns a
// benchmark function. Callers ask for it ahead of their loops, which keeps the set-up out of the
// timings and lets a filtered run of one benchmark work.
SigninWorld& world() {
  static SigninWorld made;
  return made;
}

void signin_lock_acquire_release(benchmark::State& state) {
  const std::filesystem::path directory = world().folder.path() / "lock";
  for (auto _ : state) {
    // Nothing else holds this lock during the loop, so the figure is that of an uncontended
    // acquire; the timeout is only an upper bound.
    auto lock = shared_signin::acquire_device_lock(directory, shared_signin::device_lock_timeout);
    if (!lock) state.SkipWithError("the lock was not taken");
    if (lock) shared_signin::device_lock_release(*lock);
  }
}
BENCHMARK(signin_lock_acquire_release);

void signin_lock_acquire_release_baseline(benchmark::State& state) {
  const std::filesystem::path file = world().folder.path() / "bare.lock";
  for (auto _ : state) {
    // O_EXCL makes the open fail if the file exists, so the unlink at the end of each round is
    // what lets the next round succeed.
    const int fd = ::open(file.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0600);
    if (fd < 0) state.SkipWithError("the file was not created");
    ::close(fd);
    ::unlink(file.c_str());
  }
}
BENCHMARK(signin_lock_acquire_release_baseline);

void signin_state_vault_read(benchmark::State& state) {
  // Called for its effects only: the environment and the stored record must be in place before the
  // shell is asked.
  world();
  const auto access = std::move(config::build_access_table()).value();
  const auto backend = std::make_shared<testing::TestBackend>();
  shell::WindowSpec main;
  main.label = "main";
  // The window's address and the origin passed to invoke both come from config::start_url, so the
  // call matches the page that the window shows.
  main.address = std::string(config::start_url);
  (void)backend->create_window(main);
  shell::Shell shell(backend, access);
  shell.dispatcher().add(signin::signin_commands());
  const auto origin = config::call_origin_of(url::parse(config::start_url).value());
  const nlohmann::json arguments = nlohmann::json::object();
  // Replies are and-ed into this flag, so one round that answers false marks the whole run, and
  // the check after the loop reports it once.
  bool signed_in = true;
  for (auto _ : state) {
    // A new call is built each round because invoke takes it by move. The reply captures signed_in
    // by reference, which is why the flag is declared outside the loop.
    shell::Call call{"kovel_signin_state",
                     arguments,
                     shell::Reply([&](shell::Answer answer) { signed_in &= answer.value["signed_in"] == true; }),
                     "main",
                     "main",
                     std::nullopt};
    shell.invoke(std::move(call), origin);
  }
  if (!signed_in) state.SkipWithError("the record was not read");
}
BENCHMARK(signin_state_vault_read)->Unit(benchmark::kMicrosecond);

void signin_state_vault_read_baseline(benchmark::State& state) {
  world();
  const shared_signin::VaultEntry entry = shared_signin::vault_entry();
  for (auto _ : state) {
    // Each round starts a new process and captures its output, so the figure includes the
    // program's start as well as the lookup.
    const auto found = platform::run_and_wait(
        {"secret-tool", "lookup", "service", entry.service, "account", entry.account}, platform::Output::capture);
    if (!found || found->exit_code != 0) state.SkipWithError("secret-tool found nothing");
  }
}
BENCHMARK(signin_state_vault_read_baseline)->Unit(benchmark::kMicrosecond);

void signin_startup_handoff(benchmark::State& state) {
  world();
  const std::string start(config::start_url);
  for (auto _ : state) {
    // Getting the start address back unchanged counts as no hand-off, so such a round is reported
    // as an error and not as a fast result.
    if (signin::startup_handoff(start) == start) state.SkipWithError("no hand-off");
  }
}
BENCHMARK(signin_startup_handoff)->Unit(benchmark::kMillisecond);

// libcurl takes a return value other than the full size as a write error and ends the transfer, so
// the whole size is reported as consumed.
std::size_t discard(char*, std::size_t size, std::size_t count, void*) { return size * count; }

// One POST as a plain libcurl program sends it, on a new connection.
bool plain_post(const std::string& url, const char* body) {
  // A new handle for each call has no cached connection to reuse, so every request pays for its
  // own connection and TLS handshake.
  CURL* easy = curl_easy_init();
  curl_easy_setopt(easy, CURLOPT_URL, url.c_str());
  curl_easy_setopt(easy, CURLOPT_PROXY, std::getenv("KOVEL_TEST_PROXY"));
  curl_easy_setopt(easy, CURLOPT_CAINFO, std::getenv("KOVEL_TEST_CA"));
  // This option makes the request a POST. libcurl keeps only the pointer, so body must live until
  // the transfer is over.
  curl_easy_setopt(easy, CURLOPT_POSTFIELDS, body);
  curl_easy_setopt(easy, CURLOPT_WRITEFUNCTION, discard);
  // True means the transfer completed, whatever the HTTP status, since CURLOPT_FAILONERROR is left
  // off.
  const bool sent = curl_easy_perform(easy) == CURLE_OK;
  curl_easy_cleanup(easy);
  return sent;
}

void signin_startup_handoff_baseline(benchmark::State& state) {
  world();
  const std::string origin = "https://" + std::string(config::web_host);
  for (auto _ : state) {
    // The requests run one after the other, refresh before ticket, and the second is sent only if
    // the first went through.
    if (!plain_post(origin + e2e::refresh_path, R"({"refreshToken":"refresh-token-stored-0001"})") ||
        !plain_post(origin + e2e::ticket_path, R"({"panel":"pemi-desktop"})"))
      state.SkipWithError("a request failed");
  }
}
BENCHMARK(signin_startup_handoff_baseline)->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
