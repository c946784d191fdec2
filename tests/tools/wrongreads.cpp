/*
 * Rules parsed by AddWrongReads are appended to a file-wide list that SpoilRead checks on each
 * read. For a path, the first rule whose glob names it has the part of its byte range that
 * overlaps the read inverted in the buffer. MatchesGlob drops a leading slash, then matches a glob
 * containing "/" against that whole relative path and any other glob against the last component
 * only.
 */
#include "wrongreads.h"

#include <fnmatch.h>

#include <algorithm>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

namespace {

struct Rule {
    int64_t from = 0;
    int64_t bytes = -1;
    std::string glob;
};

// Written once while the options are read, before any request is served.
std::vector<Rule> rules;

bool Matches(const Rule& rule, const char* path) { return MatchesGlob(rule.glob.c_str(), path); }

}  // namespace

bool MatchesGlob(const char* glob, const char* path) {
    const char* rel = path[0] == '/' ? path + 1 : path;
    if (strchr(glob, '/')) return fnmatch(glob, rel, FNM_PATHNAME) == 0;
    const char* slash = strrchr(rel, '/');
    return fnmatch(glob, slash ? slash + 1 : rel, 0) == 0;
}

bool AddWrongReads(const char* rule) {
    char* end = nullptr;
    Rule parsed;
    parsed.from = strtoll(rule, &end, 10);
    if (end == rule || *end != ':' || parsed.from < 0) return false;
    const char* bytes = end + 1;
    parsed.bytes = strtoll(bytes, &end, 10);
    // -1 is the only negative length accepted, and an empty glob after the second colon is
    // refused.
    if (end == bytes || *end != ':' || parsed.bytes < -1 || !end[1]) return false;
    parsed.glob = end + 1;
    rules.push_back(parsed);
    return true;
}

bool AnyWrongReads() { return !rules.empty(); }

void SpoilRead(const char* path, off_t offset, char* buffer, size_t size) {
    for (const Rule& rule : rules) {
        if (!Matches(rule, path)) continue;
        const int64_t end = rule.bytes < 0 ? INT64_MAX : rule.from + rule.bytes;
        const int64_t first = std::max<int64_t>(rule.from, offset);
        // For from 100, bytes 50 and a read at offset 120 of 100 bytes: end is 150, first 120 and
        // last 150, so buffer[0] through buffer[29] are flipped.
        const int64_t last = std::min<int64_t>(end, int64_t(offset) + int64_t(size));
        for (int64_t at = first; at < last; ++at) buffer[at - offset] = char(~buffer[at - offset]);
        return;  // the first rule that names the file holds, so two never cancel out
    }
}
