#include "toolkit/QtEnvironment.h"

#include <QCoreApplication>
#include <QLibraryInfo>
#include <QLocale>
#include <QSettings>
#include <QTranslator>

namespace tk {

void InstallQtTranslation(QCoreApplication& application) {
  const QLocale locale;
  if (locale.language() != QLocale::Japanese) return;
  auto* translator = new QTranslator(&application);
  if (translator->load(locale, QStringLiteral("qtbase"), QStringLiteral("_"),
                       QLibraryInfo::path(QLibraryInfo::TranslationsPath)))
    QCoreApplication::installTranslator(translator);
  else
    delete translator;
}

void KeepQtSettingsAway() {
  // Below a device no folder can be made: reads find nothing, writes fail
  // without a word.
  static const bool done = [] {
    const QString nowhere = QStringLiteral("/dev/null/lsystem");
    for (const QSettings::Format format : {QSettings::NativeFormat, QSettings::IniFormat}) {
      QSettings::setPath(format, QSettings::UserScope, nowhere);
      QSettings::setPath(format, QSettings::SystemScope, nowhere);
    }
    return true;
  }();
  (void)done;
}

}  // namespace tk
