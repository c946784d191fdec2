#include "window/fac.h"

void Fac::OnCopClick() {}
