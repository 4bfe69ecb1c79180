// lsystem-render: draws one figure headlessly as the window's Draw would.
#include <unistd.h>

#include <clocale>
#include <iostream>
#include <string_view>
#include <vector>

#include "cli/Messages.h"
#include "cli/RenderProgram.h"
#include "cli/StandardInput.h"
#include "cli/StandardOutput.h"
#include "runtime/NumberConversion.h"
#include "runtime/SignalCleanup.h"

int main(int argc, char** argv) {
  // Numbers follow the user's locale, as in the window, and take "." as well,
  // so that scripts and the shipped examples read the same everywhere.
  std::setlocale(LC_NUMERIC, "");
  rtl::AcceptDecimalPointInEveryLocale();
  cli::UseMessageCatalogue();
  // Ctrl-C or a kill in the middle of a save leaves no temporary file.
  rtl::SignalCleanup::Install();
  const std::vector<std::string_view> args(argv + 1, argv + argc);
  cli::DescriptorSource standardInput(0);
  std::istream in(&standardInput);
  cli::DescriptorBuffer standardOutput(1);
  std::ostream out(&standardOutput);
  // The progress of a long render shows where someone watches.
  return cli::RunRenderProgram(args, in, out, std::cerr, ::isatty(2) ? &std::cerr : nullptr);
}
