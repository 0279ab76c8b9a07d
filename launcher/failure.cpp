/*
 * Rethrows the stored exception to sort it by type; a null pointer gets the general message as
 * well.
 */
#include "failure.h"

#include <new>

namespace launcher {

const char* FailureMessage(std::exception_ptr failure) {
  try {
    if (failure) std::rethrow_exception(failure);
  } catch (const std::bad_alloc&) {
    return "Setup has run out of memory and cannot go on.";
  } catch (...) {
  }
  return "Setup has met an unexpected error and cannot go on.";
}

}  // namespace launcher
