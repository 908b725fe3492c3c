// The path group's text rules, beside Node's POSIX paths where they agree by
// design, and the few places where they read runs of "/" and suffixes more
// plainly.
#include <gtest/gtest.h>

#include "shell/builtin/posix_path.h"
#include "support/node_oracle.h"

namespace kovel::shell::builtin {
namespace {

using nlohmann::json;

const std::vector<std::string> corpus = {
    "",           "a",           "/",          "//",          "///",
    "/a",         "a/",          "/a/b/",      "a/b//",       "a/b",
    "/a/b/c.txt", ".",           "..",         "...",         "./",
    "../",        ".a",          "a.",         "..a",         ".a.b",
    "a/.b",       "a..",         "a.b.",       "/a/b.c/",     "a/..",
    "a/../",      "../../a",     "/../a",      "/..",         "a/./b/../../..",
    "a/b/../../", "./a/./b/.",   "/a/../../b", "x/y.tar.gz",  "x/.hidden.txt",
    "é/ü.ß",      "a b/c d.e f", "/tmp/",      "..//..//a//", "a/.../b",
};

const std::vector<std::vector<std::string>> part_lists = {
    {},
    {""},
    {"", ""},
    {"a", "", "b"},
    {"/", "a"},
    {"a/", "/b/"},
    {"a", "../../b"},
    {"/a", "b", "../c/"},
    {"a", "/b", "c"},
    {"/a/", ""},
    {"../", "x"},
    {".", "."},
    {"/x", "/y/", "z/.."},
};

json text_answers(const std::function<std::string(const std::string&)>& rule) {
  json answers = json::array();
  for (const auto& path : corpus) answers.push_back(rule(path));
  return answers;
}

json oracle(const std::string& fn, const std::vector<json>& args) {
  json request = json::array();
  for (const auto& arg : args) request.push_back({{"fn", fn}, {"args", arg}});
  auto answer = testing::run_node_oracle("path_oracle.mjs", request);
  EXPECT_TRUE(answer) << answer.error();
  return answer ? *answer : json();
}

std::vector<json> single_arguments() {
  std::vector<json> args;
  for (const auto& path : corpus) args.push_back(json::array({path}));
  return args;
}

TEST(PosixPath, ReadsSinglePathsAsNodeDoes) {
  const auto args = single_arguments();
  EXPECT_EQ(text_answers([](const std::string& p) { return posix_path::normalize(p); }), oracle("normalize", args));
  EXPECT_EQ(text_answers([](const std::string& p) { return posix_path::extname(p); }), oracle("extname", args));
  EXPECT_EQ(text_answers([](const std::string& p) { return posix_path::basename(p); }), oracle("basename", args));
  json absolute = json::array();
  for (const auto& path : corpus) absolute.push_back(posix_path::is_absolute(path));
  EXPECT_EQ(absolute, oracle("isAbsolute", args));
}

TEST(PosixPath, JoinsAndResolvesAsNodeDoes) {
  std::vector<json> args;
  json joined = json::array(), resolved = json::array();
  // Node resolves against its own working directory, which is the test's.
  const std::string here = std::filesystem::current_path().string();
  for (const auto& parts : part_lists) {
    args.push_back(parts);
    joined.push_back(posix_path::join(parts));
    resolved.push_back(posix_path::resolve(parts, here));
  }
  EXPECT_EQ(joined, oracle("join", args));
  EXPECT_EQ(resolved, oracle("resolve", args));
}

TEST(PosixPath, DirnameAgreesWithNodeButForRunsOfSlashes) {
  const auto args = single_arguments();
  const json expected = oracle("dirname", args);
  ASSERT_EQ(expected.size(), corpus.size());
  const std::map<std::string, std::string> plainer = {{"..//..//a//", "..//.."}};
  for (std::size_t i = 0; i < corpus.size(); ++i) {
    const auto departure = plainer.find(corpus[i]);
    EXPECT_EQ(posix_path::dirname(corpus[i]), departure == plainer.end() ? expected[i] : json(departure->second))
        << corpus[i];
  }

  struct Case {
    std::string_view path, dirname;
  };
  // Node keeps one "/" here ("a/", "//").
  for (const Case& c : {Case{"a//b", "a"}, Case{"//a", "/"}, Case{"///a/", "/"}, Case{"/a//b//", "/a"}})
    EXPECT_EQ(posix_path::dirname(c.path), c.dirname) << c.path;
}

TEST(PosixPath, BasenameDropsOnlyAProperSuffix) {
  struct Case {
    std::string_view path, suffix, basename;
  };
  const Case cases[] = {
      {"/a/b.js", ".js", "b"},
      {"/a/b.js/", ".js", "b"},
      {"b.js", "s", "b.j"},
      {"b.js", ".ts", "b.js"},
      {"xjs", ".js", "xjs"},
      {"aaa", "a", "aa"},
      {"x/", "x", "x"},
      // Node answers "" for these two; a name is never its own suffix.
      {"a", "a", "a"},
      {".js", ".js", ".js"},
      {"/", "/", ""},
      {"", "", ""},
  };
  for (const Case& c : cases)
    EXPECT_EQ(posix_path::basename(c.path, c.suffix), c.basename) << c.path << " " << c.suffix;
}

TEST(PosixPath, ResolveStartsFromTheBaseOnlyWithoutAnAbsolutePart) {
  const std::vector<std::string> relative = {"b", "../c"};
  const std::vector<std::string> anchored = {"x", "/b", "c/"};
  EXPECT_EQ(posix_path::resolve(relative, "/base/dir"), "/base/dir/c");
  EXPECT_EQ(posix_path::resolve(anchored, "/base/dir"), "/b/c");
  EXPECT_EQ(posix_path::resolve({}, "/base/dir/"), "/base/dir");
  EXPECT_EQ(posix_path::resolve(std::vector<std::string>{"../../.."}, "/base"), "/");
}

}  // namespace
}  // namespace kovel::shell::builtin
