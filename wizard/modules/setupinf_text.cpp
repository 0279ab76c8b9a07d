#include "setupinf_text.h"

#include <utility>

namespace wiz {
namespace {

// Reads lines the way the wizard's sequential reader does; the end of the
// file is reached when no character is left.
class LineReader {
 public:
  explicit LineReader(const std::string& text) : text_(text) {}
  bool AtEnd() const { return pos_ >= text_.size(); }
  // nullopt when reading past the end.
  std::optional<std::string> Next() {
    if (AtEnd()) return std::nullopt;
    const size_t cr = text_.find('\r', pos_);
    const size_t stop = cr == std::string::npos ? text_.size() : cr;
    std::string line = text_.substr(pos_, stop - pos_);
    pos_ = stop;
    if (pos_ < text_.size()) {
      ++pos_;  // the carriage return
      if (pos_ < text_.size() && text_[pos_] == '\n') ++pos_;
    }
    return line;
  }

 private:
  const std::string& text_;
  size_t pos_ = 0;
};

}  // namespace

std::optional<SetupInformation> ParseSetupText(const std::string& content) {
  LineReader reader(content);
  SetupInformation info;
  std::optional<std::string> title = reader.Next();
  std::optional<std::string> dest = reader.Next();
  if (!title || !dest) return std::nullopt;
  info.title = std::move(*title);
  info.defaultDestFolder = std::move(*dest);
  int count = 0;
  while (!reader.AtEnd()) {
    if (count >= kSystemFileSlots) return std::nullopt;
    info.systemFiles[count++] = *reader.Next();
  }
  info.lastIndex = count - 1;
  return info;
}

}  // namespace wiz
