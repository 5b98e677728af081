// The IDE link: the connection dialog with its connecting thread, the
// command that a menu item carries, and the exchange with GPS.
#include "router/ide_link.hpp"

#include <atomic>
#include <exception>
#include <memory>
#include <string>
#include <thread>
#include <utility>

#include "router/dialog_owners.hpp"
#include "router/prompt_reader.hpp"
#include "router/router_state.hpp"
#include "router/trace_parsers.hpp"
#include "tolvering/runtime/errors.hpp"
#include "tolvering/runtime/exception_information.hpp"
#include "tolvering/runtime/named_thread.hpp"
#include "runtime/tcp_socket.hpp"
#include "tolvering/router/gtk_main_router.hpp"
#include "tolvering/toolkit_extensions/gtk_missed.hpp"
#include "toolkit_extensions/gtk_missed_cast.hpp"
#include "toolkit_extensions/gtk_missed_owners.hpp"

namespace Gtk::Main::Router::Internal {

namespace {

using Gtk::Missed::Checked_Cast;

constexpr std::string_view Loopback_Name = "localhost";
constexpr guint Connect_Poll_Interval_Ms = 50;
constexpr const char* Command_Key = "tolvering-go-to-command";

// Owned by the GUI thread: the menu handler, Connect, the exchange and the
// test hooks all run there. The connecting thread never touches it; it
// works on its own Attempt, whose socket moves in here only after the
// thread has been joined.
//
//   not connected (Channel empty) -- an attempt succeeds --> connected
//   connected (Channel open) -- a failed exchange, Reset_Link --> not connected
struct Link_State {
  // The connection to GPS; its empty state is "not connected".
  Runtime::Tcp_Socket Channel;
  // The bound of each send and of each wait for the prompt.
  std::chrono::milliseconds reply_timeout{std::chrono::seconds(10)};
};

Link_State Link;

// A widget known until it is finalized or forgotten, whichever comes first.
class Weak_Widget {
 public:
  explicit Weak_Widget(GtkWidget* widget) : widget_(widget) {
    g_object_add_weak_pointer(Checked_Cast<GObject>(widget_), Slot());
  }
  Weak_Widget(const Weak_Widget&) = delete;
  Weak_Widget& operator=(const Weak_Widget&) = delete;
  ~Weak_Widget() { Forget(); }

  GtkWidget* Get() const noexcept { return widget_; }
  void Forget() noexcept {
    if (widget_ != nullptr) g_object_remove_weak_pointer(Checked_Cast<GObject>(widget_), Slot());
    widget_ = nullptr;
  }

 private:
  gpointer* Slot() noexcept { return reinterpret_cast<gpointer*>(&widget_); }

  GtkWidget* widget_;
};

// One connection attempt, on the stack of Connect.
//
// Hand-over: until done is set, message and socket belong to the connecting
// thread; it sets done (release) as its last action, and the GUI thread
// touches them only after it has seen done (acquire) or joined the thread.
// abort is the one thing the GUI thread uses while the thread runs.
struct Attempt {
  explicit Attempt(int port_value) : port(port_value) {}

  const int port;
  std::string message;  // empty after the thread has ended: success
  Runtime::Tcp_Socket socket;
  Runtime::Abort_Signal abort;
  std::atomic<bool> done{false};
  GtkWidget* dialog = nullptr;  // GUI thread only
};

std::string Port_Image(int port) { return std::to_string(port); }

// The connecting thread's body: never raises, touches no widget.
void Connect_To_GPS(Attempt& attempt) noexcept {
  try {
    try {
      attempt.socket = Runtime::Tcp_Socket::Create_Stream();
      const Runtime::Inet_Address address = Runtime::Resolve_IPv4(std::string(Loopback_Name));
      attempt.socket.Connect(address, attempt.port, &attempt.abort);
    } catch (const Runtime::Socket_Error& error) {
      attempt.message += "Check if GPS is started with the server option. For example\n"
                         "  > gps --server=" +
                         Port_Image(attempt.port) + "\n" + error.Message();
    } catch (...) {
      attempt.message += Runtime::Exception_Information(std::current_exception());
    }
  } catch (...) {
    // Out of memory while describing the failure: still a failure ("?"
    // fits the string's own storage, so this assignment allocates nothing).
    if (attempt.message.empty()) attempt.message = "?";
  }
  attempt.done.store(true, std::memory_order_release);
}

// Starts the connecting thread and makes sure that it has ended before the
// attempt goes, on every path out of Connect: an unwinding Connect aborts
// the pending connect first, so the join cannot hang.
class Connecting_Thread {
 public:
  explicit Connecting_Thread(Attempt& attempt)
      : attempt_(attempt),
        thread_(Runtime::Named_Thread("connect_to_gps", [&attempt] { Connect_To_GPS(attempt); })) {}
  Connecting_Thread(const Connecting_Thread&) = delete;
  Connecting_Thread& operator=(const Connecting_Thread&) = delete;
  ~Connecting_Thread() {
    if (thread_.joinable()) {
      attempt_.abort.Signal();
      thread_.join();
    }
  }

