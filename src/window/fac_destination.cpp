#include "window/fac.h"

void Fac::OnCmdClick() {}
void Fac::OnCopenClick() {}
