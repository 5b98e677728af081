// The router's link to the external IDE GPS, which opens a source location
// named on a trace line when it gets an edit command over TCP. Internal to
// the router: the trace window gives its menu item the command line
// (Set_Go_To_Command) and connects the item to On_Go_To_Location. GUI
// thread only (the link's connecting thread is its own).
#pragma once

#include <gtk/gtk.h>

#include <chrono>
#include <cstddef>
#include <string_view>

namespace Gtk::Main::Router::Internal {

// Gives item the command line that On_Go_To_Location sends when item is
// activated, in place of any it had. The item owns its copy and frees it
// when it is finalized.
void Set_Go_To_Command(GtkWidget* item, std::string_view command);

// The command line that item carries; empty when it carries none (or item
// is null). Valid until the item goes or gets another command.
std::string_view Go_To_Command(GtkWidget* item) noexcept;

// The "activate" handler of the trace window's menu item "Go to the source
// location" (data is not used): checks the item's command line
// (Check_Command), connects on first use, showing a dialog while it
// connects, then sends the line and waits for the IDE's prompt. Never
// raises; what fails is shown to the user in a message dialog, and a link
// that failed while sending or receiving is closed, so that the next
// activation connects again.
void On_Go_To_Location(GtkMenuItem* Item, gpointer data) noexcept;

// One connection attempt: runs the connection dialog until the attempt has
// succeeded, or until the user has closed the dialog; Is_Connected then
// tells the outcome. Socket_Error when the local host's name cannot be had.
void Connect();

bool Is_Connected() noexcept;

// Closes the link, if open; the next activation connects again.
void Reset_Link() noexcept;

// Sends all of Command over the link. Waits for the prompt that ends the
// IDE's reply, taking no byte beyond it out of the connection. Both raise
// Socket_Error when not connected, when a send or a receive fails, when the
// connection ends before the prompt, or when GPS_Reply_Timeout passes
// first, however little the peer takes or sends meanwhile; they leave the
// link as it is.
void GPS_Send(std::string_view Command);
void GPS_Read();

// The bound of each GPS_Send and of each GPS_Read, which hold the GUI thread:
// ten seconds unless set otherwise.
std::chrono::milliseconds GPS_Reply_Timeout() noexcept;
void Set_GPS_Reply_Timeout(std::chrono::milliseconds bound) noexcept;

// Bytes received on the link and not yet read; zero when not connected.
std::size_t GPS_Pending_Bytes();

}
