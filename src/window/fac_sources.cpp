#include "window/fac.h"

void Fac::OnFmClick(int) { ListShowsSources = true; }
void Fac::OnOutsClick(int) {}
