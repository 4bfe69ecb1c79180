#include "toolkit/Edit.h"

#include <QValidator>
#include <algorithm>
#include <climits>

#include "runtime/TextReader.h"

namespace tk {
namespace {

std::string ToUtf8(const QString& text) { return text.toUtf8().toStdString(); }
QString FromUtf8(const std::string& text) { return QString::fromUtf8(text.data(), qsizetype(text.size())); }

// A single-line field of the original platform inserts a pasted or dropped
// text up to its first line break. Every insertion ends at the cursor and
// the text before it had no break, so the first break before the cursor
// starts what is dropped. Ctrl-Z, which a line of the file cannot carry,
// is dropped too.
class SingleLineValidator : public QValidator {
 public:
  using QValidator::QValidator;
  State validate(QString& input, int& pos) const override {
    const auto unfit = [](QChar c) { return c == u'\r' || c == u'\n' || c == u'\x1a'; };
    if (std::none_of(input.cbegin(), input.cend(), unfit)) return Acceptable;
    const QString kept = FromUtf8(rtl::FieldLine(ToUtf8(input.left(pos))));
    input = kept + FromUtf8(rtl::FieldLine(ToUtf8(input.mid(pos))));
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

}  // namespace tk
