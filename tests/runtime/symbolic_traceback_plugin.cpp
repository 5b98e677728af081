// A library that the symbolic traceback's test loads with dlopen after the
// traceback has read the process map, and unloads again.

extern "C" [[gnu::noinline]] int Traceback_Plugin_Function(int value) { return value * 3 + 1; }
extern "C" const int Traceback_Plugin_Function_Line = __LINE__ - 1;
