#include "toolkit/Edit.h"

#include <QAction>
#include <QContextMenuEvent>
#include <QDropEvent>
#include <QGuiApplication>
#include <QKeyEvent>
#include <QMenu>
#include <QMimeData>
#include <QMouseEvent>
#include <QStringDecoder>
#include <QValidator>
#include <algorithm>
#include <climits>

#include "runtime/TextReader.h"

namespace tk {
namespace {

std::string ToUtf8(const QString& text) { return text.toUtf8().toStdString(); }
// A field keeps a leading byte-order mark, which QString::fromUtf8 drops.
QString FromUtf8(const std::string& text) {
  QStringDecoder decoder(QStringConverter::Utf8, QStringConverter::Flag::ConvertInitialBom);
  return decoder(QByteArrayView(text.data(), qsizetype(text.size())));
}

// A single-line field, one line of the parameter file, inserts a pasted or
// dropped text up to its first line break. Ctrl-Z, which a line of the file
// cannot carry, is dropped too.
bool IsOneLine(const QString& text) {
  const auto unfit = [](QChar c) { return c == u'\r' || c == u'\n' || c == u'\x1a'; };
  return std::none_of(text.cbegin(), text.cend(), unfit);
}
QString FirstLine(const QString& text) { return FromUtf8(rtl::FieldLine(ToUtf8(text))); }

// What reaches the text by other ways (an input method): every insertion
// ends at the cursor and the text before it had no break, so the first break
// before the cursor starts what is dropped. Qt forgets the field's undo
// steps when a validator changes the text, so the field's own paths give
// it one line beforehand.
class SingleLineValidator : public QValidator {
 public:
  using QValidator::QValidator;
  State validate(QString& input, int& pos) const override {
    if (IsOneLine(input)) return Acceptable;
    const QString kept = FirstLine(input.left(pos));
    input = kept + FirstLine(input.mid(pos));
    pos = int(kept.size());
    return Acceptable;
  }
};

}  // namespace

TEdit::TEdit(QWidget* parent) : QLineEdit(parent) {
  setValidator(new SingleLineValidator(this));
  // Texts of any length; Qt would stop at 32767 characters.
  setMaxLength(INT_MAX);
}

void TEdit::SetBytes(std::string bytes, rtl::TextEncoding encoding) {
  bytes_ = std::move(bytes);
  encoding_ = encoding;
  setText(FromUtf8(rtl::DecodeText(bytes_, encoding_)));
}

std::string TEdit::Bytes() const {
  const std::string shown = ToUtf8(text());
  if (shown == rtl::DecodeText(bytes_, encoding_)) return bytes_;
  return rtl::EncodeText(shown, encoding_).value_or(shown);
}

void TEdit::keyPressEvent(QKeyEvent* event) {
  if (event->matches(QKeySequence::Paste) && PasteFirstLine(QClipboard::Clipboard)) {
    event->accept();
    return;
  }
  QLineEdit::keyPressEvent(event);
}

// The middle button pastes the selection where the window system has one.
void TEdit::mouseReleaseEvent(QMouseEvent* event) {
  if (event->button() == Qt::MiddleButton && QGuiApplication::clipboard()->supportsSelection() && !isReadOnly()) {
    deselect();
    if (PasteFirstLine(QClipboard::Selection)) {
      event->accept();
      return;
    }
  }
  QLineEdit::mouseReleaseEvent(event);
}

void TEdit::dropEvent(QDropEvent* event) {
  const QMimeData* data = event->mimeData();
  if (!data->hasText() || IsOneLine(data->text())) {
    QLineEdit::dropEvent(event);
    return;
  }
  QMimeData line;
  line.setText(FirstLine(data->text()));
  QDropEvent trimmed(event->position(), event->possibleActions(), &line, event->buttons(), event->modifiers());
  trimmed.setDropAction(event->dropAction());
  QLineEdit::dropEvent(&trimmed);
  event->setDropAction(trimmed.dropAction());
  event->setAccepted(trimmed.isAccepted());
}

void TEdit::contextMenuEvent(QContextMenuEvent* event) {
  QMenu* menu = createStandardContextMenu();
  // Qt's menu names no action; its paste entry is the one tied to paste(),
  // by the slot's name or, in other versions, by its address.
  for (QAction* action : menu->actions()) {
    if (!disconnect(action, SIGNAL(triggered()), this, SLOT(paste())) &&
        !disconnect(action, &QAction::triggered, this, &QLineEdit::paste))
      continue;
    connect(action, &QAction::triggered, this, [this] {
      if (!PasteFirstLine(QClipboard::Clipboard)) paste();
    });
  }
  menu->setAttribute(Qt::WA_DeleteOnClose);
  menu->popup(event->globalPos());
}

bool TEdit::PasteFirstLine(QClipboard::Mode mode) {
  const QString text = QGuiApplication::clipboard()->text(mode);
  if (IsOneLine(text)) return false;
  if (!isReadOnly()) insert(FirstLine(text));
  return true;
}

}  // namespace tk
