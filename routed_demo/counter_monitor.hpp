// Counter_Monitor: how the GUI thread and the worker `Counter` of a counter
// program agree on runs of the count (start, stop, end of the program).
// Any thread; in practice the GUI thread and the worker (see each operation).
//
// Four flags and nothing else, all False at creation:
//   Should_Start  a start was asked for and the worker has not taken it up
//   Should_Stop   a stop of the current run was asked for (left True after a
//                 stopped run until the next start or quit is taken up)
//   Should_Quit   the program is ending; never cleared
//   Is_Running    the worker is inside a run, from taking up a start (or a
//                 quit) until it reports Finished
//
// Built on Runtime::Monitor, so its serving rule holds: when Start or Quit
// opens Wait_For_Start for the waiting worker, the entry's body has run
// before Start or Quit returns, and Is_Running is already True then. The Run
// button's handler depends on it: a second press right after a start must
// be seen as a stop, not as another start. No operation calls out of the
// monitor while holding its lock, so the lock may be taken under another
// one (porlisk calls it holding the toolkit's lock).
#pragma once

#include <cstddef>

#include "tolvering/runtime/monitor.hpp"

namespace Counter_Demo {

class Counter_Monitor final : private Runtime::Monitor {
 public:
  Counter_Monitor();

  // Procedure. Should_Start := True. GUI thread: a press while no run goes on.
  void Start();

  // Entry, open when Should_Start or Should_Quit. Should_Start := False,
  // Should_Stop := False, Is_Running := True. The worker, at the top of each
  // pass of its outer loop.
  void Wait_For_Start();

  // Procedure. Should_Stop := True. GUI thread: a press during a run.
  void Stop();

  // Function: Should_Stop. The worker, at the top of each step.
  bool Check_If_Stop() const;

  // Procedure. Should_Quit := True. GUI thread: the program's Quit and the
  // error path of its main procedure.
  void Quit();

  // Function: Should_Quit. The worker, after Wait_For_Start and at the top
  // of each step, before Check_If_Stop.
  bool Check_If_Quit() const;

  // Procedure. Is_Running := False; releases a waiter of
  // Wait_Until_Finished. The worker, at the end of each run and once more
  // when it leaves for good.
  void Finished();

  // Function: Is_Running. GUI thread: the Run button's handler, and
  // veltrane's Quit while it waits.
  bool Check_If_Running() const;

  // Entry, open when not Is_Running; changes nothing. GUI thread: porlisk's
  // Quit, after Quit.
  void Wait_Until_Finished();

  // Functions, for tests and diagnostics: how many callers wait on each
  // entry (at most one in either program).
  std::size_t Waiting_For_Start() const;
  std::size_t Waiting_Until_Finished() const;

 private:
  struct No_Parameters {};

  // Guarded by the monitor's mutex.
  bool Should_Start = false;
  bool Should_Stop = false;
  bool Should_Quit = false;
  bool Is_Running = false;

  Runtime::Entry<No_Parameters> wait_for_start_entry_;
  Runtime::Entry<No_Parameters> wait_until_finished_entry_;
};

}
