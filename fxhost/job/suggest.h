// "Did you mean": the known names nearest to a name that matched none.
#pragma once
#include <string>
#include <vector>

// Edit distance (insertions, deletions, substitutions), ignoring case.
int suggestDistance(const std::string& a, const std::string& b);

// The names within a small distance of name, nearest first (ties in the order
// given); a name that contains the other or is contained in it counts as near.
std::vector<std::string> suggestNames(const std::string& name,
                                      const std::vector<std::string>& known);

// " (did you mean fly?)", " (did you mean pcube or swap1?)", or "".
std::string suggestText(const std::string& name, const std::vector<std::string>& known);
