#pragma once

class QWidget;

// Says that a stick's line could not be added to the copy record, without a modal box: the copy
// goes on, and nothing waits for the box to be closed.
void SayRecordFailed(QWidget* window, int error);
