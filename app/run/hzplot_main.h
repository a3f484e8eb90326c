// The whole program, from its command line to its exit status: what main
// does. A program that sets hooks before the run calls it from a main of its
// own (bench/baseline/main.cpp).
#pragma once

int hzplot_main(int argc, char** argv);
