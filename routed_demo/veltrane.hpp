// veltrane, the routed counter program: its worker `Counter`, which changes
// the window only through requests that the router runs on the GUI thread,
// the three update procedures that those requests run, its Quit and the
// main procedure. The update procedures and Quit: GUI thread only;
// Counter: its own thread.
#pragma once

#include <functional>
#include <string>

#include "tolvering/router/gtk_main_router.hpp"
#include "routed_demo/counter_monitor.hpp"
#include "routed_demo/counter_program.hpp"

namespace Veltrane {

// The message type of the end-of-run message.
struct Null_Record {};

using Update_GUI_Label_Callback = Gtk::Main::Router::Generic_Callback<std::string>;
using Update_GUI_Button_End_Handler = Gtk::Main::Router::Generic_Message<Null_Record>;

// Caption " Stop " on the Run button: the start of a run.
void Update_GUI_Button_Start();
// The counter label shows the translation of the text.
void Update_GUI_Label(std::string& Label_Access);
// Caption " Run " on the Run button, then the button sensitive: the end of
// a run.
void Update_GUI_Button_End(Null_Record& Nr);

// The body of the worker thread `Counter`: runs until it has seen a quit
// request, and calls monitor.Finished before it ends on every path, errors
// of its requests included (those end it without a report).
void Counter(Counter_Demo::Counter_Monitor& monitor,
             const Counter_Demo::Internal::Count_Settings& settings) noexcept;

// Tells the worker to quit and runs the main loop, the router's timer
// included, until it has finished and its last end-of-run message has been
// shown; then destroys the window and ends the main loop. Called by the
// window's handlers, on the GUI thread.
void Quit();

// The main procedure: the exit status, 0 after Quit, 1 after an error
// (both reports written).
int Main_Procedure(int& argc, char**& argv,
                   const Counter_Demo::Internal::Count_Settings& settings = {});

namespace Internal {

// End-of-run messages that the worker has announced and the GUI thread has
// not yet served. The worker announces one before its Finished and sends it
// after; Update_GUI_Button_End counts it as served. Quit waits until none is
// left, so that the last one is shown on a live window, never after it has
// been destroyed. Any thread.
void Announce_End_Of_Run() noexcept;
void Withdraw_End_Of_Run() noexcept;
bool End_Of_Run_Pending() noexcept;

// Runs the main loop on the GUI thread, the router's timer included, until
// done answers true; done is asked at least every 10 ms. The window acts on
// no input meanwhile.
void Serve_Requests_Until(const std::function<bool()>& done);

}
}
