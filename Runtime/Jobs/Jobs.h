#pragma once
// Scheduling jobs and completing their fences. Every call that schedules on a fence first completes
// what the fence still names. Without worker threads the job runs before the call returns and the
// fence is left clear; with workers the fence names the work until SyncFence.
#include "Runtime/Jobs/JobTypes.h"

void ScheduleJobInternal(JobFence& fence, JobFunc function, void* data,
                         JobPriority priority = kNormalJobPriority);
void ScheduleJobDependsInternal(JobFence& fence, JobFunc function, void* data, const JobFence& dependency,
                                JobPriority priority = kNormalJobPriority);

// function(data, i) for every i below count, then completion(data) when given (also for count 0).
void ScheduleJobForEachInternal(JobFence& fence, JobForEachFunc function, void* data, unsigned count,
                                JobFunc completion, JobPriority priority = kNormalJobPriority);
void ScheduleJobForEachDependsInternal(JobFence& fence, JobForEachFunc function, void* data, unsigned count,
                                       JobFunc completion, const JobFence& dependency,
                                       JobPriority priority = kNormalJobPriority);
void ScheduleJobForEachJobSetInternal(JobFence& fence, JobForEachFunc function, void* data, unsigned count,
                                      JobFunc completion, JobSetId jobSet,
                                      JobPriority priority = kNormalJobPriority);

// Each job's function with its data; the table is copied, so it need not outlive the call.
void ScheduleDifferentJobsConcurrent(JobFence& fence, const DifferentJob* jobs, unsigned count,
                                     JobPriority priority = kNormalJobPriority);
void ScheduleDifferentJobsConcurrentDepends(JobFence& fence, const DifferentJob* jobs, unsigned count,
                                            const JobFence& dependency,
                                            JobPriority priority = kNormalJobPriority);

JobSetId BeginJobSet();
void EndJobSet(JobSetId jobSet);

// Waits for the fence's work (running queued jobs meanwhile) and clears it.
void CompleteFenceInternal(JobFence& fence);
void SyncFence(JobFence& fence);
// Waits like SyncFence but leaves the fence as it is.
void SyncFenceNoClear(const JobFence& fence);
bool IsFenceDone(const JobFence& fence);
