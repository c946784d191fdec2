#pragma once
#include "copy/copyreport.h"
#include "drives/drives.h"
#include "settings/copyrecord.h"

// How the copy onto a stick ended, as its row and its record both tell it.
StickOutcome OutcomeOf(const DestinationReport& report);

// Adds the stick's line to the copy record in folder: 0, or the errno of the write.
int RecordStick(const QByteArray& folder, const RemovableDrive& drive, const DestinationReport& report);
