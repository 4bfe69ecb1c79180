/*
 * Caption and text are built once, before the choice between Answer and the modal box, so both
 * routes get the same strings.
 */
#include "toolkit/ErrorBox.h"

#include <QApplication>
#include <QMessageBox>
#include <QString>

#include "runtime/Errors.h"

namespace tk {

std::string ErrorBox::Caption() { return rtl::ApplicationTitle(QCoreApplication::applicationFilePath().toStdString()); }

void ErrorBox::Show(std::string_view message) const {
  const ErrorBoxContent content{Caption(), rtl::ErrorBoxText(message)};
  if (Answer) {
    Answer(content);
    return;
  }
  // With neither an owner nor an active window the parent is null, and the box opens as a window
  // of its own.
  QMessageBox box(QMessageBox::Critical, QString::fromStdString(content.Caption), QString::fromStdString(content.Text),
                  QMessageBox::Ok, owner_ ? owner_ : QApplication::activeWindow());
  // Messages quote user text, which must never be read as markup.
  box.setTextFormat(Qt::PlainText);
  box.exec();
}

}  // namespace tk
