#pragma once
#include <functional>

// Handles events until condition holds or timeoutMs have passed; whether it holds. Waits are
// generous on purpose: the machine may be loaded, and a condition met returns at once.
bool WaitUntil(const std::function<bool()>& condition, int timeoutMs = 10000);
