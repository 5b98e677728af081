#include "tests/locked_demo/porlisk_harness.hpp"

#include <gtk/gtk.h>

#include "locked_demo/porlisk.hpp"

namespace Tolvering_Test {

using Porlisk::Internal::Gdk_Lock;

Porlisk_Program::Porlisk_Program(const Counter_Demo::Internal::Count_Settings& settings)
    : Counter_Program_Parts(settings, Porlisk::Quit) {
  Start_Worker(Porlisk::Counter);
  // Without the lock, as the main procedure does: the worker waits for a
  // start, which only a press can give.
  Show_Window();
}

Porlisk_Program::~Porlisk_Program() {
  Monitor().Quit();
  Join_Worker();
  const Gdk_Lock lock;
  Destroy_Window();
}

void Porlisk_Program::Press_Run() {
  const Gdk_Lock lock;
  Press_Run_Locked();
}

std::string Porlisk_Program::Caption() {
  const Gdk_Lock lock;
  return Read_Caption();
}

std::string Porlisk_Program::Label() {
  const Gdk_Lock lock;
  return Read_Label();
}

bool Porlisk_Program::Run_Sensitive() {
  const Gdk_Lock lock;
  return Read_Run_Sensitive();
}

bool Porlisk_Program::Run_Main_With(const std::function<void()>& action) {
  const Gdk_Lock lock;
  // gdk_threads_add_* sources run with the lock held, as handlers do.
  return Tolvering_Test::Run_Main_With(action, {gdk_threads_add_idle, gdk_threads_add_timeout});
}

}
