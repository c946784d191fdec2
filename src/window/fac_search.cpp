#include "window/fac.h"

void Fac::OnFindClick() {}
void Fac::OnList1Click() {}
void Fac::OnSelClick() {}
