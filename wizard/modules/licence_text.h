// The licence text as the agreement box shows it: line ends made CR LF, and
// a licence too long for the box cut after a whole line, with a note that
// says where the rest is.
#pragma once

#include <cstddef>
#include <string>

namespace wiz {

// The most of "eula.txt" the agreement box is given. The edit control lays
// out its whole text at once: tens of megabytes keep the window frozen for a
// minute, a few hundred kilobytes (thousands of lines) take no noticeable time.
inline constexpr size_t kLicenceShownLimit = size_t{256} << 10;
inline constexpr char kLicenceCutNote[] =
    "[The agreement goes on beyond this point. Read the whole text in the file eula.txt "
    "on the installation medium before you press \"I Agree\".]";

// The agreement box's text for the bytes of a licence file: lines end at a
// carriage return (a line feed right after it belongs to the line end), and
// every line, the last one included, is closed by CR LF.
std::string AgreementText(const std::string& fileBytes);

// The agreement box's text for the start of a licence file; `fileStart`
// holds the whole file, or at least its first limit + 2 bytes. A file whose
// lines fit in `limit` bytes gives AgreementText of the whole file. A longer
// one is cut after the last line end within its first `limit` bytes (or at
// `limit` when no line ends there, or at a zero byte, past which the box
// shows nothing), and the text ends with an empty line and kLicenceCutNote.
std::string LicenceBoxText(const std::string& fileStart, size_t limit = kLicenceShownLimit);

}  // namespace wiz
