// For tests that open a real modal dialog: runs a check on the dialog once
// its modal loop has started. The check closes the dialog; when it fails
// early the dialog is rejected, so the test never waits on it.
#pragma once

#include <QApplication>
#include <QTimer>
#include <QWidget>
#include <QtTest>
#include <functional>

template <class Dialog>
void WhenModal(std::function<void(Dialog*)> check) {
  QTimer::singleShot(0, [check] {
    auto* dialog = qobject_cast<Dialog*>(QApplication::activeModalWidget());
    if (!dialog) {
      if (QWidget* other = QApplication::activeModalWidget()) QMetaObject::invokeMethod(other, "reject");
      QFAIL("the expected modal dialog is not open");
    }
    check(dialog);
    if (dialog->isVisible()) QMetaObject::invokeMethod(dialog, "reject");
  });
}
