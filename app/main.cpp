// lsystem: the L-system drawer's window.
#include <QApplication>
#include <QIcon>

#include "app/Unit1.h"
#include "runtime/NumberConversion.h"
#include "toolkit/Fonts.h"
#include "toolkit/QtEnvironment.h"

int main(int argc, char** argv) {
  QApplication application(argc, argv);
  tk::InstallQtTranslation(application);
  tk::UseDialogFont();
  // Qt has just taken the user's locale; number fields follow its separator.
  rtl::RefreshLocaleSettings();
  QApplication::setWindowIcon(QIcon(QStringLiteral(":/icons/lsystem.png")));
  TForm1 Form1;
  Form1.show();
  return application.exec();
}
