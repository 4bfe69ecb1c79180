#include "runtime/FileErrors.h"

#include <cerrno>
#include <cstring>
#include <sys/stat.h>

namespace rtl {

std::string FolderOf(const std::string& path) {
  const auto slash = path.find_last_of('/');
  if (slash == std::string::npos) return ".";
  return slash == 0 ? "/" : path.substr(0, slash);
}

std::string IoErrorMessage(int errorCode) {
  switch (errorCode) {
    case ENOENT: return "ファイルが見つかりません";
    case ENOTDIR: return "ファイル名の指定が間違っています";
    case EMFILE:
    case ENFILE: return "オープンしたファイルが多すぎます";
    case EACCES:
    case EPERM:
    case EROFS:
    // A folder given as the file cannot be opened as one: "access denied"
    // says so, and tells the user more than a bare number.
    case EISDIR: return "ファイルへのアクセスが拒否されました";
    default: return "I/O エラー (" + std::to_string(errorCode) + ")";
  }
}

std::string SystemErrorText(int errorCode) {
  char buffer[256];
  // GNU strerror_r: returns the text, which may or may not be in buffer.
  std::string text = strerror_r(errorCode, buffer, sizeof buffer);
  static constexpr std::string_view ideographicStop = "。";
  for (;;) {
    if (!text.empty() && (text.back() == ' ' || text.back() == '\r' || text.back() == '\n' || text.back() == '.')) {
      text.pop_back();
    } else if (text.ends_with(ideographicStop)) {
      text.resize(text.size() - ideographicStop.size());
    } else {
      return text;
    }
  }
}

EInOutError::EInOutError(int errorCode) : EInOutError(errorCode, IoErrorMessage(errorCode)) {}

EInOutError::EInOutError(int errorCode, std::string message) : Exception(std::move(message)), errorCode_(errorCode) {}

EInOutError EInOutError::ForPath(int errorCode, const std::string& path) {
  if (errorCode == ENOENT) {
    // ENOENT covers both a missing file and a missing folder on the way.
    struct stat info {};
    if (::stat(FolderOf(path).c_str(), &info) != 0 || !S_ISDIR(info.st_mode)) {
      return EInOutError(errorCode, "ファイル名の指定が間違っています");
    }
  }
  return EInOutError(errorCode);
}

EFCreateError::EFCreateError(std::string_view path, int errorCode)
    : Exception("ファイル \"" + std::string(path) + "\" を作成できません。" + SystemErrorText(errorCode)) {}

EWriteError::EWriteError() : Exception("ストリームへの書き込みエラー") {}

}  // namespace rtl
