/*
 * Chooses font faces by name and turns them into fonts. JapaneseFace decides purely from the lists
 * it is given, LatinFace asks fontconfig, and UseDialogFont joins both answers into one family
 * list for the application.
 */
#include "toolkit/Fonts.h"

#include <fontconfig/fontconfig.h>

#include <QApplication>
#include <QFontDatabase>
#include <memory>

namespace tk {
namespace {

struct PatternFree {
  void operator()(FcPattern* pattern) const { FcPatternDestroy(pattern); }
};
using Pattern = std::unique_ptr<FcPattern, PatternFree>;

}  // namespace

QString JapaneseFace(const QStringList& installed, const QStringList& japanese) {
  for (const QString& face : {QStringLiteral("ＭＳ Ｐゴシック"), QStringLiteral("MS PGothic"),
                              QStringLiteral("IPA Pゴシック"), QStringLiteral("IPAPGothic")}) {
    if (installed.contains(face, Qt::CaseInsensitive)) return face;
  }
  // The order of japanese counts before the order of the words: a first face containing "Sans"
  // wins over a second containing "Gothic".
  for (const QString& face : japanese) {
    for (const QString& sans : {QStringLiteral("Gothic"), QStringLiteral("ゴシック"), QStringLiteral("Sans")}) {
      if (face.contains(sans, Qt::CaseInsensitive)) return face;
    }
  }
  // An empty list gives an empty name here, not an error.
  return japanese.value(0);
}

QFont JapaneseFont(int pixels) {
  QFont font(JapaneseFace(QFontDatabase::families(), QFontDatabase::families(QFontDatabase::Japanese)));
  font.setPixelSize(pixels);
  return font;
}

QString LatinFace() {
  // English as the language: the C locale's, and one that every Latin face
  // covers, so that no rule for Japanese text takes part.
  const Pattern pattern(FcNameParse(reinterpret_cast<const FcChar8*>("sans-serif:lang=en")));
  if (!pattern) return {};
  // Both substitutions must come before FcFontMatch, which expects a pattern completed by the
  // configuration and the defaults.
  FcConfigSubstitute(nullptr, pattern.get(), FcMatchPattern);
  FcDefaultSubstitute(pattern.get());
  FcResult result = FcResultNoMatch;
  const Pattern match(FcFontMatch(nullptr, pattern.get(), &result));
  FcChar8* family = nullptr;
  if (!match || FcPatternGetString(match.get(), FC_FAMILY, 0, &family) != FcResultMatch) return {};
  // family points into match, so the name is copied before match is freed.
  return QString::fromUtf8(reinterpret_cast<const char*>(family));
}

void UseDialogFont() {
  QStringList faces{LatinFace(),
                    JapaneseFace(QFontDatabase::families(), QFontDatabase::families(QFontDatabase::Japanese))};
  // Either lookup may have come back empty.
  faces.removeAll(QString());
  if (faces.isEmpty()) return;
  QFont font = QApplication::font();
  font.setFamilies(faces);
  QApplication::setFont(font);
}

}  // namespace tk
