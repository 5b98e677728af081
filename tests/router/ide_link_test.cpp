// The IDE link against a fake IDE on loopback: the command line that a menu
// item carries and the bytes that go out, how a reply ends, the connection
// dialog on real widgets (success, refusal, abandon), misbehaving servers,
// and the refusal of an unsafe command line (the check itself is tested
// with the trace parsers). The dialogs are driven by a timer that their own
// modal loops dispatch, never by sleeps, and no assertion is on wall-clock
// time: what shows that something ended at once is the event that ended it
// (the link's timer answered the dialog, a connect started earlier is still
// pending), and a reply timeout is set short only where it must run out
// while the server holds on far longer.
#include <glib.h>
#include <gtest/gtest.h>
#include <gtk/gtk.h>

#include <cerrno>
#include <chrono>
#include <cstdio>
#include <memory>
#include <string>
#include <system_error>
#include <vector>

#include "tolvering/router/gtk_main_router.hpp"
#include "router/ide_link.hpp"
#include "router/trace_parsers.hpp"
#include "tolvering/runtime/errors.hpp"
#include "runtime/tcp_socket.hpp"
#include "tests/router/dialog_driver.hpp"
#include "tests/router/fake_ide_server.hpp"
#include "tests/support/main_loop.hpp"
#include "tests/support/wait.hpp"
#include "toolkit_extensions/gtk_missed_owners.hpp"

namespace {

namespace Router = Gtk::Main::Router;
namespace Link = Gtk::Main::Router::Internal;
using Tolvering_Test::Fake_Ide_Server;
using Tolvering_Test::Pending_Port;
using Tolvering_Test::Refusing_Port;
using namespace std::chrono_literals;
using Clock = std::chrono::steady_clock;

void Use_Port(int Port) { Router::Init(std::chrono::milliseconds(1), Port); }

const std::string Connecting = "...connecting...";

// ---- Looking at the toolkit's windows -------------------------------------

std::vector<GtkWidget*> Children(GtkWidget* Container) {
  const Gtk::Missed::Owners::List list(gtk_container_get_children(GTK_CONTAINER(Container)));
  std::vector<GtkWidget*> children;
  for (GList* cell = list.get(); cell != nullptr; cell = cell->next) {
    children.push_back(static_cast<GtkWidget*>(cell->data));
  }
  return children;
}

std::vector<GtkWidget*> Shown_Toplevels() {
  std::vector<GtkWidget*> windows;
  for (GtkWindow* toplevel : Tolvering_Test::Toplevels()) {
    GtkWidget* window = Tolvering_Test::As_Widget(toplevel);
    if (gtk_widget_get_visible(window)) windows.push_back(window);
  }
  return windows;
}

std::string Title(GtkWidget* Window) {
  const char* title = gtk_window_get_title(GTK_WINDOW(Window));
  return title != nullptr ? title : "";
}

bool Is_Connection_Dialog(GtkWidget* Window) {
  return GTK_IS_DIALOG(Window) && !GTK_IS_MESSAGE_DIALOG(Window) && Title(Window).starts_with("GPS at ");
}

bool Is_Link_Message(GtkWidget* Window) {
  return GTK_IS_MESSAGE_DIALOG(Window) && Title(Window) == "GPS";
}

std::string Label_Text(GtkWidget* Dialog) {
  for (GtkWidget* child : Children(gtk_dialog_get_content_area(GTK_DIALOG(Dialog)))) {
    if (GTK_IS_LABEL(child)) return gtk_label_get_text(GTK_LABEL(child));
  }
  return "(no label)";
}

std::string Message_Text(GtkWidget* Dialog) {
  gchar* text = nullptr;
  g_object_get(Dialog, "text", &text, nullptr);
  const Gtk::Missed::Owners::Text owner(text);
  return text != nullptr ? text : "";
}

void Click_Close_Button(GtkWidget* Dialog) {
  for (GtkWidget* child : Children(gtk_dialog_get_action_area(GTK_DIALOG(Dialog)))) {
    if (GTK_IS_BUTTON(child)) {
      gtk_button_clicked(GTK_BUTTON(child));
      return;
    }
  }
  ADD_FAILURE() << "the connection dialog has no button";
  gtk_dialog_response(GTK_DIALOG(Dialog), GTK_RESPONSE_CLOSE);
}

// ---- The user, played by a timer ------------------------------------------

enum class User {
  Waits,             // leaves the connection dialog alone
  Closes_On_Failure, // clicks the close button once the failure text shows
  Clicks_Close,      // abandons the attempt with the close button
  Closes_Window,     // abandons it as the window manager would
  Destroys_Dialog,   // someone else destroys the dialog while it runs
};

struct Observation {
  int Connection_Dialogs = 0;         // distinct connection dialogs seen
  std::string Title;                  // of the last one
  std::string Label;                  // its label when last seen
  std::vector<std::string> Messages;  // texts of the link's message dialogs
  std::vector<int> Responses;         // each connection dialog's response
  bool Gave_Up = false;               // nothing ended within the bound
};

// Every 5 ms, from whatever main loop runs, looks at the shown windows and
// plays the user. Every message dialog of the link is read and closed.
// After 60 s it closes whatever it finds, so that a fault ends the test
// instead of hanging it. A response that the user gives is always a close:
// an OK among the responses came from the link's own timer.
class Observer {
 public:
  explicit Observer(User Policy) : policy_(Policy), start_(Clock::now()) {
    source_ = g_timeout_add(5, &Observer::Tick, this);
  }
  Observer(const Observer&) = delete;
  Observer& operator=(const Observer&) = delete;
  ~Observer() { g_source_remove(source_); }

