#include "router/gateway.hpp"

#include <utility>

namespace Gtk::Main::Router {

Gateway_Monitor::Gateway_Monitor()
    : Request_Entry(
          *this, [this] { return State == Gateway_State::Idle; },
          [this](Call_Parameters& call) -> Runtime::Entry<Call_Parameters>* {
            Data = call.Data;
            Call = call.Synchronous;
            State = Gateway_State::Busy;
            // A synchronous requester waits in Serviced; its request object
            // lives on its stack, and that wait cannot be cancelled.
            return call.Synchronous ? &Serviced_Entry : nullptr;
          }),
      Serviced_Entry(
          *this,
          [this] { return State == Gateway_State::Ready || State == Gateway_State::Failed; },
          [this](Call_Parameters&) -> Runtime::Entry<Call_Parameters>* {
            const bool failed = State == Gateway_State::Failed;
            State = Gateway_State::Idle;
            if (failed) std::rethrow_exception(std::exchange(Fault, nullptr));
            return nullptr;
          }) {}

void Gateway_Monitor::Request(Request_Data_Ptr Request_Data, bool Synchronous) {
  Call_Parameters call{Request_Data, Synchronous};
  Request_Entry.Call(call);
}

Request_Data_Ptr Gateway_Monitor::Initiate_Service() {
  return Procedure([this] { return State == Gateway_State::Busy ? Data : nullptr; });
}

void Gateway_Monitor::Complete_Service() {
  Procedure([this] { State = Call ? Gateway_State::Ready : Gateway_State::Idle; });
}

void Gateway_Monitor::Abort_Service(std::exception_ptr Error) {
  Procedure([this, &Error] {
    if (Call) {
      Fault = std::move(Error);
      State = Gateway_State::Failed;
    } else {
      State = Gateway_State::Idle;
    }
  });
}

Gateway_State Gateway_Monitor::Current_State() const {
  return Function([this] { return State; });
}

std::size_t Gateway_Monitor::Waiting_Requesters() const {
  return Function([this] { return Request_Entry.Queued(); });
}

Gateway_Monitor& Gateway() {
  static Gateway_Monitor gateway;
  return gateway;
}

}  // namespace Gtk::Main::Router
