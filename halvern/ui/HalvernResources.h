// The pictures and the style sheet of Halvern's windows, in the resource
// file of this library: every widget that shows one calls this first (a
// static library's resources are not registered on their own).
#pragma once

void InitHalvernResources();
