// A small window with the depth selector as the main window has it, between
// two other controls, and a label that shows its value and last click.
#include <QApplication>
#include <QFont>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>

#include "toolkit/Form.h"
#include "widgets/DigitBar.h"

int main(int argc, char** argv) {
  QApplication app(argc, argv);
  tk::TForm form;
  form.SetCaption("DigitBar");
  form.SetClientSize(220, 200);
  form.resize(220, 200);

  auto* before = new QPushButton("Before", form.ClientArea());
  before->setGeometry(10, 10, 80, 25);
  auto* bar = new TDigitBar(form.ClientArea());
  bar->BeginLoading();
  bar->SetBounds(110, 20, 26, 161);
  bar->SetBtnHeight(20);
  bar->SetMax(14);
  bar->SetPosition(5);
  QFont font = bar->Font();
  font.setPixelSize(19);
  bar->SetFont(font);
  bar->EndLoading();
  auto* after = new QLineEdit("After", form.ClientArea());
  after->setGeometry(10, 50, 80, 24);
  auto* status = new QLabel(form.ClientArea());
  status->setGeometry(10, 90, 95, 60);
  status->setWordWrap(true);

  static const char* const clickNames[] = {"Up", "Down", "Position", "Move"};
  const auto show = [bar, status](const QString& last) {
    status->setText(QString("Position %1\n%2").arg(bar->Position()).arg(last));
  };
  bar->OnClick = [show](QObject*, TBarClickType type) { show(clickNames[type]); };
  show("");
  form.show();
  return app.exec();
}
