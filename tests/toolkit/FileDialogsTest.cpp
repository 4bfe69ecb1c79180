/*
 * Checks the open and save dialogs, and briefly the colour dialog, on three levels: the request
 * built from the settings, the handling of a reply given through Answer, and the real QFileDialog
 * driven from a WhenModal handler when Answer is unset. The process's current directory is shared
 * state that both the tests and confirmed dialogs change, so init puts it back to the start folder
 * before each test. Files live in a temporary root, and the configuration folder is that of
 * ScratchHome. The last test installs a translation for good, so it has to stay last.
 */
#include <QColorDialog>
#include <QComboBox>
#include <QDialogButtonBox>
#include <QPushButton>
#include <QUrl>
#include <QDir>
#include <QFile>
#include <QFileDialog>
#include <QFileIconProvider>
#include <QFileSystemModel>
#include <QLineEdit>
#include <QListView>
#include <QTemporaryDir>
#include <QTreeView>
#include <QtTest>
#include <fstream>
#include <sys/stat.h>
#include <optional>
#include <vector>

#include "ModalDialog.h"
#include "tests/toolkit/ScratchHome.h"
#include "toolkit/ColorDialog.h"
#include "toolkit/FileDialogs.h"
#include "toolkit/QtEnvironment.h"

using tk::TFileDialogReply;
using tk::TFileDialogRequest;
using tk::TFilterEntry;

namespace {

// Description and pattern alternate, split by bars. The pattern is in capitals while its
// description is not, so tests can tell which of the two a result came from.
const std::string kDataFilter = "Data files (*.dat)|*.DAT|All files (*.*)|*.*";

std::string Str(const QString& s) { return s.toStdString(); }

// Answers with reply (or cancels) and keeps the request it was given.
struct Scripted {
  std::vector<TFileDialogRequest> requests;
  auto Answer(std::optional<TFileDialogReply> reply) {
    // Keeps this, so the Scripted must live as long as the dialog may call it; an empty reply
    // means cancel.
    return [this, reply](const TFileDialogRequest& request) {
      requests.push_back(request);
      return reply;
    };
  }
};

// Answers with reply (or cancels), whatever it was asked.
auto Reply(std::optional<TFileDialogReply> reply) {
  return [reply](const TFileDialogRequest&) { return reply; };
}

}  // namespace

const ScratchHome home;

// Buttons of a dialog's button box, by role.
QString ButtonText(QWidget* dialog, QDialogButtonBox::StandardButton which) {
  // A missing box or button gives a text that no comparison expects, rather than a null
  // dereference.
  auto* box = dialog->findChild<QDialogButtonBox*>();
  return box && box->button(which) ? box->button(which)->text() : QStringLiteral("<none>");
}

class FileDialogsTest : public QObject {
  Q_OBJECT

  QTemporaryDir root_;
  QString startDir_;

  QString Folder(const QString& name) {
    // mkpath also succeeds when the folder exists, so Folder can be called both to create a folder
    // and to name it again.
    QDir(root_.path()).mkpath(name);
    return QDir(root_.path()).filePath(name);
  }

 private slots:
  void initTestCase() {
    QVERIFY(root_.isValid());
    startDir_ = QDir::currentPath();
  }
  // Relative names in the tests resolve against this folder. Qt runs init before each data row
  // too.
  void init() { QVERIFY(QDir::setCurrent(Folder("start"))); }
  // Leaves the temporary root before root_ is destroyed and deletes it.
  void cleanupTestCase() { QDir::setCurrent(startDir_); }

