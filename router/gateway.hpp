// The gateway: the one monitor between requesting threads and the GUI
// thread. Internal to the router (and its tests). Request: any thread but
// the GUI thread; the service operations: the timer routine on the GUI
// thread only.
//
// States (at most one request stored at a time):
//   Idle   -- Request accepted, synchronous  --> Busy (caller passed on to Serviced)
//   Idle   -- Request accepted, asynchronous --> Busy (caller continues)
//   Busy   -- Complete_Service: Ready if synchronous, else Idle
//   Busy   -- Abort_Service:    Failed (fault saved) if synchronous, else Idle
//   Ready  -- Serviced --> Idle, the requester returns
//   Failed -- Serviced --> Idle, the fault is raised in the requester
// Initiate_Service changes nothing; it gives out the request only when Busy.
//
// By the serving rule of the monitor, when Complete_Service or
// Abort_Service returns, the requester has been released and the next
// queued request is already stored, so one tick drains every request.
//
// A failed service's exception crosses threads. Its reference count lives
// in the (uninstrumented) C++ run time, so the hand-over itself must order
// every use: the GUI thread gives up all its references before the
// requester is released, under the mutex (the timer routine leaves its
// catch block before Abort_Service, and Abort_Service and Serviced only move
// the exception_ptr), and the requester raises it on its own thread after
// its release. The requester then holds the last reference, and the
// exception is freed where it is read.
#pragma once

#include <cstddef>
#include <exception>

#include "tolvering/router/gtk_main_router.hpp"
#include "tolvering/runtime/monitor.hpp"

namespace Gtk::Main::Router {

enum class Gateway_State { Idle, Busy, Failed, Ready };

class Gateway_Monitor final : private Runtime::Monitor {
 public:
  Gateway_Monitor();

  // Entry, open when Idle: stores the request; a synchronous caller then
  // waits in Serviced until it has been serviced, and raises the service's
  // exception, if any, on its own thread once released.
  void Request(Request_Data_Ptr Data, bool Synchronous);

  // Procedure: the stored request while Busy, else null.
  Request_Data_Ptr Initiate_Service();
  // Procedure: the stored request was serviced normally; releases its
  // synchronous requester and stores the next queued request.
  void Complete_Service();
  // Procedure: the stored request's service raised Error. The gateway takes
  // the caller's reference (pass it by std::move, from outside any catch
  // block): for a synchronous request it goes to the requester, for a
  // message it is dropped here.
  void Abort_Service(std::exception_ptr Error);

  // Functions, for diagnostics and tests.
  Gateway_State Current_State() const;
  std::size_t Waiting_Requesters() const;

 private:
  // On the requester's stack for the length of its call.
  struct Call_Parameters {
    Request_Data_Ptr Data;
    bool Synchronous;
    // Out: the saved Fault, moved here by Serviced (under the mutex) and
    // raised by the requester after its release.
    std::exception_ptr Fault;
  };

  // Guarded by the monitor's mutex.
  std::exception_ptr Fault;
  Gateway_State State = Gateway_State::Idle;
  bool Call = false;
  Request_Data_Ptr Data = nullptr;

  Runtime::Entry<Call_Parameters> request_entry_;
  Runtime::Entry<Call_Parameters> serviced_entry_;
};

Gateway_Monitor& Gateway();

}
