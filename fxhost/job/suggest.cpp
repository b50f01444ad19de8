/*
 * Finds the known names closest to a mistyped one and words them as a hint. suggestText asks
 * suggestNames for the candidates, which ranks them by suggestDistance after allowing for names
 * that contain each other. Case is ignored in comparing, but names are returned as they are
 * spelled in the known list.
 */
#include "fxhost/job/suggest.h"

#include <ctype.h>

#include <algorithm>

int suggestDistance(const std::string& a, const std::string& b)
{
    // One row of the edit distance table is enough: row[j] is the distance from the part of a read
    // so far to the first j letters of b.
    std::vector<int> row(b.size() + 1);
    for (size_t j = 0; j <= b.size(); ++j)
        row[j] = (int)j;
    for (size_t i = 1; i <= a.size(); ++i) {
        // Holds the value up and to the left, which row[j] is about to overwrite; above saves it
        // for the next column.
        int diagonal = row[0];
        row[0] = (int)i;
        for (size_t j = 1; j <= b.size(); ++j) {
            const int above = row[j];
            const bool same = tolower((unsigned char)a[i - 1]) == tolower((unsigned char)b[j - 1]);
            row[j] = std::min({above + 1, row[j - 1] + 1, diagonal + (same ? 0 : 1)});
            diagonal = above;
        }
    }
    return row[b.size()];
}

namespace {

std::string lower(std::string s)
{
    for (char& c : s)
        c = (char)tolower((unsigned char)c);
    return s;
}

}  // namespace

std::vector<std::string> suggestNames(const std::string& name,
                                      const std::vector<std::string>& known)
{
    // Near: a third of the longer name may differ (at least one letter), or one
    // name holds the other ("cube" in "pcube").
    const std::string n = lower(name);
    std::vector<std::pair<int, size_t>> near;
    for (size_t i = 0; i < known.size(); ++i) {
        const std::string k = lower(known[i]);
        int d = suggestDistance(n, k);
        // Names of up to 5 letters may differ by 1, of 6 to 8 by 2, and so on.
        const int allowed = std::max<int>(1, (int)std::max(n.size(), k.size()) / 3);
        // "cube" in "hypercube" is 5 edits away with 3 allowed, but counts as 1. An empty name is
        // kept out because it is found in every string.
        if (!n.empty() && (k.find(n) != std::string::npos || n.find(k) != std::string::npos))
            d = std::min(d, 1);
        if (d <= allowed)
            near.push_back({d, i});
    }
    // The stable sort keeps equal distances in the order of the known list.
    std::stable_sort(near.begin(), near.end(),
                     [](const std::pair<int, size_t>& a, const std::pair<int, size_t>& b) {
                         return a.first < b.first;
                     });
    std::vector<std::string> names;
    for (const auto& e : near)
        names.push_back(known[e.second]);
    return names;
}

std::string suggestText(const std::string& name, const std::vector<std::string>& known)
{
    std::vector<std::string> names = suggestNames(name, known);
    if (names.empty())
        return "";
    // The nearest come first, so cutting the list drops the farthest.
    if (names.size() > 3)
        names.resize(3);
    std::string text = " (did you mean ";
    for (size_t i = 0; i < names.size(); ++i) {
        if (i > 0)
            text += i + 1 == names.size() ? " or " : ", ";
        text += names[i];
    }
    return text + "?)";
}
