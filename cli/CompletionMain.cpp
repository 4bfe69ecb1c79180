// Prints the bash completion of lsystem-render; the build runs it to make the
// installed script.
#include <iostream>

#include "cli/BashCompletion.h"

int main() {
  std::cout << cli::BashCompletion();
  return std::cout.flush() ? 0 : 1;
}
