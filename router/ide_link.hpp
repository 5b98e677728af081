// The router's link to the external IDE GPS, which opens a source location
// named on a trace line when it gets an edit command over TCP. Internal to
// the router: the trace window fills Command and connects its menu item to
// On_Go_To_Location. GUI thread only (the link's connecting thread is its own).
#pragma once

#include <gtk/gtk.h>

#include <chrono>
#include <cstddef>
#include <string>
#include <string_view>

namespace Gtk::Main::Router::Internal {

// The command line to send next: Edit_Command of a file and a line. Written
// by the trace window when it builds its popup menu, read when the menu item
// is activated; GUI thread only.
extern std::string Command;

// "Editor.edit ", File, a blank, Line and a line feed: the IDE's command
// that opens File at the line whose decimal digits are Line.
std::string Edit_Command(std::string_view File, std::string_view Line);

// The "activate" handler of the trace window's menu item "Go to the source
// location" (Item and Data are not used): connects on first use, showing a
// dialog while it connects, then sends Command and waits for the IDE's
// prompt. Never raises; what fails is shown to the user in a message
// dialog, and a link that failed while sending or receiving is closed, so
// that the next activation connects again.
void On_Go_To_Location(GtkMenuItem* Item, gpointer Data) noexcept;

// One connection attempt: runs the connection dialog until the attempt has
// succeeded, or until the user has closed the dialog; Is_Connected then
// tells the outcome. Socket_Error when the local host's name cannot be had.
void Connect();

bool Is_Connected() noexcept;

// Closes the link, if open; the next activation connects again.
void Reset_Link() noexcept;

// Sends all of Text over the link. Waits for the prompt that ends the IDE's
// reply, taking no byte beyond it out of the connection. Both raise
// Socket_Error when not connected, when a send or a receive fails, when the
// connection ends before the prompt, or when GPS_Reply_Timeout passes first;
// they leave the link as it is.
void GPS_Send(std::string_view Text);
void GPS_Read();

// The bound of each GPS_Send and of each GPS_Read, which hold the GUI thread:
// ten seconds unless set otherwise.
std::chrono::milliseconds GPS_Reply_Timeout() noexcept;
void Set_GPS_Reply_Timeout(std::chrono::milliseconds Bound) noexcept;

// A command line made fit for the wire, or why it cannot be.
struct Checked_Command {
  bool Safe = false;
  std::string Text;  // Safe: the line to send; otherwise the reason, for the user
};

// Checks that Line is one edit command (Edit_Command of a file name and at
// least one digit) that nothing in the file name can end early or split.
// A file name holding a blank or a semicolon is sent in double quotes; one
// holding a double quote, a control character or a Unicode line or
// paragraph separator is refused, as is anything that is not such a line.
Checked_Command Check_Command(std::string_view Line);

// Bytes received on the link and not yet read; zero when not connected.
std::size_t GPS_Pending_Bytes();

}  // namespace Gtk::Main::Router::Internal
