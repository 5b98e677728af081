// veltrane: the counter window, driven by a worker thread through the
// main-loop router.
#include "routed_demo/veltrane.hpp"

int main(int argc, char** argv) { return Veltrane::Main_Procedure(argc, argv); }