  void filterSplitsIntoEntries_data() {
    QTest::addColumn<QString>("filter");
    QTest::addColumn<std::vector<TFilterEntry>>("entries");
    QTest::newRow("two entries") << QString::fromStdString(kDataFilter)
                                 << std::vector<TFilterEntry>{{"Data files (*.dat)", "*.DAT"},
                                                              {"All files (*.*)", "*.*"}};
    QTest::newRow("several patterns") << "画像 (*.jpg;*.bmp)|*.jpg;*.bmp"
                                      << std::vector<TFilterEntry>{{"画像 (*.jpg;*.bmp)", "*.jpg;*.bmp"}};
    // B has no pattern after it and is dropped, leaving just A.
    QTest::newRow("description without pattern") << "A|*.a|B" << std::vector<TFilterEntry>{{"A", "*.a"}};
    QTest::newRow("empty") << "" << std::vector<TFilterEntry>{};
  }
  void filterSplitsIntoEntries() {
    QFETCH(QString, filter);
    QFETCH(std::vector<TFilterEntry>, entries);
    QCOMPARE(tk::ParseFilter(filter.toStdString()), entries);
  }

  void firstRequestStartsInTheCurrentDirectory() {
    tk::TSaveDialog dialog;
    dialog.SetFilter(kDataFilter);
    const TFileDialogRequest request = dialog.Request();
    QVERIFY(request.Save);
    QCOMPARE(request.Directory, Str(Folder("start")));
    // Entries count from 1, not 0.
    QCOMPARE(request.FilterIndex, 1);
    QCOMPARE(request.FileName, std::string());
    QCOMPARE(request.Filters.size(), 2u);
    QVERIFY(!tk::TOpenDialog().Request().Save);
  }

  void initialDirIsUsedUntilAFileIsRemembered() {
    tk::TOpenDialog dialog;
    dialog.SetInitialDir(Str(Folder("initial")));
    QCOMPARE(dialog.Request().Directory, Str(Folder("initial")));
    // The confirmed path's folder, other, wins from now on over the initial one.
    dialog.Answer = Reply(TFileDialogReply{Str(Folder("other") + "/a.dat"), 1});
    QVERIFY(dialog.Execute(nullptr));
    QCOMPARE(dialog.Request().Directory, Str(Folder("other")));
  }

  void confirmedNameIsCompletedToAFullPath_data() {
    QTest::addColumn<QString>("typed");
    QTest::addColumn<QString>("defaultExt");
    QTest::addColumn<QString>("expected");  // relative to the root folder
    QTest::newRow("extension added") << "fig"
                                     << "dat"
                                     << "start/fig.dat";
    QTest::newRow("own extension kept") << "fig.txt"
                                        << "dat"
                                        << "start/fig.txt";
    // The dots in .. and sub.d are not taken for an extension, so bmp is added. Neither the folder
    // nor the file has to exist.
    QTest::newRow("dot in folder only") << "../sub.d/fig"
                                        << "bmp"
                                        << "sub.d/fig.bmp";
    QTest::newRow("no default extension") << "fig"
                                          << ""
                                          << "start/fig";
    // An empty expected value means that the typed name must come back unchanged.
    QTest::newRow("absolute name") << QDir(QDir::tempPath()).filePath("z.jpg") << "bmp"
                                   << "";
  }
  void confirmedNameIsCompletedToAFullPath() {
    QFETCH(QString, typed);
    QFETCH(QString, defaultExt);
    QFETCH(QString, expected);
    tk::TSaveDialog dialog;
    dialog.SetDefaultExt(defaultExt.toStdString());
    dialog.SetOptions({tk::TOpenOption::ofNoChangeDir});
    dialog.Answer = Reply(TFileDialogReply{typed.toStdString(), 1});
    QVERIFY(dialog.Execute(nullptr));
    const QString full = expected.isEmpty() ? typed : QDir::cleanPath(QDir(root_.path()).filePath(expected));
    QCOMPARE(QString::fromStdString(dialog.FileName()), full);
  }

