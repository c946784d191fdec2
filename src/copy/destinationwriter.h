#pragma once
#include "copy/copyjob.h"
#include "copy/targetnames.h"

// Writes every file of the plan to one destination, in the plan's order, never replacing
// anything there, and says what became of each. A file whose name another file of the plan
// took is written under a numbered name, or once only when it has the same bytes.
DestinationReport WriteDestination(const CopyPlan& plan, const Destination& destination, CopyProgress& progress,
                                   SourceComparisons& comparisons);
