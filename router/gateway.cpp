#include "router/gateway.hpp"

#include <utility>

namespace Gtk::Main::Router {

Gateway_Monitor::Gateway_Monitor()
    : request_entry_(
          *this, [this] { return State == Gateway_State::Idle; },
          [this](Call_Parameters& call) -> Runtime::Entry<Call_Parameters>* {
            Data = call.Data;
            Call = call.Synchronous;
            State = Gateway_State::Busy;
            // A synchronous requester waits in Serviced; its request object
            // lives on its stack, and that wait cannot be cancelled.
            return call.Synchronous ? &serviced_entry_ : nullptr;
          }),
      serviced_entry_(
          *this,
          [this] { return State == Gateway_State::Ready || State == Gateway_State::Failed; },
          [this](Call_Parameters& call) -> Runtime::Entry<Call_Parameters>* {
            // Not raised here: this body may run on the GUI thread, which
            // would then hold the exception past the requester's release.
            if (State == Gateway_State::Failed) call.Fault = std::exchange(Fault, nullptr);
            State = Gateway_State::Idle;
            return nullptr;
          }) {}

// `data` is the declaration's Data, renamed for the field of that name.
void Gateway_Monitor::Request(Request_Data_Ptr data, bool Synchronous) {
  Call_Parameters call{data, Synchronous, nullptr};
  request_entry_.Call(call);
  // Released: the GUI thread holds no reference to the fault any more.
  if (call.Fault) std::rethrow_exception(std::move(call.Fault));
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
  return Function([this] { return request_entry_.Queued(); });
}

Gateway_Monitor& Gateway() {
  static Gateway_Monitor gateway;
  return gateway;
}

}
