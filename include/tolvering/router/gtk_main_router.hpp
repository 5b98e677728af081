// Gtk::Main::Router: have work run on the GUI thread, from any thread.
//
// Defines the request root Request_Data, Init, the two Request calls and the
// generic request kinds Generic_Callback (synchronous, by reference) and
// Generic_Message (asynchronous, by copy). Init: the GUI thread only, before
// its main loop runs. Request and the request kinds: any thread, after Init.
//
// A request made on the GUI thread runs at once. From any other thread it is
// handed to the gateway, a monitor that the GUI thread empties at every tick
// of a main-loop timer: a synchronous requester waits until its request has
// run, an asynchronous sender only until the gateway has accepted its
// message. The router has no shutdown: stop routing from other threads
// before the main loop ends, or their requests are never served.
#pragma once

#include <chrono>
#include <exception>
#include <memory>
#include <string_view>
#include <utility>

#include "tolvering/runtime/errors.hpp"
#include "tolvering/toolkit_extensions/gtk_missed.hpp"

namespace Gtk::Main::Router {

// The root of every request. Service does the work, always on the GUI
// thread. Requests are never copied; the router stores only a reference and
// never owns one (a message owns and frees itself in its Service).
class Request_Data {
 public:
  Request_Data() = default;
  Request_Data(const Request_Data&) = delete;
  Request_Data& operator=(const Request_Data&) = delete;
  virtual ~Request_Data() = default;

  virtual void Service() = 0;
};

using Request_Data_Ptr = Request_Data*;

// A parameterless procedure to be run on the GUI thread.
using Gtk_Callback = void (*)();

// Records the calling thread as the GUI thread, installs the polling timer
// with the given period and stores the IDE's port. A second call stores only
// the port. Raises Constraint_Error when the period in milliseconds does not
// fit in 32 bits unsigned (or is below -0.5 ms), or when the port is
// negative; the thread is recorded all the same and no timer is installed,
// so a failed Init is fatal for routing from other threads.
void Init(std::chrono::nanoseconds Period, int GPS_Port);

// Runs Data.Service() on the GUI thread and returns when it has run; an
// exception of the service is raised again here. Data stays the caller's
// and must live until Request returns. Program_Error before Init.
void Request(Request_Data& Data);

// The same for a parameterless procedure; a null one raises
// Constraint_Error from its service.
void Request(Gtk_Callback Service);

// What the request kinds below need of the router; not for other callers.
namespace Internal {

// True on the thread recorded by Init (never before Init).
bool Is_GUI_Thread() noexcept;

// Hands a message to the gateway without waiting for its service; from then
// on the GUI thread owns it. Program_Error before Init; the message is then
// still the caller's.
void Hand_Over(Request_Data_Ptr message);

// Writes the critical log record of a failure inside a callback, for a
// callback that lets no exception out (a message's service, the router's
// signal handlers and timer routines). Called inside a catch handler: the
// record is the current exception's information (which ends with a line
// end) followed directly by where, in the given log domain (null for
// GLib's default), through a fixed "%s" format, so that a percent sign in
// a message is logged as it stands. A record that cannot be made (out of
// memory) is lost. GUI thread, or any thread that handles such a failure.
void Log_Failure(const char* domain, std::string_view where) noexcept;

}

// A synchronous request that runs Callback(Data) on the GUI thread. Data is
// shared with the GUI thread for the duration of the call and never copied;
// the caller sees the callback's changes when Request returns.
template <typename Parameter_Type>
class Generic_Callback {
 public:
  using Callback_Procedure = void (*)(Parameter_Type& Data);

  // Program_Error before Init; an exception of Callback is raised again here.
  static void Request(Callback_Procedure Callback, Parameter_Type& Data) {
    Callback_Data request(Data);
    request.Callback = Callback;
    Router::Request(request);
  }

 private:
  class Callback_Data final : public Request_Data {
   public:
    explicit Callback_Data(Parameter_Type& Data) : Parameters(&Data) {}

    void Service() override {
      if (Callback == nullptr) throw Runtime::Constraint_Error();
      Callback(*Parameters);
    }

    Parameter_Type* const Parameters;
    Callback_Procedure Callback = nullptr;
  };
};

// An asynchronous message: Handler runs on the GUI thread with a copy of
// Data, which the message owns. The sender does not wait for the handler;
// a handler's failure is logged (critical, domain "Tolvering+"), never
// raised to the sender. Each message is freed exactly once: by its service
// after the handler has run or failed, or by Send when it cannot be handed
// over.
template <typename Message_Type>
class Generic_Message {
 public:
  using Handler_Procedure = void (*)(Message_Type& Data);

  // On the GUI thread the handler has run when Send returns. Program_Error
  // before Init.
  static void Send(Handler_Procedure Handler, const Message_Type& Data) {
    auto message = std::make_unique<Message_Data>(Handler, Data);
    if (Internal::Is_GUI_Thread()) {
      message.release()->Service();
      return;
    }
    Internal::Hand_Over(message.get());
    // Accepted: the GUI thread may already have serviced and freed it.
    static_cast<void>(message.release());
  }

 private:
  class Message_Data final : public Request_Data {
   public:
    Message_Data(Handler_Procedure handler, const Message_Type& data)
        : Handler(handler), Data(data) {}

    // Frees the message on every path; no exception leaves it.
    void Service() override {
      std::unique_ptr<Message_Data> self(this);
      try {
        if (Handler == nullptr) throw Runtime::Constraint_Error();
        Handler(Data);
      } catch (...) {
        Internal::Log_Failure(Gtk::Missed::Tolvering_Domain,
                              " in Gtk.Main.Router.Generic_Message.Service");
      }
    }

    Handler_Procedure Handler;
    Message_Type Data;
  };
};

}
