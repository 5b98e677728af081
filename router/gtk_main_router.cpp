// Init, Request and the polling timer.
#include "tolvering/router/gtk_main_router.hpp"

#include <glib.h>
#include <gtk/gtk.h>

#include <atomic>
#include <exception>
#include <string>
#include <thread>
#include <utility>

#include "router/gateway.hpp"
#include "router/router_state.hpp"
#include "router/timer_interval.hpp"
#include "tolvering/runtime/exception_information.hpp"
#include "tolvering/toolkit_extensions/gtk_missed.hpp"

namespace Gtk::Main::Router {
namespace {

// The GUI thread: written once by the first Init, read by every request.
// The default identity stands for "no GUI thread recorded".
std::atomic<std::thread::id> Main{};
std::atomic<int> GPS_Port_Value{50000};
std::atomic<std::uint64_t> Ticks{0};

gboolean On_Timer(gpointer) { return Internal::Callback() ? TRUE : FALSE; }

}

void Init(std::chrono::nanoseconds Period, int GPS_Port) {
  if (GPS_Port < 0) throw Runtime::Constraint_Error("GPS_Port is negative");
  GPS_Port_Value.store(GPS_Port);
  std::thread::id none{};
  if (!Main.compare_exchange_strong(none, std::this_thread::get_id())) return;
  const guint32 interval = Internal::To_Milliseconds(Period);
  // The identifier is not kept: the timer stays for the life of the process.
  static_cast<void>(gtk_timeout_add_full(interval, On_Timer, nullptr, nullptr, nullptr));
}

void Request(Request_Data& Data) {
  if (Internal::Is_GUI_Thread()) {
    Data.Service();
    return;
  }
  if (!Internal::Is_Initialized()) throw Runtime::Program_Error();
  Gateway().Request(&Data, true);
}

namespace {

class Callback_Request_Data final : public Request_Data {
 public:
  void Service() override {
    if (Callback == nullptr) throw Runtime::Constraint_Error();
    Callback();
  }

  Gtk_Callback Callback = nullptr;
};

}

void Request(Gtk_Callback Service) {
  Callback_Request_Data request;
  request.Callback = Service;
  Request(request);
}

namespace Internal {

// One tick of the polling timer, on the GUI thread: services every pending
// request, and every request that arrives meanwhile, one at a time in the
// order of arrival, until the gateway is found not busy. Not re-entered: the
// main loop does not dispatch a timeout again while its routine runs, even
// when a service runs a nested main loop.
//
// A failure is handed to the gateway only after its catch block has ended:
// the handler holds a reference of its own to the exception until then, and
// dropping it after Abort_Service has released the requester would race with
// the requester's use of that exception (and could free it under its feet).
bool Callback() noexcept {
  Ticks.fetch_add(1, std::memory_order_relaxed);
  Gateway_Monitor& gateway = Gateway();
  for (;;) {
    Request_Data_Ptr data = gateway.Initiate_Service();
    if (data == nullptr) return true;
    std::exception_ptr failure;
    try {
      data->Service();
    } catch (...) {
      failure = std::current_exception();
    }
    if (failure) {
      gateway.Abort_Service(std::move(failure));
    } else {
      gateway.Complete_Service();
    }
  }
}

bool Is_GUI_Thread() noexcept {
  const std::thread::id main = Main.load(std::memory_order_acquire);
  return main != std::thread::id{} && main == std::this_thread::get_id();
}

bool Is_Initialized() noexcept {
  return Main.load(std::memory_order_acquire) != std::thread::id{};
}

int GPS_Port() noexcept { return GPS_Port_Value.load(); }

std::uint64_t Tick_Count() noexcept { return Ticks.load(std::memory_order_relaxed); }

void Hand_Over(Request_Data_Ptr message) {
  if (!Is_Initialized()) throw Runtime::Program_Error();
  Gateway().Request(message, false);
}

void Log_Failure(const char* domain, std::string_view where) noexcept {
  try {
    std::string text = Runtime::Exception_Information(std::current_exception());
    text += where;
    g_log(domain, G_LOG_LEVEL_CRITICAL, "%s", text.c_str());
  } catch (...) {
    // Out of memory while describing the failure: the record is lost, the
    // thread goes on.
  }
}

}
}
