// SIGINT, SIGTERM, SIGHUP and SIGXFSZ (a file-size limit) in the middle of a
// save: the temporary file is removed, a file being written in place is put
// back first, then the process dies of the signal as it would have. Installs
// handlers only when asked; knows no formats.
#pragma once

#include <string>

namespace rtl {

class SignalCleanup {
 public:
  // Handles those signals from now on, except where they are ignored
  // (a program started with nohup keeps ignoring them).
  static void Install();

  // Notes a temporary file for the handler for the life of the object. The
  // path is copied into a fixed buffer that the handler reads without locks.
  class Temporary {
   public:
    explicit Temporary(const std::string& path);
    ~Temporary();
    Temporary(const Temporary&) = delete;
    Temporary& operator=(const Temporary&) = delete;

   private:
    int slot_;
  };

  // While one lives, a signal is only recorded: the writer polls Interrupted(),
  // puts the old bytes back, and the process dies when the last one ends.
  class Deferral {
   public:
    Deferral();
    ~Deferral();
    Deferral(const Deferral&) = delete;
    Deferral& operator=(const Deferral&) = delete;

    static bool Interrupted();
  };
};

}  // namespace rtl
