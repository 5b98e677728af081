// A program of another project, built against an installed Tolvering: its
// worker thread routes one request and one message to the GUI thread, then
// ends the main loop. Exits 0 when both ran on the GUI thread, in order.
#include <gtk/gtk.h>

#include <chrono>
#include <cstdio>
#include <string>
#include <thread>

#include <tolvering/router/gtk_main_router.hpp>

namespace {

namespace Router = Gtk::Main::Router;

std::thread::id gui_thread;
std::string seen;  // written by the routed work, on the GUI thread only

void Append(std::string& text) {
  if (std::this_thread::get_id() == gui_thread) seen += text;
}

void Finish(int& /*unused*/) {
  if (std::this_thread::get_id() == gui_thread) seen += "+message";
  gtk_main_quit();
}

}

int main(int argc, char** argv) {
  gtk_init(&argc, &argv);
  gui_thread = std::this_thread::get_id();
  Router::Init(std::chrono::milliseconds(10), 50000);

  std::thread worker([] {
    std::string text = "request";
    Router::Generic_Callback<std::string>::Request(Append, text);
    Router::Generic_Message<int>::Send(Finish, 0);
  });
  gtk_main();
  worker.join();

  std::printf("%s\n", seen.c_str());
  return seen == "request+message" ? 0 : 1;
}
