// The licence text rules of the agreement box.
#include "modules/licence_text.h"

#include <algorithm>

namespace wiz {

std::string AgreementText(const std::string& fileBytes) {
  std::string text;
  text.reserve(fileBytes.size() + fileBytes.size() / 16 + 2);
  size_t pos = 0;
  while (pos < fileBytes.size()) {
    const size_t cr = fileBytes.find('\r', pos);
    const size_t end = cr == std::string::npos ? fileBytes.size() : cr;
    text.append(fileBytes, pos, end - pos);
    text += "\r\n";
    pos = end;
    if (pos < fileBytes.size()) ++pos;  // the carriage return
    if (cr != std::string::npos && pos < fileBytes.size() && fileBytes[pos] == '\n') ++pos;
  }
  return text;
}

std::string LicenceBoxText(const std::string& fileStart, size_t limit) {
  if (fileStart.size() <= limit) return AgreementText(fileStart);
  size_t shown = limit;  // bytes of the file that the box shows
  size_t rest = limit;   // where what is not shown starts
  const size_t cr = limit == 0 ? std::string::npos : fileStart.rfind('\r', limit - 1);
  if (cr != std::string::npos) {
    shown = cr + 1;
    rest = shown;
    if (rest < fileStart.size() && fileStart[rest] == '\n') ++rest;
  }
  if (rest >= fileStart.size()) return AgreementText(fileStart);  // only the last line end lay beyond
  // The box shows nothing past a zero byte; the note must not hide behind one.
  shown = std::min(shown, fileStart.find('\0'));
  return AgreementText(fileStart.substr(0, shown)) + "\r\n" + kLicenceCutNote + "\r\n";
}

}  // namespace wiz
