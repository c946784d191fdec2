#pragma once

// Raises the soft limit on open files to the hard one, so many sticks at once never run short.
void RaiseOpenFileLimit();

// How many written files one batch may hold open while this many destinations are written at
// once, each with a batch being filled and one being settled, within the soft limit.
int OpenFilesPerBatch(int destinations);
