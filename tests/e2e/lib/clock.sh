# Shared by the end-to-end scripts that time the program: nanoseconds of the monotonic clock.
# The wall clock can jump (a virtual machine's clock is stepped when it is restored), which
# once made a 300 ms run read as 40 s.
#   now_ns   prints the monotonic clock in nanoseconds (the wall clock where perl cannot)
now_ns() {
  perl -MTime::HiRes=clock_gettime,CLOCK_MONOTONIC \
    -e 'printf "%.0f\n", clock_gettime(CLOCK_MONOTONIC) * 1e9' 2>/dev/null || date +%s%N
}
