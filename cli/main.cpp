// lsystem-render: draws one figure headlessly as the window's Draw would.
#include <clocale>
#include <iostream>
#include <string_view>
#include <vector>

#include "cli/RenderProgram.h"

int main(int argc, char** argv) {
  // Numbers follow the user's locale, as in the window.
  std::setlocale(LC_NUMERIC, "");
  const std::vector<std::string_view> args(argv + 1, argv + argc);
  return cli::RunRenderProgram(args, std::cout, std::cerr);
}
