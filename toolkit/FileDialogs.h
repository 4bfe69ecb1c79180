// TOpenDialog, TSaveDialog and TSavePictureDialog over Qt's file dialog, with
// the settings the window uses: DefaultExt, a "description|pattern|..."
// Filter, FilterIndex from 1, options. Tests replace the dialog through Answer.
#pragma once

#include <functional>
#include <optional>
#include <set>
#include <string>
#include <utility>
#include <vector>

class QWidget;

namespace tk {

enum class TOpenOption { ofHideReadOnly, ofEnableSizing, ofNoChangeDir, ofOverwritePrompt, ofFileMustExist };
using TOpenOptions = std::set<TOpenOption>;

struct TFilterEntry {
  std::string Description;
  std::string Pattern;  // patterns separated by ";"
  bool operator==(const TFilterEntry&) const = default;
};

// Splits "description|pattern|description|pattern..." into its entries;
// a description without its pattern is dropped.
std::vector<TFilterEntry> ParseFilter(const std::string& filter);

// What the dialog opens with.
struct TFileDialogRequest {
  bool Save = false;
  std::vector<TFilterEntry> Filters;
  int FilterIndex = 1;    // counted from 1
  std::string Directory;  // the folder shown first
  std::string FileName;   // the name offered, a full path or empty
};

// What the user confirmed: a name as typed (relative to the request's
// Directory, or absolute) and the file type entry selected.
struct TFileDialogReply {
  std::string FileName;
  int FilterIndex = 1;
};

class TFileDialog {
 public:
  virtual ~TFileDialog() = default;

  const std::string& DefaultExt() const { return defaultExt_; }
  void SetDefaultExt(std::string ext) { defaultExt_ = std::move(ext); }
  // Per file type entry, from the first: the extension a name typed without
  // one gets when that entry is chosen. An entry without one takes DefaultExt.
  const std::vector<std::string>& FilterDefaultExts() const { return filterDefaultExts_; }
  void SetFilterDefaultExts(std::vector<std::string> exts) { filterDefaultExts_ = std::move(exts); }
  // The extension a name typed without one gets under entry (from 1).
  const std::string& DefaultExtFor(int entry) const;
  const std::string& Filter() const { return filter_; }
  void SetFilter(std::string filter) { filter_ = std::move(filter); }
  int FilterIndex() const { return filterIndex_; }
  void SetFilterIndex(int index) { filterIndex_ = index; }
  const std::string& FileName() const { return fileName_; }
  void SetFileName(std::string name) { fileName_ = std::move(name); }
  const std::string& InitialDir() const { return initialDir_; }
  void SetInitialDir(std::string dir) { initialDir_ = std::move(dir); }
  const TOpenOptions& Options() const { return options_; }
  void SetOptions(TOpenOptions options) { options_ = std::move(options); }

  // Runs the dialog modally over parent. On confirm remembers the full file
  // name and the entry, moves the current directory to the file's folder
  // unless ofNoChangeDir is set, and returns true. On cancel changes nothing.
  bool Execute(QWidget* parent);

  // The request Execute would make now.
  TFileDialogRequest Request() const;

  // When set, replaces the modal dialog; nullopt means cancel.
  std::function<std::optional<TFileDialogReply>(const TFileDialogRequest&)> Answer;

 protected:
  explicit TFileDialog(bool save) : save_(save) {}

 private:
  std::optional<TFileDialogReply> RunQtDialog(QWidget* parent, const TFileDialogRequest& request) const;

  bool save_;
  std::string defaultExt_;
  std::vector<std::string> filterDefaultExts_;
  std::string filter_;
  int filterIndex_ = 1;
  std::string fileName_;
  std::string initialDir_;
  TOpenOptions options_{TOpenOption::ofHideReadOnly, TOpenOption::ofEnableSizing};
};

class TOpenDialog : public TFileDialog {
 public:
  TOpenDialog() : TFileDialog(false) {}
};

class TSaveDialog : public TFileDialog {
 public:
  TSaveDialog() : TFileDialog(true) {}
};

// A save dialog for pictures; its Filter lists the picture formats.
class TSavePictureDialog : public TSaveDialog {};

}  // namespace tk
