// The IDE link: the connection dialog with its connecting thread, the edit
// command and the exchange with GPS.
#include "router/ide_link.hpp"

#include <atomic>
#include <exception>
#include <thread>
#include <utility>

#include "router/dialog_owners.hpp"
#include "router/prompt_reader.hpp"
#include "router/router_state.hpp"
#include "tolvering/runtime/errors.hpp"
#include "tolvering/runtime/exception_information.hpp"
#include "tolvering/runtime/named_thread.hpp"
#include "runtime/tcp_socket.hpp"
#include "tolvering/toolkit_extensions/gtk_missed.hpp"

namespace Gtk::Main::Router::Internal {

std::string Command;

namespace {

constexpr std::string_view Edit_Prefix = "Editor.edit ";
constexpr std::string_view Loopback_Name = "localhost";
constexpr guint Connect_Poll_Interval_Ms = 50;

// The link, GUI thread only. Channel is open exactly while Connected.
bool Connected = false;
Runtime::Tcp_Socket Channel;
std::chrono::milliseconds Reply_Timeout{std::chrono::seconds(10)};

GtkDialog* As_Dialog(GtkWidget* Widget) {
  return G_TYPE_CHECK_INSTANCE_CAST(Widget, GTK_TYPE_DIALOG, GtkDialog);
}

// A widget known until it is finalized or forgotten, whichever comes first.
class Weak_Widget {
 public:
  explicit Weak_Widget(GtkWidget* Widget) : widget_(Widget) {
    g_object_add_weak_pointer(G_OBJECT(widget_), Slot());
  }
  Weak_Widget(const Weak_Widget&) = delete;
  Weak_Widget& operator=(const Weak_Widget&) = delete;
  ~Weak_Widget() { Forget(); }

  GtkWidget* Get() const noexcept { return widget_; }
  void Forget() noexcept {
    if (widget_ != nullptr) g_object_remove_weak_pointer(G_OBJECT(widget_), Slot());
    widget_ = nullptr;
  }

 private:
  gpointer* Slot() noexcept { return reinterpret_cast<gpointer*>(&widget_); }

  GtkWidget* widget_;
};

// A main-loop timer that is removed when its owner goes.
class Timer_Owner {
 public:
  explicit Timer_Owner(guint Id) noexcept : id_(Id) {}
  Timer_Owner(const Timer_Owner&) = delete;
  Timer_Owner& operator=(const Timer_Owner&) = delete;
  ~Timer_Owner() { Remove(); }

  void Remove() noexcept {
    if (id_ != 0) gtk_timeout_remove(id_);
    id_ = 0;
  }

 private:
  guint id_;
};

// One connection attempt, on the stack of Connect.
//
// Hand-over: until Done is set, Message and Socket belong to the connecting
// thread; it sets Done (release) as its last action, and the GUI thread
// touches them only after it has seen Done (acquire) or joined the thread.
// Abort is the one thing the GUI thread uses while the thread runs.
struct Attempt {
  explicit Attempt(int Port_Value) : Port(Port_Value) {}

