// One input event taken from the window while a long command runs, kept as
// values, and a fresh event built from them when it is delivered after the
// command. A mouse event, a copy made with QEvent::clone() as well as a new
// one, shares its point data with its pointing device until the next mouse
// event is made, which rewrites that data with its own positions; so no
// event is kept, and each is built only just before it is sent.
// Holds nothing of the receiver; the caller keeps that.
#pragma once

#include <QEvent>
#include <QEventPoint>
#include <QList>
#include <QPointF>
#include <QPointer>
#include <QPointingDevice>
#include <QString>
#include <memory>
#include <variant>

class QKeyEvent;
class QSinglePointEvent;
class QTouchEvent;

namespace tk {

class HeldInput {
 public:
  // The input a long command holds: what the user types, clicks, turns or touches.
  static bool IsUserInput(QEvent::Type type);

  // The values of event, which must be user input.
  explicit HeldInput(const QEvent& event);

  // A new event with the values taken.
  std::unique_ptr<QEvent> Rebuild() const;

 private:
  // What every pointer event carries.
  struct Pointer {
    QEvent::Type Type;
    QPointF Local, Scene, Global;
    Qt::MouseButton Button;
    Qt::MouseButtons Buttons;
    Qt::KeyboardModifiers Modifiers;
    quint64 Timestamp;
    QPointer<const QPointingDevice> Device;
  };
  struct Mouse {
    Pointer At;
    Qt::MouseEventSource Source;
  };
  struct Wheel {
    Pointer At;
    QPoint PixelDelta, AngleDelta;
    Qt::ScrollPhase Phase;
    bool Inverted;
    Qt::MouseEventSource Source;
  };
  struct Tablet {
    Pointer At;
    qreal Pressure, Rotation, Z;
    qreal XTilt, YTilt, TangentialPressure;
  };
  struct Gesture {
    Pointer At;
    Qt::NativeGestureType Kind;
    int FingerCount;
    qreal Value;
    QPointF Delta;
  };
  struct TouchPoint {
    int Id;
    QEventPoint::State State;
    QPointF Scene, Global;
  };
  struct Touch {
    QEvent::Type Type;
    Qt::KeyboardModifiers Modifiers;
    quint64 Timestamp;
    QPointer<const QPointingDevice> Device;
    QList<TouchPoint> Points;
  };
  struct Key {
    QEvent::Type Type;
    int Code;
    Qt::KeyboardModifiers Modifiers;
    quint32 NativeScanCode, NativeVirtualKey, NativeModifiers;
    QString Text;
    bool AutoRepeat;
    quint16 Count;
    quint64 Timestamp;
    QPointer<const QInputDevice> Device;
  };
  // Shortcuts, input method and context menu events hold plain values, so a
  // clone of theirs is a copy.
  using Copy = std::shared_ptr<const QEvent>;
  using Values = std::variant<Mouse, Wheel, Tablet, Gesture, Touch, Key, Copy>;

  static Values Take(const QEvent& event);
  static Pointer TakePointer(const QSinglePointEvent& event);
  static Touch TakeTouch(const QTouchEvent& event);
  static Key TakeKey(const QKeyEvent& event);

  static std::unique_ptr<QEvent> Build(const Mouse& mouse);
  static std::unique_ptr<QEvent> Build(const Wheel& wheel);
  static std::unique_ptr<QEvent> Build(const Tablet& tablet);
  static std::unique_ptr<QEvent> Build(const Gesture& gesture);
  static std::unique_ptr<QEvent> Build(const Touch& touch);
  static std::unique_ptr<QEvent> Build(const Key& key);
  static std::unique_ptr<QEvent> Build(const Copy& copy);

  Values values_;
};

}  // namespace tk
