# Shared by the CPU measuring scripts: a process's CPU time and its share of
# one core. Needs $ticks (getconf CLK_TCK) and $seconds set by the caller.

# cpu_of PID: utime+stime in clock ticks.
cpu_of() {
    # The command name may hold spaces: fields count from after its ")".
    local rest
    rest=$(sed 's/^.*) //' "/proc/$1/stat")
    # shellcheck disable=SC2086
    set -- $rest
    echo $((${12} + ${13}))
}

# share TICKS: per cent of one core over $seconds.
share() { awk -v d="$1" -v t="$ticks" -v s="$seconds" 'BEGIN { printf "%.1f", 100 * d / t / s }'; }