  // A name typed without an extension gets the chosen entry's own, or
  // DefaultExt where the entry has none; a typed extension stays.
  void extensionFollowsTheChosenEntry_data() {
    QTest::addColumn<int>("entry");
    QTest::addColumn<QString>("typed");
    QTest::addColumn<QString>("expected");
    QTest::newRow("first entry") << 1 << "fig"
                                 << "fig.a";
    QTest::newRow("entry without its own") << 2 << "fig"
                                           << "fig.d";
    // The list of own extensions has two items, so entry 3 lies past its end and falls back to d,
    // as entry 2 does with its empty one.
    QTest::newRow("past the own ones") << 3 << "fig"
                                       << "fig.d";
    QTest::newRow("typed extension kept") << 1 << "fig.x"
                                          << "fig.x";
  }
  void extensionFollowsTheChosenEntry() {
    QFETCH(int, entry);
    QFETCH(QString, typed);
    QFETCH(QString, expected);
    tk::TSaveDialog dialog;
    dialog.SetFilter("A|*.a|B|*.b|C|*.c");
    dialog.SetDefaultExt("d");
    dialog.SetFilterDefaultExts({"a", ""});
    dialog.Answer = Reply(TFileDialogReply{typed.toStdString(), entry});
    QVERIFY(dialog.Execute(nullptr));
    QCOMPARE(QString::fromStdString(dialog.FileName()), Folder("start") + "/" + expected);
  }

  void confirmRemembersEntryAndNameAndMovesTheCurrentDirectory() {
    tk::TSavePictureDialog dialog;
    dialog.SetFilter("A|*.a|B|*.b|C|*.c");
    Scripted script;
    dialog.Answer = script.Answer(TFileDialogReply{"../pics/p", 3});
    dialog.SetDefaultExt("bmp");
    Folder("pics");
    QVERIFY(dialog.Execute(nullptr));
    QCOMPARE(dialog.FilterIndex(), 3);
    QCOMPARE(QString::fromStdString(dialog.FileName()), Folder("pics") + "/p.bmp");
    QCOMPARE(QDir::currentPath(), Folder("pics"));

    // The same relative reply is resolved a second time, now from pics, and ../pics/p again names
    // the same file. The point is the request, which now carries the remembered entry, file and
    // folder.
    QVERIFY(dialog.Execute(nullptr));
    QCOMPARE(script.requests.back().FilterIndex, 3);
    QCOMPARE(QString::fromStdString(script.requests.back().FileName), Folder("pics") + "/p.bmp");
    QCOMPARE(QString::fromStdString(script.requests.back().Directory), Folder("pics"));
  }

  void noChangeDirKeepsTheCurrentDirectory() {
    tk::TOpenDialog dialog;
    dialog.SetOptions({tk::TOpenOption::ofNoChangeDir});
    Folder("elsewhere");
    dialog.Answer = Reply(TFileDialogReply{"../elsewhere/f.dat", 1});
    QVERIFY(dialog.Execute(nullptr));
    // Without the option this would be elsewhere, the folder of the confirmed file.
    QCOMPARE(QDir::currentPath(), Folder("start"));
  }

  void cancelRemembersNothing() {
    tk::TOpenDialog dialog;
    dialog.SetFilter(kDataFilter);
    dialog.Answer = Reply(TFileDialogReply{"kept.dat", 2});
    QVERIFY(dialog.Execute(nullptr));
    Folder("away");
    // Moves off the folder of the remembered file, so the check at the end can tell an untouched
    // current directory from one set back to start.
    QVERIFY(QDir::setCurrent(Folder("away")));
    dialog.Answer = Reply(std::nullopt);
    QVERIFY(!dialog.Execute(nullptr));
    QCOMPARE(QString::fromStdString(dialog.FileName()), Folder("start") + "/kept.dat");
    QCOMPARE(dialog.FilterIndex(), 2);
    QCOMPARE(QDir::currentPath(), Folder("away"));
  }

  void filterIndexOutsideTheEntriesOffersTheFirst_data() {
    QTest::addColumn<int>("index");
    QTest::newRow("zero") << 0;
    QTest::newRow("past the end") << 3;
  }
  void filterIndexOutsideTheEntriesOffersTheFirst() {
    QFETCH(int, index);
    tk::TOpenDialog dialog;
    dialog.SetFilter(kDataFilter);
    dialog.SetFilterIndex(index);
    // 0 and 3 both lie outside the valid 1 to 2; the request falls back to 1.
    QCOMPARE(dialog.Request().FilterIndex, 1);
  }

