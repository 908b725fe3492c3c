#include "config/label_pattern.h"

namespace kovel::config {

LabelPattern::LabelPattern(std::string text) : text_(std::move(text)) {
  std::size_t start = 0;
  while (true) {
    const std::size_t star = text_.find('*', start);
    pieces_.push_back(text_.substr(start, star - start));
    if (star == std::string::npos) break;
    start = star + 1;
  }
}

// Greedy matching is exact here: with only stars as wildcards, taking the
// first occurrence of each middle piece never loses a match.
bool LabelPattern::matches(std::string_view label) const {
  const std::string& first = pieces_.front();
  if (pieces_.size() == 1) return label == first;
  if (!label.starts_with(first)) return false;
  const std::string& last = pieces_.back();
  if (label.size() < first.size() + last.size() || !label.ends_with(last)) return false;
  std::string_view middle = label.substr(first.size(), label.size() - first.size() - last.size());
  for (std::size_t i = 1; i + 1 < pieces_.size(); ++i) {
    const std::size_t at = middle.find(pieces_[i]);
    if (at == std::string_view::npos) return false;
    middle.remove_prefix(at + pieces_[i].size());
  }
  return true;
}

}  // namespace kovel::config
