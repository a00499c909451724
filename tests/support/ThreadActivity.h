#pragma once

// What this process's threads have done so far, as Linux counts it in /proc/self/task: each
// thread's context switches (a wake-up, or a preemption of a thread that was awake) and its CPU
// time (the scheduler's, or else the clock ticks'). The threads a loaded plug-in brings are those that were not there before it loaded.
// Inline and free of the framework, for the hosts that know nothing of the plug-in (tests/lv2/),
// the host-level test and the idle benchmark alike.
#include <filesystem>
#include <fstream>
#include <map>
#include <sstream>
#include <string>
#include <unistd.h>

/** Thread: any (it reads the kernel's files). */
struct ThreadActivity
{
    struct Thread
    {
        std::string name;
        long long switches = 0;
        double cpuSeconds = 0.0;
    };

    // By task id.
    std::map<int, Thread> threads;

    static ThreadActivity now()
    {
        ThreadActivity activity;
        const auto ticksPerSecond = (double) sysconf (_SC_CLK_TCK);
        std::error_code error;
        for (const auto& entry : std::filesystem::directory_iterator ("/proc/self/task", error))
        {
            Thread thread;
            std::ifstream comm (entry.path() / "comm");
            std::getline (comm, thread.name);
            std::ifstream status (entry.path() / "status");
            for (std::string line; std::getline (status, line);)
                if (line.rfind ("voluntary_ctxt_switches:", 0) == 0 || line.rfind ("nonvoluntary_ctxt_switches:", 0) == 0)
                    thread.switches += std::stoll (line.substr (line.find (':') + 1));

            // Past the name, which may hold spaces and brackets: the state is field 3, user and
            // system time fields 14 and 15.
            std::stringstream stat;
            stat << std::ifstream (entry.path() / "stat").rdbuf();
            const auto text = stat.str();
            std::istringstream fields (text.substr (std::min (text.size(), text.rfind (')') + 1)));
            std::string field;
            long long userTicks = 0, systemTicks = 0;
            for (int index = 3; index <= 15 && fields >> field; ++index)
                if (index == 14)
                    userTicks = std::stoll (field);
                else if (index == 15)
                    systemTicks = std::stoll (field);
            thread.cpuSeconds = (double) (userTicks + systemTicks) / ticksPerSecond;
            // The scheduler's own sum, in milliseconds to the nanosecond, where the kernel keeps it.
            std::ifstream sched (entry.path() / "sched");
            for (std::string line; std::getline (sched, line);)
                if (line.rfind ("se.sum_exec_runtime", 0) == 0)
                    thread.cpuSeconds = std::stod (line.substr (line.find (':') + 1)) / 1000.0;

            activity.threads[std::stoi (entry.path().filename().string())] = thread;
        }
        return activity;
    }

    /** What the threads of `later` that were not in `before` did since this snapshot (a thread
        started in between counts from nothing). */
    struct Difference
    {
        long long switches = 0;
        double cpuSeconds = 0.0;
        std::string threadNames; // each with its switches
    };

    Difference newThreadsUntil (const ThreadActivity& later, const ThreadActivity& before) const
    {
        Difference difference;
        for (const auto& [id, thread] : later.threads)
        {
            if (before.threads.count (id) != 0)
                continue;
            const auto earlier = threads.find (id);
            const auto switches = thread.switches - (earlier != threads.end() ? earlier->second.switches : 0);
            difference.switches += switches;
            difference.cpuSeconds += thread.cpuSeconds - (earlier != threads.end() ? earlier->second.cpuSeconds : 0.0);
            difference.threadNames += (difference.threadNames.empty() ? "" : ", ") + thread.name + " (" + std::to_string (switches) + ")";
        }
        return difference;
    }
};
