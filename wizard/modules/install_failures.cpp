// The failure record of one installation and its closing message.
#include "modules/install_failures.h"


namespace wiz {
namespace {

// A message box grows with its longest line; names of any length and bytes
// must not make it unreadable.
constexpr size_t kShownNameChars = 60;
constexpr size_t kKeptNameChars = 260;  // a full path, the longest the system makes

std::string ShownName(const std::string& name, size_t limit = kShownNameChars) {
  std::string shown = name.size() > limit ? name.substr(0, limit - 3) + "..." : name;
  for (char& c : shown)
    if (static_cast<unsigned char>(c) < 0x20) c = '?';  // a line break or tab inside a name
  return shown;
}

}  // namespace

void InstallFailures::NotInstalled(const std::string& name) {
  ++count_;
  if (named_.size() < kNamed) named_.push_back(name);
}

void InstallFailures::ArchiveUnreadable(const std::string& archiveName) { unreadableArchive_ = archiveName; }

std::string ClosingMessage(const InstallFailures& failures) {
  if (!failures.Any()) return kCompleteMessage;
  std::string text = kIncompleteMessage;
  if (!failures.recordFolder().empty()) {
    text += failures.recordReason().empty()
                ? "\rThe temporary folder " + failures.recordFolder() +
                      " is full: Setup could not keep the record of the installation there, and installed nothing "
                      "after that."
                : "\rSetup could not write the record of the installation in the temporary folder " +
                      failures.recordFolder() + " (" + failures.recordReason() + "), and installed nothing after that.";
  }
  if (!failures.unreadableArchive().empty()) {
    text += "\r" + failures.unreadableArchive() + " could not be read: nothing was unpacked from it.";
  }
  if (!failures.leftBehind().empty()) {
    const size_t n = failures.leftBehind().size();
    text += '\r';
    text += n == 1 ? std::string("1 earlier file stays where it was kept aside:")
                   : std::to_string(n) + " earlier files stay where they were kept aside:";
    // In full: the user must be able to find them.
    for (size_t i = 0; i < n && i < InstallFailures::kNamed; ++i) {
      text += '\r';
      text += ShownName(failures.leftBehind()[i], kKeptNameChars);
    }
    if (n > InstallFailures::kNamed) text += "\rand " + std::to_string(n - InstallFailures::kNamed) + " more";
  }
  if (failures.count() == 0) return text;
  // Appended piece by piece: "\r" + a temporary string makes GCC 12 warn
  // about an overlapping copy that cannot happen.
  if (failures.count() == 1) {
    text += "\r1 file was not installed:";
  } else {
    text += '\r';
    text += std::to_string(failures.count());
    text += " files were not installed:";
  }
  for (const std::string& name : failures.named()) {
    text += '\r';
    text += ShownName(name);
  }
  if (failures.count() > failures.named().size()) {
    text += "\rand " + std::to_string(failures.count() - failures.named().size()) + " more";
  }
  return text;
}

}  // namespace wiz
