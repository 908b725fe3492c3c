// Window and webview label patterns: the whole label must match, and "*"
// stands for any run of characters, none included.
#pragma once

#include <string>
#include <string_view>
#include <vector>

namespace kovel::config {

class LabelPattern {
 public:
  explicit LabelPattern(std::string text);

  const std::string& text() const { return text_; }
  bool matches(std::string_view label) const;

 private:
  std::string text_;
  std::vector<std::string> pieces_;  // the literal runs between the stars
};

}  // namespace kovel::config
