/*
 * Appends one line per stick request to a journal file: OpenJournal opens it for appending, then
 * each Note builds an escaped, tab-separated line and writes it whole under a lock.
 */
#include "stickjournal.h"

#include <fcntl.h>
#include <unistd.h>

#include <mutex>
#include <string>

namespace {

int journalFd = -1;
std::mutex journalLock;

// A null text adds nothing, leaving an empty field, as for "to" outside rename and link; doubling
// backslashes keeps a name's literal "\t" apart from an escaped tab.
void AppendEscaped(std::string& line, const char* text) {
    for (const char* c = text; c && *c; ++c) {
        if (*c == '\\') {
            line += "\\\\";
        } else if (*c == '\t') {
            line += "\\t";
        } else if (*c == '\n') {
            line += "\\n";
        } else {
            line += *c;
        }
    }
}

}  // namespace

bool OpenJournal(const char* path) {
    journalFd = open(path, O_WRONLY | O_CREAT | O_APPEND | O_CLOEXEC, 0644);
    return journalFd >= 0;
}

void Note(const char* op, const char* path, int64_t result, const char* to, int64_t offset, int64_t bytes) {
    if (journalFd < 0) return;
    std::string line = op;
    line += '\t';
    AppendEscaped(line, path);
    line += '\t';
    AppendEscaped(line, to);
    line += '\t' + std::to_string(offset) + '\t' + std::to_string(bytes) + '\t' + std::to_string(result) + '\n';
    // One write a line under the lock: lines of requests served at once never mix.
    std::lock_guard<std::mutex> hold(journalLock);
    // A short write resumes where it stopped; an error or zero-byte write drops the rest of the
    // line.
    for (size_t done = 0; done < line.size();) {
        const ssize_t n = write(journalFd, line.data() + done, line.size() - done);
        if (n <= 0) return;
        done += size_t(n);
    }
}
