// porlisk: the counter window, driven by a worker thread that changes the
// widgets itself inside the toolkit's global lock.
#include "locked_demo/porlisk.hpp"

int main(int argc, char** argv) { return Porlisk::Main_Procedure(argc, argv); }
