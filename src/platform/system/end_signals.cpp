// End signals: see end_signals.h.
#include "platform/system/end_signals.h"

#include <pthread.h>
#include <semaphore.h>
#include <signal.h>
#include <time.h>
#include <unistd.h>

#include <csignal>
#include <initializer_list>
#include <thread>

namespace kv {

namespace {

// The longest an orderly end may take before the watchdog ends the process; the daemons
// allow half a second from their signal to our end.
constexpr long kOrderlyEndNanoseconds = 300L * 1000 * 1000;

volatile std::sig_atomic_t endSignal = 0;
volatile std::sig_atomic_t boxGroup = 0;
sem_t watchdogWake;
bool installed = false;

void TakeDownBox() {
  const pid_t group = static_cast<pid_t>(boxGroup);
  if (group > 0) kill(-group, SIGKILL);
}

[[noreturn]] void EndByDefaultAction(int sig) {
  signal(sig, SIG_DFL);
  sigset_t set;
  sigemptyset(&set);
  sigaddset(&set, sig);
  pthread_sigmask(SIG_UNBLOCK, &set, nullptr);
  kill(getpid(), sig);
  for (;;) pause();  // until the signal's delivery ends the process
}

void OnEndSignal(int sig) {
  TakeDownBox();
  if (endSignal == 0) {
    endSignal = sig;
    sem_post(&watchdogWake);
  }
}

void Watchdog() {
  while (sem_wait(&watchdogWake) != 0) {
  }
  timespec wait{0, kOrderlyEndNanoseconds};
  while (nanosleep(&wait, &wait) != 0) {
  }
  TakeDownBox();
  // kill, not raise: this thread blocks the signal, the process-wide delivery reaches another.
  EndByDefaultAction(static_cast<int>(endSignal));
}

}  // namespace

void CatchEndSignals() {
  if (installed) return;
  installed = true;
  sem_init(&watchdogWake, 0, 0);
  sigset_t ends;
  sigemptyset(&ends);
  for (int sig : {SIGTERM, SIGINT, SIGHUP}) sigaddset(&ends, sig);
  // The watchdog must not take the signals: the loop's thread is the one whose waits they
  // interrupt (a blocking open or read returns at once).
  sigset_t before;
  pthread_sigmask(SIG_BLOCK, &ends, &before);
  std::thread(&Watchdog).detach();
  pthread_sigmask(SIG_SETMASK, &before, nullptr);

  struct sigaction action {};
  action.sa_handler = &OnEndSignal;
  action.sa_mask = ends;
  for (int sig : {SIGTERM, SIGINT, SIGHUP}) sigaction(sig, &action, nullptr);
}

bool EndRequested() {
  return endSignal != 0;
}

void FinishEndSignal() {
  if (endSignal == 0) return;
  TakeDownBox();
  EndByDefaultAction(static_cast<int>(endSignal));
}

void SetBoxProcessGroup(pid_t group) {
  boxGroup = static_cast<std::sig_atomic_t>(group);
}

}  // namespace kv
