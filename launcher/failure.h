// What the launcher says when something failed that it has no message for.
// Plain text rules, so tests can call them directly.
#pragma once

#include <exception>

namespace launcher {

constexpr char kFailureCaption[] = "Cannot install";

// The message for an exception that reached the launcher's entry: running
// out of memory, or anything else.
const char* FailureMessage(std::exception_ptr failure);

}  // namespace launcher
