// Makes one save and exits; the kill test runs it under a tracer and kills it
// part way through.  Usage: hostile_save_child params PATH
//                           hostile_save_child picture PATH FILTERINDEX
#include <cstdio>
#include <cstdlib>
#include <string>

#include "app/ParamFile.h"
#include "app/PictureExport.h"
#include "runtime/Errors.h"
#include "tests/hostile/SaveJob.h"

int main(int argc, char** argv) {
  const std::string job = argc > 2 ? argv[1] : "";
  try {
    if (job == "params" && argc == 3) {
      SaveParamFile(argv[2], SaveJobDepth, SaveJobFields());
    } else if (job == "picture" && argc == 4) {
      PictureExport(SaveJobCanvas()).SaveAs(argv[2], std::atoi(argv[3]));
    } else {
      std::fputs("usage: hostile_save_child params PATH | picture PATH FILTERINDEX\n", stderr);
      return 2;
    }
  } catch (const rtl::Exception& error) {
    std::fprintf(stderr, "%s\n", error.Message().c_str());
    return 1;
  }
  return 0;
}