  // The entry chosen in the real dialog is the one reported, also where
  // descriptions carry their own patterns in parentheses. Choosing an entry
  // after typing a name gives the name that entry's extension, never a
  // pattern.
  void realDialogReportsTheChosenEntry_data() {
    QTest::addColumn<QString>("filter");
    QTest::addColumn<int>("chosen");  // combo row, from 0
    QTest::addColumn<QString>("name");
    const QString pictures = "すべて (*.jpg;*.jpeg;*.bmp)|*.jpg;*.jpeg;*.bmp|JPEG (*.jpg)|*.jpg|"
                             "JPEG (*.jpeg)|*.jpeg|ビットマップ (*.bmp)|*.bmp";
    // The name typed is tree.bmp in each row. Choosing the data entry swaps the extension for DAT,
    // in the pattern's own case.
    QTest::newRow("data") << QString::fromStdString(kDataFilter) << 0 << "tree.DAT";
    // The pattern *.* holds no extension to give, so the typed one stays.
    QTest::newRow("data, all files") << QString::fromStdString(kDataFilter) << 1 << "tree.bmp";
    // The first pattern decides: the name becomes tree.jpg although this entry lists *.bmp as
    // well.
    QTest::newRow("pictures, all") << pictures << 0 << "tree.jpg";
    QTest::newRow("pictures, jpg") << pictures << 1 << "tree.jpg";
    QTest::newRow("pictures, jpeg") << pictures << 2 << "tree.jpeg";
    QTest::newRow("pictures, bmp") << pictures << 3 << "tree.bmp";
  }
  void realDialogReportsTheChosenEntry() {
    QFETCH(QString, filter);
    QFETCH(int, chosen);
    QFETCH(QString, name);
    tk::TSavePictureDialog dialog;
    dialog.SetFilter(filter.toStdString());
    dialog.SetFilterIndex(chosen == 0 ? 2 : 1);  // so that choosing changes the entry
    dialog.SetOptions({tk::TOpenOption::ofNoChangeDir});
    WhenModal<QFileDialog>([&](QFileDialog* d) {
      // These are the object names inside Qt's own dialog; a native platform dialog would have no
      // such children.
      auto* types = d->findChild<QComboBox*>("fileTypeCombo");
      auto* typed = d->findChild<QLineEdit*>("fileNameEdit");
      QVERIFY(types && typed);
      typed->setText(QStringLiteral("tree.bmp"));
      // Setting the index in code does not emit activated, which Qt sends only for a user's
      // choice, so it is emitted by hand.
      types->setCurrentIndex(chosen);
      emit types->activated(chosen);  // as the user's choice does
      // accept is protected in QFileDialog, so it is called through the meta-object.
      QMetaObject::invokeMethod(d, "accept");
    });
    QVERIFY(dialog.Execute(nullptr));
    QCOMPARE(dialog.FilterIndex(), chosen + 1);
    QCOMPARE(QString::fromStdString(dialog.FileName()), Folder("start") + "/" + name);
  }

