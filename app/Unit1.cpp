#include "app/Unit1.h"

#include <QPixmap>
#include <QRadioButton>
#include <algorithm>
#include <atomic>
#include <cstdint>
#include <ctime>
#include <utility>
#include <vector>

#include "app/ParamFile.h"
#include "app/PictureExport.h"
#include "engine/Defaults.h"
#include "engine/DrawCommand.h"
#include "engine/Engine.h"
#include "runtime/Color.h"
#include "runtime/Errors.h"
#include "toolkit/Colors.h"
#include "toolkit/Fonts.h"
#include "toolkit/LongCommand.h"

namespace {

QPushButton* MakeButton(QWidget* parent, const char* caption, int left, int top) {
  auto* button = new QPushButton(QString::fromUtf8(caption), parent);
  button->setGeometry(left, top, 97, 25);
  // Enter presses the focused button, so the keyboard alone works every button;
  // no button is the window's default or cancel button, so Enter in a field
  // does nothing.
  button->setAutoDefault(true);
  button->setDefault(false);
  return button;
}

// Labels size themselves to their text, from the layout's size up.
QLabel* MakeLabel(QWidget* parent, const QFont& font, const char* caption, int left, int top, int width, int height) {
  auto* label = new QLabel(QString::fromUtf8(caption), parent);
  label->setTextFormat(Qt::PlainText);
  label->setFont(font);
  const QSize hint = label->sizeHint();
  label->setGeometry(left, top, std::max(width, hint.width()), std::max(height, hint.height()));
  return label;
}

tk::TEdit* MakeEdit(QWidget* parent, const QFont& font, int left, int top, int width) {
  auto* edit = new tk::TEdit(parent);
  edit->setFont(font);
  edit->setGeometry(left, top, width, 24);
  return edit;
}

// Runs a call when the scope ends, also when an error ends it.
template <class Call>
class AtScopeExit {
 public:
  explicit AtScopeExit(Call call) : call_(std::move(call)) {}
  ~AtScopeExit() { call_(); }
  AtScopeExit(const AtScopeExit&) = delete;
  AtScopeExit& operator=(const AtScopeExit&) = delete;

 private:
  Call call_;
};

// The extension a picture name typed without one gets under each file type
// entry: that of the format the entry writes, so that the name says what the
// file holds. A JPEG entry gives its own extension, every other one "bmp".
std::vector<std::string> PictureDefaultExts() {
  std::vector<std::string> exts;
  const std::vector<tk::TFilterEntry> entries = tk::ParseFilter(std::string(PictureFilter));
  for (std::size_t i = 0; i < entries.size(); ++i) {
    const std::string& pattern = entries[i].Pattern;  // "*.jpg"
    exts.push_back(PictureExport::IsJpegEntry(int(i) + 1) ? pattern.substr(pattern.find('.') + 1)
                                                          : std::string(PictureDefaultExt));
  }
  return exts;
}

// Window size with its frame as the layout gives it: 757 x 480 outside.
constexpr int kClientWidth = 749, kClientHeight = 453;

}  // namespace

TForm1::TForm1(QWidget* parent) : tk::TForm(parent) {
  SetCaption("L-system");
  OnException = [this](const std::exception_ptr& error) { tk::Guard::Report(ErrorDisplay, error); };
  CreateControls();
  SetTabOrder();
  resize(kClientWidth, kClientHeight);
  guard_([this] { FormCreate(this); });
}

