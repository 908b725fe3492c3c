// Speech commands against stand-in programs: the argv each run gets, what is
// started and what is not, and the answers, with and without a backend.
#include <gtest/gtest.h>

#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <fstream>
#include <functional>

#include "main/speech.h"
#include "shell/shell.h"
#include "support/answers.h"
#include "support/environment.h"
#include "support/stand_ins.h"
#include "support/test_backend.h"
#include "util/os_error.h"

namespace kovel::app {
namespace {

using nlohmann::json;
using testing::Argv;
using testing::ProgramDirectory;
using testing::ScopedEnvironment;

const Argv probe = {"which", "spd-say"};
const Argv stop = {"spd-say", "-C"};

Argv speaking(std::vector<std::string> arguments) {
  arguments.insert(arguments.begin(), "spd-say");
  return arguments;
}

std::string repeat(std::string_view piece, std::size_t times) {
  std::string text;
  for (std::size_t i = 0; i < times; ++i) text += piece;
  return text;
}

class SpeechTest : public ::testing::Test {
 protected:
  SpeechTest()
      : programs_(ProgramDirectory::Search::only),
        backend_(std::make_shared<testing::TestBackend>()),
        access_(std::move(config::build_access_table()).value()),
        shell_(backend_, access_) {
    shell_.dispatcher().add(speech_commands());
    programs_.add_stand_in("which");
    programs_.add_stand_in("spd-say");
  }

  // The call's value, or {"error": its text}.
  json call(std::string command, json payload = json::object()) {
    const std::string id = std::to_string(next_id_++);
    shell_.dispatcher().dispatch(answers_.call(id, std::move(command), std::move(payload)), shell_.app());
    const shell::Answer answer = answers_.answer(id);
    return answer.ok ? answer.value : json{{"error", answer.value}};
  }

  // The availability cache lasts as long as the process, so each case runs
  // in a child process of its own and hands back what body answered.
  json in_fresh_process(const std::function<json()>& body) {
    const auto file = programs_.path() / "answers.json";
    const pid_t child = fork();
    if (child == 0) {
      std::ofstream(file) << body().dump();
      _exit(0);
    }
    int status = 0;
    waitpid(child, &status, 0);
    if (!WIFEXITED(status) || WEXITSTATUS(status) != 0) return "the child process failed";
    std::ifstream answers(file);
    return json::parse(answers);
  }

