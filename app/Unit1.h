// The main window TForm1: every control of the layout, FormCreate and the
// command handlers. Each handler reads the controls, calls the engine or the
// file code, and updates the display; errors go to the one error box.
#pragma once

#include <QLabel>
#include <QPushButton>
#include <array>
#include <string>

#include "app/CanvasImage.h"
#include "app/RadioGroup.h"
#include "toolkit/ColorDialog.h"
#include "toolkit/Edit.h"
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

  // Where errors of handlers are shown, over this window; tests set its Answer.
  tk::ErrorBox ErrorDisplay{this};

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
  tk::TEdit* Edit1 = nullptr;
  QLabel* Label3 = nullptr;
  tk::TEdit* Edit2 = nullptr;
  QLabel* Label4 = nullptr;
  tk::TEdit* Edit3 = nullptr;
  QLabel* Label5 = nullptr;
  tk::TEdit* Edit4 = nullptr;
  QLabel* Label6 = nullptr;
  tk::TEdit* Edit5 = nullptr;
  QLabel* Label7 = nullptr;
  tk::TEdit* Edit6 = nullptr;
  tk::TEdit* Edit7 = nullptr;
  tk::TEdit* Edit8 = nullptr;
  tk::TEdit* Edit9 = nullptr;
  tk::TEdit* Edit10 = nullptr;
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
  std::array<tk::TEdit*, 10> Edits() const;
  // Their bytes, as the engine and the parameter file take them.
  std::array<std::string, 10> FieldTexts() const;

 private:
  void CreateControls();
  void SetTabOrder();
  void Connect(QPushButton* button, void (TForm1::*handler)(QObject*));
  void HideBusyIndicator();

  tk::Guard guard_{ErrorDisplay};
};
