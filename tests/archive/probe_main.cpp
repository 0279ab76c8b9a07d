// Runs the wizard's start-up probe of the archive library and reports, by
// exit code 42, that the probe let the program go on.
#include "modules/dvzip.h"

int main() {
  wiz::CheckArchiveLibrary();
  return 42;
}
