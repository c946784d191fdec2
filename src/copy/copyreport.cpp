/*
 * Totals over all destinations: copied sums each one's count, failed counts each one's failure
 * entries.
 */
#include "copy/copyreport.h"

int CopyReport::Copied() const {
    int copied = 0;
    for (const DestinationReport& destination : destinations) copied += destination.copied;
    return copied;
}

int CopyReport::Failed() const {
    int failed = 0;
    for (const DestinationReport& destination : destinations) failed += int(destination.failed.size());
    return failed;
}
