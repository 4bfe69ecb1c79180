#include "toolkit/Fonts.h"

#include <QFontDatabase>

namespace tk {

QString JapaneseFace(const QStringList& installed, const QStringList& japanese) {
  for (const QString& face : {QStringLiteral("ＭＳ Ｐゴシック"), QStringLiteral("MS PGothic"),
                             QStringLiteral("IPA Pゴシック"), QStringLiteral("IPAPGothic")}) {
    if (installed.contains(face, Qt::CaseInsensitive)) return face;
  }
  for (const QString& face : japanese) {
    for (const QString& sans : {QStringLiteral("Gothic"), QStringLiteral("ゴシック"), QStringLiteral("Sans")}) {
      if (face.contains(sans, Qt::CaseInsensitive)) return face;
    }
  }
  return japanese.value(0);
}

QFont JapaneseFont(int pixels) {
  QFont font(JapaneseFace(QFontDatabase::families(), QFontDatabase::families(QFontDatabase::Japanese)));
  font.setPixelSize(pixels);
  return font;
}

}  // namespace tk
