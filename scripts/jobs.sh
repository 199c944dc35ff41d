# Sourced: picks a parallel job count that fits the machine's memory and
# cores (ORVEL_JOBS overrides it).
cores=$(nproc 2>/dev/null || echo 2)
mem_gb=$(awk '/MemTotal/ {print int($2/1048576)}' /proc/meminfo 2>/dev/null || echo 4)
by_mem=$(( mem_gb / 2 )); [ "$by_mem" -lt 1 ] && by_mem=1
JOBS=$(( cores < by_mem ? cores : by_mem ))
JOBS=${ORVEL_JOBS:-$JOBS}