  ProgramDirectory programs_;
  std::shared_ptr<testing::TestBackend> backend_;
  config::AccessTable access_;
  testing::Answers answers_;
  shell::Shell shell_;
  int next_id_ = 0;
};

TEST_F(SpeechTest, SpeaksWithTheRateAndLanguageItWasGiven) {
  const std::pair<json, Argv> cases[] = {
      {{{"text", "salam"}}, speaking({"-r", "0", "salam"})},
      {{{"text", "salam"}, {"rate", nullptr}}, speaking({"-r", "0", "salam"})},
      {{{"text", "salam"}, {"rate", 1}}, speaking({"-r", "0", "salam"})},
      {{{"text", "salam"}, {"rate", 0}}, speaking({"-r", "-90", "salam"})},
      {{{"text", "salam"}, {"rate", -1}}, speaking({"-r", "-90", "salam"})},
      {{{"text", "salam"}, {"rate", 0.1}}, speaking({"-r", "-90", "salam"})},
      {{{"text", "salam"}, {"rate", 0.5}}, speaking({"-r", "-50", "salam"})},
      {{{"text", "salam"}, {"rate", 1.25}}, speaking({"-r", "25", "salam"})},
      {{{"text", "salam"}, {"rate", 1.5}}, speaking({"-r", "50", "salam"})},
      // In single precision both products are halves, which go away from zero.
      {{{"text", "salam"}, {"rate", 1.255}}, speaking({"-r", "26", "salam"})},
      {{{"text", "salam"}, {"rate", 0.745}}, speaking({"-r", "-26", "salam"})},
      {{{"text", "salam"}, {"rate", 2}}, speaking({"-r", "100", "salam"})},
      {{{"text", "salam"}, {"rate", 3}}, speaking({"-r", "100", "salam"})},
      {{{"text", "salam"}, {"rate", 1e300}}, speaking({"-r", "100", "salam"})},
      {{{"text", "سلام دنیا"}, {"lang", "fa-IR"}}, speaking({"-r", "0", "-l", "fa", "سلام دنیا"})},
      {{{"text", "hello"}, {"lang", "en_US"}}, speaking({"-r", "0", "-l", "en", "hello"})},
      {{{"text", "hallo"}, {"lang", "de"}}, speaking({"-r", "0", "-l", "de", "hallo"})},
      {{{"text", "hallo"}, {"lang", "de-CH_x"}}, speaking({"-r", "0", "-l", "de", "hallo"})},
      {{{"text", "hi"}, {"lang", ""}}, speaking({"-r", "0", "-l", "", "hi"})},
      {{{"text", "hi"}, {"lang", "-x"}}, speaking({"-r", "0", "-l", "", "hi"})},
      {{{"text", "hi"}, {"lang", nullptr}}, speaking({"-r", "0", "hi"})},
      {{{"text", "hi"}, {"lang", "en"}, {"rate", 0.5}}, speaking({"-r", "-50", "-l", "en", "hi"})},
      {{{"text", "  two  words "}}, speaking({"-r", "0", "  two  words "})},
      {{{"text", "\"quoted\"; $(rm -rf /) *"}}, speaking({"-r", "0", "\"quoted\"; $(rm -rf /) *"})},
  };
  for (const auto& [payload, spoken] : cases) {
    programs_.clear_log();
    EXPECT_EQ(call("tts_speak", payload), nullptr) << payload;
    EXPECT_EQ(programs_.runs_once(3), (std::vector<Argv>{probe, stop, spoken})) << payload;
  }
}

TEST_F(SpeechTest, SpeaksAtMostFourHundredCharacters) {
  const std::string persian_400 = repeat("س", 400);
  const std::pair<std::string, std::string> cases[] = {
      {repeat("a", 1000), repeat("a", 400)},
      {repeat("a", 400), repeat("a", 400)},
      {repeat("a", 399) + " ", repeat("a", 399) + " "},
      {repeat("س", 1000), persian_400},
      {persian_400 + "x", persian_400},
      {repeat("😀", 401), repeat("😀", 400)},
      {repeat("a", 399) + "😀b", repeat("a", 399) + "😀"},
  };
  for (const auto& [text, spoken] : cases) {
    programs_.clear_log();
    EXPECT_EQ(call("tts_speak", {{"text", text}}), nullptr);
    const std::vector<Argv> runs = programs_.runs_once(3);
    ASSERT_EQ(runs.size(), 3u) << text;
    EXPECT_EQ(runs[2], speaking({"-r", "0", spoken})) << text;
  }
}

TEST_F(SpeechTest, StartsNothingAfterTheProbeForAWhiteText) {
  const std::string texts[] = {"", "   ", "\t\r\n\v\f", "\u00A0\u3000\u2003\u2028\u0085", repeat(" ", 400) + "words"};
  for (const std::string& text : texts) EXPECT_EQ(call("tts_speak", {{"text", text}}), nullptr) << text;
  // A detached start would record late: give it a moment to show up.
  EXPECT_EQ(programs_.runs_once(std::size(texts) + 1, std::chrono::milliseconds(300)),
            std::vector<Argv>(std::size(texts), probe));
}

TEST_F(SpeechTest, ReadsEveryArgumentBeforeRunningAnything) {
  const std::pair<json, std::string> cases[] = {
      {json::object(), "invalid args `text` for command `tts_speak`: command tts_speak missing required key text"},
      {{{"text", nullptr}}, "invalid args `text` for command `tts_speak`: expected a value, found null"},
      {{{"text", 5}}, "invalid args `text` for command `tts_speak`: expected a string, found a number"},
      {{{"text", "hi"}, {"lang", 3}}, "invalid args `lang` for command `tts_speak`: expected a string, found a number"},
      {{{"text", "hi"}, {"rate", "fast"}},
       "invalid args `rate` for command `tts_speak`: expected a number, found a string"},
      {{{"text", "   "}, {"rate", true}},
       "invalid args `rate` for command `tts_speak`: expected a number, found a boolean"},
  };
  for (const bool backend : {true, false}) {
    if (!backend) programs_.remove("spd-say");
    for (const auto& [payload, text] : cases)
      EXPECT_EQ(call("tts_speak", payload), json({{"error", text}})) << payload << " backend " << backend;
  }
  EXPECT_EQ(programs_.runs(), std::vector<Argv>{});
}

TEST_F(SpeechTest, ProbesAgainAtEverySpeakAndStop) {
  EXPECT_EQ(call("tts_speak", {{"text", "one"}}), nullptr);
  programs_.runs_once(3);  // the speaking run records on its own time; keep the order fixed
  EXPECT_EQ(call("tts_stop"), nullptr);
  EXPECT_EQ(call("tts_speak", {{"text", "two"}}), nullptr);
  EXPECT_EQ(programs_.runs_once(8), (std::vector<Argv>{probe, stop, speaking({"-r", "0", "one"}), probe, stop, probe,
                                                       stop, speaking({"-r", "0", "two"})}));
}

TEST_F(SpeechTest, GoesOnWhenTheStopRunFails) {
  {
    const ScopedEnvironment down({{"KOVEL_SPEECH_DOWN", std::string("1")}});
    EXPECT_EQ(call("tts_speak", {{"text", "hi"}}), nullptr);
    programs_.runs_once(3);
    EXPECT_EQ(call("tts_stop"), nullptr);
  }
  EXPECT_EQ(programs_.runs_once(5), (std::vector<Argv>{probe, stop, speaking({"-r", "0", "hi"}), probe, stop}));
}

TEST_F(SpeechTest, WithoutABackendSpeaksNothingAndStopsQuietly) {
  const std::vector<std::string> present[] = {{"which"}, {"spd-say"}, {}};
  for (const auto& programs : present) {
    programs_.remove("which");
    programs_.remove("spd-say");
    for (const std::string& program : programs) programs_.add_stand_in(program);
    programs_.clear_log();
    EXPECT_EQ(call("tts_speak", {{"text", "hi"}}), json({{"error", "no tts backend"}}));
    EXPECT_EQ(call("tts_speak", {{"text", "   "}}), json({{"error", "no tts backend"}}));
    EXPECT_EQ(call("tts_stop"), nullptr);
    for (const Argv& run : programs_.runs()) EXPECT_EQ(run, probe) << "only the probe may run";
  }
}

TEST_F(SpeechTest, AnswersTheStartFailureOfTheSpeakingProgram) {
  const std::pair<std::function<void()>, std::string> cases[] = {
      // The probe says yes, yet the program is on no path.
      {[&] {
         programs_.remove("which");
         programs_.remove("spd-say");
         programs_.write("which", "#!/bin/sh\nexit 0\n");
       },
       std::string(program_not_found)},
      // The program is there, but its interpreter is not.
      {[&] {
         programs_.remove("spd-say");
         programs_.write("spd-say", "#!/nonexistent/interpreter\n");
       },
       os_error_text(ENOENT)},
  };
  for (const auto& [setup, text] : cases) {
    setup();
    EXPECT_EQ(call("tts_speak", {{"text", "hi"}}), json({{"error", text}}));
    EXPECT_EQ(call("tts_stop"), nullptr);
  }
}

TEST_F(SpeechTest, ProbesForAvailabilityOnceAProcess) {
  EXPECT_EQ(in_fresh_process([&] {
              return json{call("tts_available"), call("tts_available"), call("tts_speak", {{"text", "hi"}})};
            }),
            json({true, true, nullptr}));
  EXPECT_EQ(programs_.runs_once(4), (std::vector<Argv>{probe, probe, stop, speaking({"-r", "0", "hi"})}))
      << "two availability calls probe once; the speak probes again";
}

TEST_F(SpeechTest, KeepsTheFirstAvailabilityAnswerWhileSpeakingSeesChanges) {
  programs_.remove("spd-say");
  EXPECT_EQ(in_fresh_process([&] {
              json answers = {call("tts_available")};
              programs_.add_stand_in("spd-say");
              answers.push_back(call("tts_available"));
              answers.push_back(call("tts_speak", {{"text", "hi"}}));
              return answers;
            }),
            json({false, false, nullptr}));
  EXPECT_EQ(programs_.runs_once(4), (std::vector<Argv>{probe, probe, stop, speaking({"-r", "0", "hi"})}));

  programs_.clear_log();
  EXPECT_EQ(in_fresh_process([&] {
              json answers = {call("tts_available")};
              programs_.remove("spd-say");
              answers.push_back(call("tts_available"));
              answers.push_back(call("tts_speak", {{"text", "hi"}}));
              answers.push_back(call("tts_stop"));
              return answers;
            }),
            json({true, true, {{"error", "no tts backend"}}, nullptr}));
  EXPECT_EQ(programs_.runs(), (std::vector<Argv>{probe, probe, probe}));
}

TEST_F(SpeechTest, IsUnavailableWithoutTheProbeProgram) {
  programs_.remove("which");
  EXPECT_EQ(in_fresh_process([&] {
              return json{call("tts_available"), call("tts_speak", {{"text", "hi"}}), call("tts_stop")};
            }),
            json({false, {{"error", "no tts backend"}}, nullptr}));
  EXPECT_EQ(programs_.runs(), std::vector<Argv>{});
}

}  // namespace
}  // namespace kovel::app
