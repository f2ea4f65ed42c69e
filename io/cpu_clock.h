// Processor time of the process, the two ways the programs count it.
#pragma once

/// User and system time so far, in seconds: what a run's CPU budget
/// (fplan -t) and fplan's cpu_seconds count.
double process_cpu_seconds();

/// Processor time of the calling thread so far, in seconds: what a search
/// counts against its budget, so that searches in threads of one process
/// each get theirs (in a process of one thread, the process's time).
double thread_cpu_seconds();

/// User time alone so far, in seconds: the run time quenlix's result log
/// records, and the benchmarks' rate of moves.
double user_cpu_seconds();
