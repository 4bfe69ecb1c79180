// What the program takes from Qt's surroundings and what it refuses: Qt's own
// Japanese texts for its dialogs, and no settings file of Qt's dialogs.
#pragma once

class QCoreApplication;

namespace tk {

// Under a Japanese locale, installs Qt's Japanese translation (qtbase_ja)
// and the program's own catalogue (lsystem_ja) for the texts of Qt's dialogs
// that Qt's lacks, so the file and colour dialogs and the message boxes read
// wholly in Japanese. Elsewhere does nothing.
void InstallQtTranslation(QCoreApplication& application);

// Qt's file and colour dialogs read and write their history, last folder,
// view and custom colours in QtProject.conf under the user's configuration
// folder. Points Qt's settings at a place where no file can exist, so no
// dialog reads state from an earlier run or writes any. Call before the
// first dialog; calling again does nothing more.
void KeepQtSettingsAway();

}  // namespace tk