void TForm1::CreateControls() {
  setFont(tk::JapaneseFont(12));
  QWidget* client = ClientArea();
  SetClientSize(kClientWidth, kClientHeight);
  QPalette face = client->palette();
  face.setColor(QPalette::Window, tk::ResolveColor(tk::clBtnFace));
  client->setPalette(face);
  client->setAutoFillBackground(true);

  const QFont text = tk::JapaneseFont(16);

  Image1 = new TCanvasImage(client);
  Image1->setGeometry(16, 16, 400, 400);
  Label1 = MakeLabel(client, text, "再帰の深さ", 520, 40, 76, 16);
  Image2 = new QLabel(client);
  Image2->setGeometry(424, 16, 25, 25);
  Label2 = MakeLabel(client, text, "初期角度", 424, 48, 64, 16);
  Label3 = MakeLabel(client, text, "角度", 424, 96, 32, 16);
  Label4 = MakeLabel(client, text, "ステップサイズ変化", 424, 144, 130, 16);
  Label5 = MakeLabel(client, text, "ノイズ量", 424, 192, 55, 16);
  Label6 = MakeLabel(client, text, "初期規則(axiom)", 424, 264, 112, 16);
  Label7 = MakeLabel(client, text, "生成ルール(rules)", 424, 304, 121, 16);
  Button1 = MakeButton(client, "描画(&D)", 632, 8);
  Button2 = MakeButton(client, "クリア(&L)", 632, 40);
  Button3 = MakeButton(client, "画像保存(&S)", 632, 136);
  Button4 = MakeButton(client, "色選択(&O)", 632, 168);
  Button5 = MakeButton(client, "終了(&Q)", 632, 200);

  DigitBar1 = new TDigitBar(client);
  DigitBar1->BeginLoading();
  DigitBar1->SetBounds(568, 56, 26, 161);
  DigitBar1->SetFont(tk::JapaneseFont(19));
  DigitBar1->SetBtnHeight(20);
  DigitBar1->SetMax(14);
  DigitBar1->SetPosition(5);
  DigitBar1->SetTabStop(true);
  DigitBar1->EndLoading();

  Edit1 = MakeEdit(client, text, 432, 64, 73);
  Edit2 = MakeEdit(client, text, 432, 112, 73);
  Edit3 = MakeEdit(client, text, 432, 160, 73);
  Edit4 = MakeEdit(client, text, 432, 208, 73);
  Edit5 = MakeEdit(client, text, 432, 280, 297);
  Edit6 = MakeEdit(client, text, 432, 320, 297);
  Edit7 = MakeEdit(client, text, 432, 344, 297);
  Edit8 = MakeEdit(client, text, 432, 368, 297);
  Edit9 = MakeEdit(client, text, 432, 392, 297);
  Edit10 = MakeEdit(client, text, 432, 416, 297);

  RadioGroup1 = new TRadioGroup(client);
  RadioGroup1->setTitle(QStringLiteral("線の描き方"));
  RadioGroup1->setGeometry(568, 224, 161, 49);
  RadioGroup1->SetItems({QStringLiteral("まとめて描く"), QStringLiteral("次々と描く")});
  RadioGroup1->SetItemIndex(0);

  Button6 = MakeButton(client, "パラメータ保存(&A)", 632, 72);
  Button7 = MakeButton(client, "パラメータ読込(&P)", 632, 104);

  const std::pair<QWidget*, const char*> names[] = {{Image1, "Image1"},       {Button1, "Button1"},
                                                    {Button2, "Button2"},     {Button3, "Button3"},
                                                    {Button4, "Button4"},     {Button5, "Button5"},
                                                    {Label1, "Label1"},       {Image2, "Image2"},
                                                    {DigitBar1, "DigitBar1"}, {Label2, "Label2"},
                                                    {Edit1, "Edit1"},         {Label3, "Label3"},
                                                    {Edit2, "Edit2"},         {Label4, "Label4"},
                                                    {Edit3, "Edit3"},         {Label5, "Label5"},
                                                    {Edit4, "Edit4"},         {Label6, "Label6"},
                                                    {Edit5, "Edit5"},         {Label7, "Label7"},
                                                    {Edit6, "Edit6"},         {Edit7, "Edit7"},
                                                    {Edit8, "Edit8"},         {Edit9, "Edit9"},
                                                    {Edit10, "Edit10"},       {RadioGroup1, "RadioGroup1"},
                                                    {Button6, "Button6"},     {Button7, "Button7"}};
  for (const auto& [widget, name] : names) widget->setObjectName(QString::fromLatin1(name));

  // The toolkit fills the picture dialog's filter from its picture formats.
  SavePictureDialog1.SetFilter(std::string(PictureFilter));

  Connect(Button1, &TForm1::Button1Click);
  Connect(Button2, &TForm1::Button2Click);
  Connect(Button3, &TForm1::Button3Click);
  Connect(Button4, &TForm1::Button4Click);
  Connect(Button5, &TForm1::Button5Click);
  Connect(Button6, &TForm1::Button6Click);
  Connect(Button7, &TForm1::Button7Click);
}

void TForm1::SetTabOrder() {
  QList<QWidget*> order{Button1, Button2, Button3, Button4, Button5, DigitBar1};
  for (QLineEdit* edit : Edits()) order.push_back(edit);
  order.push_back(RadioGroup1->Button(0));
  order.push_back(RadioGroup1->Button(1));
  order.push_back(Button6);
  order.push_back(Button7);
  for (qsizetype i = 1; i < order.size(); ++i) setTabOrder(order[i - 1], order[i]);
}

void TForm1::Connect(QPushButton* button, void (TForm1::*handler)(QObject*)) {
  connect(button, &QPushButton::clicked, this,
          [this, button, handler] { guard_([this, button, handler] { (this->*handler)(button); }); });
}

std::array<tk::TEdit*, 10> TForm1::Edits() const {
  return {Edit1, Edit2, Edit3, Edit4, Edit5, Edit6, Edit7, Edit8, Edit9, Edit10};
}

std::array<std::string, 10> TForm1::FieldTexts() const {
  std::array<std::string, 10> texts;
  const auto edits = Edits();
  for (std::size_t i = 0; i < edits.size(); ++i) texts[i] = edits[i]->Bytes();
  return texts;
}