  // In the real dialog too, a name typed without an extension gets the one
  // of the entry chosen, also when the entry is changed after typing.
  void realDialogGivesTheChosenEntrysExtension_data() {
    QTest::addColumn<int>("chosen");  // combo row, from 0
    QTest::addColumn<QString>("name");
    // The first entry lists *.jpg first but has bmp as its own extension, and that is what the
    // bare name gets.
    QTest::newRow("all") << 0 << "tree.bmp";
    QTest::newRow("jpg") << 1 << "tree.jpg";
    QTest::newRow("jpeg") << 2 << "tree.jpeg";
    QTest::newRow("bmp") << 3 << "tree.bmp";
  }
  void realDialogGivesTheChosenEntrysExtension() {
    QFETCH(int, chosen);
    QFETCH(QString, name);
    tk::TSavePictureDialog dialog;
    dialog.SetFilter("すべて (*.jpg;*.jpeg;*.bmp)|*.jpg;*.jpeg;*.bmp|JPEG (*.jpg)|*.jpg|JPEG (*.jpeg)|*.jpeg|"
                     "ビットマップ (*.bmp)|*.bmp");
    dialog.SetDefaultExt("bmp");
    dialog.SetFilterDefaultExts({"bmp", "jpg", "jpeg", "bmp"});
    // Entry 2 is combo row 1, so only when row 1 is the choice does the dialog start elsewhere, at
    // entry 3.
    dialog.SetFilterIndex(chosen == 1 ? 3 : 2);  // so that choosing changes the entry
    dialog.SetOptions({tk::TOpenOption::ofNoChangeDir});
    WhenModal<QFileDialog>([&](QFileDialog* d) {
      auto* types = d->findChild<QComboBox*>("fileTypeCombo");
      auto* typed = d->findChild<QLineEdit*>("fileNameEdit");
      QVERIFY(types && typed);
      typed->setText(QStringLiteral("tree"));
      types->setCurrentIndex(chosen);
      // as the user's choice does
      emit types->activated(chosen);
      // Qt sends this signal together with activated, so both are needed to match a real choice.
      emit types->textActivated(types->itemText(chosen));
      QMetaObject::invokeMethod(d, "accept");
    });
    QVERIFY(dialog.Execute(nullptr));
    QCOMPARE(dialog.FilterIndex(), chosen + 1);
    QCOMPARE(QString::fromStdString(dialog.FileName()), Folder("start") + "/" + name);
  }

  // Patterns match without regard to case, so that files named B.DAT, as
  // DOS and Windows tools name them, are listed too.
  void realDialogListsNamesWithoutRegardToCase() {
    const QString folder = Folder("listing");
    for (const char* name : {"a.dat", "B.DAT", "c.Dat", "d.txt"}) {
      QFile file(folder + "/" + name);
      QVERIFY(file.open(QIODevice::WriteOnly));
    }
    tk::TOpenDialog dialog;
    dialog.SetFilter(kDataFilter);
    dialog.SetInitialDir(Str(folder));
    QStringList listed;
    WhenModal<QFileDialog>([&](QFileDialog* d) {
      auto* view = d->findChild<QListView*>("listView");
      QVERIFY(view);
      // Reads the names in the view itself, after filtering, and sorts them so that the view's own
      // order does not matter. Capitals sort before small letters, which puts B.DAT first.
      const auto names = [&] {
        QStringList found;
        const QModelIndex root = view->rootIndex();
        for (int i = 0; i < view->model()->rowCount(root); ++i)
          found << view->model()->index(i, 0, root).data().toString();
        found.sort();
        return found;
      };
      // The file model fills in the background, hence up to five seconds of retries. A timeout
      // returns from the handler and leaves listed empty, so the comparison after Execute fails as
      // well.
      QTRY_COMPARE_WITH_TIMEOUT(names(), (QStringList{"B.DAT", "a.dat", "c.Dat"}), 5000);
      listed = names();
    });
    // Nothing accepts the dialog, so Execute reports a cancel.
    QVERIFY(!dialog.Execute(nullptr));
    QCOMPARE(listed, (QStringList{"B.DAT", "a.dat", "c.Dat"}));
  }

