#pragma once
// Gives the heap's free pages back to the system. A kiosk runs for months: without it every
// visit's short-lived rows (a member's trainings, the grids' lines) leave the process's resident
// memory at the largest visit so far, and a little higher each day as the heap fragments.

namespace oxlet {

void ReturnFreedMemory();

} // namespace oxlet
