#pragma once
#include "copy/copyjob.h"
#include "copy/targetnames.h"

// Writes every file of the plan to one destination, in the plan's order, never replacing
// anything there, and says what became of each. A file whose name another file of the plan
// took is written under a numbered name, or once only when it has the same bytes. With the
// plan's verify, each file counts as copied once read back from the device, and on a drive,
// when the last is written, the ends of every file written are read again, to catch a stick
// that laid later files over earlier ones. With conversions, a song converted to MP3 is written
// as its MP3, once that is ready, and read back against it; the report still names the song.
DestinationReport WriteDestination(const CopyPlan& plan, const Destination& destination, CopyProgress& progress,
                                   DestinationProgress& own, SourceComparisons& comparisons,
                                   Mp3Conversions* conversions = nullptr);
