#pragma once

// Whether a copy reads each file back from the device to check it: on unless Tarn.ini says
// 校验=0 in section "config".
bool VerifyCopies();
