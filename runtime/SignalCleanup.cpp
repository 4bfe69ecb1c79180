#include "runtime/SignalCleanup.h"

#include <atomic>
#include <csignal>
#include <cstring>
#include <unistd.h>

namespace rtl {
namespace {

// The handler may only use lock-free atomics and async-signal-safe calls.
static_assert(std::atomic<int>::is_always_lock_free);

enum SlotState : int { Free, Filling, Ready };
constexpr int SlotCount = 8;  // saves running at once, one temporary file each
constexpr std::size_t PathSize = 4096;

std::atomic<int> slotStates[SlotCount];
char slotPaths[SlotCount][PathSize];
std::atomic<int> deferrals{0};
std::atomic<int> pendingSignal{0};

void RemoveTemporaries() {
  for (int i = 0; i < SlotCount; ++i) {
    if (slotStates[i].load(std::memory_order_acquire) == Ready) ::unlink(slotPaths[i]);
  }
}

// Removes what is left and dies of the signal with its default action. From
// the handler, the signal is blocked until it returns and is delivered then.
void DieOf(int signal) {
  RemoveTemporaries();
  struct sigaction action {};
  action.sa_handler = SIG_DFL;
  sigemptyset(&action.sa_mask);
  ::sigaction(signal, &action, nullptr);
  ::raise(signal);
}

void OnSignal(int signal) {
  if (deferrals.load() > 0) {
    pendingSignal.store(signal);
    return;
  }
  DieOf(signal);
}

}  // namespace

void SignalCleanup::Install() {
  for (const int signal : {SIGINT, SIGTERM, SIGHUP, SIGXFSZ}) {
    struct sigaction old {};
    if (::sigaction(signal, nullptr, &old) != 0 || old.sa_handler == SIG_IGN) continue;
    struct sigaction action {};
    action.sa_handler = OnSignal;
    sigemptyset(&action.sa_mask);
    action.sa_flags = SA_RESTART;
    ::sigaction(signal, &action, nullptr);
  }
}

SignalCleanup::Temporary::Temporary(const std::string& path) : slot_(-1) {
  if (path.size() >= PathSize) return;  // too long to note: only the usual removal applies
  for (int i = 0; i < SlotCount && slot_ < 0; ++i) {
    int expected = Free;
    if (slotStates[i].compare_exchange_strong(expected, Filling)) slot_ = i;
  }
  if (slot_ < 0) return;
  std::memcpy(slotPaths[slot_], path.c_str(), path.size() + 1);
  slotStates[slot_].store(Ready, std::memory_order_release);
}

SignalCleanup::Temporary::~Temporary() {
  if (slot_ >= 0) slotStates[slot_].store(Free, std::memory_order_release);
}

SignalCleanup::Deferral::Deferral() { deferrals.fetch_add(1); }

SignalCleanup::Deferral::~Deferral() {
  if (deferrals.fetch_sub(1) == 1 && pendingSignal.load() != 0) DieOf(pendingSignal.exchange(0));
}

bool SignalCleanup::Deferral::Interrupted() { return pendingSignal.load() != 0; }

}  // namespace rtl
