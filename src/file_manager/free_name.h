// Choosing a name that no entry holds yet, beside the one asked for:
// "report.pdf", then "report (2).pdf" up to "report (9999).pdf".
#pragma once

#include <string>
#include <string_view>

namespace kovel::file_manager {

// The n-th numbered variant of a final component: "archive.tar (2).gz",
// ".env (2)", "notes (2).".
std::string numbered_name(std::string_view component, unsigned n);

// path when nothing is there, else the first numbered variant that nothing
// is at; path itself when all are taken. Anything at a name takes it, a
// link whose target is gone too.
std::string free_destination_name(std::string_view path);

}  // namespace kovel::file_manager
