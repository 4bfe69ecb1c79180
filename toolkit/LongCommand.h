// Runs a long command on a worker thread while the GUI thread keeps the window
// alive: paints, timers and the window manager's pings are served and the busy
// cursor is shown. Esc or closing the window asks the command to stop; every
// other input waits and is delivered, in its order, once the command ended,
// except drops, which are refused.
// Nothing here interrupts the command: it must watch the flag it is given.
#pragma once

#include <atomic>
#include <functional>

class QWidget;

namespace tk {

using LongWork = std::function<void(const std::atomic<bool>& stop)>;

// Runs work on a worker thread and returns once it has ended, rethrowing what
// it threw. When window was closed meanwhile, the held input is dropped, the
// window is closed and the command ends with rtl::EAbort, whatever work did.
void RunLongCommand(QWidget& window, const LongWork& work);

}  // namespace tk