  const Observation& Seen() const { return seen_; }

 private:
  static gboolean Tick(gpointer Self) {
    static_cast<Observer*>(Self)->Step();
    return TRUE;
  }

  static void On_Response(GtkDialog*, gint Response, gpointer Self) {
    static_cast<Observer*>(Self)->seen_.Responses.push_back(Response);
  }

  void Step() {
    const bool give_up = Clock::now() - start_ > 60s;
    for (GtkWidget* window : Shown_Toplevels()) {
      if (Is_Link_Message(window)) {
        seen_.Messages.push_back(Message_Text(window));
        gtk_dialog_response(GTK_DIALOG(window), GTK_RESPONSE_CLOSE);
      } else if (Is_Connection_Dialog(window)) {
        Connection_Dialog(window, give_up);
      }
    }
  }

  void Connection_Dialog(GtkWidget* Dialog, bool Give_Up) {
    if (g_object_get_data(G_OBJECT(Dialog), "seen") == nullptr) {
      g_object_set_data(G_OBJECT(Dialog), "seen", this);
      // The dialog is gone before Activate returns, and this observer with it.
      g_signal_connect(Dialog, "response", reinterpret_cast<GCallback>(&Observer::On_Response), this);
      ++seen_.Connection_Dialogs;
      first_seen_ = Clock::now();
    }
    seen_.Title = Title(Dialog);
    seen_.Label = Label_Text(Dialog);
    if (Give_Up) {
      seen_.Gave_Up = true;
      gtk_dialog_response(GTK_DIALOG(Dialog), GTK_RESPONSE_CLOSE);
      return;
    }
    // An abandoning user waits a little longer than one tick of the link's
    // 50 ms timer, so that the link has seen its thread still connecting.
    const bool abandon_now = Clock::now() - first_seen_ > 60ms;
    switch (policy_) {
      case User::Waits:
        break;
      case User::Closes_On_Failure:
        if (seen_.Label != Connecting) Click_Close_Button(Dialog);
        break;
      case User::Clicks_Close:
        if (abandon_now) Click_Close_Button(Dialog);
        break;
      case User::Closes_Window:
        if (abandon_now) Tolvering_Test::Send_Delete_Event(Dialog);
        break;
      case User::Destroys_Dialog:
        if (abandon_now) gtk_widget_destroy(Dialog);
        break;
    }
  }

