// The public forms of Trace: a trace is a synchronous routed request.
#include "tolvering/router/trace.hpp"

#include <climits>
#include <string>

#include "tolvering/router/gtk_main_router.hpp"
#include "router/trace_window.hpp"
#include "tolvering/runtime/errors.hpp"
#include "tolvering/runtime/exception_information.hpp"

namespace Gtk::Main::Router {
namespace {

using Trace_Callback = Generic_Callback<Internal::Trace_Request>;

}

void Trace(std::string_view Message, bool Break) {
  // The text with its line feed must have a length that the toolkit takes.
  if (Message.size() >= static_cast<std::size_t>(INT_MAX)) {
    throw Runtime::Constraint_Error("trace message too long");
  }
  Internal::Trace_Request request;
  request.Length = static_cast<gint>(Message.size()) + 1;
  request.Break = Break;
  request.Message = Message;
  Trace_Callback::Request(&Internal::Trace, request);
}

void Trace(const std::exception_ptr& Error, bool Break) {
  if (!Error) throw Runtime::Constraint_Error("no exception to trace");
  Trace(Runtime::Exception_Information(Error), Break);
}

}
