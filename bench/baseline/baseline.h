// The plain versions of the program's pieces that hzplot_baseline sets in
// place of the program's own (main.cpp): formatted stdio for the numbers read
// and the lines written, and a conversion without shortcuts.
#pragma once

#include "app/records/record_calls.h"

// The horizon file read with fscanf, one call per line as the file is laid out.
extern const scan_calls fscanf_scanner;

// Gives the listing f2, if open, a stdio buffer for the lines below, before
// the first of them.
void fprintf_listing_start();
// The listing's lines, one fprintf each.
void fprintf_separator();
void fprintf_end();
void fprintf_point(double position, double vertical);

// One segment converted, listed with fprintf_point and plotted.
void plain_ray(float x1, float t1, float x2, float t2, float v_zero, float k);
