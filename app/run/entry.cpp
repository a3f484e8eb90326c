// hzplot's entry point: the program with none of its hooks set.
#include "app/run/hzplot_main.h"

int main(int argc, char** argv) { return hzplot_main(argc, argv); }
