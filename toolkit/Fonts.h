// The window's Japanese face and its fonts by pixel height, and the
// application font of Qt's dialogs and the error box. Only chooses among the
// installed faces; installs none.
#pragma once

#include <QFont>
#include <QString>
#include <QStringList>

namespace tk {

// The designed face, then the one the set-up installs, then any Japanese
// sans, then any Japanese face. installed lists every family, japanese
// those for Japanese text, by the names the font database reports: a face
// is found under its English and its Japanese name alike, since the
// database gives the name of the user's language.
QString JapaneseFace(const QStringList& installed, const QStringList& japanese);

// That face, from the font database, at a character height of pixels.
QFont JapaneseFont(int pixels);

// The face fontconfig gives sans-serif Latin text, whatever the user's
// language; empty when fontconfig finds none.
QString LatinFace();

// Makes the application font, which Qt's dialogs and the error box use,
// LatinFace() for the letters it has and the Japanese face for the rest, at
// the size Qt chose. Under a Japanese locale fontconfig's sans-serif is a
// Japanese face whose Latin letters are monospaced; this way the dialogs
// read the same in every locale.
void UseDialogFont();

}  // namespace tk
