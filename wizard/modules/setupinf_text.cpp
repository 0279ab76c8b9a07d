#include "modules/setupinf_text.h"

#include <algorithm>
#include <cstring>
#include <utility>
#include <vector>

namespace wiz {
namespace {

// Reads lines the way the wizard's sequential reader does, pulling the file
// a piece at a time; the end of the file is reached when no character is
// left. Reading stops for good at a read error or once more than `limit`
// bytes have arrived.
class LineReader {
 public:
  LineReader(const SetupByteSource& source, size_t limit) : source_(source), limit_(limit) {}

  bool AtEnd() { return !Fill(); }
  bool Failed() const { return failed_; }

  // nullopt when reading past the end or when reading failed.
  std::optional<std::string> Next() {
    if (!Fill()) return std::nullopt;
    std::string line;
    while (Fill()) {
      const char* start = buffer_.data() + pos_;
      const auto* cr = static_cast<const char*>(std::memchr(start, '\r', len_ - pos_));
      if (!cr) {
        line.append(start, len_ - pos_);
        pos_ = len_;
        continue;
      }
      line.append(start, static_cast<size_t>(cr - start));
      pos_ += static_cast<size_t>(cr - start) + 1;
      if (Fill() && buffer_[pos_] == '\n') ++pos_;
      break;
    }
    if (failed_) return std::nullopt;
    return line;  // a last line without a line end is read whole
  }

 private:
  static constexpr size_t kPiece = 64 << 10;

  // Makes sure an unread byte is at hand; false at the end of the file and
  // once reading has stopped.
  bool Fill() {
    if (pos_ < len_) return true;
    if (stopped_) return false;
    // One byte beyond the limit tells a file of exactly `limit` bytes from a longer one.
    const size_t left = limit_ - taken_;
    const size_t room = left < kPiece ? left + 1 : kPiece;
    if (buffer_.empty()) buffer_.resize(kPiece);
    const std::optional<size_t> got = source_(buffer_.data(), room);
    pos_ = len_ = 0;
    if (!got || *got == 0 || *got > room) {
      stopped_ = true;
      failed_ = !got || *got > room;
      return false;
    }
    taken_ += *got;
    if (taken_ > limit_) {
      stopped_ = failed_ = true;
      return false;
    }
    len_ = *got;
    return true;
  }

  const SetupByteSource& source_;
  const size_t limit_;
  std::vector<char> buffer_;
  size_t pos_ = 0;
  size_t len_ = 0;
  size_t taken_ = 0;
  bool stopped_ = false;
  bool failed_ = false;
};

}  // namespace

std::optional<SetupInformation> ReadSetupText(const SetupByteSource& source, size_t limit) {
  LineReader reader(source, limit);
  SetupInformation info;
  std::optional<std::string> title = reader.Next();
  if (!title) return std::nullopt;
  std::optional<std::string> dest = reader.Next();
  if (!dest) return std::nullopt;
  info.title = std::move(*title);
  info.defaultDestFolder = std::move(*dest);
  int count = 0;
  while (!reader.AtEnd()) {
    if (count >= kSystemFileSlots) return std::nullopt;
    std::optional<std::string> name = reader.Next();
    if (!name) return std::nullopt;
    info.systemFiles[count++] = std::move(*name);
  }
  if (reader.Failed()) return std::nullopt;
  info.lastIndex = count - 1;
  return info;
}

std::optional<SetupInformation> ParseSetupText(const std::string& content) {
  size_t pos = 0;
  const SetupByteSource fromMemory = [&](char* into, size_t room) -> std::optional<size_t> {
    const size_t n = std::min(room, content.size() - pos);
    content.copy(into, n, pos);
    pos += n;
    return n;
  };
  return ReadSetupText(fromMemory, content.size());
}

}  // namespace wiz