  // The real dialog shows the descriptions as given, the remembered entry,
  // asks no overwrite question and needs no existing file.
  void realDialogShowsTheSettings_data() {
    QTest::addColumn<bool>("save");
    QTest::newRow("save") << true;
    QTest::newRow("open") << false;
  }
  void realDialogShowsTheSettings() {
    QFETCH(bool, save);
    std::unique_ptr<tk::TFileDialog> dialog;
    if (save) dialog = std::make_unique<tk::TSaveDialog>();
    else dialog = std::make_unique<tk::TOpenDialog>();
    dialog->SetFilter(kDataFilter);
    dialog->SetFilterIndex(2);
    dialog->SetDefaultExt("dat");
    bool seen = false;
    WhenModal<QFileDialog>([&](QFileDialog* d) {
      seen = true;
      QCOMPARE(d->acceptMode(), save ? QFileDialog::AcceptSave : QFileDialog::AcceptOpen);
      // AnyFile holds for opening too, so a name with no file behind it can be confirmed.
      QCOMPARE(d->fileMode(), QFileDialog::AnyFile);
      QVERIFY(d->testOption(QFileDialog::DontConfirmOverwrite));
      QCOMPARE(d->directory().absolutePath(), Folder("start"));
      auto* types = d->findChild<QComboBox*>("fileTypeCombo");
      QVERIFY(types);
      QCOMPARE(types->count(), 2);
      QCOMPARE(types->itemText(0), QStringLiteral("Data files (*.dat)"));
      QCOMPARE(types->itemText(1), QStringLiteral("All files (*.*)"));
      QCOMPARE(types->currentIndex(), 1);
      types->setCurrentIndex(0);
      // No such file exists, and the name has no extension. It comes back as missing.dat; the
      // small letters show that the extension is DefaultExt and not taken from the pattern *.DAT.
      d->selectFile(QStringLiteral("missing"));
      QMetaObject::invokeMethod(d, "accept");
    });
    QVERIFY(dialog->Execute(nullptr));
    QVERIFY(seen);
    QCOMPARE(QString::fromStdString(dialog->FileName()), Folder("start") + "/missing.dat");
    QCOMPARE(dialog->FilterIndex(), 1);

    // The entry chosen is read back from the dialog, not assumed.
    WhenModal<QFileDialog>([&](QFileDialog* d) {
      auto* types = d->findChild<QComboBox*>("fileTypeCombo");
      QVERIFY(types);
      // The choice made in the first run, entry 1, is where the second one opens.
      QCOMPARE(types->currentIndex(), 0);
      types->setCurrentIndex(1);
      QMetaObject::invokeMethod(d, "accept");
    });
    QVERIFY(dialog->Execute(nullptr));
    QCOMPARE(dialog->FilterIndex(), 2);
  }

  // What Qt's dialogs kept from an earlier run is not read, and a run of
  // the file and colour dialogs leaves the configuration folder as it was.
  void realDialogsLeaveTheConfigurationAsItWas() {
    const QString elsewhere = Folder("earlier-run");
    const QString url = QUrl::fromLocalFile(elsewhere).toString();
    // Plays the part of an earlier run. Each setting here has a check below that would fail if a
    // dialog took it over: the folder and history, the view mode and the custom colour. The stream
    // is a temporary, so the file is closed and complete before its contents are read.
    std::ofstream(home.Config() / "QtProject.conf")
        << "[FileDialog]\nhistory=" << Str(url) << "\nlastVisited=" << Str(url)
        << "\nviewMode=List\n\n[Qt]\ncustomColors\\0=4278255360\n";
    const auto before = ScratchHome::Contents(home.Config());
    QVERIFY(before.contains("QtProject.conf"));

    for (const bool save : {false, true}) {
      std::unique_ptr<tk::TFileDialog> dialog;
      if (save) dialog = std::make_unique<tk::TSaveDialog>();
      else dialog = std::make_unique<tk::TOpenDialog>();
      WhenModal<QFileDialog>([&](QFileDialog* d) {
        QCOMPARE(d->directory().absolutePath(), Folder("start"));
        QVERIFY(!d->history().contains(elsewhere));
        QCOMPARE(d->viewMode(), QFileDialog::Detail);
        d->selectFile(QStringLiteral("kept.dat"));
        QMetaObject::invokeMethod(d, "accept");
      });
      QVERIFY(dialog->Execute(nullptr));
      // Confirming may move the current directory, and the save pass has to begin in start as
      // well.
      QVERIFY(QDir::setCurrent(Folder("start")));
    }
    tk::TColorDialog colors;
    WhenModal<QColorDialog>([&](QColorDialog* d) {
      QCOMPARE(QColorDialog::customColor(0), QColor(Qt::white));
      QColorDialog::setCustomColor(0, QColor(1, 2, 3));
      d->accept();
    });
    QVERIFY(colors.Execute(nullptr));
    QVERIFY(ScratchHome::Contents(home.Config()) == before);
  }

