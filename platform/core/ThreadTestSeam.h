#pragma once

namespace zp::test_seam {

// For tests only; an application never calls these. A process limit on threads cannot be set
// for root (which ignores RLIMIT_NPROC), and a machine's processors are what they are, so tests
// refuse thread starts and give the number of processors here instead. Set them while nothing
// runs on other threads. This header is not part of any installed interface.

// Lets only the next `starts` threads of JobThreads start (each start counts, refused or not);
// the rest fail as when the system refuses a thread. A negative number lifts the refusal.
void refuseThreadStartsAfter(int starts);

// usableProcessors() answers `processors` instead of the system's count; 0 or less restores it.
void setUsableProcessors(int processors);

} // namespace zp::test_seam
