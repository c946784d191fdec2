#pragma once
#include "copy/copyjob.h"

// Writes every file of the plan to one destination, in the plan's order, never replacing
// anything there, and says what became of each.
DestinationReport WriteDestination(const CopyPlan& plan, const Destination& destination, CopyProgress& progress);
