// The main window TForm1: every control of the layout, FormCreate and the
// command handlers. Each handler reads the controls, calls the engine or the
// file code, and updates the display; errors go to the one error box.
#pragma once

#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <array>
#include <string>

#include "app/CanvasImage.h"
#include "app/RadioGroup.h"
#include "toolkit/ColorDialog.h"
#include "toolkit/ErrorBox.h"
#include "toolkit/FileDialogs.h"
#include "toolkit/Form.h"
#include "toolkit/Guard.h"
#include "widgets/DigitBar.h"

class TForm1 : public tk::TForm {
  Q_OBJECT

 public:
  // Builds the controls from the layout, then runs FormCreate.
  explicit TForm1(QWidget* parent = nullptr);

  // Where errors of handlers are shown; tests set its Answer.
  tk::ErrorBox ErrorDisplay;

  TCanvasImage* Image1 = nullptr;
  QPushButton* Button1 = nullptr;
  QPushButton* Button2 = nullptr;
  QPushButton* Button3 = nullptr;
  QPushButton* Button4 = nullptr;
  QPushButton* Button5 = nullptr;
  QLabel* Label1 = nullptr;
  tk::TSavePictureDialog SavePictureDialog1;
  tk::TColorDialog ColorDialog1;
  QLabel* Image2 = nullptr;
  TDigitBar* DigitBar1 = nullptr;
  QLabel* Label2 = nullptr;
  QLineEdit* Edit1 = nullptr;
  QLabel* Label3 = nullptr;
  QLineEdit* Edit2 = nullptr;
  QLabel* Label4 = nullptr;
  QLineEdit* Edit3 = nullptr;
  QLabel* Label5 = nullptr;
  QLineEdit* Edit4 = nullptr;
  QLabel* Label6 = nullptr;
  QLineEdit* Edit5 = nullptr;
  QLabel* Label7 = nullptr;
  QLineEdit* Edit6 = nullptr;
  QLineEdit* Edit7 = nullptr;
  QLineEdit* Edit8 = nullptr;
  QLineEdit* Edit9 = nullptr;
  QLineEdit* Edit10 = nullptr;
  TRadioGroup* RadioGroup1 = nullptr;
  tk::TOpenDialog OpenDialog1;
  tk::TSaveDialog SaveDialog1;
  QPushButton* Button6 = nullptr;
  QPushButton* Button7 = nullptr;

  void FormCreate(QObject* Sender);
  void Button1Click(QObject* Sender);  // Draw
  void Button2Click(QObject* Sender);  // Clear
  void Button3Click(QObject* Sender);  // Save picture
  void Button4Click(QObject* Sender);  // Line colour
  void Button5Click(QObject* Sender);  // Quit
  void Button6Click(QObject* Sender);  // Save parameters
  void Button7Click(QObject* Sender);  // Load parameters

  // Edit1 .. Edit10.
  std::array<QLineEdit*, 10> Edits() const;
  std::array<std::string, 10> FieldTexts() const;

 private:
  void CreateControls();
  void SetTabOrder();
  void Connect(QPushButton* button, void (TForm1::*handler)(QObject*));

  tk::Guard guard_{ErrorDisplay};
};
