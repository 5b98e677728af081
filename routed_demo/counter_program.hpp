// What the main procedures of both counter programs share: the settings of
// the count, the toolkit's initialisation that raises instead of ending the
// process, the hand-over of a handler's error to the main procedure, and
// the two reports of a main procedure that ends by an error.
// GUI thread only, except the reports (any thread).
#pragma once

#include <chrono>
#include <exception>
#include <string>

namespace Counter_Demo {

namespace Internal {

// The range and step of the count. The programs always use the defaults;
// tests construct their workers with shorter runs.
struct Count_Settings {
  int first = 0;
  int last = 1000;
  std::chrono::nanoseconds step = std::chrono::seconds(1);
};

}

// The count text of a step: the decimal image of count, with a leading
// blank when count is not negative (" 0", " 1000").
std::string Count_Image(int count);

// gtk_init_check with the process's arguments; raises Runtime::Use_Error
// ("cannot open display: NAME") when the toolkit cannot be initialised,
// where gtk_init would end the process.
void Init_Toolkit(int& argc, char**& argv);

// No C++ exception may cross the toolkit's C frames. A handler that fails
// inside the main loop hands its error here: the first one is kept and the
// main loop is told to end, so that the error reaches the main procedure as
// if it had come out of gtk_main. GUI thread, inside the main loop.
void Fail_Main_Loop(std::exception_ptr error) noexcept;

// After gtk_main has returned: raises the kept error, if any, and forgets
// it. GUI thread.
void Raise_Main_Loop_Failure();

// First report: the exception information and a line end on standard output.
void Report_Error(const std::exception_ptr& error) noexcept;

// Last report, once the worker has terminated: a line feed, "Execution
// terminated by unhandled exception", a line feed and the exception
// information on standard error.
void Report_Unhandled(const std::exception_ptr& error) noexcept;

}