  const int Port;
  std::string Message;  // empty after the thread has ended: success
  Runtime::Tcp_Socket Socket;
  Runtime::Abort_Signal Abort;
  std::atomic<bool> Done{false};
  GtkWidget* Dialog = nullptr;  // GUI thread only
};

std::string Port_Image(int Port) { return std::to_string(Port); }

// The connecting thread's body: never raises, touches no widget.
void Connect_To_GPS(Attempt& This) noexcept {
  try {
    try {
      This.Socket = Runtime::Tcp_Socket::Create_Stream();
      const Runtime::Inet_Address address = Runtime::Resolve_IPv4(std::string(Loopback_Name));
      This.Socket.Connect(address, This.Port, &This.Abort);
    } catch (const Runtime::Socket_Error& error) {
      This.Message += "Check if GPS is started with the server option. For example\n"
                      "  > gps --server=" +
                      Port_Image(This.Port) + "\n" + error.Message();
    } catch (...) {
      This.Message += Runtime::Exception_Information(std::current_exception());
    }
  } catch (...) {
    // Out of memory while describing the failure: still a failure.
    if (This.Message.empty()) This.Message = "?";
  }
  This.Done.store(true, std::memory_order_release);
}

// Starts the connecting thread and makes sure that it has ended before the
// attempt goes, on every path out of Connect: an unwinding Connect aborts
// the pending connect first, so the join cannot hang.
class Connecting_Thread {
 public:
  explicit Connecting_Thread(Attempt& This)
      : attempt_(This), thread_(Runtime::Named_Thread("connect_to_gps", [&This] { Connect_To_GPS(This); })) {}
  Connecting_Thread(const Connecting_Thread&) = delete;
  Connecting_Thread& operator=(const Connecting_Thread&) = delete;
  ~Connecting_Thread() {
    if (thread_.joinable()) {
      attempt_.Abort.Signal();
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
bool Connect_Callback(Attempt& This, Weak_Widget& Label) {
  if (!This.Done.load(std::memory_order_acquire)) return true;
  if (This.Message.empty()) {
    gtk_dialog_response(As_Dialog(This.Dialog), GTK_RESPONSE_OK);
  } else if (Label.Get() != nullptr) {
    gtk_label_set_text(G_TYPE_CHECK_INSTANCE_CAST(Label.Get(), GTK_TYPE_LABEL, GtkLabel),
                       This.Message.c_str());
    Label.Forget();
  }
  return true;
}

struct Timer_Data {
  Attempt* This;
  Weak_Widget* Label;
};

gboolean On_Connect_Timer(gpointer Data) {
  const Timer_Data* data = static_cast<const Timer_Data*>(Data);
  try {
    return Connect_Callback(*data->This, *data->Label) ? TRUE : FALSE;
  } catch (...) {
    return TRUE;  // gtk calls do not raise; keep watching
  }
}

// Shows Text in a modal message dialog until the user closes it.
void Tell_User(const std::string& Text) noexcept {
  try {
    Dialog_Owner dialog(gtk_message_dialog_new(nullptr, GTK_DIALOG_MODAL, GTK_MESSAGE_ERROR,
                                               GTK_BUTTONS_CLOSE, "%s", Text.c_str()));
    gtk_window_set_title(dialog.Window(), "GPS");
    static_cast<void>(gtk_dialog_run(dialog.Dialog()));
  } catch (...) {
    g_log(Gtk::Missed::Tolvering_Domain, G_LOG_LEVEL_CRITICAL, "%s", Text.c_str());
  }
}

bool Is_Digit(char C) { return C >= '0' && C <= '9'; }

// Whether the UTF-8 text at File[I] is a character that a reader of lines
// may take as the end of one: C0 and C1 controls, DEL, and the Unicode line
// and paragraph separators.
bool Breaks_Lines(std::string_view File, std::size_t I) {
  const auto byte = static_cast<unsigned char>(File[I]);
  if (byte < 0x20 || byte == 0x7F) return true;
  const auto next = [&](std::size_t k) {
    return I + k < File.size() ? static_cast<unsigned char>(File[I + k]) : 0u;
  };
  if (byte == 0xC2 && next(1) >= 0x80 && next(1) <= 0x9F) return true;
  return byte == 0xE2 && next(1) == 0x80 && (next(2) == 0xA8 || next(2) == 0xA9);
}

Checked_Command Refused(std::string Reason) { return {false, std::move(Reason)}; }

std::string Describe(const std::exception_ptr& Failure) {
  try {
    std::rethrow_exception(Failure);
  } catch (const Runtime::Error& error) {
    if (!error.Message().empty()) return error.Message();
  } catch (...) {
  }
  return Runtime::Exception_Information(Failure);
}

// On_Go_To_Location without its guard: answers what to tell the user, or
// nothing.
std::string Go_To_Location() {
  const Checked_Command line = Check_Command(Command);
  if (!line.Safe) return "The source location cannot be sent to GPS: " + line.Text + ".";
  if (!Connected) Connect();
  if (!Connected) return {};  // failed or abandoned; the dialog has said so
  try {
    GPS_Send(line.Text);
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

std::string Timeout_Image() { return std::to_string(Reply_Timeout.count()) + " ms"; }

Runtime::Deadline Exchange_Deadline() { return std::chrono::steady_clock::now() + Reply_Timeout; }

// Checked before every wait: a peer that keeps the socket ready (an
// endless reply) never lets a wait run into its deadline.
bool Expired(Runtime::Deadline Until) { return std::chrono::steady_clock::now() >= Until; }

}  // namespace

std::string Edit_Command(std::string_view File, std::string_view Line) {
  std::string text;
  text.reserve(Edit_Prefix.size() + File.size() + Line.size() + 2);
  text.append(Edit_Prefix).append(File).append(1, ' ').append(Line).append(1, '\n');
  return text;
}

Checked_Command Check_Command(std::string_view Line) {
  const char* const not_edit = "it is not an edit command for a file and a line";
  if (!Line.starts_with(Edit_Prefix) || !Line.ends_with('\n')) return Refused(not_edit);
  const std::string_view body = Line.substr(Edit_Prefix.size(), Line.size() - Edit_Prefix.size() - 1);
  const std::size_t blank = body.rfind(' ');
  if (blank == std::string_view::npos || blank == 0) return Refused(not_edit);
  const std::string_view file = body.substr(0, blank);
  const std::string_view digits = body.substr(blank + 1);
  if (digits.empty()) return Refused(not_edit);
  for (const char c : digits) {
    if (!Is_Digit(c)) return Refused(not_edit);
  }
  bool must_quote = false;
  for (std::size_t i = 0; i < file.size(); ++i) {
    if (Breaks_Lines(file, i)) {
      return Refused("its file name holds a line end or another control character");
    }
    if (file[i] == '"') return Refused("its file name holds a double quote");
    if (file[i] == ' ' || file[i] == ';') must_quote = true;
  }
  if (!must_quote) return {true, std::string(Line)};
  return {true, Edit_Command("\"" + std::string(file) + "\"", digits)};
}

void On_Go_To_Location(GtkMenuItem* /*Item*/, gpointer /*Data*/) noexcept {
  std::string failure;
  try {
    failure = Go_To_Location();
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
  Connected = false;
  Channel.Close();
  Attempt attempt(GPS_Port());
  const std::string title =
      "GPS at " + Runtime::Host_Name() + " port " + Port_Image(attempt.Port);
  Dialog_Owner dialog(gtk_dialog_new_with_buttons(
      title.c_str(), nullptr,
      static_cast<GtkDialogFlags>(GTK_DIALOG_MODAL | GTK_DIALOG_DESTROY_WITH_PARENT), nullptr));
  attempt.Dialog = dialog.Widget();

  GtkWidget* label_widget = gtk_label_new("...connecting...");
  Weak_Widget label(label_widget);
  gtk_label_set_line_wrap(G_TYPE_CHECK_INSTANCE_CAST(label_widget, GTK_TYPE_LABEL, GtkLabel), TRUE);
  gtk_box_pack_start(G_TYPE_CHECK_INSTANCE_CAST(gtk_dialog_get_content_area(dialog.Dialog()),
                                                GTK_TYPE_BOX, GtkBox),
                     label_widget, TRUE, TRUE, 0);

  Connecting_Thread connect_to_gps(attempt);
  gtk_widget_show_all(dialog.Widget());
  static_cast<void>(gtk_dialog_add_button(dialog.Dialog(), GTK_STOCK_CLOSE, GTK_RESPONSE_CLOSE));
  Timer_Data timer_data{&attempt, &label};
  Timer_Owner timer(gtk_timeout_add_full(Connect_Poll_Interval_Ms, On_Connect_Timer, nullptr,
                                         &timer_data, nullptr));

  const gint response = gtk_dialog_run(dialog.Dialog());
  timer.Remove();
  // OK counts only when the thread has really ended with success; an OK
  // from elsewhere before that abandons the attempt like any response.
  const bool accepted = response == GTK_RESPONSE_OK &&
                        attempt.Done.load(std::memory_order_acquire) && attempt.Message.empty();
  if (!accepted) attempt.Abort.Signal();
  connect_to_gps.Wait();
  if (accepted) {
    Channel = std::move(attempt.Socket);
    Connected = true;
  }
}

bool Is_Connected() noexcept { return Connected; }

void Reset_Link() noexcept {
  Channel.Close();
  Connected = false;
}

void GPS_Send(std::string_view Text) {
  if (!Connected) throw Runtime::Socket_Error("not connected to GPS");
  const Runtime::Deadline until = Exchange_Deadline();
  while (!Text.empty()) {
    if (Expired(until) || !Channel.Wait_Writable(until)) {
      throw Runtime::Socket_Error("GPS took no command within " + Timeout_Image());
    }
    Text.remove_prefix(Channel.Send(Text));
  }
}

// One byte per receive, so that bytes after the prompt stay in the
// connection for the next reply.
void GPS_Read() {
  if (!Connected) throw Runtime::Socket_Error("not connected to GPS");
  const Runtime::Deadline until = Exchange_Deadline();
  Prompt_Reader reader;
  for (;;) {
    if (Expired(until) || !Channel.Wait_Readable(until)) {
      throw Runtime::Socket_Error("GPS sent no prompt within " + Timeout_Image());
    }
    char byte = 0;
    if (Channel.Receive(&byte, 1) == 0) {
      throw Runtime::Socket_Error("GPS closed the connection before its prompt");
    }
    if (reader.Feed(byte)) return;
  }
}

std::chrono::milliseconds GPS_Reply_Timeout() noexcept { return Reply_Timeout; }

void Set_GPS_Reply_Timeout(std::chrono::milliseconds Bound) noexcept { Reply_Timeout = Bound; }

std::size_t GPS_Pending_Bytes() { return Connected ? Channel.Pending_Bytes() : 0; }

}  // namespace Gtk::Main::Router::Internal