void TForm1::FormCreate(QObject* /*Sender*/) {
  // A new bitmap is white; the frame goes on pixel by pixel.
  rtl::Bitmap8& canvas = Image1->Picture();
  canvas = rtl::Bitmap8(Image1->width(), Image1->height());
  const int right = canvas.Width() - 1, bottom = canvas.Height() - 1;
  for (int y = 0; y <= bottom; ++y) canvas.SetPixel(0, y, rtl::clBlack);
  for (int y = 0; y <= bottom; ++y) canvas.SetPixel(right, y, rtl::clBlack);
  for (int x = 0; x <= right; ++x) canvas.SetPixel(x, 0, rtl::clBlack);
  for (int x = 0; x <= right; ++x) canvas.SetPixel(x, bottom, rtl::clBlack);
  Image1->update();

  QPixmap busy(Image2->size());
  busy.fill(Qt::red);
  Image2->setPixmap(busy);
  Image2->hide();

  engine::Engine& engine = engine::TheEngine();
  engine.Settings.LineColor = engine::DefaultLineColor;

  const engine::DrawFields defaults = engine::DefaultFields();
  const auto edits = Edits();
  for (std::size_t i = 0; i < edits.size(); ++i) edits[i]->setText(QString::fromStdString(defaults.Edit[i]));

  timespec now{};
  clock_gettime(CLOCK_MONOTONIC, &now);
  const std::uint64_t nanoseconds = std::uint64_t(now.tv_sec) * 1000000000u + std::uint64_t(now.tv_nsec);
  engine.Random.Seed(std::uint32_t(nanoseconds));
}

void TForm1::Button1Click(QObject* /*Sender*/) {
  Image2->show();
  Image2->repaint();
  // The canvas shows the new lines once the handler has returned, also after
  // an error; marked last so that the repaints here do not paint it early.
  const AtScopeExit showCanvas([this] { Image1->update(); });

  engine::DrawFields fields;
  fields.Edit = FieldTexts();
  fields.Depth = DigitBar1->Position();
  fields.DrawMode = RadioGroup1->ItemIndex();
  // The passes run on a worker thread, so that the window stays painted and
  // Esc or the close box can stop them; the canvas shows the bitmap only
  // where the drawing pass hands it over.
  engine::Engine& engine = engine::TheEngine();
  Image1->SetDrawing(true);
  const AtScopeExit endDrawing([this, &engine] {
    Image1->SetDrawing(false);
    engine.Stop = nullptr;
  });
  try {
    tk::RunLongCommand(*this, [&engine, &fields, this](const std::atomic<bool>& stop) {
      engine.Stop = &stop;
      engine::RunDrawCommand(engine, *Image1, fields);
    });
  } catch (const rtl::EAbort&) {
    // Stopped: the indicator goes like after a finished Draw, without a box.
    HideBusyIndicator();
    throw;
  }
  HideBusyIndicator();
}

void TForm1::HideBusyIndicator() {
  Image2->hide();
  ClientArea()->repaint(Image2->geometry());
}

void TForm1::Button2Click(QObject* /*Sender*/) {
  rtl::Bitmap8& canvas = Image1->Picture();
  canvas.SetBrushColor(rtl::clWhite);
  canvas.SetPenColor(rtl::clBlack);
  canvas.Rectangle(0, 0, Image1->width(), Image1->height());
  Image1->update();
}

void TForm1::Button3Click(QObject* /*Sender*/) {
  // Encoded before the dialog opens, so that a JPEG error comes first.
  const PictureExport picture(Image1->Picture());
  SavePictureDialog1.SetDefaultExt(std::string(PictureDefaultExt));
  SavePictureDialog1.SetFilterDefaultExts(PictureDefaultExts());
  if (!SavePictureDialog1.Execute(this)) return;
  picture.SaveAs(SavePictureDialog1.FileName(), SavePictureDialog1.FilterIndex());
}

void TForm1::Button4Click(QObject* /*Sender*/) {
  if (ColorDialog1.Execute(this)) engine::TheEngine().Settings.LineColor = ColorDialog1.Color();
}

void TForm1::Button5Click(QObject* /*Sender*/) { close(); }

void TForm1::Button6Click(QObject* /*Sender*/) {
  SaveDialog1.SetDefaultExt(std::string(ParamDefaultExt));
  SaveDialog1.SetFilter(std::string(ParamFilter));
  if (!SaveDialog1.Execute(this)) return;
  SaveParamFile(SaveDialog1.FileName(), DigitBar1->Position(), FieldTexts());
}

namespace {

// Puts what the parameter file holds into the window's controls.
class ControlsSink : public ParamSink {
 public:
  explicit ControlsSink(TForm1& form) : form_(form) {}
  void SetEncoding(rtl::TextEncoding encoding) override { encoding_ = encoding; }
  void SetDepth(std::int32_t depth) override { form_.DigitBar1->SetPosition(depth); }
  void SetField(int index, const std::string& bytes) override {
    form_.Edits().at(std::size_t(index))->SetBytes(bytes, encoding_);
  }

 private:
  TForm1& form_;
  rtl::TextEncoding encoding_ = rtl::TextEncoding::Utf8;
};

}  // namespace

void TForm1::Button7Click(QObject* /*Sender*/) {
  OpenDialog1.SetDefaultExt(std::string(ParamDefaultExt));
  OpenDialog1.SetFilter(std::string(ParamFilter));
  if (!OpenDialog1.Execute(this)) return;
  ControlsSink sink(*this);
  LoadParamFile(OpenDialog1.FileName(), sink);
}
