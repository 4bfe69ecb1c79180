/*
 * Takes an input event apart into values that outlive it, and builds a fresh, equivalent event
 * from them on request. Take picks the set of values by event type, and Rebuild hands that set to
 * the Build overload of the same kind. Event types without a set of their own are held as a clone.
 * Devices are held by pointers that turn null when the device goes, so each Build that names a
 * device has a primary one to fall back on.
 */
#include "toolkit/HeldInput.h"

#include <QInputDevice>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QTabletEvent>
#include <QTouchEvent>
#include <QWheelEvent>

namespace tk {
namespace {

// The device the event came from; the primary one when it has gone since.
const QPointingDevice* DeviceOr(const QPointer<const QPointingDevice>& device) {
  return device ? device.get() : QPointingDevice::primaryPointingDevice();
}

template <class Event>
std::unique_ptr<QEvent> Stamped(std::unique_ptr<Event> event, quint64 timestamp) {
  // The constructors used below take no timestamp, so the original one is put back afterwards;
  // otherwise the rebuilt event would lose the time of the user's action.
  event->setTimestamp(timestamp);
  return event;
}

}  // namespace

// Decides by type alone. Shortcut, InputMethod and ContextMenu count as input too, though Take has
// no case for them and clones them; a Paint or Timer event gives false.
bool HeldInput::IsUserInput(QEvent::Type type) {
  switch (type) {
    case QEvent::MouseButtonPress:
    case QEvent::MouseButtonRelease:
    case QEvent::MouseButtonDblClick:
    case QEvent::MouseMove:
    case QEvent::NonClientAreaMouseButtonPress:
    case QEvent::NonClientAreaMouseButtonRelease:
    case QEvent::NonClientAreaMouseButtonDblClick:
    case QEvent::NonClientAreaMouseMove:
    case QEvent::Wheel:
    case QEvent::KeyPress:
    case QEvent::KeyRelease:
    case QEvent::Shortcut:
    case QEvent::InputMethod:
    case QEvent::ContextMenu:
    case QEvent::TabletPress:
    case QEvent::TabletMove:
    case QEvent::TabletRelease:
    case QEvent::TouchBegin:
    case QEvent::TouchUpdate:
    case QEvent::TouchEnd:
    case QEvent::TouchCancel:
    case QEvent::NativeGesture: return true;
    default: return false;
  }
}

// The event is only read during construction, so the caller may let it die afterwards.
HeldInput::HeldInput(const QEvent& event) : values_(Take(event)) {}

std::unique_ptr<QEvent> HeldInput::Rebuild() const {
  // The lambda is generic, so overload resolution picks the Build for the held alternative; a new
  // alternative without its own Build may fail to compile. Nothing held is changed, so Rebuild can
  // be called again and gives a separate event each time.
  return std::visit([](const auto& values) { return Build(values); }, values_);
}

// The static casts rely on Qt's pairing of event type and class, so a type may be listed only
// under the class that Qt really uses for it.
HeldInput::Values HeldInput::Take(const QEvent& event) {
  switch (event.type()) {
    case QEvent::MouseButtonPress:
    case QEvent::MouseButtonRelease:
    case QEvent::MouseButtonDblClick:
    case QEvent::MouseMove:
    case QEvent::NonClientAreaMouseButtonPress:
    case QEvent::NonClientAreaMouseButtonRelease:
    case QEvent::NonClientAreaMouseButtonDblClick:
    // Presses and moves on the window frame are QMouseEvents as well, so they share this case; the
    // stored type tells them apart again in Build.
    case QEvent::NonClientAreaMouseMove: {
      const auto& mouse = static_cast<const QMouseEvent&>(event);
      return Mouse{TakePointer(mouse), mouse.source()};
    }
    case QEvent::Wheel: {
      const auto& wheel = static_cast<const QWheelEvent&>(event);
      return Wheel{TakePointer(wheel), wheel.pixelDelta(), wheel.angleDelta(),
                   wheel.phase(),      wheel.inverted(),   wheel.source()};
    }
    case QEvent::TabletPress:
    case QEvent::TabletMove:
    case QEvent::TabletRelease: {
      const auto& tablet = static_cast<const QTabletEvent&>(event);
      return Tablet{TakePointer(tablet), tablet.pressure(), tablet.rotation(),          tablet.z(),
                    tablet.xTilt(),      tablet.yTilt(),    tablet.tangentialPressure()};
    }
    case QEvent::NativeGesture: {
      const auto& gesture = static_cast<const QNativeGestureEvent&>(event);
      return Gesture{TakePointer(gesture), gesture.gestureType(), gesture.fingerCount(), gesture.value(),
                     gesture.delta()};
    }
    case QEvent::TouchBegin:
    case QEvent::TouchUpdate:
    case QEvent::TouchEnd:
    case QEvent::TouchCancel: return TakeTouch(static_cast<const QTouchEvent&>(event));
    case QEvent::KeyPress:
    case QEvent::KeyRelease: return TakeKey(static_cast<const QKeyEvent&>(event));
    // Any other type lands here, whether or not IsUserInput accepts it.
    default: return Copy(event.clone());
  }
}

HeldInput::Pointer HeldInput::TakePointer(const QSinglePointEvent& event) {
  return Pointer{event.type(),    event.position(),  event.scenePosition(), event.globalPosition(), event.button(),
                 event.buttons(), event.modifiers(), event.timestamp(),     event.pointingDevice()};
}

HeldInput::Touch HeldInput::TakeTouch(const QTouchEvent& event) {
  // The point list starts empty and is filled below in the event's own order.
  Touch touch{event.type(), event.modifiers(), event.timestamp(), event.pointingDevice(), {}};
  for (const QEventPoint& point : event.points())
    touch.Points.push_back({point.id(), point.state(), point.scenePosition(), point.globalPosition()});
  return touch;
}

HeldInput::Key HeldInput::TakeKey(const QKeyEvent& event) {
  // The count is cast because braces refuse a narrowing from int, and the QKeyEvent constructor
  // takes a quint16.
  return Key{event.type(),
             event.key(),
             event.modifiers(),
             event.nativeScanCode(),
             event.nativeVirtualKey(),
             event.nativeModifiers(),
             event.text(),
             event.isAutoRepeat(),
             quint16(event.count()),
             event.timestamp(),
             event.device()};
}

std::unique_ptr<QEvent> HeldInput::Build(const Mouse& mouse) {
  const Pointer& at = mouse.At;
  // The stored type goes back in, so one overload serves presses, releases, double clicks and
  // moves, inside the window and on its frame.
  return Stamped(std::make_unique<QMouseEvent>(at.Type, at.Local, at.Scene, at.Global, at.Button, at.Buttons,
                                               at.Modifiers, mouse.Source, DeviceOr(at.Device)),
                 at.Timestamp);
}

std::unique_ptr<QEvent> HeldInput::Build(const Wheel& wheel) {
  const Pointer& at = wheel.At;
  // A wheel event's constructor sets its type itself and takes neither a button nor a scene
  // position, so those held values are not passed.
  return Stamped(std::make_unique<QWheelEvent>(at.Local, at.Global, wheel.PixelDelta, wheel.AngleDelta, at.Buttons,
                                               at.Modifiers, wheel.Phase, wheel.Inverted, wheel.Source,
                                               DeviceOr(at.Device)),
                 at.Timestamp);
}

std::unique_ptr<QEvent> HeldInput::Build(const Tablet& tablet) {
  const Pointer& at = tablet.At;
  // The constructor wants the tilts before rotation and z, unlike the order in which Take stores
  // them. All are plain numbers, so a swapped pair would compile without complaint.
  return Stamped(std::make_unique<QTabletEvent>(at.Type, DeviceOr(at.Device), at.Local, at.Global, tablet.Pressure,
                                                float(tablet.XTilt), float(tablet.YTilt),
                                                float(tablet.TangentialPressure), tablet.Rotation, float(tablet.Z),
                                                at.Modifiers, at.Button, at.Buttons),
                 at.Timestamp);
}

std::unique_ptr<QEvent> HeldInput::Build(const Gesture& gesture) {
  const Pointer& at = gesture.At;
  // Kind is the gesture, such as a zoom or a swipe; the event type itself is set by the
  // constructor.
  return Stamped(std::make_unique<QNativeGestureEvent>(gesture.Kind, DeviceOr(at.Device), gesture.FingerCount, at.Local,
                                                       at.Scene, at.Global, gesture.Value, gesture.Delta),
                 at.Timestamp);
}

// A touch point gets its own data here; the widget's local positions are
// mapped from the scene positions when the event is delivered.
std::unique_ptr<QEvent> HeldInput::Build(const Touch& touch) {
  QList<QEventPoint> points;
  for (const TouchPoint& point : touch.Points)
    points.push_back(QEventPoint(point.Id, point.State, point.Scene, point.Global));
  // Qt works out the event's combined point states from the points passed, so they are not held
  // separately.
  return Stamped(std::make_unique<QTouchEvent>(touch.Type, DeviceOr(touch.Device), touch.Modifiers, points),
                 touch.Timestamp);
}

std::unique_ptr<QEvent> HeldInput::Build(const Key& key) {
  // A key event needs a keyboard as its substitute, so DeviceOr, which gives a pointing device,
  // does not serve here.
  const QInputDevice* device = key.Device ? key.Device.get() : QInputDevice::primaryKeyboard();
  return Stamped(std::make_unique<QKeyEvent>(key.Type, key.Code, key.Modifiers, key.NativeScanCode,
                                             key.NativeVirtualKey, key.NativeModifiers, key.Text, key.AutoRepeat,
                                             key.Count, device),
                 key.Timestamp);
}

// The held clone is cloned once more, so the caller owns the result and the held one stays for the
// next Rebuild.
std::unique_ptr<QEvent> HeldInput::Build(const Copy& copy) { return std::unique_ptr<QEvent>(copy->clone()); }

}  // namespace tk