  // Under a Japanese locale the dialogs speak Japanese, also where Qt's own
  // catalogue has no text, and a file's size, type and date show whole.
  // Last, as the translation stays installed.
  void dialogsReadInJapaneseUnderAJapaneseLocale() {
    // Comes first because the call below is given only the application, not a language.
    QLocale::setDefault(QLocale(QLocale::Japanese, QLocale::Japan));
    tk::InstallQtTranslation(*QCoreApplication::instance());
    // The folder gets four entries: a file, a folder, a link to nothing and a pipe. Paths are
    // relative to start, where init has moved.
    std::ofstream("listed.dat") << "5\r\n";
    QVERIFY(QDir().mkdir(QStringLiteral("folder")));
    QVERIFY(QFile::link(QStringLiteral("nowhere"), QStringLiteral("gone")));
    QVERIFY(mkfifo("pipe", 0600) == 0);
    tk::TOpenDialog open;
    QString cancel;
    QStringList types, listedTypes;
    WhenModal<QFileDialog>([&](QFileDialog* d) {
      cancel = ButtonText(d, QDialogButtonBox::Cancel);
      auto* view = d->findChild<QTreeView*>(QStringLiteral("treeView"));
      auto* model = d->findChild<QFileSystemModel*>();
      QVERIFY(view && model);
      // Just listed.dat and folder; the link and the pipe are left out. The model fills in the
      // background, so the count is retried.
      QTRY_COMPARE(view->model()->rowCount(view->rootIndex()), 2);
      // Columns 1 to 3 are size, type and date. A column narrower than the size hint would cut its
      // text short.
      for (int column = 1; column < 4; ++column) {
        for (int row = 0; row < 2; ++row) {
          const QModelIndex shown = view->model()->index(row, column, view->rootIndex());
          QTRY_VERIFY2(view->columnWidth(column) >= view->sizeHintForIndex(shown).width(),
                       qPrintable(shown.data().toString()));
        }
      }
      for (int row = 0; row < 2; ++row)
        listedTypes << view->model()->index(row, 2, view->rootIndex()).data().toString();
      // What the type column says of a drive, a link to nothing and a pipe,
      // which the listing leaves out.
      for (const char* path : {"folder", "/", "gone", "pipe"})
        types << model->iconProvider()->type(QFileInfo(QString::fromLatin1(path)));
    });
    QVERIFY(!open.Execute(nullptr));
    // Put back before the comparisons, as a failing one ends the test at once. The translation
    // remains, so the colour dialog below still reads Japanese.
    QLocale::setDefault(QLocale::c());
    QCOMPARE(cancel, QStringLiteral("キャンセル"));
    QVERIFY2(listedTypes.contains(QStringLiteral("フォルダ")), qPrintable(listedTypes.join(", ")));
    // In the order of the paths asked: folder, root, dangling link, pipe.
    QCOMPARE(types, (QStringList{"フォルダ", "ドライブ", "ショートカット", "不明"}));

    tk::TColorDialog colors;
    WhenModal<QColorDialog>([&](QColorDialog* d) { cancel = ButtonText(d, QDialogButtonBox::Cancel); });
    QVERIFY(!colors.Execute(nullptr));
    QCOMPARE(cancel, QStringLiteral("キャンセル"));
  }
};

QTEST_MAIN(FileDialogsTest)
#include "FileDialogsTest.moc"