  User policy_;
  Clock::time_point start_;
  Clock::time_point first_seen_;
  guint source_ = 0;
  Observation seen_;
};

const std::string Default_Command = "Editor.edit /src/f.adb 42\n";

// Activates a real menu item that carries `command` (none when it is empty)
// and is connected to the handler, as the trace window does.
void Activate(const std::string& command = Default_Command) {
  GtkWidget* item = gtk_image_menu_item_new_with_label("Go to the source location");
  g_object_ref_sink(item);
  if (!command.empty()) Link::Set_Go_To_Command(item, command);
  g_signal_connect(item, "activate", reinterpret_cast<GCallback>(&Link::On_Go_To_Location), nullptr);
  gtk_menu_item_activate(GTK_MENU_ITEM(item));
  gtk_widget_destroy(item);
  g_object_unref(item);
}

bool No_Link_Window_Shown() {
  for (GtkWidget* window : Shown_Toplevels()) {
    if (Is_Connection_Dialog(window) || Is_Link_Message(window)) return false;
  }
  return true;
}

std::string Expected_Title(int Port) {
  return "GPS at " + Runtime::Host_Name() + " port " + std::to_string(Port);
}

std::string Refusal_Text(int Port) {
  return "Check if GPS is started with the server option. For example\n"
         "  > gps --server=" +
         std::to_string(Port) + "\n[" + std::to_string(ECONNREFUSED) + "] " +
         std::system_category().message(ECONNREFUSED);
}

const std::string Closed_Note = "The connection to GPS is closed; the next use connects again.";

class Ide_Link_Test : public testing::Test {
 protected:
  void SetUp() override {
    Use_Port(50000);
    Link::Reset_Link();
    // Far beyond what a loaded machine needs for a reply on loopback; a
    // test whose timeout must run out sets a short one.
    Link::Set_GPS_Reply_Timeout(60s);
  }
  void TearDown() override {
    Link::Reset_Link();
    // Let the toolkit finish destroying this test's windows.
    while (g_main_context_iteration(nullptr, FALSE)) {
    }
  }
};

// ---- The command line -----------------------------------------------------

TEST(Ide_Command, The_Item_Owns_Its_Command_Line) {
  GtkWidget* item = gtk_image_menu_item_new_with_label("Go to the source location");
  g_object_ref_sink(item);
  EXPECT_EQ(Link::Go_To_Command(item), "");
  Link::Set_Go_To_Command(item, "Editor.edit a.cpp 1\n");
  EXPECT_EQ(Link::Go_To_Command(item), "Editor.edit a.cpp 1\n");
  Link::Set_Go_To_Command(item, "Editor.edit b.cpp 2\n");  // the first copy is freed
  EXPECT_EQ(Link::Go_To_Command(item), "Editor.edit b.cpp 2\n");
  EXPECT_EQ(Link::Go_To_Command(nullptr), "");
  gtk_widget_destroy(item);
  g_object_unref(item);  // frees the second copy
}

// ---- Connecting -----------------------------------------------------------

TEST_F(Ide_Link_Test, Success_Closes_The_Dialog_And_Sends_The_Command) {
  Fake_Ide_Server server(Fake_Ide_Server::Answer({{"GPS>> "}}));
  Use_Port(server.Port());
  {
    Observer user(User::Waits);
    Activate();
    EXPECT_EQ(user.Seen().Connection_Dialogs, 1);
    EXPECT_EQ(user.Seen().Title, Expected_Title(server.Port()));
    // Closed by the link's timer once the thread had connected, not by
    // the observer giving up.
    EXPECT_EQ(user.Seen().Responses, std::vector<int>{GTK_RESPONSE_OK});
    EXPECT_FALSE(user.Seen().Gave_Up) << "the dialog did not close by itself";
    EXPECT_TRUE(user.Seen().Messages.empty());
  }
  EXPECT_TRUE(Link::Is_Connected());
  EXPECT_TRUE(No_Link_Window_Shown());
  EXPECT_EQ(server.Received(0), "Editor.edit /src/f.adb 42\n");
}

TEST_F(Ide_Link_Test, A_Second_Activation_Sends_At_Once_On_The_Same_Connection) {
  Fake_Ide_Server server(Fake_Ide_Server::Answer({{"GPS>> "}}));
  Use_Port(server.Port());
  Activate();
  ASSERT_TRUE(Link::Is_Connected());
  Observer user(User::Waits);
  Activate(Link::Edit_Command("/src/g.ads", "7"));
  EXPECT_EQ(user.Seen().Connection_Dialogs, 0);
  EXPECT_TRUE(user.Seen().Messages.empty());
  EXPECT_EQ(server.Accepted(), 1u);
  EXPECT_EQ(server.Received(0), "Editor.edit /src/f.adb 42\nEditor.edit /src/g.ads 7\n");
}

TEST_F(Ide_Link_Test, A_File_Name_With_A_Blank_Goes_In_Quotes) {
  Fake_Ide_Server server(Fake_Ide_Server::Answer({{"GPS>> "}}));
  Use_Port(server.Port());
  Activate(Link::Edit_Command("/my src/f.adb", "9"));
  EXPECT_EQ(server.Received(0), "Editor.edit \"/my src/f.adb\" 9\n");
}

// Fault guarded against: a file name taken from any thread's trace text
// could end the command line and smuggle in a second command.
TEST_F(Ide_Link_Test, An_Unsafe_Command_Is_Refused_And_Nothing_Is_Sent) {
  Fake_Ide_Server server(Fake_Ide_Server::Answer({{"GPS>> "}}));
  Use_Port(server.Port());
  {
    Observer user(User::Waits);
    Activate("Editor.edit a.adb 1\nEditor.edit b.adb 2\n");
    EXPECT_EQ(user.Seen().Connection_Dialogs, 0) << "no attempt for a refused command";
    ASSERT_EQ(user.Seen().Messages.size(), 1u);
    EXPECT_EQ(user.Seen().Messages[0],
              "The source location cannot be sent to GPS: its file name holds a line end or "
              "another control character.");
  }
  EXPECT_EQ(server.Accepted(), 0u);
  // Connected, the refused command leaves the connection untouched.
  Activate(Link::Edit_Command("a.adb", "1"));
  ASSERT_TRUE(Link::Is_Connected());
  {
    Observer user(User::Waits);
    Activate("Editor.edit a\r.adb 1\n");
    EXPECT_EQ(user.Seen().Messages.size(), 1u);
  }
  EXPECT_TRUE(Link::Is_Connected());
  EXPECT_EQ(server.Received(0), "Editor.edit a.adb 1\n");
}

// An item that was given no command (its line named no source file) sends
// nothing when it is activated anyway.
TEST_F(Ide_Link_Test, An_Item_Without_A_Command_Sends_Nothing) {
  Fake_Ide_Server server(Fake_Ide_Server::Answer({{"GPS>> "}}));
  Use_Port(server.Port());
  {
    Observer user(User::Waits);
    Activate("");
    EXPECT_EQ(user.Seen().Connection_Dialogs, 0);
    ASSERT_EQ(user.Seen().Messages.size(), 1u);
    EXPECT_EQ(user.Seen().Messages[0],
              "The source location cannot be sent to GPS: it is not an edit command for a file "
              "and a line.");
  }
  EXPECT_EQ(server.Accepted(), 0u);
  EXPECT_FALSE(Link::Is_Connected());
}

class Refused_Connection : public Ide_Link_Test, public testing::WithParamInterface<int> {};

// Port 0 stands for a free port of the system's choice; 50000 is the
// default port of the programs.
TEST_P(Refused_Connection, Shows_The_Failure_Text_Until_Closed) {
  Refusing_Port port(GetParam());
  if (!port.Ok()) GTEST_SKIP() << "port " << GetParam() << " is in use";
  Use_Port(port.Port());
  {
    Observer user(User::Closes_On_Failure);
    Activate();
    EXPECT_EQ(user.Seen().Connection_Dialogs, 1);
    EXPECT_EQ(user.Seen().Title, Expected_Title(port.Port()));
    EXPECT_EQ(user.Seen().Label, Refusal_Text(port.Port()));
    EXPECT_TRUE(user.Seen().Messages.empty()) << "the dialog has said it all";
    EXPECT_FALSE(user.Seen().Gave_Up);
  }
  EXPECT_FALSE(Link::Is_Connected());
  EXPECT_TRUE(No_Link_Window_Shown());
  // The next activation makes a new attempt with a new dialog.
  Observer user(User::Closes_On_Failure);
  Activate();
  EXPECT_EQ(user.Seen().Connection_Dialogs, 1);
  EXPECT_FALSE(Link::Is_Connected());
}

INSTANTIATE_TEST_SUITE_P(Ports, Refused_Connection, testing::Values(0, 50000));

TEST_F(Ide_Link_Test, A_Port_Beyond_Tcp_Shows_The_Exception_Information) {
  Use_Port(70000);
  Observer user(User::Closes_On_Failure);
  Activate();
  EXPECT_EQ(user.Seen().Title, Expected_Title(70000));
  EXPECT_TRUE(user.Seen().Label.starts_with(
      "Exception name: Constraint_Error\nMessage: port 70000 is not a TCP port\n"
      "Call stack traceback locations:\n"))
      << user.Seen().Label;
  EXPECT_FALSE(Link::Is_Connected());
}

class Abandoned_Attempt : public Ide_Link_Test, public testing::WithParamInterface<User> {};

TEST_P(Abandoned_Attempt, Ends_The_Pending_Connect_And_Drops_The_Command) {
  Pending_Port port;
  if (!port.Ok()) GTEST_SKIP() << "this system completes connects to a full accept queue";
  Use_Port(port.Port());
  Observer user(GetParam());
  Activate();
  EXPECT_EQ(user.Seen().Connection_Dialogs, 1);
  EXPECT_EQ(user.Seen().Label, Connecting) << "abandoned while still connecting";
  EXPECT_TRUE(user.Seen().Messages.empty()) << "the thread's failure text is seen by nobody";
  EXPECT_FALSE(user.Seen().Gave_Up) << "the attempt did not end when abandoned";
  // The port's own connects began before the link's and end only when the
  // system gives them up (minutes): still pending, they show that the
  // link's attempt was aborted, not left to run out.
  EXPECT_TRUE(port.Still_Pending()) << "the attempt ended only when the system gave up";
  EXPECT_FALSE(Link::Is_Connected());
  EXPECT_TRUE(No_Link_Window_Shown());
}

INSTANTIATE_TEST_SUITE_P(Ways, Abandoned_Attempt,
                         testing::Values(User::Clicks_Close, User::Closes_Window, User::Destroys_Dialog));

// ---- Replies --------------------------------------------------------------

struct Reply_Case {
  const char* name;
  std::vector<std::string> pieces;  // sent one after the other, 20 ms apart
  std::size_t left;                 // bytes left in the connection after the read
};

class Reply : public Ide_Link_Test, public testing::WithParamInterface<Reply_Case> {};

TEST_P(Reply, Ends_At_The_First_Prompt) {
  Fake_Ide_Server server(Fake_Ide_Server::Answer({GetParam().pieces}));
  Use_Port(server.Port());
  Observer user(User::Waits);
  Activate();
  EXPECT_TRUE(user.Seen().Messages.empty()) << (user.Seen().Messages.empty() ? "" : user.Seen().Messages[0]);
  ASSERT_TRUE(Link::Is_Connected());
  // The bytes of one piece arrive together; wait for them all to be there.
  Tolvering_Test::Wait_Until([&] { return Link::GPS_Pending_Bytes() >= GetParam().left; });
  EXPECT_EQ(Link::GPS_Pending_Bytes(), GetParam().left);
  EXPECT_EQ(server.Received(0), "Editor.edit /src/f.adb 42\n") << "the command bytes exactly";
}

INSTANTIATE_TEST_SUITE_P(
    Cases, Reply,
    testing::Values(Reply_Case{"the prompt alone", {"GPS>> "}, 0},
                    Reply_Case{"text, then the prompt", {"Editor.edit done\nGPS>> "}, 0},
                    Reply_Case{"G and P just before the prompt", {"GPGPS>> "}, 0},
                    Reply_Case{"three greater-thans, then the prompt", {"GPS>>> GPS>> "}, 0},
                    Reply_Case{"the prompt split over segments", {"G", "PS", ">", "> "}, 0},
                    Reply_Case{"the prompt split after its first byte", {"xx G", "PS>> "}, 0},
                    Reply_Case{"bytes after the prompt", {"GPS>> tail"}, 4},
                    Reply_Case{"a second prompt after the first", {"GPS>> GPS>> "}, 6}),
    [](const testing::TestParamInfo<Reply_Case>& Case) {
      std::string name;
      for (const char c : std::string(Case.param.name)) name += g_ascii_isalnum(c) ? c : '_';
      return name;
    });

TEST_F(Ide_Link_Test, Bytes_After_A_Prompt_Are_Read_As_The_Next_Reply) {
  // The first reply carries a second prompt; the second command gets none:
  // a second read that did not take the kept prompt would run into the
  // fixture's long timeout and say so.
  Fake_Ide_Server server(Fake_Ide_Server::Answer({{"GPS>> GPS>> "}, {}}));
  Use_Port(server.Port());
  Activate();
  ASSERT_TRUE(Link::Is_Connected());
  Observer user(User::Waits);
  Activate();
  EXPECT_TRUE(user.Seen().Messages.empty()) << "the second read did not take the kept prompt";
  EXPECT_TRUE(Link::Is_Connected());
  EXPECT_EQ(Link::GPS_Pending_Bytes(), 0u);
  // The read ended on the kept prompt, maybe before the server took the line.
  const std::string both = "Editor.edit /src/f.adb 42\nEditor.edit /src/f.adb 42\n";
  EXPECT_TRUE(Tolvering_Test::Wait_Until([&] { return server.Received(0) == both; }))
      << server.Received(0);
}

// ---- Misbehaving servers --------------------------------------------------

// A server that closes must be seen closing, so the reply timeout is long;
// one that holds the connection (30 s, its reads' bound) must outlast the
// link's short timeout by far, and then sees the link close first.
constexpr auto Short_Timeout = 300ms;
constexpr auto Long_Timeout = 60s;

struct Misbehaviour {
  const char* name;
  Fake_Ide_Server::Behaviour serve;
  std::chrono::milliseconds reply_timeout;
  std::string says;            // in the text shown to the user
  bool server_sees_close;      // the server still reads when the link gives up
};

class Misbehaving_Server : public Ide_Link_Test, public testing::WithParamInterface<Misbehaviour> {};

TEST_P(Misbehaving_Server, Resets_The_Link_And_Tells_The_User) {
  Link::Set_GPS_Reply_Timeout(GetParam().reply_timeout);
  Fake_Ide_Server server(GetParam().serve);
  Use_Port(server.Port());
  {
    Observer user(User::Waits);
    Activate();
    EXPECT_EQ(user.Seen().Connection_Dialogs, 1);
    ASSERT_EQ(user.Seen().Messages.size(), 1u);
    const std::string& text = user.Seen().Messages[0];
    EXPECT_NE(text.find(GetParam().says), std::string::npos) << text;
    EXPECT_NE(text.find(Closed_Note), std::string::npos) << text;
  }
  EXPECT_FALSE(Link::Is_Connected());
  if (GetParam().server_sees_close) {
    EXPECT_TRUE(Tolvering_Test::Wait_Until([&] { return server.Client_Closed(0); }))
        << "the link did not close its socket";
  }
  // The next activation connects again, with a new dialog.
  Observer user(User::Waits);
  Activate();
  EXPECT_EQ(user.Seen().Connection_Dialogs, 1);
  // A link that gave up may have done so before the server thread came
  // round to accepting.
  EXPECT_TRUE(Tolvering_Test::Wait_Until([&] { return server.Accepted() == 2u; }))
      << server.Accepted();
}

INSTANTIATE_TEST_SUITE_P(
    Servers, Misbehaving_Server,
    testing::Values(
        Misbehaviour{"closes", Fake_Ide_Server::Close_After_Command(), Long_Timeout,
                     "GPS closed the connection before its prompt", false},
        Misbehaviour{"closes_within_the_prompt", Fake_Ide_Server::Close_After_Command("GPS>>"),
                     Long_Timeout, "GPS closed the connection before its prompt", false},
        Misbehaviour{"stays_silent", Fake_Ide_Server::Stay_Silent(), Short_Timeout,
                     "GPS sent no prompt within 300 ms", true},
        Misbehaviour{"three_greater_thans", Fake_Ide_Server::Stay_Silent("GPS>>> "), Short_Timeout,
                     "GPS sent no prompt within 300 ms", true},
        Misbehaviour{"replies_endlessly", Fake_Ide_Server::Reply_Endlessly(), Short_Timeout,
                     "GPS sent no prompt within 300 ms", true}),
    [](const testing::TestParamInfo<Misbehaviour>& Case) { return std::string(Case.param.name); });

// The largest value in /proc/sys/net/ipv4/<name> (the last of its
// numbers), or `otherwise` when it cannot be read.
long Largest_Buffer(const char* name, long otherwise) {
  const std::string path = std::string("/proc/sys/net/ipv4/") + name;
  const std::unique_ptr<FILE, int (*)(FILE*)> file(std::fopen(path.c_str(), "r"), &std::fclose);
  long value = 0;
  long largest = 0;
  while (file != nullptr && std::fscanf(file.get(), "%ld", &value) == 1) largest = value;
  return largest > 0 ? largest : otherwise;
}

// Fault fixed: after the wait for room, the whole command went out in one
// blocking send, which a peer that never reads held until that peer closed.
TEST_F(Ide_Link_Test, A_Send_To_An_Ide_That_Reads_Nothing_Gives_Up_By_The_Deadline) {
  Link::Set_GPS_Reply_Timeout(Short_Timeout);
  // The IDE holds the connection far longer than the link may wait: when
  // the link gives up, the IDE must still be holding it.
  Fake_Ide_Server server(Fake_Ide_Server::Take_Nothing(60s));
  Use_Port(server.Port());
  // Larger than everything that the two ends' buffers can take together.
  const long buffers = Largest_Buffer("tcp_wmem", 4L << 20) + Largest_Buffer("tcp_rmem", 6L << 20);
  const std::size_t name_size = static_cast<std::size_t>(2 * buffers + (1L << 20));
  const std::string command = Link::Edit_Command("/src/" + std::string(name_size, 'f') + ".cpp", "1");
  {
    Observer user(User::Waits);
    Activate(command);
    EXPECT_EQ(user.Seen().Connection_Dialogs, 1);
    ASSERT_EQ(user.Seen().Messages.size(), 1u);
    const std::string& text = user.Seen().Messages[0];
    EXPECT_EQ(text, "GPS did not answer the command.\nGPS took no command within 300 ms\n" + Closed_Note);
  }
  EXPECT_FALSE(server.Served(0)) << "the send ended only when the IDE let the connection go";
  EXPECT_FALSE(Link::Is_Connected());
  EXPECT_EQ(Link::GPS_Pending_Bytes(), 0u);
}

TEST_F(Ide_Link_Test, Send_And_Read_Need_A_Connection) {
  EXPECT_THROW(Link::GPS_Send("Editor.edit a.adb 1\n"), Runtime::Socket_Error);
  EXPECT_THROW(Link::GPS_Read(), Runtime::Socket_Error);
  EXPECT_EQ(Link::GPS_Pending_Bytes(), 0u);
}

}  // namespace
