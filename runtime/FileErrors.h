// Errors of the file layer: I/O errors by system error number, and the two
// stream errors of picture export. Builds messages only; shows nothing.
#pragma once

#include <string>
#include <string_view>

#include "runtime/Errors.h"

namespace rtl {

// The folder part of path: "." when it has no slash, "/" for a file in the root.
std::string FolderOf(const std::string& path);

// The message for a system error number (errno), as the file layer reports it.
std::string IoErrorMessage(int errorCode);

// The system's own description of an error number in the user's locale,
// without trailing spaces, line ends and full stops.
std::string SystemErrorText(int errorCode);

// An I/O error; ErrorCode() is the system's error number.
class EInOutError : public Exception {
 public:
  explicit EInOutError(int errorCode);
  EInOutError(int errorCode, std::string message);
  // For a failed access to path: a missing folder gets its own message.
  static EInOutError ForPath(int errorCode, const std::string& path);
  int ErrorCode() const noexcept { return errorCode_; }

 private:
  int errorCode_;
};

// A safe replacement failed. Create: the file could not be made and the old
// one is untouched. Write: not all bytes reached it.
enum class WriteStage { Create, Write };
class EReplaceFileError : public EInOutError {
 public:
  EReplaceFileError(WriteStage stage, EInOutError cause) : EInOutError(std::move(cause)), stage_(stage) {}
  WriteStage Stage() const noexcept { return stage_; }

 private:
  WriteStage stage_;
};

// A file could not be created: "ファイル "<path>" を作成できません。<reason>".
class EFCreateError : public Exception {
 public:
  EFCreateError(std::string_view path, int errorCode);
};

// Not all bytes reached the file.
class EWriteError : public Exception {
 public:
  EWriteError();
};

}  // namespace rtl