  void Wait() { thread_.join(); }

 private:
  Attempt& attempt_;
  std::thread thread_;
};

// The timer's routine while the dialog runs (GUI thread): closes the dialog
// with OK once the thread has connected, or shows its failure once, in place
// of "...connecting...", and leaves the dialog to the user.
bool Connect_Callback(Attempt& attempt, Weak_Widget& label) {
  if (!attempt.done.load(std::memory_order_acquire)) return true;
  if (attempt.message.empty()) {
    gtk_dialog_response(Checked_Cast<GtkDialog>(attempt.dialog), GTK_RESPONSE_OK);
  } else if (label.Get() != nullptr) {
    gtk_label_set_text(Checked_Cast<GtkLabel>(label.Get()), attempt.message.c_str());
    label.Forget();
  }
  return true;
}

struct Timer_Data {
  Attempt* attempt;
  Weak_Widget* label;
};

// Connect_Callback makes only toolkit calls, which do not raise; the catch
// is there because no C++ exception may cross into GLib's C main loop,
// whatever a later change brings. A failure is logged and the timer stays,
// so that the dialog still closes once the thread has connected.
gboolean On_Connect_Timer(gpointer data) noexcept {
  const Timer_Data* timer = static_cast<const Timer_Data*>(data);
  try {
    return Connect_Callback(*timer->attempt, *timer->label) ? TRUE : FALSE;
  } catch (...) {
    Log_Failure(Gtk::Missed::Tolvering_Domain, " in the connection dialog's timer");
    return TRUE;
  }
}

// Shows text in a modal message dialog until the user closes it; when the
// dialog cannot be had, logs the failure and, after it, the text.
void Tell_User(const std::string& text) noexcept {
  try {
    Dialog_Owner dialog(gtk_message_dialog_new(nullptr, GTK_DIALOG_MODAL, GTK_MESSAGE_ERROR,
                                               GTK_BUTTONS_CLOSE, "%s", text.c_str()));
    gtk_window_set_title(dialog.Window(), "GPS");
    static_cast<void>(gtk_dialog_run(dialog.Dialog()));
  } catch (...) {
    Log_Failure(Gtk::Missed::Tolvering_Domain, text);
  }
}

std::string Describe(const std::exception_ptr& failure) {
  try {
    std::rethrow_exception(failure);
  } catch (const Runtime::Error& error) {
    if (!error.Message().empty()) return error.Message();
  } catch (...) {
  }
  return Runtime::Exception_Information(failure);
}

void Free_Command(gpointer command) noexcept { delete static_cast<std::string*>(command); }

// On_Go_To_Location without its guard: answers what to tell the user, or
// nothing.
std::string Go_To_Location(std::string_view command) {
  const Checked_Command line = Check_Command(command);
  if (!line.safe) return "The source location cannot be sent to GPS: " + line.text + ".";
  if (!Is_Connected()) Connect();
  if (!Is_Connected()) return {};  // failed or abandoned; the dialog has said so
  try {
    GPS_Send(line.text);
    GPS_Read();
  } catch (...) {
    // A reply that has not ended leaves the stream out of step with the
    // commands: its prompt would be taken for the next command's.
    Reset_Link();
    return "GPS did not answer the command.\n" + Describe(std::current_exception()) +
           "\nThe connection to GPS is closed; the next use connects again.";
  }
  return {};
}

std::string Timeout_Image() { return std::to_string(Link.reply_timeout.count()) + " ms"; }

Runtime::Deadline Exchange_Deadline() {
  return std::chrono::steady_clock::now() + Link.reply_timeout;
}

// Checked before every wait: a peer that keeps the socket ready (an
// endless reply, or one that takes a command in dribbles) never lets a
// wait run into its deadline.
bool Expired(Runtime::Deadline until) { return std::chrono::steady_clock::now() >= until; }

}

void Set_Go_To_Command(GtkWidget* item, std::string_view command) {
  auto text = std::make_unique<std::string>(command);
  g_object_set_data_full(Checked_Cast<GObject>(item), Command_Key, text.release(), Free_Command);
}

std::string_view Go_To_Command(GtkWidget* item) noexcept {
  if (item == nullptr) return {};
  const auto* text =
      static_cast<const std::string*>(g_object_get_data(Checked_Cast<GObject>(item), Command_Key));
  return text != nullptr ? std::string_view(*text) : std::string_view();
}

void On_Go_To_Location(GtkMenuItem* Item, gpointer /*data*/) noexcept {
  std::string failure;
  try {
    // A copy: the connection dialog's nested main loop may see the menu,
    // and the item's text with it, go.
    const std::string command(Go_To_Command(Checked_Cast<GtkWidget>(Item)));
    failure = Go_To_Location(command);
  } catch (...) {
    try {
      failure = "GPS could not be asked to go to the source location.\n" +
                Describe(std::current_exception());
    } catch (...) {
      failure = "GPS could not be asked to go to the source location.";
    }
  }
  if (!failure.empty()) Tell_User(failure);
}

// The attempt runs the dialog in a nested main loop (gtk_dialog_run) while
// the thread connects; a 50 ms timer notices the end of the thread. Every
// response other than the timer's OK abandons the attempt: the pending
// connect is aborted, and the thread is joined before Connect returns, so
// nothing of the attempt outlives it.
void Connect() {
  Link.Channel.Close();
  Attempt attempt(GPS_Port());
  const std::string title =
      "GPS at " + Runtime::Host_Name() + " port " + Port_Image(attempt.port);
  Dialog_Owner dialog(gtk_dialog_new_with_buttons(
      title.c_str(), nullptr,
      static_cast<GtkDialogFlags>(GTK_DIALOG_MODAL | GTK_DIALOG_DESTROY_WITH_PARENT), nullptr));
  attempt.dialog = dialog.Widget();

  GtkWidget* label_widget = gtk_label_new("...connecting...");
  Weak_Widget label(label_widget);
  gtk_label_set_line_wrap(Checked_Cast<GtkLabel>(label_widget), TRUE);
  gtk_box_pack_start(Checked_Cast<GtkBox>(gtk_dialog_get_content_area(dialog.Dialog())),
                     label_widget, TRUE, TRUE, 0);

  Connecting_Thread connect_to_gps(attempt);
  gtk_widget_show_all(dialog.Widget());
  static_cast<void>(gtk_dialog_add_button(dialog.Dialog(), GTK_STOCK_CLOSE, GTK_RESPONSE_CLOSE));
  Timer_Data timer_data{&attempt, &label};
  // On_Connect_Timer answers TRUE always: the timer is there until removed.
  Gtk::Missed::Owners::Timer timer =
      Gtk::Missed::Owners::Add_Timer(Connect_Poll_Interval_Ms, On_Connect_Timer, &timer_data);

  const gint response = gtk_dialog_run(dialog.Dialog());
  timer.reset();
  // OK counts only when the thread has really ended with success; an OK
  // from elsewhere before that abandons the attempt like any response.
  const bool accepted = response == GTK_RESPONSE_OK &&
                        attempt.done.load(std::memory_order_acquire) && attempt.message.empty();
  if (!accepted) attempt.abort.Signal();
  connect_to_gps.Wait();
  if (accepted) Link.Channel = std::move(attempt.socket);
}

bool Is_Connected() noexcept { return Link.Channel.Is_Open(); }

void Reset_Link() noexcept { Link.Channel.Close(); }

// Each send takes only what the socket's buffers hold at once, and each
// wait for room ends at the one deadline: a peer that accepts and never
// reads fills the buffers, and then the wait runs into the deadline. A
// blocking send of the rest would instead hold the GUI thread for as long
// as that peer keeps the connection.
void GPS_Send(std::string_view Command) {
  if (!Is_Connected()) throw Runtime::Socket_Error("not connected to GPS");
  const Runtime::Deadline until = Exchange_Deadline();
  while (!Command.empty()) {
    if (Expired(until) || !Link.Channel.Wait_Writable(until)) {
      throw Runtime::Socket_Error("GPS took no command within " + Timeout_Image());
    }
    Command.remove_prefix(Link.Channel.Send(Command));
  }
}

// One byte per receive, so that bytes after the prompt stay in the
// connection for the next reply.
void GPS_Read() {
  if (!Is_Connected()) throw Runtime::Socket_Error("not connected to GPS");
  const Runtime::Deadline until = Exchange_Deadline();
  Prompt_Reader reader;
  for (;;) {
    if (Expired(until) || !Link.Channel.Wait_Readable(until)) {
      throw Runtime::Socket_Error("GPS sent no prompt within " + Timeout_Image());
    }
    char byte = 0;
    if (Link.Channel.Receive(&byte, 1) == 0) {
      throw Runtime::Socket_Error("GPS closed the connection before its prompt");
    }
    if (reader.Feed(byte)) return;
  }
}

std::chrono::milliseconds GPS_Reply_Timeout() noexcept { return Link.reply_timeout; }

void Set_GPS_Reply_Timeout(std::chrono::milliseconds bound) noexcept { Link.reply_timeout = bound; }

std::size_t GPS_Pending_Bytes() { return Is_Connected() ? Link.Channel.Pending_Bytes() : 0; }

}
