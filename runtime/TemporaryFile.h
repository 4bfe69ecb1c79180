// The hidden temporary file of one save: removed when the object ends unless
// renamed into place, and noted for the SIGINT/SIGTERM cleanup meanwhile.
// Creates nothing itself; the save names and opens it.
#pragma once

#include <optional>
#include <string>

#include "runtime/FileDescriptor.h"
#include "runtime/FileSystem.h"
#include "runtime/SignalCleanup.h"

namespace rtl {

class TemporaryFile {
 public:
  explicit TemporaryFile(FileSystem& files) : files_(files), file_(files) {}
  ~TemporaryFile() { Discard(); }
  TemporaryFile(const TemporaryFile&) = delete;
  TemporaryFile& operator=(const TemporaryFile&) = delete;

  // name was just created with O_EXCL and is open in File().
  void Created(std::string name) {
    name_ = std::move(name);
    note_.emplace(name_);
  }
  FileDescriptor& File() { return file_; }
  const std::string& Name() const { return name_; }
  // The rename went through: nothing to remove.
  void Kept() {
    name_.clear();
    note_.reset();
  }
  // Closes and removes the file now.
  void Discard() {
    if (file_.IsOpen()) file_.Close();
    if (!name_.empty()) files_.Remove(name_);
    Kept();
  }

 private:
  FileSystem& files_;
  FileDescriptor file_;
  std::string name_;
  std::optional<SignalCleanup::Temporary> note_;
};

}  // namespace rtl
