#include "toolkit/QtEnvironment.h"

#include <QCoreApplication>
#include <QLibraryInfo>
#include <QLocale>
#include <QSettings>
#include <QTranslator>

namespace tk {

namespace {

void Install(QCoreApplication& application, const QLocale& locale, const QString& name, const QString& folder) {
  auto* translator = new QTranslator(&application);
  if (translator->load(locale, name, QStringLiteral("_"), folder)) QCoreApplication::installTranslator(translator);
  else delete translator;
}

}  // namespace

void InstallQtTranslation(QCoreApplication& application) {
  const QLocale locale;
  if (locale.language() != QLocale::Japanese) return;
  // The translator installed last is asked first: Qt's catalogue, then the
  // program's own for the texts Qt's lacks.
  Install(application, locale, QStringLiteral("lsystem"), QStringLiteral(":/i18n"));
  Install(application, locale, QStringLiteral("qtbase"), QLibraryInfo::path(QLibraryInfo::TranslationsPath));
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
