// How the POSIX runner notices that its child has ended. A pidfd lets one poll() wait for the
// child and its pipes together; kernels without one get a short waitpid() polling loop instead.
#pragma once

// True (the default) lets the runner use a pidfd where the kernel offers one; false makes every
// later run use the polling loop, so that tests can exercise both ways on one machine.
void SetChildWatchUsesPidfd(bool use);
