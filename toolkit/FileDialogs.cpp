#include "toolkit/FileDialogs.h"

#include <QDir>
#include <QFileDialog>
#include <QFileInfo>
#include <QFileSystemModel>
#include <QHeaderView>
#include <QString>
#include <QStringList>
#include <QTreeView>

#include "toolkit/QtEnvironment.h"

namespace tk {
namespace {

QString FromUtf8(const std::string& text) { return QString::fromUtf8(text.data(), qsizetype(text.size())); }
std::string ToUtf8(const QString& text) { return text.toUtf8().toStdString(); }

// A Windows-style pattern as Qt's: "*.*" means every file. Qt's dialog
// matches without regard to case, and a save dialog gives a typed name the
// extension of the pattern chosen, so the pattern stays as it is.
QString QtPattern(const QString& pattern) { return pattern == QLatin1String("*.*") ? QStringLiteral("*") : pattern; }

// The entry as Qt's name filter. The dialog hides the parenthesised patterns
// it matches with, so the user sees the description exactly as given.
QString QtNameFilter(const TFilterEntry& entry) {
  QStringList patterns;
  for (const QString& p : FromUtf8(entry.Pattern).split(QLatin1Char(';'), Qt::SkipEmptyParts))
    patterns << QtPattern(p.trimmed());
  return FromUtf8(entry.Description) + QStringLiteral(" (") + patterns.join(QLatin1Char(' ')) + QLatin1Char(')');
}

// The entry (from 1) of the dialog's selected filter; 0 when none matches.
// With its details hidden, Qt reports the filter as shown, the description
// alone, so that is matched when the full filter is not.
int EntryNumber(const std::vector<TFilterEntry>& entries, const QStringList& filters, const QString& selected) {
  const qsizetype full = filters.indexOf(selected);
  if (full >= 0) return int(full) + 1;
  for (std::size_t i = 0; i < entries.size(); ++i) {
    if (FromUtf8(entries[i].Description).trimmed() == selected) return int(i) + 1;
  }
  return 0;
}

// Qt gives the detail columns widths for short English texts, which cut
// "38 バイト" and the dates of a Japanese dialog; each folder's listing
// widens them to what they show, and the user may still drag them.
void FitDetailColumns(QFileDialog& dialog) {
  auto* view = dialog.findChild<QTreeView*>(QStringLiteral("treeView"));
  auto* model = dialog.findChild<QFileSystemModel*>();
  if (view == nullptr || model == nullptr) return;
  QObject::connect(model, &QFileSystemModel::directoryLoaded, view, [view] {
    for (int column = 1; column < view->header()->count(); ++column) view->resizeColumnToContents(column);
  });
}

}  // namespace

std::vector<TFilterEntry> ParseFilter(const std::string& filter) {
  std::vector<std::string> parts;
  if (!filter.empty()) {
    std::string::size_type start = 0, bar;
    while ((bar = filter.find('|', start)) != std::string::npos) {
      parts.push_back(filter.substr(start, bar - start));
      start = bar + 1;
    }
    parts.push_back(filter.substr(start));
  }
  std::vector<TFilterEntry> entries;
  for (std::size_t i = 0; i + 1 < parts.size(); i += 2) entries.push_back({parts[i], parts[i + 1]});
  return entries;
}

TFileDialogRequest TFileDialog::Request() const {
  TFileDialogRequest request;
  request.Save = save_;
  request.Filters = ParseFilter(filter_);
  const int count = int(request.Filters.size());
  request.FilterIndex = filterIndex_ >= 1 && filterIndex_ <= count ? filterIndex_ : 1;
  request.FileName = fileName_;
  // The remembered name's folder first, then InitialDir, then the process's
  // current directory.
  const QFileInfo remembered(FromUtf8(fileName_));
  if (!fileName_.empty() && remembered.isAbsolute()) request.Directory = ToUtf8(remembered.absolutePath());
  else if (!initialDir_.empty()) request.Directory = ToUtf8(QDir(FromUtf8(initialDir_)).absolutePath());
  else request.Directory = ToUtf8(QDir::currentPath());
  return request;
}

const std::string& TFileDialog::DefaultExtFor(int entry) const {
  if (entry < 1 || entry > int(filterDefaultExts_.size())) return defaultExt_;
  const std::string& own = filterDefaultExts_[std::size_t(entry - 1)];
  return own.empty() ? defaultExt_ : own;
}

bool TFileDialog::Execute(QWidget* parent) {
  const TFileDialogRequest request = Request();
  const std::optional<TFileDialogReply> reply = Answer ? Answer(request) : RunQtDialog(parent, request);
  if (!reply || reply->FileName.empty()) return false;

  const int count = int(request.Filters.size());
  filterIndex_ = reply->FilterIndex >= 1 && reply->FilterIndex <= count ? reply->FilterIndex : 1;
  QString path = QDir::cleanPath(QDir(FromUtf8(request.Directory)).absoluteFilePath(FromUtf8(reply->FileName)));
  const std::string& ext = DefaultExtFor(filterIndex_);
  if (!ext.empty() && !QFileInfo(path).fileName().contains(QLatin1Char('.'))) path += QLatin1Char('.') + FromUtf8(ext);

  fileName_ = ToUtf8(path);
  if (!options_.contains(TOpenOption::ofNoChangeDir)) QDir::setCurrent(QFileInfo(path).absolutePath());
  return true;
}

std::optional<TFileDialogReply> TFileDialog::RunQtDialog(QWidget* parent, const TFileDialogRequest& request) const {
  KeepQtSettingsAway();
  QFileDialog dialog(parent);
  // Qt's own dialog: it honours the hidden filter details and behaves the
  // same on every desktop.
  dialog.setOption(QFileDialog::DontUseNativeDialog);
  dialog.setOption(QFileDialog::HideNameFilterDetails);
  dialog.setAcceptMode(request.Save ? QFileDialog::AcceptSave : QFileDialog::AcceptOpen);
  const bool mustExist = !request.Save && options_.contains(TOpenOption::ofFileMustExist);
  dialog.setFileMode(mustExist ? QFileDialog::ExistingFile : QFileDialog::AnyFile);
  if (!options_.contains(TOpenOption::ofOverwritePrompt)) dialog.setOption(QFileDialog::DontConfirmOverwrite);
  dialog.setSizeGripEnabled(options_.contains(TOpenOption::ofEnableSizing));

  QStringList filters;
  for (const TFilterEntry& entry : request.Filters) filters << QtNameFilter(entry);
  dialog.setDefaultSuffix(FromUtf8(DefaultExtFor(request.FilterIndex)));
  if (!filters.isEmpty()) {
    dialog.setNameFilters(filters);
    dialog.selectNameFilter(filters[request.FilterIndex - 1]);
    // The suffix Qt gives a typed name follows the entry chosen.
    QObject::connect(&dialog, &QFileDialog::filterSelected, &dialog, [&](const QString& selected) {
      dialog.setDefaultSuffix(FromUtf8(DefaultExtFor(EntryNumber(request.Filters, filters, selected))));
    });
  }
  FitDetailColumns(dialog);
  dialog.setDirectory(FromUtf8(request.Directory));
  if (!request.FileName.empty()) dialog.selectFile(FromUtf8(request.FileName));

  if (dialog.exec() != QDialog::Accepted || dialog.selectedFiles().isEmpty()) return std::nullopt;
  TFileDialogReply reply;
  reply.FileName = ToUtf8(dialog.selectedFiles().first());
  reply.FilterIndex = EntryNumber(request.Filters, filters, dialog.selectedNameFilter());
  return reply;
}

}  // namespace tk
