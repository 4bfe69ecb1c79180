// TEdit: the single-line edit field. It keeps the bytes a text was loaded as
// and their encoding, shows their decoding, and takes in no line break or
// Ctrl-Z from a paste or drop. It reads and writes no file.
#pragma once

#include <QClipboard>
#include <QLineEdit>
#include <string>

#include "runtime/TextEncoding.h"

namespace tk {

class TEdit : public QLineEdit {
  Q_OBJECT

 public:
  explicit TEdit(QWidget* parent = nullptr);

  // Shows bytes as decoded in encoding and keeps both.
  void SetBytes(std::string bytes, rtl::TextEncoding encoding);
  // The kept bytes while the field shows what they decode to; once edited,
  // the text in the kept encoding where every character fits, else UTF-8.
  std::string Bytes() const;
  rtl::TextEncoding Encoding() const { return encoding_; }

 protected:
  // A paste or drop of more than one line goes in as its first line, one
  // step of the undo like any other insertion.
  void keyPressEvent(QKeyEvent* event) override;
  void mouseReleaseEvent(QMouseEvent* event) override;
  void dropEvent(QDropEvent* event) override;
  void contextMenuEvent(QContextMenuEvent* event) override;

 private:
  // Inserts the first line of the clipboard's text when the text has more;
  // false when it is one line, which Qt's own paste then takes.
  bool PasteFirstLine(QClipboard::Mode mode);

  std::string bytes_;
  rtl::TextEncoding encoding_ = rtl::TextEncoding::Utf8;
};

}  // namespace tk
