// The bash completion script of lsystem-render, written from its option table:
// option names, picture types, the values of --mode and --background, file
// names after the options that take a file. Installing it is the build's job.
#pragma once

#include <string>

namespace cli {

std::string BashCompletion();

}  // namespace cli
