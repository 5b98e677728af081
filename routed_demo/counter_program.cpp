#include "routed_demo/counter_program.hpp"

#include <gtk/gtk.h>

#include <cstdio>
#include <string>
#include <utility>

#include "tolvering/runtime/errors.hpp"
#include "tolvering/runtime/exception_information.hpp"

namespace Counter_Demo {
namespace {

// The error kept between a failing handler and the return of gtk_main.
// GUI thread only.
std::exception_ptr Kept_Failure;

void Write(std::FILE* stream, const std::string& text) {
  std::fwrite(text.data(), 1, text.size(), stream);
  std::fflush(stream);
}

}

void Init_Toolkit(int& argc, char**& argv) {
  if (gtk_init_check(&argc, &argv)) return;
  const char* name = gdk_get_display_arg_name();
  if (name == nullptr) name = g_getenv("DISPLAY");
  throw Runtime::Use_Error(std::string("cannot open display: ") + (name != nullptr ? name : ""));
}

void Fail_Main_Loop(std::exception_ptr error) noexcept {
  if (!Kept_Failure) Kept_Failure = std::move(error);
  if (gtk_main_level() > 0) gtk_main_quit();
}

void Raise_Main_Loop_Failure() {
  if (Kept_Failure) std::rethrow_exception(std::exchange(Kept_Failure, nullptr));
}

// Appends rather than `" " + std::to_string(I)`, on which GCC 12 at -O3
// warns of an overlapping copy inside std::string that cannot happen.
std::string Count_Image(int count) {
  std::string image = count < 0 ? std::string() : std::string(" ");
  image += std::to_string(count);
  return image;
}

// The reports are written on the way out of the program: a failure to
// compose one (no memory) must not keep the other steps of the error path
// from running.
void Report_Error(const std::exception_ptr& error) noexcept {
  try {
    Write(stdout, Runtime::Exception_Information(error) + "\n");
  } catch (...) {
  }
}

void Report_Unhandled(const std::exception_ptr& error) noexcept {
  try {
    Write(stderr, "\nExecution terminated by unhandled exception\n" +
                      Runtime::Exception_Information(error));
  } catch (...) {
  }
}

}
