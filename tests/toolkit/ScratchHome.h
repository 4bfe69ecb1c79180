// Points HOME and the XDG folders of a test program at a scratch folder, so
// that Qt and the code under test never touch the developer's own home. One
// object at namespace scope: it is made before main starts Qt.
#pragma once

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <map>
#include <string>

#include "tests/runtime/ScratchFolder.h"

class ScratchHome {
 public:
  ScratchHome() {
    const std::pair<const char*, const char*> folders[] = {{"XDG_CONFIG_HOME", ".config"},
                                                           {"XDG_CACHE_HOME", ".cache"},
                                                           {"XDG_DATA_HOME", ".local/share"},
                                                           {"XDG_STATE_HOME", ".local/state"},
                                                           {"XDG_RUNTIME_DIR", "runtime"}};
    ::setenv("HOME", home_.Path().c_str(), 1);
    for (const auto& [variable, name] : folders) {
      std::filesystem::create_directories(home_.Path() / name);
      ::setenv(variable, (home_.Path() / name).c_str(), 1);
    }
    std::filesystem::permissions(home_.Path() / "runtime", std::filesystem::perms::owner_all);
  }

  std::filesystem::path Config() const { return home_.Path() / ".config"; }

  // Every file and folder below folder, with the contents of the files.
  static std::map<std::string, std::string> Contents(const std::filesystem::path& folder) {
    std::map<std::string, std::string> contents;
    for (const auto& entry : std::filesystem::recursive_directory_iterator(folder)) {
      const std::string name = std::filesystem::relative(entry.path(), folder).string();
      if (entry.is_directory()) {
        contents[name + "/"];
      } else {
        std::ifstream in(entry.path(), std::ios::binary);
        contents[name].assign(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
      }
    }
    return contents;
  }

 private:
  ScratchFolder home_;
};
