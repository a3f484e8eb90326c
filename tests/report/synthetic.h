// Figures made through the report API from horizons written here: a
// syncline and an anticline in km and s, as a user would pick them.
#pragma once

#include <string>
#include <vector>

#include "core/result.h"
#include "report/report.h"

// Where the tests leave their figures, to be looked at.
std::string figure_path(const std::string& name);

// The run's details the figures are made with.
constexpr double synthetic_v_zero = 2.0, synthetic_k = 0.5;
constexpr long long synthetic_stamp = 1700000000;  // 2023-11-14 22:13:20 UTC
constexpr report_extents synthetic_extents{2, 22, 5, 3};

// Feeds the two folds through the API, each representation of content, each
// fold a horizon of its own with the names given, and finishes the figure as
// path; the folds lie between 2 and 22 km, whatever the extents.
result make_folds_figure(const report_settings& settings, const report_content& content,
                         report_format format, const std::string& path,
                         const report_extents& extents = synthetic_extents,
                         const std::vector<std::string>& names = {});

// Runs a command through the shell; its standard output, and status.
std::string command_output(const std::string& command, int* status = nullptr);
